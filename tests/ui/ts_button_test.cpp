// Buttons: what presses them, and the highlight bar filling the stretched cell.

#include "ui/ts_button.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_harness.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace
{

int presses;
void Count(TS_Widget *, void *)
{
    ++presses;
}

TEST(Button, EnterAndTheLeftButtonPressItNothingElseDoes)
{
    presses = 0;
    TS_Button *button = TS_NewButtonCb("Go", Count, nullptr);
    EXPECT_EQ(1, TS_WidgetCanFocus(button));
    EXPECT_EQ(1, TS_WidgetKey(button, TS_KEY_ENTER));
    EXPECT_EQ(0, TS_WidgetKey(button, ' '));
    EXPECT_EQ(0, TS_WidgetKey(button, TS_KEY_ESCAPE));
    TS_WidgetMouse(button, 0, 0, TS_MOUSE_LEFT);
    TS_WidgetMouse(button, 0, 0, TS_MOUSE_RIGHT);
    TS_WidgetMouse(button, 0, 0, TS_WHEEL_DOWN);
    EXPECT_EQ(2, presses);

    TS_ButtonSetLabel(button, "Longer label");
    TS_WidgetMeasure(button);
    EXPECT_EQ(12u, button->w);
    EXPECT_EQ(1u, button->h);
    TS_WidgetDestroy(button);
}

TEST(ButtonScreen, HighlightBarIsTheWholeStretchedCell)
{
    fixtures::ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    TS_Window *window = TS_NewWindow(nullptr);
    TS_Button *button = TS_NewButton("OK");
    TS_TableAddMany(window, button, TS_NewLabel("a wider label"), TS_NewButton("Other"));
    TS_DrawDesktop();
    ASSERT_EQ(1, button->focused);
    // The single column is as wide as the window's content: 23 cells with the default actions.
    ASSERT_EQ(23u, button->w);
    for (int x = button->x; x < button->x + 23; ++x) {
        EXPECT_EQ(7, screen.Bg(x, button->y)) << "column " << x;
    }
    EXPECT_EQ(1, screen.Bg(button->x + 23, button->y));
    EXPECT_EQ(1, screen.Bg(button->x - 1, button->y));

    // The other button shows cyan only while the mouse is over it.
    TS_Widget *other = window->cells[4];
    EXPECT_EQ(1, screen.Bg(other->x, other->y));
    screen.MoveMouseToCell(other->x + 3, other->y);
    screen.Keys();
    TS_DrawDesktop();
    EXPECT_EQ(3, screen.Bg(other->x + 22, other->y));
    TS_CloseWindow(window);
}

} // namespace
