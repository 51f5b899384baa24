// The mouse button field: what it shows, the keys it takes while focused, and the capture window
// driven by injected mouse events through the main loop's path.
#include "setup/mouseinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/setup/control_dialog.h"
#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace
{

// Drives a mouse button field with injected SDL input and checks three results: the number stored
// in variable, the count in sets, and which window is on top. A test gives the field a value,
// opens the capture window with Enter, injects one mouse or key event and pumps the main loop,
// since the event takes effect only there. A capture is over when window, the field's own window,
// is on top again.
class MouseFieldTest
    : public shelltest::BindingFieldTest<MouseButtonField, NewMouseButtonField, -1, 10>
{
  protected:
    bool Capturing() { return CaptureText() == "Press the new mouse button..."; }
    void StartCapture(SDL_Keymod mod = KMOD_NONE)
    {
        StartWithEnter(mod);
        ASSERT_TRUE(Capturing());
    }
};

TEST_F(MouseFieldTest, DrawsTheButtonNamePaddedToTenCells)
{
    // Any negative value reads as no button. From 5 up the number shown is one less than the
    // stored value, so 5 gives "#4" and 11 gives "#10", which fills all ten cells.
    struct Case {
        int value;
        const char *drawn;
    } cases[] = {
        {-1, "(none)    "}, {-7, "(none)    "}, {0, "LEFT      "}, {1, "RIGHT     "},
        {2, "MID       "},  {3, "WHEEL UP  "},  {4, "WHEEL DOWN"}, {5, "BUTTON #4 "},
        {7, "BUTTON #6 "},  {11, "BUTTON #10"},
    };
    for (const Case &c : cases) {
        variable = c.value;
        EXPECT_EQ(Drawn(), c.drawn) << c.value;
    }
    EXPECT_EQ(screen.Fg(field->x, field->y), 15);
    EXPECT_EQ(screen.Bg(field->x + 9, field->y), 7);
    TS_WidgetMeasure(field);
    EXPECT_EQ(field->w, 10u);
}

TEST_F(MouseFieldTest, CapturesAnyPressAnywhereAndTheWheel)
{
    struct Case {
        const char *what;
        int sdl_button; // 0: the wheel, by wheel_y
        int wheel_y;
        // Not SDL's numbering: right is 3 in SDL but stored as 1. The wheel takes 3 and 4, so
        // higher buttons move up by one: SDL button 7 is stored as 8.
        int stored;
    } cases[] = {
        {"right button", SDL_BUTTON_RIGHT, 0, 1},
        {"middle button", SDL_BUTTON_MIDDLE, 0, 2},
        {"wheel up", 0, 1, 3},
        {"wheel down", 0, -1, 4},
        {"fourth button", 4, 0, 5},
        {"seventh button", 7, 0, 8},
        {"left button", SDL_BUTTON_LEFT, 0, 0},
    };
    for (const Case &c : cases) {
        // Start each round unbound with a zero count, or an earlier round's result could pass for
        // this one's.
        variable = -1;
        sets = 0;
        StartCapture();
        shelltest::MaybeSaveScreen(screen, "mouse-capture");
        screen.MoveMouseToCell(2, 22); // far outside the capture window
        if (c.sdl_button != 0)
            screen.Click(c.sdl_button);
        else
            screen.Wheel(c.wheel_y);
        fixtures::Pump();
        EXPECT_EQ(variable, c.stored) << c.what;
        EXPECT_EQ(sets, 1) << c.what;
        EXPECT_EQ(TS_TopWindow(), window) << c.what;
    }
}

TEST_F(MouseFieldTest, AClickOnTheCloseLabelBindsTheLeftButtonAndOnlyEscapeCancels)
{
    StartCapture();
    TS_Window *capture = TS_TopWindow();
    // Draw first, so that the label's position is up to date when the pointer is aimed at it.
    TS_DrawDesktop();
    TS_Widget *close = capture->actions[1];
    ASSERT_NE(close, nullptr);
    screen.MoveMouseToCell(close->x + 2, close->y);
    screen.Click(SDL_BUTTON_LEFT);
    fixtures::Pump();
    // The press is taken as the new binding even though it lands on the close label.
    EXPECT_EQ(variable, 0);
    EXPECT_EQ(TS_TopWindow(), window);

    StartCapture();
    screen.Key(SDL_SCANCODE_ESCAPE);
    fixtures::Pump();
    // Still the left button from the first capture: Escape closes the window without storing.
    EXPECT_EQ(variable, 0);
    EXPECT_EQ(TS_TopWindow(), window);
    EXPECT_EQ(sets, 1) << "only the first capture stored a button";
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL) << "the key mode is never changed";
}

TEST_F(MouseFieldTest, ShiftWhenTheCaptureStartsStoresWithoutSet)
{
    StartCapture(KMOD_LSHIFT);
    screen.Click(SDL_BUTTON_RIGHT);
    fixtures::Pump();
    EXPECT_EQ(variable, 1);
    EXPECT_EQ(sets, 0);
}

TEST_F(MouseFieldTest, BackspaceOrDeleteSetsNoneWithoutSetAndOnlyLeftClicksStart)
{
    // Start from a real binding for each key, so that both are shown to clear it.
    for (int key : {TS_KEY_BACKSPACE, TS_KEY_DEL}) {
        variable = 2;
        EXPECT_EQ(TS_WidgetKey(field, key), 0);
        EXPECT_EQ(variable, -1);
    }
    EXPECT_EQ(sets, 0);
    screen.MoveMouseToCell(field->x + 1, field->y);
    // Both events land on the field itself, and neither opens the capture window.
    screen.Click(SDL_BUTTON_RIGHT);
    screen.Wheel(-1);
    fixtures::Pump();
    EXPECT_EQ(TS_TopWindow(), window);
    screen.Click(SDL_BUTTON_LEFT);
    fixtures::Pump();
    EXPECT_TRUE(Capturing());
}

} // namespace
