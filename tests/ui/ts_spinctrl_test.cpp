// Spin controls through the real screen on the dummy video driver: their widths, the value
// drawn between the arrows, stepping with keys and clicks, typed numbers and focus changes.
#include "ui/ts_spinctrl.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace
{

using fixtures::CountCall;
using fixtures::Pump;

// Tests build a row with Open, send keys with Press and read the drawn control back with Cells.
// The controls write straight into the variables they were given, so a test checks both the
// variable and the screen.
class SpinControlTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(screen.ok()); }
    void TearDown() override { fixtures::CloseAllWindows(); }

    // A window with the controls in one row behind a label, at their natural widths; the first
    // control is selected.
    template <typename... Widgets> TS_Window *Open(Widgets... widgets)
    {
        TS_Window *window = TS_NewWindow("Spin");
        TS_TableAdd(window, TS_NewRow(TS_NewLabel("Value "), widgets...));
        // This pass lays the window out. Before it the controls have no position or width for
        // Cells and the mouse tests to use.
        Pump();
        return window;
    }

    std::string Cells(const TS_Widget *spin) const
    {
        return screen.Row(spin->y, spin->x, static_cast<int>(spin->w));
    }

    // Queues the key the given number of times and then runs the passes once, so repeated steps
    // arrive as one batch.
    void Press(SDL_Scancode key, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            screen.Key(key);
        }
        Pump();
    }

    fixtures::ScreenHarness screen;
};

TEST_F(SpinControlTest, IntSpin_IsEightCellsWideAndStepsInsideItsBounds)
{
    int value = 100;
    // Declared after the value the control points to, so it is destroyed first and the window
    // closes while that value still exists. TearDown would come too late, as the test's locals are
    // gone by then.
    fixtures::CloseWindowsOnExit close_windows;
    TS_SpinControl *spin = TS_NewIntSpin(&value, 0, 100);
    Open(spin);
    // Three digits for the upper bound 100 and five cells around them: an arrow and a space on the
    // left, one spare cell, a space and an arrow on the right.
    EXPECT_EQ(spin->w, 8u);
    EXPECT_EQ(Cells(spin), "\u2190  100 \u2192");

    Press(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(value, 100);
    Press(SDL_SCANCODE_LEFT, 3);
    EXPECT_EQ(value, 97);
    EXPECT_EQ(Cells(spin), "\u2190   97 \u2192");
    // 120 steps down from 97 stop at 0 and do not go on to -23.
    Press(SDL_SCANCODE_LEFT, 120);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Cells(spin), "\u2190    0 \u2192");
}

TEST_F(SpinControlTest, FloatSpin_IsNineCellsWideAndShowsOneDecimalPlace)
{
    float value = 1.5f;
    fixtures::CloseWindowsOnExit close_windows;
    TS_SpinControl *spin = TS_NewFloatSpin(&value, 0.0f, 10.0f);
    Open(spin);
    EXPECT_EQ(spin->w, 9u);
    EXPECT_EQ(Cells(spin), "\u2190   1.5 \u2192");
    // The arrows keep the window's colours; the value shows the focus bar.
    EXPECT_EQ(screen.Fg(spin->x, spin->y), 11);
    // Offsets 0 and 8 are the arrows of the nine cells, and offset 2 is the first cell of the
    // value.
    EXPECT_EQ(screen.Bg(spin->x, spin->y), 1);
    EXPECT_EQ(screen.Bg(spin->x + 2, spin->y), 7);
    EXPECT_EQ(screen.Bg(spin->x + 8, spin->y), 1);

    Press(SDL_SCANCODE_RIGHT, 3);
    // Three steps of 0.1 add up with binary rounding, so the sum is compared with a tolerance. The
    // bound below is reached exactly, because the value is set to it.
    EXPECT_NEAR(value, 1.8f, 1e-5);
    Press(SDL_SCANCODE_RIGHT, 100);
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(Cells(spin), "\u2190  10.0 \u2192");
}

TEST_F(SpinControlTest, FloatSpin_RoundsToTheShownPrecisionWhenTheFocusChanges)
{
    float first = 1.23f, second = 2.46f;
    fixtures::CloseWindowsOnExit close_windows;
    TS_SpinControl *a = TS_NewFloatSpin(&first, 0.0f, 10.0f);
    TS_SpinControl *b = TS_NewFloatSpin(&second, 0.0f, 10.0f);
    Open(a, b);
    // The first control has the focus as soon as the window opens, so 1.23 is already 1.2. The
    // second keeps 2.46 until Tab reaches it and makes it 2.5.
    EXPECT_EQ(first, 1.2f) << "gaining the focus";
    EXPECT_EQ(second, 2.46f) << "not focused yet";

    Press(SDL_SCANCODE_TAB);
    EXPECT_EQ(second, 2.5f);
    EXPECT_EQ(first, 1.2f);
}

TEST_F(SpinControlTest, TypedNumbersAreParsedAndClamped)
{
    // "-7" is clamped to 0, "5-3" is read up to the second minus sign as 5, and an empty entry or
    // a lone minus gives 0. "2.25" keeps both decimals, since committing does not round to the
    // shown precision.
    struct Case {
        bool is_float;
        const char *typed;
        float expected;
    } cases[] = {
        {false, "42", 42},  {false, "2500", 100}, // only three characters fit: 250, clamped
        {false, "-7", 0},   {false, "", 0},       {false, "5-3", 5}, {true, "2.25", 2.25f},
        {true, "12.5", 10}, {true, ".5", 0.5f},   {true, "-", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Both start values differ from each expected result, so an entry that was never committed
        // cannot pass.
        int int_value = 50;
        float float_value = 5.0f;
        TS_SpinControl *spin = c.is_float ? TS_NewFloatSpin(&float_value, 0.0f, 10.0f)
                                          : TS_NewIntSpin(&int_value, 0, 100);
        TS_Window *window = Open(spin);
        screen.Key(SDL_SCANCODE_RETURN);
        Pump();
        EXPECT_EQ(Cells(spin), c.is_float ? "\u2190       \u2192" : "\u2190      \u2192")
            << "the typed number starts empty";
        for (const char *p = c.typed; *p != '\0'; ++p) {
            // SDL numbers the digit keys 1 to 9 and then 0, so 0 needs a case of its own; '7'
            // becomes SDL_SCANCODE_1 + 6.
            SDL_Scancode scan = *p == '-'   ? SDL_SCANCODE_MINUS
                                : *p == '.' ? SDL_SCANCODE_PERIOD
                                : *p == '0' ? SDL_SCANCODE_0
                                            : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + *p - '1');
            screen.Key(scan);
        }
        Press(SDL_SCANCODE_RETURN);
        if (c.is_float) {
            EXPECT_EQ(float_value, c.expected);
        } else {
            EXPECT_EQ(int_value, static_cast<int>(c.expected));
        }
        // Closed in each round, because the control points to variables of this loop body.
        TS_CloseWindow(window);
    }
}

TEST_F(SpinControlTest, EscapeKeepsTheValueEvenWhenTheFocusMovesAtOnce)
{
    int first = 50, second = 7;
    fixtures::CloseWindowsOnExit close_windows;
    TS_SpinControl *a = TS_NewIntSpin(&first, 0, 100);
    TS_SpinControl *b = TS_NewIntSpin(&second, 0, 100);
    Open(a, b);
    // The four keys are handled in one batch, so leaving the control directly after Escape must
    // not commit the 9.
    screen.Key(SDL_SCANCODE_RETURN);
    screen.Key(SDL_SCANCODE_9);
    screen.Key(SDL_SCANCODE_ESCAPE);
    screen.Key(SDL_SCANCODE_TAB);
    Pump();
    EXPECT_EQ(first, 50);

    // A step not yet drawn survives leaving the control in the same batch of input.
    screen.Key(SDL_SCANCODE_RIGHT);
    screen.Key(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT);
    // Shift is held through the pass as well as noted in the key event, then released so that
    // later input is free of it.
    screen.HoldModifiers(KMOD_LSHIFT);
    Pump();
    screen.HoldModifiers(KMOD_NONE);
    EXPECT_EQ(second, 8);
    EXPECT_EQ(TS_TableFocusedLeaf(TS_TopWindow()), static_cast<TS_Widget *>(a));
}

TEST_F(SpinControlTest, TabWhileTypingCommitsTheNumber)
{
    int first = 50, second = 7;
    fixtures::CloseWindowsOnExit close_windows;
    TS_SpinControl *a = TS_NewIntSpin(&first, 0, 100);
    TS_SpinControl *b = TS_NewIntSpin(&second, 0, 100);
    Open(a, b);
    screen.Key(SDL_SCANCODE_RETURN);
    screen.Key(SDL_SCANCODE_3);
    Press(SDL_SCANCODE_TAB);
    // The typed 3 replaces 50. Tab commits what Escape would drop.
    EXPECT_EQ(first, 3);
    EXPECT_EQ(TS_TableFocusedLeaf(TS_TopWindow()), static_cast<TS_Widget *>(b));
}

TEST_F(SpinControlTest, AValueWiderThanTheControlIsCutToItsCellsWithTheArrowInPlace)
{
    int value = 12345, other = 0;
    fixtures::CloseWindowsOnExit close_windows;
    TS_SpinControl *spin = TS_NewIntSpin(&value, 0, 9);
    // The other control comes first and takes the focus, so the value outside the bounds stays as
    // it is.
    Open(TS_NewIntSpin(&other, 0, 9), spin);
    EXPECT_EQ(spin->w, 6u);
    // The bound 9 leaves two cells for the value, so 12345 shows its first digit and a mark for
    // the cut.
    EXPECT_EQ(screen.Row(spin->y, spin->x, 6), "\u2190 1\u00bb \u2192");
    EXPECT_EQ(screen.Row(spin->y, spin->x + 6, 3), "   ") << "nothing drawn past the control";
    EXPECT_EQ(value, 12345) << "not clamped before it changes or takes the focus";
}

TEST_F(SpinControlTest, ArrowCellsStepWithAnyButton)
{
    int value = 5;
    fixtures::CloseWindowsOnExit close_windows;
    TS_SpinControl *spin = TS_NewIntSpin(&value, 0, 10);
    Open(spin);
    // The value carries over from click to click, so the order matters: 5 goes to 4 and 3 on the
    // left arrow's two cells, stays 3 on the number, then goes to 4 and 5 on the right arrow's.
    struct Click {
        int offset;
        int button; // SDL button number, or 0 for a wheel turn towards the user
        int expected;
    } clicks[] = {
        {0, SDL_BUTTON_LEFT, 4}, {1, SDL_BUTTON_RIGHT, 3},  {2, SDL_BUTTON_LEFT, 3},
        {4, SDL_BUTTON_LEFT, 3}, {5, SDL_BUTTON_MIDDLE, 4}, {6, 0, 5},
    };
    // The offsets fit only this width: 0 and 1 step down, 5 and 6 step up.
    ASSERT_EQ(spin->w, 7u);
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.offset);
        screen.MoveMouseToCell(spin->x + c.offset, spin->y);
        if (c.button == 0) {
            screen.Wheel(-1);
        } else {
            screen.Click(c.button);
        }
        Pump();
        EXPECT_EQ(value, c.expected);
    }
}

} // namespace
