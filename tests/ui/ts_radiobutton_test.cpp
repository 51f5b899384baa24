// Radio buttons: choosing, the signal only on a change, and the shorter highlight bar.

#include "ui/ts_radiobutton.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_harness.h"
#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace
{

// Shared by every button connected to Count, so a test has to reset it before counting.
int selections;
void Count(TS_Widget *, void *)
{
    ++selections;
}

// The buttons form a group only by pointing at the same int: each one writes its own value there.
// A signal is sent when that value differs from the stored one, so device goes 3, 3, 0, 3 with two
// signals.
TEST(RadioButton, ChoosingStoresTheValueAndEmitsOnlyOnAChange)
{
    selections = 0;
    int device = 3;
    TS_RadioButton *digital = TS_NewRadioButton("Digital", &device, 3);
    TS_RadioButton *off = TS_NewRadioButton("Disabled", &device, 0);
    TS_Connect(digital, "selected", Count, nullptr);
    TS_Connect(off, "selected", Count, nullptr);

    EXPECT_EQ(1, TS_WidgetKey(digital, TS_KEY_ENTER)); // already chosen: handled, silent
    EXPECT_EQ(0, selections);
    EXPECT_EQ(1, TS_WidgetKey(off, ' '));
    EXPECT_EQ(0, device);
    EXPECT_EQ(1, selections);
    TS_WidgetMouse(digital, 0, 0, TS_MOUSE_LEFT);
    EXPECT_EQ(3, device);
    EXPECT_EQ(2, selections);
    // A return of 0 means the key was not used and stays free for others.
    EXPECT_EQ(0, TS_WidgetKey(off, 'x'));

    TS_RadioButtonSetLabel(off, "Off");
    TS_WidgetMeasure(off);
    // "( ) Off" takes 7 cells and the button adds one more column.
    EXPECT_EQ(8u, off->w);
    TS_WidgetDestroy(digital);
    TS_WidgetDestroy(off);
}

TEST(RadioButtonScreen, MarkShowsOnTheChosenOneAndTheLastColumnIsNotHighlighted)
{
    fixtures::ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    int device = 0;
    TS_Window *window = TS_NewWindow(nullptr);
    TS_RadioButton *digital = TS_NewRadioButton("Digital", &device, 3);
    TS_RadioButton *off = TS_NewRadioButton("Disabled", &device, 0);
    TS_TableAddMany(window, digital, off);
    TS_DrawDesktop();
    // Focus and choice are independent: the first button has the focus although device selects the
    // second.
    ASSERT_EQ(1, digital->focused);
    EXPECT_EQ("( ) Digital", screen.Row(digital->y, digital->x, 11));
    EXPECT_EQ("(•) Disabled", screen.Row(off->y, off->x, 12));
    int last = digital->x + static_cast<int>(digital->w) - 1;
    // The bar's grey ends one cell before the button's right edge, and the last column keeps the
    // window's blue.
    EXPECT_EQ(7, screen.Bg(last - 1, digital->y));
    EXPECT_EQ(1, screen.Bg(last, digital->y));
    TS_CloseWindow(window);
}

} // namespace
