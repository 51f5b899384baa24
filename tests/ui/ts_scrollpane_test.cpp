// The scroll pane through the real screen on the dummy video driver: its measure around the
// child, the bars, keys that keep a table's focused widget in view, the wheel, clicks on the
// bars, clicks reaching the scrolled child, and the clipping of the child to the viewport.
#include "ui/ts_scrollpane.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_button.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"
#include "ui/ts_strut.h"
#include "ui/ts_table.h"
#include "ui/ts_window.h"

namespace
{

using fixtures::CountCall;
using fixtures::Pump;

struct Pressed {
    int *last;
    int index;
};

void RecordPress(TS_Widget *, void *user_data)
{
    Pressed *pressed = static_cast<Pressed *>(user_data);
    *pressed->last = pressed->index;
}

class ScrollPaneTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(screen.ok()); }
    void TearDown() override { fixtures::CloseAllWindows(); }

    // A table `width` columns wide of `rows` one-line rows: first `buttons` buttons "Item 00" ...
    // (which report their index when pressed), then labels "Line nn".
    TS_Table *NewList(int width, int rows, int buttons)
    {
        TS_Table *table = TS_NewTable(1);
        TS_TableSetColumnWidths(table, width);
        for (int i = 0; i < rows; ++i) {
            char text[16];
            snprintf(text, sizeof(text), i < buttons ? "Item %02d" : "Line %02d", i);
            if (i < buttons) {
                presses[i] = {&last_pressed, i};
                TS_TableAdd(table, TS_NewButtonCb(text, RecordPress, &presses[i]));
            } else {
                TS_TableAdd(table, TS_NewLabel(text));
            }
        }
        return table;
    }

    TS_ScrollPane *Open(TS_ScrollPane *pane)
    {
        window = TS_NewWindow("Scroll");
        TS_TableAdd(window, pane);
        Pump();
        return pane;
    }

    // A 60 x 40 list of buttons in a 0 x 13 pane.
    TS_ScrollPane *OpenTallList()
    {
        table = NewList(60, 40, 40);
        return Open(TS_NewScrollPane(0, 13, table));
    }

    void Press(SDL_Scancode key, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            screen.Key(key);
        }
        Pump();
    }

    void ClickAt(const TS_Widget *pane, int rx, int ry, int button = SDL_BUTTON_LEFT)
    {
        screen.MoveMouseToCell(pane->x + rx, pane->y + ry);
        screen.Click(button);
        Pump();
    }

    void WheelAt(const TS_Widget *pane, int dy)
    {
        screen.MoveMouseToCell(pane->x + 1, pane->y + 1);
        screen.Wheel(dy);
        Pump();
    }

    // The text of the pane's viewport row ry, as far as the list reaches.
    std::string Line(const TS_ScrollPane *pane, int ry) const
    {
        return screen.Row(pane->y + ry, pane->x, 7);
    }

    // The selected widget lies inside the viewport.
    void ExpectSelectionVisible(const TS_ScrollPane *pane)
    {
        TS_Widget *leaf = TS_TableFocusedLeaf(table);
        ASSERT_NE(leaf, nullptr);
        EXPECT_GE(leaf->y, pane->y);
        EXPECT_LT(leaf->y, pane->y + pane->vh);
    }

    fixtures::ScreenHarness screen;
    TS_Window *window = nullptr;
    TS_Table *table = nullptr;
    Pressed presses[64] = {};
    int last_pressed = -1;
};

TEST_F(ScrollPaneTest, MeasuresTheViewportAndItsBars)
{
    struct Case {
        int child_w, child_h, width, height;
        unsigned pane_w, pane_h;
        int vw, vh;
        unsigned child_h_after;
    } cases[] = {
        {60, 40, 0, 13, 61, 13, 60, 13, 40},  // a vertical bar only
        {60, 8, 0, 13, 60, 13, 60, 13, 13},   // no bar; the child grows to the viewport
        {70, 8, 50, 0, 50, 9, 50, 8, 8},      // a horizontal bar only
        {30, 30, 20, 10, 21, 11, 20, 10, 30}, // both
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.child_w << " x " << c.child_h);
        TS_Strut *child = TS_NewStrut(c.child_w, c.child_h);
        TS_ScrollPane *pane = TS_NewScrollPane(c.width, c.height, child);
        TS_WidgetMeasure(pane);
        EXPECT_EQ(pane->w, c.pane_w);
        EXPECT_EQ(pane->h, c.pane_h);
        EXPECT_EQ(pane->vw, c.vw);
        EXPECT_EQ(pane->vh, c.vh);
        EXPECT_EQ(child->h, c.child_h_after);
        EXPECT_EQ(child->parent, pane);
        TS_WidgetDestroy(pane);
    }
}

TEST_F(ScrollPaneTest, DrawsTheVerticalBarAndClipsTheChild)
{
    TS_ScrollPane *pane = OpenTallList();
    ASSERT_EQ(pane->w, 61u);
    int bar = pane->x + 60;
    EXPECT_EQ(screen.Row(pane->y, bar, 1), "\u2191");
    EXPECT_EQ(screen.Row(pane->y + 1, bar, 1), "\u2588");
    EXPECT_EQ(screen.Row(pane->y + 2, bar, 1), "\u2592");
    EXPECT_EQ(screen.Row(pane->y + 12, bar, 1), "\u2193");
    EXPECT_EQ(Line(pane, 0), "Item 00");
    EXPECT_EQ(Line(pane, 12), "Item 12");
    EXPECT_EQ(screen.Row(pane->y + 13).find("Item"), std::string::npos) << "row 13 is clipped";
}

TEST_F(ScrollPaneTest, DownScrollsTheSelectionIntoViewThenScrollsToTheBottom)
{
    TS_ScrollPane *pane = OpenTallList();
    Press(SDL_SCANCODE_DOWN, 12);
    EXPECT_EQ(pane->sy, 0);
    EXPECT_EQ(TS_TableFocusedLeaf(table)->y, pane->y + 12);

    Press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(pane->sy, 1);
    EXPECT_EQ(Line(pane, 12), "Item 13") << "the new row is the last one shown";
    EXPECT_EQ(Line(pane, 0), "Item 01");
    EXPECT_EQ(screen.Row(pane->y + 13).find("Item"), std::string::npos);

    // Many keys before one redraw still end with the selection in view.
    Press(SDL_SCANCODE_DOWN, 26);
    EXPECT_EQ(pane->sy, 27);
    EXPECT_EQ(Line(pane, 12), "Item 39");
    ExpectSelectionVisible(pane);

    Press(SDL_SCANCODE_UP, 39);
    EXPECT_EQ(pane->sy, 0);
    EXPECT_EQ(Line(pane, 0), "Item 00");
}

TEST_F(ScrollPaneTest, DownOnTheLastFocusableRowScrollsByOneToTheBottom)
{
    table = NewList(60, 40, 30);
    TS_ScrollPane *pane = Open(TS_NewScrollPane(0, 13, table));
    Press(SDL_SCANCODE_DOWN, 29);
    EXPECT_EQ(pane->sy, 17);
    EXPECT_EQ(Line(pane, 12), "Item 29");
    Press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(pane->sy, 18);
    Press(SDL_SCANCODE_DOWN, 20);
    EXPECT_EQ(pane->sy, 27);
    EXPECT_EQ(Line(pane, 12), "Line 39");
    EXPECT_EQ(TS_WidgetKey(pane, TS_KEY_DOWN), 0);
    ExpectSelectionVisible(pane);
}

TEST_F(ScrollPaneTest, PageDownMovesTheSelectionAboutAViewport)
{
    TS_ScrollPane *pane = OpenTallList();
    Press(SDL_SCANCODE_PAGEDOWN);
    EXPECT_EQ(TS_TableFocusedLeaf(table)->y, pane->y + 12);
    EXPECT_EQ(pane->sy, 0);
    Press(SDL_SCANCODE_PAGEDOWN);
    EXPECT_EQ(Line(pane, 12), "Item 24");
    ExpectSelectionVisible(pane);
    Press(SDL_SCANCODE_PAGEDOWN, 3);
    EXPECT_EQ(Line(pane, 12), "Item 39");
    Press(SDL_SCANCODE_PAGEUP);
    ExpectSelectionVisible(pane);
    EXPECT_EQ(Line(pane, 0), "Item 27");
}

TEST_F(ScrollPaneTest, PageDownWithoutFocusableRowsScrollsByTheViewport)
{
    table = NewList(60, 40, 0);
    TS_ScrollPane *pane = Open(TS_NewScrollPane(0, 13, table));
    Press(SDL_SCANCODE_PAGEDOWN);
    EXPECT_EQ(pane->sy, 13);
    EXPECT_EQ(Line(pane, 0), "Line 13");
    Press(SDL_SCANCODE_PAGEDOWN, 2);
    EXPECT_EQ(pane->sy, 27);
    EXPECT_EQ(TS_WidgetKey(pane, TS_KEY_PGDN), 0);
    Press(SDL_SCANCODE_PAGEUP);
    EXPECT_EQ(pane->sy, 14);
}

TEST_F(ScrollPaneTest, WheelScrollsByThreeAlongTheBarThereIs)
{
    TS_ScrollPane *tall = OpenTallList();
    WheelAt(tall, -1);
    WheelAt(tall, -1);
    EXPECT_EQ(tall->sy, 6);
    WheelAt(tall, 1);
    EXPECT_EQ(tall->sy, 3);
    WheelAt(tall, 1);
    WheelAt(tall, 1);
    EXPECT_EQ(tall->sy, 0) << "clamped by the next layout";
    TS_CloseWindow(window);

    table = NewList(100, 5, 0);
    TS_ScrollPane *wide = Open(TS_NewScrollPane(50, 0, table));
    ASSERT_EQ(wide->h, 6u);
    WheelAt(wide, -1);
    EXPECT_EQ(wide->sx, 3);
    EXPECT_EQ(wide->sy, 0);
}

TEST_F(ScrollPaneTest, ClicksOnTheBarsScroll)
{
    TS_ScrollPane *pane = OpenTallList();
    struct Click {
        int ry;
        int sy;
    } clicks[] = {
        {0, 0},   // the top arrow at the top: clamped back
        {12, 1},  // the bottom arrow
        {11, 27}, // the track's last cell: the end
        {1, 0},   // its first cell: the start
        {6, 14},  // the middle, rounded up
    };
    for (const Click &c : clicks) {
        SCOPED_TRACE(c.ry);
        ClickAt(pane, 60, c.ry);
        EXPECT_EQ(pane->sy, c.sy);
    }
    TS_CloseWindow(window);

    table = NewList(100, 5, 0);
    TS_ScrollPane *wide = Open(TS_NewScrollPane(50, 0, table));
    ClickAt(wide, 49, 5);
    EXPECT_EQ(wide->sx, 1);
    ClickAt(wide, 48, 5);
    EXPECT_EQ(wide->sx, 50);
    ClickAt(wide, 0, 5);
    EXPECT_EQ(wide->sx, 49);
}

TEST_F(ScrollPaneTest, AClickReachesTheScrolledWidgetUnderTheMouse)
{
    TS_ScrollPane *pane = OpenTallList();
    ClickAt(pane, 60, 6); // scroll to 14
    ASSERT_EQ(pane->sy, 14);
    ClickAt(pane, 3, 5);
    EXPECT_EQ(last_pressed, 19);
    EXPECT_EQ(TS_TableFocusedLeaf(table)->y, pane->y + 5);
    EXPECT_EQ(screen.Bg(pane->x, pane->y + 5), 7) << "shown focused";
}

TEST_F(ScrollPaneTest, PaneWithoutBarsTakesTheFocusOnlyThroughItsChild)
{
    table = NewList(60, 8, 0);
    TS_ScrollPane *pane = TS_NewScrollPane(0, 13, table);
    TS_WidgetMeasure(pane);
    EXPECT_EQ(TS_WidgetCanFocus(pane), 0);
    EXPECT_EQ(TS_WidgetKey(pane, TS_KEY_DOWN), 0);
    EXPECT_EQ(pane->sy, 0);
    TS_WidgetDestroy(pane);

    table = NewList(60, 8, 8);
    pane = TS_NewScrollPane(0, 13, table);
    TS_WidgetMeasure(pane);
    EXPECT_EQ(TS_WidgetCanFocus(pane), 1);
    TS_WidgetDestroy(pane);
}

void CloseWindowCallback(TS_Widget *, void *user_data)
{
    TS_CloseWindow(static_cast<TS_Window *>(user_data));
}

TEST_F(ScrollPaneTest, EnterOnAButtonThatClosesTheWindowLeavesThePaneAlone)
{
    // As a browser list does on every choice: the pane is gone when the key comes back to it.
    table = TS_NewTable(1);
    window = TS_NewWindow("Choose");
    for (int i = 0; i < 20; ++i) {
        TS_TableAdd(table, TS_NewButtonCb("Choice", CloseWindowCallback, window));
    }
    TS_TableAdd(window, TS_NewScrollPane(0, 5, table));
    Pump();
    Press(SDL_SCANCODE_DOWN, 7); // scrolled, so the pane has work left after the key
    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(TS_TopWindow(), nullptr);
}

TEST_F(ScrollPaneTest, RightScrollsAListWiderThanThePaneToItsEnd)
{
    table = NewList(40, 5, 5);
    TS_ScrollPane *pane = Open(TS_NewScrollPane(20, 0, table));
    for (int step = 1; step <= 20; ++step) {
        Press(SDL_SCANCODE_RIGHT);
        ASSERT_EQ(pane->sx, step);
    }
    EXPECT_EQ(TS_WidgetKey(pane, TS_KEY_RIGHT), 0) << "at the end";
    // Moving down the list keeps the sideways offset: its rows are in view.
    Press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(pane->sx, 20);
    Press(SDL_SCANCODE_LEFT, 20);
    EXPECT_EQ(pane->sx, 0);
}

TEST_F(ScrollPaneTest, SelectionMovedSidewaysIsBroughtWhollyIntoView)
{
    table = TS_NewTable(3);
    TS_TableAdd(table, TS_NewButton("Column A"));
    TS_TableAdd(table, TS_NewButton("Column B"));
    TS_TableAdd(table, TS_NewButton("Column C"));
    TS_TableSetColumnWidths(table, 10, 10, 10);
    TS_ScrollPane *pane = Open(TS_NewScrollPane(12, 0, table));
    struct Step {
        SDL_Scancode key;
        int sx;
        const char *seen; // the selected button's text at its place in the viewport
    } steps[] = {
        {SDL_SCANCODE_RIGHT, 8, "Column B"},  // partly in view: its right edge comes to the pane's
        {SDL_SCANCODE_RIGHT, 18, "Column C"}, // out of view
        {SDL_SCANCODE_LEFT, 10, "Column B"},  // partly in view on the left: its left edge comes
        {SDL_SCANCODE_LEFT, 0, "Column A"},
    };
    for (const Step &step : steps) {
        Press(step.key);
        EXPECT_EQ(pane->sx, step.sx) << step.seen;
        const TS_Widget *leaf = TS_TableFocusedLeaf(table);
        ASSERT_NE(leaf, nullptr);
        EXPECT_GE(leaf->x, pane->x);
        EXPECT_LE(leaf->x + static_cast<int>(leaf->w), pane->x + pane->vw);
        EXPECT_EQ(screen.Row(pane->y, leaf->x, 8), step.seen);
    }
}

} // namespace
