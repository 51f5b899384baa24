// Check boxes, normal and inverted: toggling, the signal, and the mark.

#include "ui/ts_checkbox.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_harness.h"
#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace
{

// Shared by the callback and the test, which resets it before connecting.
int changes;
void Count(TS_Widget *, void *)
{
    ++changes;
}

TEST(CheckBox, EnterSpaceAndClickToggleBetweenZeroAndOneAndEmitChanged)
{
    changes = 0;
    // Starts at 5 to show that a nonzero value counts as on: the first toggle gives 0, and the
    // next gives 1, not 5 again.
    int value = 5;
    TS_CheckBox *box = TS_NewCheckBox("Sound", &value);
    TS_Connect(box, "changed", Count, nullptr);
    EXPECT_EQ(1, TS_WidgetKey(box, ' '));
    EXPECT_EQ(0, value);
    EXPECT_EQ(1, TS_WidgetKey(box, ' '));
    EXPECT_EQ(1, value);
    EXPECT_EQ(1, TS_WidgetKey(box, TS_KEY_ENTER));
    EXPECT_EQ(0, value);
    TS_WidgetMouse(box, 0, 0, TS_MOUSE_LEFT);
    TS_WidgetMouse(box, 0, 0, TS_MOUSE_RIGHT); // ignored
    EXPECT_EQ(1, value);
    EXPECT_EQ(0, TS_WidgetKey(box, 'x'));
    // Three keys and one left click toggled the box; the right click and 'x' add nothing.
    EXPECT_EQ(4, changes);
    TS_WidgetMeasure(box);
    // Four cells for the mark and its space, five for the label, and one more.
    EXPECT_EQ(10u, box->w);
    TS_WidgetDestroy(box);
}

TEST(CheckBoxScreen, MarkFollowsTheVariableAndTheInvertedFormShowsItForZero)
{
    fixtures::ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    // Opposite truth values, so both boxes start with a mark.
    int on = 5, inverted_value = 0;
    TS_Window *window = TS_NewWindow(nullptr);
    TS_WindowSetPosition(window, TS_ALIGN_LEFT, TS_ALIGN_TOP, 0, 1);
    TS_CheckBox *normal = TS_NewCheckBox("Normal", &on);
    TS_CheckBox *inverted = TS_NewInvertedCheckBox("Inverted", &inverted_value);
    TS_TableAddMany(window, normal, inverted);
    TS_DrawDesktop();
    EXPECT_EQ("(•) Normal", screen.Row(normal->y, normal->x, 10));
    EXPECT_EQ("(•) Inverted", screen.Row(inverted->y, inverted->x, 12));
    // The brackets are bright cyan, the mark white; the label part takes the highlight.
    EXPECT_EQ(11, screen.Fg(normal->x, normal->y));
    EXPECT_EQ(15, screen.Fg(normal->x + 1, normal->y));
    EXPECT_EQ(1, screen.Bg(normal->x + 3, normal->y));
    // The bar starts at the fourth cell after x, where the label begins, and reaches the box's
    // last cell.
    EXPECT_EQ(7, screen.Bg(normal->x + 4, normal->y));
    EXPECT_EQ(7, screen.Bg(normal->x + static_cast<int>(normal->w) - 1, normal->y));

    // Enter on the inverted box stores 1 and removes its mark.
    screen.Key(SDL_SCANCODE_DOWN);
    screen.Key(SDL_SCANCODE_RETURN);
    // Keys only collects the codes, so they are passed to the window here: Down moves to the
    // inverted box, then Enter toggles it.
    for (int key : screen.Keys()) {
        if (key > 0) {
            TS_WindowInput(window, key);
        }
    }
    EXPECT_EQ(1, inverted_value);
    on = 0; // changed elsewhere: shows at the next redraw
    // The box is told nothing of the change; drawing reads the variable again.
    TS_DrawDesktop();
    EXPECT_EQ("( ) Normal", screen.Row(normal->y, normal->x, 10));
    EXPECT_EQ("( ) Inverted", screen.Row(inverted->y, inverted->x, 12));
    TS_CloseWindow(window);
}

} // namespace
