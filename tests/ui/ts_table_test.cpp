// The table container: adding with spans and separators, sizing, layout and alignment, keyboard
// and mouse selection, paging, and the regrouping and clearing routines.

#include "ui/ts_table.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "ui/ts_button.h"
#include "ui/ts_desktop.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_separator.h"
#include "ui/ts_strut.h"
#include "ui/ts_window.h"

namespace
{

// A strut cannot take the focus, so Box stands for a widget that keyboard moves must pass over.
// Button is the focusable counterpart and is as wide as its label.
TS_Widget *Box(int w, int h)
{
    return TS_NewStrut(w, h);
}

TS_Widget *Button(const char *label = "b")
{
    return TS_NewButton(label);
}

// Measures the table and lays it out with its top-left cell at (x, y).
void Place(TS_Table *table, int x, int y)
{
    // Measuring comes first because the layout works from the measured size. Tests that need a
    // wider table call the two steps themselves and set w in between.
    TS_WidgetMeasure(table);
    table->x = x;
    table->y = y;
    TS_WidgetLayout(table);
}

struct Rect {
    int x, y;
    unsigned w, h;
};

Rect RectOf(const TS_Widget *widget)
{
    return {widget->x, widget->y, widget->w, widget->h};
}

bool operator==(const Rect &a, const Rect &b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

std::ostream &operator<<(std::ostream &out, const Rect &r)
{
    return out << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
}

// The struts form row 0, so the first widget added to this table lands in cells[3]. The tests
// below therefore count widget rows from 1.
TEST(TableAdd, StartsWithOneStrutPerColumnAndMakesItselfTheParent)
{
    TS_Table *table = TS_NewTable(3);
    ASSERT_EQ(3, table->count);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(&TS_StrutOps, table->cells[c]->ops);
        EXPECT_EQ(table, table->cells[c]->parent);
    }
    TS_Widget *button = Button();
    TS_TableAdd(table, button);
    EXPECT_EQ(table, button->parent);
    EXPECT_EQ(0, TS_WidgetCanFocus(table->cells[0]));
    TS_WidgetDestroy(table);
}

// r is alone in its row, so it covers both columns and grows from 2 cells to 3 + 4 = 7. The strut
// row has no height, so p sits at the table's own y.
TEST(TableLayout, IncompleteLastRowSpansToTheRightEdge)
{
    TS_Widget *p = Box(3, 1), *q = Box(4, 1), *r = Box(2, 1);
    TS_Table *table = TS_NewTableOf(2, p, q, r);
    Place(table, 10, 5);
    EXPECT_EQ((Rect{10, 5, 3, 1}), RectOf(p));
    EXPECT_EQ((Rect{13, 5, 4, 1}), RectOf(q));
    EXPECT_EQ((Rect{10, 6, 7, 1}), RectOf(r));
    EXPECT_EQ(7u, table->w);
    EXPECT_EQ(2u, table->h);
    TS_WidgetDestroy(table);
}

TEST(TableLayout, RowEndAndSpanRightMarkersWidenTheWidgetBefore)
{
    // Three columns of widths 2, 3 and 4 set by the last row.
    TS_Widget *a = Box(1, 1), *b = Box(1, 1), *c = Box(1, 1);
    // A marker fills cells to the right of a widget: the row end gives a the whole row, the span
    // gives b one more column. With widths 2, 3 and 4, b is 2 + 3 = 5 wide and c starts at x 5.
    TS_Table *table = TS_NewTableOf(3, a, TS_CELL_ROW_END, b, TS_CELL_SPAN_RIGHT, c, Box(2, 1),
                                    Box(3, 1), Box(4, 1));
    Place(table, 0, 0);
    EXPECT_EQ((Rect{0, 0, 9, 1}), RectOf(a)); // all three columns
    EXPECT_EQ((Rect{0, 1, 5, 1}), RectOf(b)); // columns 0-1
    EXPECT_EQ((Rect{5, 1, 4, 1}), RectOf(c)); // column 2
    TS_WidgetDestroy(table);
}

TEST(TableLayout, SpanDownAddsTheMissingHeightToTheFirstRow)
{
    TS_Widget *tall = Box(2, 3), *right = Box(1, 1), *below = Box(1, 1), *last = Box(1, 1);
    TS_Table *table = TS_NewTableOf(2, tall, right, TS_CELL_SPAN_DOWN, below, last);
    Place(table, 0, 0);
    // Rows 1 and 2 are one high from their single cells; the tall widget lacks one more row,
    // which goes to row 1.
    EXPECT_EQ((Rect{0, 0, 2, 3}), RectOf(tall));
    EXPECT_EQ((Rect{2, 0, 1, 2}), RectOf(right));
    EXPECT_EQ((Rect{2, 2, 1, 1}), RectOf(below));
    EXPECT_EQ((Rect{0, 3, 3, 1}), RectOf(last)); // the incomplete last row spans both columns
    TS_WidgetDestroy(table);
}

TEST(TableLayout, SingleColumnStretchesToTheTableWidthButTwoColumnsDoNot)
{
    TS_Widget *button = Button("ab");
    TS_Table *single = TS_NewTableOf(1, Box(5, 1), button);
    TS_WidgetMeasure(single);
    single->w = 20; // as a window gives its table part
    TS_WidgetLayout(single);
    EXPECT_EQ(20u, button->w);
    TS_WidgetDestroy(single);

    TS_Widget *left = Button("ab"), *right = Button("cd");
    TS_Table *pair = TS_NewTableOf(2, left, right);
    TS_WidgetMeasure(pair);
    // With two columns the extra width is not shared out: both stay 2 wide and the other 16 cells
    // remain unused.
    pair->w = 20;
    TS_WidgetLayout(pair);
    EXPECT_EQ((Rect{0, 0, 2, 1}), RectOf(left));
    EXPECT_EQ((Rect{2, 0, 2, 1}), RectOf(right));
    TS_WidgetDestroy(pair);
}

// The Box makes the column 10 wide. Left alignment stretches the button over all of it; centring
// keeps it 2 wide at (10 - 2) / 2 = 4, and right alignment puts it at 10 - 2 = 8.
TEST(TableLayout, CentreAndRightAlignedWidgetsKeepTheirNaturalSize)
{
    struct Case {
        int align;
        Rect expected;
    } cases[] = {
        {TS_ALIGN_LEFT, {0, 1, 10, 1}},
        {TS_ALIGN_CENTER, {4, 1, 2, 1}},
        {TS_ALIGN_RIGHT, {8, 1, 2, 1}},
    };
    for (const Case &c : cases) {
        TS_Widget *button = Button("ab");
        TS_WidgetSetAlign(button, c.align);
        TS_Table *table = TS_NewTableOf(1, Box(10, 1), button);
        Place(table, 0, 0);
        EXPECT_EQ(c.expected, RectOf(button)) << "align " << c.align;
        TS_WidgetDestroy(table);
    }
}

// widget leaves its row half full, so adding the separator first closes that row with a span
// marker and then takes cells 4 and 5. A second separator straight after it takes over the same
// cells, and the pointer to the first must not be used from then on.
TEST(TableAdd, SeparatorTakesARowOfItsOwnAndConsecutiveOnesCollapse)
{
    TS_Widget *widget = Box(1, 1);
    TS_Table *table = TS_NewTableOf(2, widget);
    TS_Widget *first = TS_NewSeparator("One");
    TS_TableAdd(table, first);
    ASSERT_EQ(6, table->count);
    EXPECT_EQ(widget, table->cells[2]);
    EXPECT_EQ(TS_CELL_SPAN_RIGHT, table->cells[3]);
    EXPECT_EQ(first, table->cells[4]);
    EXPECT_EQ(TS_CELL_SPAN_RIGHT, table->cells[5]);

    TS_Widget *second = TS_NewSeparator("Two");
    TS_TableAdd(table, second); // the first is destroyed (ASan would see a leak otherwise)
    ASSERT_EQ(6, table->count);
    EXPECT_EQ(second, table->cells[4]);
    EXPECT_EQ(table, second->parent);

    // An empty cell stops the search, so a later separator gets a row of its own.
    TS_TableAdd(table, TS_CELL_EMPTY);
    // The empty cell is number 6, so a span marker in cell 7 ends that row and the separator takes
    // 8 and 9, which makes 10 cells.
    TS_TableAdd(table, TS_NewSeparator(nullptr));
    EXPECT_EQ(10, table->count);
    EXPECT_EQ(nullptr, table->cells[6]);
    EXPECT_EQ(TS_CELL_SPAN_RIGHT, table->cells[7]);
    TS_WidgetDestroy(table);
}

// A new window has one column, holding a strut and a separator. Regrouping adds a strut for the
// second column, keeps the same separator widget and fills the cell beside it, so 2 cells become
// 4.
TEST(TableSetColumnCount, RegroupsAFreshWindowIntoTwoColumns)
{
    TS_Window *window = TS_NewWindow(nullptr);
    ASSERT_EQ(2, window->count);
    TS_Widget *separator = window->cells[1];
    TS_TableSetColumnCount(window, 2);
    ASSERT_EQ(4, window->count);
    EXPECT_EQ(&TS_StrutOps, window->cells[0]->ops);
    EXPECT_EQ(&TS_StrutOps, window->cells[1]->ops);
    EXPECT_EQ(window, window->cells[1]->parent);
    EXPECT_EQ(separator, window->cells[2]);
    EXPECT_EQ(TS_CELL_SPAN_RIGHT, window->cells[3]);
    TS_CloseWindow(window);
}

// Each row keeps its first two cells, so Box(3, 1) is destroyed and pointers to it become invalid.
// Box(4, 1) moves to cell 4, where its width tells it from the one that was cut.
TEST(TableSetColumnCount, FewerColumnsDestroyTheCutWidgets)
{
    TS_Widget *a = Box(1, 1), *b = Box(2, 1);
    TS_Table *table = TS_NewTableOf(3, a, b, Box(3, 1), Box(4, 1));
    TS_TableSetColumnCount(table, 2);
    ASSERT_EQ(5, table->count); // struts 0-1, a, b, then the incomplete row's first widget
    EXPECT_EQ(a, table->cells[2]);
    EXPECT_EQ(b, table->cells[3]);
    TS_WidgetMeasure(table->cells[4]);
    EXPECT_EQ(4u, table->cells[4]->w);
    TS_WidgetDestroy(table);
}

TEST(TableSetColumnWidths, GivesTheStrutsTheirMinimumWidths)
{
    TS_Table *table = TS_NewTableOf(2, Box(1, 1), Box(1, 1));
    TS_TableSetColumnWidths(table, 10, 5);
    TS_WidgetMeasure(table);
    EXPECT_EQ(15u, table->w);
    EXPECT_EQ(1u, table->h); // the struts have no height
    TS_WidgetDestroy(table);
}

// The selection stays at (1, 1), which is cell 3, although only two cells remain. After a clear it
// can therefore point past the cells until the table is filled again.
TEST(TableClear, DestroysEverythingAfterTheStrutRowAndKeepsTheSelection)
{
    TS_Table *table = TS_NewTableOf(2, Button(), Button(), Button());
    table->selected_column = 1;
    table->selected_row = 1;
    TS_TableClear(table);
    EXPECT_EQ(2, table->count);
    EXPECT_EQ(1, table->selected_column);
    EXPECT_EQ(1, table->selected_row);
    TS_TableAdd(table, Box(3, 1));
    TS_WidgetMeasure(table);
    EXPECT_EQ(3u, table->w);
    TS_WidgetDestroy(table);
}

// --- Selection -------------------------------------------------------------------------------

class TableNavigation : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        // SDL keeps the modifier state for the whole process, so Shift left held by one test would
        // reverse Tab in the next.
        SDL_SetModState(KMOD_NONE);
        if (table != nullptr) {
            TS_WidgetDestroy(table);
        }
    }
    // Builds the table, focuses it and selects (column, row).
    void Make(int columns, std::initializer_list<TS_Widget *> widgets, int column, int row)
    {
        // This overwrites the pointer without destroying an earlier table, so a test that calls
        // Make twice must destroy the first one itself.
        table = TS_NewTableOfList(columns, widgets);
        TS_WidgetSetFocus(table, 1);
        table->selected_column = column;
        table->selected_row = row;
        // Writing the selection fields moves no focus, so the chosen cell is focused by hand to
        // match them.
        TS_WidgetSetFocus(Cell(column, row), 1);
    }
    // Cells are stored row by row: in a two-column table, (1, 2) is cell 2 * 2 + 1 = 5. Nothing is
    // checked, so the position must lie inside the table.
    TS_Widget *Cell(int column, int row) { return table->cells[row * table->columns + column]; }
    void ExpectSelected(int column, int row)
    {
        EXPECT_EQ(column, table->selected_column);
        EXPECT_EQ(row, table->selected_row);
    }
    TS_Table *table = nullptr;
};

// The key call returns 1 when the selection moved, and 0 when no focusable widget is left in that
// direction, in which case the selection stays put.
TEST_F(TableNavigation, TabMovesInCellOrderWithoutWrapping)
{
    Make(2, {Button(), Box(1, 1), Button(), Button()}, 0, 1);
    TS_Widget *first = Cell(0, 1);
    EXPECT_EQ(1, TS_WidgetKey(table, TS_KEY_TAB)); // skips the strut
    ExpectSelected(0, 2);
    EXPECT_EQ(0, first->focused);
    EXPECT_EQ(1, Cell(0, 2)->focused);
    EXPECT_EQ(1, TS_WidgetKey(table, TS_KEY_TAB));
    ExpectSelected(1, 2);
    EXPECT_EQ(0, TS_WidgetKey(table, TS_KEY_TAB)); // last: no wrap
    ExpectSelected(1, 2);

    SDL_SetModState(KMOD_LSHIFT);
    ASSERT_EQ(1, TS_ModifierHeld(0));
    EXPECT_EQ(1, TS_WidgetKey(table, TS_KEY_TAB));
    EXPECT_EQ(1, TS_WidgetKey(table, TS_KEY_TAB));
    ExpectSelected(0, 1);
    EXPECT_EQ(0, TS_WidgetKey(table, TS_KEY_TAB)); // first: no wrap
    ExpectSelected(0, 1);

    // From a selection beyond the cells, Shift+Tab reaches the last focusable widget.
    table->selected_row = 6;
    EXPECT_EQ(1, TS_WidgetKey(table, TS_KEY_TAB));
    ExpectSelected(1, 2);
}

TEST_F(TableNavigation, UpAndDownTakeTheNearestCellWithTiesToTheRight)
{
    struct Case {
        int from_column;
        int key;
        int column, row;
    } cases[] = {
        {2, TS_KEY_UP, 3, 1},   // columns 1 and 3 are both one away: the right one wins
        {0, TS_KEY_UP, 1, 1},   // nearest
        {0, TS_KEY_DOWN, 3, 3}, // the only focusable cell, three columns away
    };
    for (const Case &c : cases) {
        Make(4,
             {Box(1, 1), Button(), Box(1, 1), Button(),   // row 1
              Button(), Button(), Button(), Button(),     // row 2
              Box(1, 1), Box(1, 1), Box(1, 1), Button()}, // row 3
             c.from_column, 2);
        EXPECT_EQ(1, TS_WidgetKey(table, c.key));
        ExpectSelected(c.column, c.row);
        EXPECT_EQ(1, Cell(c.column, c.row)->focused);
        // The pointer is cleared as well, or TearDown would destroy the last table a second time.
        TS_WidgetDestroy(table);
        table = nullptr;
    }
}

TEST_F(TableNavigation, ArrowsSkipHiddenAndUnfocusableCellsAndStopAtTheEdges)
{
    TS_Widget *hidden = Button();
    hidden->visible = 0;
    Make(4, {Button(), hidden, Box(1, 1), Button()}, 0, 1);
    // Right passes over column 1, a hidden button, and column 2, a strut, before it stops at 3. Up
    // and Down then fail because row 1 is the only row of widgets.
    EXPECT_EQ(1, TS_WidgetKey(table, TS_KEY_RIGHT));
    ExpectSelected(3, 1);
    EXPECT_EQ(0, TS_WidgetKey(table, TS_KEY_RIGHT));
    EXPECT_EQ(0, TS_WidgetKey(table, TS_KEY_DOWN));
    EXPECT_EQ(0, TS_WidgetKey(table, TS_KEY_UP)); // row 0 holds only struts
    EXPECT_EQ(1, TS_WidgetKey(table, TS_KEY_LEFT));
    ExpectSelected(0, 1);
    EXPECT_EQ(0, TS_WidgetKey(table, 'q'));
}

TEST_F(TableNavigation, PageMovesByRowHeightsAndReportsWhetherItMoved)
{
    std::vector<TS_Widget *> widgets;
    for (int i = 0; i < 15; ++i) {
        widgets.push_back(i == 5 ? Box(1, 1) : Button()); // row 6 cannot take the focus
    }
    table = TS_NewTable(1);
    for (TS_Widget *w : widgets) {
        TS_TableAdd(table, w);
    }
    table->selected_row = 1;
    // The rows are one high, so 10 down from row 1 is 11. Only 4 rows remain after that, so the
    // next page stops at 15 and still returns 1. A negative amount goes up: 15 - 3 = 12.
    EXPECT_EQ(1, TS_TablePage(table, 10));
    EXPECT_EQ(11, table->selected_row); // row 6 was passed over but counted
    EXPECT_EQ(1, TS_TablePage(table, 10));
    EXPECT_EQ(15, table->selected_row); // fewer near the end
    EXPECT_EQ(0, TS_TablePage(table, 10));
    EXPECT_EQ(0, TS_TablePage(table, 0));
    EXPECT_EQ(1, TS_TablePage(table, -3));
    EXPECT_EQ(12, table->selected_row);
}

// Make left the table focused with row 2 selected, and clearing keeps that selection. first fills
// row 1 and gets no focus; second fills the selected cell and receives it on being added.
TEST_F(TableNavigation, WidgetRefilledIntoTheSelectedCellTakesTheFocus)
{
    Make(1, {Button(), Button()}, 0, 2);
    TS_TableClear(table);
    TS_Widget *first = Button(), *second = Button();
    TS_TableAddMany(table, first, second);
    ExpectSelected(0, 2);
    EXPECT_EQ(0, first->focused);
    EXPECT_EQ(1, second->focused);
}

// target is cell (1, 1) of inner, which is row 2 of the outer table, so one call sets the
// selection on both levels. A widget outside the tree gives 0 and leaves the selection as it was.
TEST_F(TableNavigation, FocusOnSelectsThroughNestedTablesAndLeafFollows)
{
    TS_Widget *target = Button("target");
    TS_Table *inner = TS_NewTableOf(2, Button(), target);
    TS_Widget *outer_button = Button();
    Make(1, {outer_button, inner}, 0, 1);
    ASSERT_EQ(outer_button, TS_TableFocusedLeaf(table));

    EXPECT_EQ(1, TS_TableFocusOn(table, target));
    ExpectSelected(0, 2);
    EXPECT_EQ(1, inner->selected_column);
    EXPECT_EQ(1, inner->selected_row);
    EXPECT_EQ(target, TS_TableFocusedLeaf(table));
    EXPECT_EQ(1, target->focused);
    EXPECT_EQ(0, outer_button->focused);

    TS_Widget *stranger = Button();
    EXPECT_EQ(0, TS_TableFocusOn(table, stranger));
    ExpectSelected(0, 2);
    TS_WidgetDestroy(stranger);

    table->selected_row = 7; // outside the cells
    EXPECT_EQ(nullptr, TS_TableFocusedLeaf(table));
}

TEST_F(TableNavigation, CanFocusAndDrawRepairTheSelection)
{
    // Selection on a strut: can_focus picks the first focusable widget in cell order.
    Make(2, {Box(1, 1), Box(1, 1), Box(1, 1), Button()}, 0, 0);
    // The question has a side effect: it moves the selection from the strut at (0, 0) to the
    // button at (1, 2).
    EXPECT_EQ(1, TS_WidgetCanFocus(table));
    ExpectSelected(1, 2);
    TS_WidgetDestroy(table);

    // Draw looks from the selected row downwards only, even when a row above has a button.
    TS_ScreenBufferCreate();
    TS_Widget *above = Button(), *below = Button();
    Make(1, {above, Box(1, 1), below}, 0, 2);
    Place(table, 0, 0);
    TS_WidgetDraw(table);
    ExpectSelected(0, 3);
    EXPECT_EQ(1, below->focused);
    EXPECT_EQ(0, above->focused);

    TS_Table *none = TS_NewTableOf(1, Box(1, 1));
    EXPECT_EQ(0, TS_WidgetCanFocus(none));
    TS_WidgetDestroy(none);
}

namespace
{
// The callback is a plain function, so the count lives outside the test and is set back to 0
// before the clicks.
int presses;
void CountPress(TS_Widget *, void *)
{
    ++presses;
}
} // namespace

TEST_F(TableNavigation, MouseSelectsAndPressesTheWidgetUnderThePoint)
{
    TS_Widget *first = TS_NewButtonCb("first", CountPress, nullptr);
    TS_Widget *second = TS_NewButtonCb("second", CountPress, nullptr);
    Make(2, {first, second}, 0, 1);
    // Mouse hits go by position, so the table must be laid out first: "first" covers columns 10 to
    // 14. One click both selects and presses; a click on nothing does neither.
    Place(table, 10, 3);
    presses = 0;
    TS_WidgetMouse(table, 16, 3, TS_MOUSE_LEFT); // "second" starts at column 15
    ExpectSelected(1, 1);
    EXPECT_EQ(1, presses);
    EXPECT_EQ(1, second->focused);
    TS_WidgetMouse(table, 40, 3, TS_MOUSE_LEFT); // on nothing
    ExpectSelected(1, 1);
    EXPECT_EQ(1, presses);
}

} // namespace
