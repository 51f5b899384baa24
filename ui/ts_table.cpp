// ts_table: the grid container. Sizes are recomputed from the widgets on every measure, layout
// and page call (two passes: single cells first, then spanning widgets add what they lack to
// their first column and row); nothing is cached between calls.
//
// Sections: cell helpers, spans and sizes, selection (NearestFocusable, Select); Ops (the eight
// slots: can_focus, measure, layout, draw, key, mouse, focus_changed, destroy); Building (init,
// adding with separators, clear, column count and widths, paging, focus search).

#include "ui/ts_table.h"

#include <cstdlib>
#include <vector>

#include "core/i_system.h"
#include "ui/ts_separator.h"
#include "ui/ts_sdl.h"
#include "ui/ts_strut.h"

// The markers point at these; nothing ever reads through them.
static TS_Widget marker_storage[4];
TS_Widget *const TS_CELL_SPAN_RIGHT = &marker_storage[0];
TS_Widget *const TS_CELL_SPAN_DOWN = &marker_storage[1];
TS_Widget *const TS_CELL_EMPTY = &marker_storage[2];
TS_Widget *const TS_CELL_ROW_END = &marker_storage[3];

namespace
{

struct Span {
    int columns, rows;
};

struct Sizes {
    std::vector<int> widths, heights;
};

} // namespace

static TS_Table *AsTable(TS_Widget *widget)
{
    return static_cast<TS_Table *>(widget);
}

// The markers share one array, so a range test on the address covers all four of them.
static bool IsMarker(const TS_Widget *value)
{
    return value >= &marker_storage[0] && value <= &marker_storage[3];
}

// Must hold before a cell is dereferenced: an entry may also be null (an empty cell) or a marker,
// whose zeroed storage has no ops to call.
static bool IsReal(const TS_Widget *value)
{
    return value != nullptr && !IsMarker(value);
}

// The kind is recognised by its ops pointer, so a window set up through TS_TableInit counts as a
// table too.
static bool IsTable(const TS_Widget *widget)
{
    return IsReal(widget) && widget->ops == &TS_TableOps;
}

// Rounds up so that a partly filled last row counts: 7 cells in 3 columns give (7 + 2) / 3 = 3
// rows, and no cells give 0. Relies on columns being at least 1.
static int RowCount(const TS_Table *table)
{
    return (table->count + table->columns - 1) / table->columns;
}

// The value in (column, row); none outside the cells.
static TS_Widget *CellAt(const TS_Table *table, int column, int row)
{
    // Without the column test, column -1 or column == columns would give an index in a
    // neighbouring row. An empty cell also yields null, so callers cannot tell it from a position
    // outside the cells.
    if (column < 0 || column >= table->columns || row < 0) {
        return nullptr;
    }
    int index = row * table->columns + column;
    return index < table->count ? table->cells[index] : nullptr;
}

// Asking a nested table is more than a query: its TableCanFocus may move that table's own
// selection to a cell that accepts the focus.
static bool Focusable(TS_Widget *value)
{
    return IsReal(value) && TS_WidgetCanFocus(value) && value->visible;
}

// Capacity grows 8, 16, 32 and so on. The array may move when it grows, so a pointer into cells
// must not be kept across an append. The parent of a widget is left for the caller to set.
static void Append(TS_Table *table, TS_Widget *value)
{
    if (table->count == table->capacity) {
        int capacity = table->capacity < 8 ? 8 : table->capacity * 2;
        table->cells = static_cast<TS_Widget **>(
            I_Realloc(table->cells, sizeof(TS_Widget *) * static_cast<size_t>(capacity)));
        table->capacity = capacity;
    }
    table->cells[table->count++] = value;
}

// The fillers make the row's last widget span to the right edge: 4 cells in 3 columns get two
// markers and become 6. A count already on a row boundary adds nothing, so finishing a row twice
// is harmless.
static void FinishRow(TS_Table *table)
{
    while (table->count % table->columns != 0) {
        Append(table, TS_CELL_SPAN_RIGHT);
    }
}

// Spans of the real widget in (column, row). A missing cell (an incomplete last row) does not
// shorten the column span, so the last widget of such a row reaches the right edge.
static Span SpanOf(const TS_Table *table, int column, int row)
{
    // Starts with all columns up to the right edge and is narrowed by the first cell that does not
    // continue the widget. With 3 columns and a row of A, SPAN_RIGHT, B, the span of A drops from
    // 3 to 2 when c reaches B.
    Span span = {table->columns - column, 0};
    for (int r = row;; ++r) {
        int index = r * table->columns + column;
        // A lower row belongs to the widget just when its first column holds SPAN_DOWN; the
        // widget's own row is accepted without that test because the widget itself stands there.
        if (index >= table->count || (r > row && table->cells[index] != TS_CELL_SPAN_DOWN)) {
            break;
        }
        for (int c = column + 1; c < column + span.columns; ++c) {
            int at = r * table->columns + c;
            if (at >= table->count) {
                break;
            }
            TS_Widget *value = table->cells[at];
            // Below the first row either marker continues the block, while in the widget's own row
            // SPAN_DOWN belongs to something above and ends the span.
            bool continues = value == TS_CELL_SPAN_RIGHT || (r > row && value == TS_CELL_SPAN_DOWN);
            if (!continues) {
                span.columns = c - column;
                break;
            }
        }
        ++span.rows;
    }
    return span;
}

static int SumOf(const std::vector<int> &sizes, int first, int count)
{
    int sum = 0;
    // Stops at the end of the sizes, so a span or count that reaches past them adds nothing.
    for (int i = first; i < first + count && i < static_cast<int>(sizes.size()); ++i) {
        sum += sizes[i];
    }
    return sum;
}

// Measures every real widget as a side effect. Struts and nested tables get their natural w and h
// back this way, so the sizes set by an earlier layout do not survive this call.
static Sizes ComputeSizes(TS_Table *table)
{
    Sizes sizes;
    sizes.widths.assign(static_cast<size_t>(table->columns), 0);
    sizes.heights.assign(static_cast<size_t>(RowCount(table)), 0);
    std::vector<Span> spans(static_cast<size_t>(table->count), Span{0, 0});

    for (int i = 0; i < table->count; ++i) {
        TS_Widget *widget = table->cells[i];
        if (!IsReal(widget)) {
            continue;
        }
        int column = i % table->columns, row = i / table->columns;
        TS_WidgetMeasure(widget);
        spans[i] = SpanOf(table, column, row);
        // Only widgets of a single cell count in the first pass; a wide one would otherwise
        // enlarge its first column before the widths of the other columns it covers are known.
        if (spans[i].columns == 1 && spans[i].rows == 1) {
            if (static_cast<int>(widget->h) > sizes.heights[row]) {
                sizes.heights[row] = static_cast<int>(widget->h);
            }
            if (static_cast<int>(widget->w) > sizes.widths[column]) {
                sizes.widths[column] = static_cast<int>(widget->w);
            }
        }
    }
    for (int i = 0; i < table->count; ++i) {
        TS_Widget *widget = table->cells[i];
        if (!IsReal(widget)) {
            continue;
        }
        int column = i % table->columns, row = i / table->columns;
        // By now the sums include what earlier spanning widgets added, so the order of the cells
        // decides which column grows.
        int width = SumOf(sizes.widths, column, spans[i].columns);
        int height = SumOf(sizes.heights, row, spans[i].rows);
        if (static_cast<int>(widget->w) > width) {
            // For columns of 4 and 3 and a widget 10 wide across both, width is 7 and the first
            // column grows by 3 to 7, which makes the sum 10.
            sizes.widths[column] += static_cast<int>(widget->w) - width;
        }
        if (static_cast<int>(widget->h) > height) {
            sizes.heights[row] += static_cast<int>(widget->h) - height;
        }
    }
    return sizes;
}

// The focusable column of row nearest to column, looking right before left at each distance;
// -1 when the row has none.
static int NearestFocusable(const TS_Table *table, int row, int column)
{
    // Distance 0 tries the column itself, and CellAt turns positions outside the row into null.
    // From column 1 of 4 the order is 1, 2, 0, 3.
    for (int d = 0; d < table->columns; ++d) {
        if (Focusable(CellAt(table, column + d, row))) {
            return column + d;
        }
        if (Focusable(CellAt(table, column - d, row))) {
            return column - d;
        }
    }
    return -1;
}

static void Select(TS_Table *table, int column, int row)
{
    if (column == table->selected_column && row == table->selected_row) {
        return;
    }
    // Lives until the function returns, so signals queued while the old widget loses the focus
    // wait until the new selection is complete. Its end does not emit them; TS_EmitHandedOver
    // does.
    TS_HandOver hand_over;
    // A table without the focus just records the selection; TableFocusChanged passes the focus to
    // the selected cell later. The old cell has to be looked up before the selection fields
    // change.
    if (table->focused) {
        TS_Widget *old = CellAt(table, table->selected_column, table->selected_row);
        if (IsReal(old)) {
            TS_WidgetSetFocus(old, 0);
        }
    }
    table->selected_column = column;
    table->selected_row = row;
    if (table->focused) {
        TS_Widget *now = CellAt(table, column, row);
        if (IsReal(now)) {
            TS_WidgetSetFocus(now, 1);
        }
    }
}

// Undoes the row-major numbering: with 3 columns, index 7 is column 1 of row 2.
static void SelectIndex(TS_Table *table, int index)
{
    Select(table, index % table->columns, index / table->columns);
}

// --- Ops ------------------------------------------------------------------------------------

static int TableCanFocus(TS_Widget *widget)
{
    TS_Table *table = AsTable(widget);
    // The present selection is preferred, so a table that regains the focus returns to the cell it
    // had.
    if (Focusable(CellAt(table, table->selected_column, table->selected_row))) {
        return 1;
    }
    for (int i = 0; i < table->count; ++i) {
        if (IsReal(table->cells[i]) && TS_WidgetCanFocus(table->cells[i])) {
            // The answer 1 promises that a selected cell can take the focus, so the selection is
            // moved here as part of the check.
            SelectIndex(table, i);
            return 1;
        }
    }
    return 0;
}

static void TableMeasure(TS_Widget *widget)
{
    TS_Table *table = AsTable(widget);
    Sizes sizes = ComputeSizes(table);
    table->w = static_cast<unsigned>(SumOf(sizes.widths, 0, table->columns));
    table->h = static_cast<unsigned>(SumOf(sizes.heights, 0, RowCount(table)));
}

static void TableLayout(TS_Widget *widget)
{
    TS_Table *table = AsTable(widget);
    Sizes sizes = ComputeSizes(table);
    // A single column stretches its widgets to the table's width.
    if (table->columns == 1) {
        sizes.widths[0] = static_cast<int>(table->w);
    }
    int y = table->y;
    int rows = RowCount(table);
    for (int row = 0; row < rows; ++row) {
        int x = table->x;
        for (int column = 0; column < table->columns; ++column) {
            TS_Widget *cell = CellAt(table, column, row);
            if (IsReal(cell)) {
                Span span = SpanOf(table, column, row);
                int width = SumOf(sizes.widths, column, span.columns);
                int height = SumOf(sizes.heights, row, span.rows);
                // A table given less room than it measured (a window as wide or tall as the
                // screen) cuts its cells at its edges; a cell wholly outside gets no room.
                int room_w = table->x + static_cast<int>(table->w) - x;
                int room_h = table->y + static_cast<int>(table->h) - y;
                width = width < room_w ? width : (room_w > 0 ? room_w : 0);
                height = height < room_h ? height : (room_h > 0 ? room_h : 0);
                if (room_w <= 0) {
                    height = 0; // past the right edge: drawn nowhere
                }
                cell->w = static_cast<unsigned>(width);
                cell->h = static_cast<unsigned>(height);
                int cell_x = x;
                // A separator keeps its whole span so that its line still joins the frame.
                if (cell->align != TS_ALIGN_LEFT && cell->ops != &TS_SeparatorOps) {
                    TS_WidgetMeasure(cell);
                    int spare = width - static_cast<int>(cell->w);
                    cell_x += cell->align == TS_ALIGN_CENTER ? spare / 2 : spare;
                }
                cell->x = cell_x;
                cell->y = y;
                TS_WidgetLayout(cell);
            }
            x += sizes.widths[column];
        }
        y += sizes.heights[row];
    }
}

// The cell starts at or past the table's right or bottom edge.
static bool CutOff(const TS_Table *table, const TS_Widget *cell)
{
    return cell->x >= table->x + static_cast<int>(table->w) ||
           cell->y >= table->y + static_cast<int>(table->h);
}

static void TableDraw(TS_Widget *widget)
{
    TS_Table *table = AsTable(widget);
    // Keep the selection on a focusable cell: the nearest one of the selected row or of the first
    // later row that has one. Rows above are not searched.
    int rows = RowCount(table);
    for (int row = table->selected_row; row >= 0 && row < rows; ++row) {
        int column = NearestFocusable(table, row, table->selected_column);
        if (column >= 0) {
            Select(table, column, row);
            break;
        }
    }
    for (int i = 0; i < table->count; ++i) {
        TS_Widget *cell = table->cells[i];
        // A cell left no room by a table cut at the screen's edge is not drawn.
        if (IsReal(cell) && !(cell->h == 0 && CutOff(table, cell))) {
            TS_WidgetDraw(cell);
        }
    }
}

// Walks the cells in row-major order without wrapping. The 0 at either end makes a nested table
// refuse the key, so the enclosing table can carry the Tab on to its next cell.
static int TabTo(TS_Table *table, int step)
{
    int start = table->selected_row * table->columns + table->selected_column;
    // With 3 columns and column 2 of row 1 selected, start is 5 and a forward step begins at 6,
    // the first cell of row 2.
    int first = start + step;
    // A selection beyond the cells (left by a clear and a shorter refill) counts as after them.
    if (step < 0 && first >= table->count) {
        first = table->count - 1;
    }
    for (int i = first; i >= 0 && i < table->count; i += step) {
        if (IsReal(table->cells[i]) && TS_WidgetCanFocus(table->cells[i])) {
            SelectIndex(table, i);
            return 1;
        }
    }
    return 0;
}

static int TableKey(TS_Widget *widget, int key)
{
    TS_Table *table = AsTable(widget);
    // The selected widget is offered the key first, and the table moves its selection only with
    // keys that widget refuses. Through nested tables the innermost one thus gets its turn before
    // the outer ones.
    TS_Widget *selected = CellAt(table, table->selected_column, table->selected_row);
    // The selected widget may close the window (and so destroy this table): return at once.
    if (IsReal(selected) && TS_WidgetCanFocus(selected) && TS_WidgetKey(selected, key)) {
        return 1;
    }
    // Read after the widget's turn, so that a selection changed during it is the one to move from.
    int row = table->selected_row, column = table->selected_column;
    switch (key) {
    case TS_KEY_TAB:
        return TabTo(table, TS_ModifierHeld(0) ? -1 : 1);
    case TS_KEY_LEFT:
        // Movement stays within the row and does not wrap; a refusal lets an enclosing table use
        // the key.
        for (int c = column - 1; c >= 0; --c) {
            if (Focusable(CellAt(table, c, row))) {
                Select(table, c, row);
                return 1;
            }
        }
        return 0;
    case TS_KEY_RIGHT:
        for (int c = column + 1; c < table->columns; ++c) {
            if (Focusable(CellAt(table, c, row))) {
                Select(table, c, row);
                return 1;
            }
        }
        return 0;
    case TS_KEY_UP:
    case TS_KEY_DOWN: {
        int step = key == TS_KEY_UP ? -1 : 1;
        int rows = RowCount(table);
        // Rows without a focusable cell, such as the row of struts, are passed over. The column
        // found becomes the new selected column, so a later move starts from there.
        for (int r = row + step; r >= 0 && r < rows; r += step) {
            int c = NearestFocusable(table, r, column);
            if (c >= 0) {
                Select(table, c, r);
                return 1;
            }
        }
        return 0;
    }
    default:
        return 0;
    }
}

static void TableMouse(TS_Widget *widget, int column, int row, int button)
{
    TS_Table *table = AsTable(widget);
    for (int i = 0; i < table->count; ++i) {
        TS_Widget *cell = table->cells[i];
        if (!IsReal(cell)) {
            continue;
        }
        // The rectangles come from the last layout and exclude their right and bottom edges, so
        // adjacent cells do not both match. The first match in cell order takes the press.
        if (column >= cell->x && column < cell->x + static_cast<int>(cell->w) && row >= cell->y &&
            row < cell->y + static_cast<int>(cell->h)) {
            if (TS_WidgetCanFocus(cell)) {
                // Must be taken before the selection changes: the signals emitted below may
                // destroy the cell, and the watch can still be asked afterwards.
                TS_WidgetWatch watch(cell);
                SelectIndex(table, i);
                // What the widget that lost the focus announces runs before the press; it may
                // have closed the window or opened another over it, and then the press is void.
                if (TS_EmitHandedOver() > 0 && (!watch.Alive() || !TS_InTopWindow(cell))) {
                    return;
                }
            }
            // A cell that refuses the focus gets the press too, with the selection unchanged. The
            // table is not touched after this call, since a callback may have destroyed it.
            TS_WidgetMouse(cell, column, row, button);
            return;
        }
    }
}

// Passes the change to the selected cell. A nested table there does the same in turn, so the focus
// runs down to the innermost selected widget.
static void TableFocusChanged(TS_Widget *widget, int focused)
{
    TS_Table *table = AsTable(widget);
    TS_Widget *selected = CellAt(table, table->selected_column, table->selected_row);
    if (IsReal(selected)) {
        TS_WidgetSetFocus(selected, focused);
    }
}

// Destroys the children and the cell array but not the table record, which TS_WidgetDestroy frees
// after this slot returns.
static void TableDestroy(TS_Widget *widget)
{
    TS_Table *table = AsTable(widget);
    for (int i = 0; i < table->count; ++i) {
        if (IsReal(table->cells[i])) {
            TS_WidgetDestroy(table->cells[i]);
        }
    }
    free(table->cells);
    table->cells = nullptr;
    table->count = table->capacity = 0;
}

const TS_WidgetOps TS_TableOps = {
    TableCanFocus, TableMeasure, TableDraw,   TableKey,
    TableDestroy,  TableMouse,   TableLayout, TableFocusChanged,
};

// --- Building -------------------------------------------------------------------------------

void TS_TableInit(TS_Table *table, int columns)
{
    // The record must be fresh: cells and signals it already held would be overwritten here
    // without being released.
    TS_WidgetInit(table, &TS_TableOps);
    table->cells = nullptr;
    table->count = table->capacity = 0;
    // The minimum of 1 protects each division and remainder by columns in this module.
    table->columns = columns < 1 ? 1 : columns;
    table->selected_column = table->selected_row = 0;
    for (int c = 0; c < table->columns; ++c) {
        // The struts fill row 0, so added widgets start at index columns. Append does not set a
        // parent, hence the assignment by hand.
        TS_Widget *strut = TS_NewStrut(0, 0);
        strut->parent = table;
        Append(table, strut);
    }
}

TS_Table *TS_NewTable(int columns)
{
    TS_Table *table = TS_AllocWidget<TS_Table>();
    TS_TableInit(table, columns);
    return table;
}

static void AddSeparator(TS_Table *table, TS_Widget *separator)
{
    // Looks back over the fillers of the last row for the value before them; just a separator
    // found there is replaced. An empty cell or another marker ends the search.
    for (int i = table->count - 1; i >= 0; --i) {
        TS_Widget *value = table->cells[i];
        if (value == TS_CELL_SPAN_RIGHT) {
            continue;
        }
        if (!IsReal(value)) {
            break;
        }
        if (value->ops == &TS_SeparatorOps) {
            // Consecutive separators collapse into the last one.
            table->cells[i] = separator;
            separator->parent = table;
            // Destroyed after its cell has been taken over; the fillers behind it stay and now
            // serve the new separator.
            TS_WidgetDestroy(value);
            return;
        }
        break;
    }
    // The first call completes the row above, the second the separator's own. With 3 columns and 4
    // cells, the count goes to 6, the separator lands at index 6 and two fillers bring the count
    // to 9.
    FinishRow(table);
    Append(table, separator);
    separator->parent = table;
    FinishRow(table);
}

void TS_TableAdd(TS_Table *table, TS_Widget *value)
{
    // EMPTY and ROW_END have to be tested before IsReal, which would send them to the branch that
    // stores a marker as it is.
    if (value == TS_CELL_EMPTY) {
        Append(table, nullptr);
    } else if (value == TS_CELL_ROW_END) {
        FinishRow(table);
    } else if (!IsReal(value)) {
        Append(table, value);
    } else if (value->ops == &TS_SeparatorOps) {
        AddSeparator(table, value);
    } else {
        Append(table, value);
        value->parent = table;
        // A widget refilled into the selected cell of a focused table (after TS_TableClear) holds
        // the focus as the cell's earlier widget did.
        if (table->focused && table->selected_column < table->columns &&
            table->count - 1 == table->selected_row * table->columns + table->selected_column) {
            // The new widget's index is count - 1; when it equals the selected index, the focus
            // the table already has is handed on.
            TS_WidgetSetFocus(value, 1);
        }
    }
}

void TS_TableAddList(TS_Table *table, std::initializer_list<TS_Widget *> values)
{
    for (TS_Widget *value : values) {
        if (value == nullptr) {
            break;
        }
        TS_TableAdd(table, value);
    }
}

TS_Table *TS_NewTableOfList(int columns, std::initializer_list<TS_Widget *> values)
{
    TS_Table *table = TS_NewTable(columns);
    TS_TableAddList(table, values);
    return table;
}

TS_Table *TS_NewRowList(std::initializer_list<TS_Widget *> values)
{
    // Counts up to the same first null at which TS_TableAddList stops, so the widgets fill exactly
    // one row. TS_CELL_EMPTY takes a column too, and a count of 0 is raised to 1 by TS_TableInit.
    int columns = 0;
    for (TS_Widget *value : values) {
        if (value == nullptr) {
            break;
        }
        ++columns;
    }
    return TS_NewTableOfList(columns, values);
}

void TS_TableClear(TS_Table *table)
{
    // Starting at index columns spares the struts and with them the minimum widths.
    for (int i = table->columns; i < table->count; ++i) {
        if (IsReal(table->cells[i])) {
            TS_WidgetDestroy(table->cells[i]);
        }
    }
    if (table->count > table->columns) {
        // The array keeps its capacity for the refill. Until then the selection may lie beyond the
        // cells, where CellAt gives null.
        table->count = table->columns;
    }
}

void TS_TableSetColumnCount(TS_Table *table, int n)
{
    if (n < 1) {
        n = 1;
    }
    int old = table->columns;
    // The new order is built aside because widened rows need more entries than have been read.
    // From 2 to 3 columns, strut, strut, C, D becomes strut, strut, strut, C, D, SPAN_RIGHT.
    std::vector<TS_Widget *> kept;
    kept.reserve(static_cast<size_t>(table->count));
    for (int i = 0; i < table->count; ++i) {
        TS_Widget *value = table->cells[i];
        int column = i % old;
        if (column < n) {
            kept.push_back(value);
        } else if (IsReal(value)) {
            TS_WidgetDestroy(value);
        }
        // After the last old column of each complete row, the new columns: struts in row 0,
        // span markers elsewhere so each row's last widget still reaches the right edge.
        if (n > old && column == old - 1) {
            for (int extra = 0; extra < n - old; ++extra) {
                if (i / old == 0) {
                    TS_Widget *strut = TS_NewStrut(0, 0);
                    strut->parent = table;
                    kept.push_back(strut);
                } else {
                    kept.push_back(TS_CELL_SPAN_RIGHT);
                }
            }
        }
    }
    // Forgets the entries without destroying them, since the surviving widgets are in kept and are
    // appended again under the new column count.
    table->count = 0;
    table->columns = n;
    for (TS_Widget *value : kept) {
        Append(table, value);
    }
}

void TS_TableSetColumnWidthList(TS_Table *table, std::initializer_list<int> widths)
{
    int column = 0;
    for (int width : widths) {
        if (column >= table->columns || column >= table->count) {
            break;
        }
        TS_Widget *cell = table->cells[column];
        // A cell of row 0 that is no strut still uses up its width from the list. The new minimum
        // shows at the next measure.
        if (IsReal(cell) && cell->ops == &TS_StrutOps) {
            static_cast<TS_Strut *>(cell)->width = width;
        }
        ++column;
    }
}

int TS_TablePage(TS_Table *table, int distance)
{
    Sizes sizes = ComputeSizes(table);
    int rows = RowCount(table);
    // Besides refusing an empty request, this keeps the first access to sizes.heights inside the
    // rows.
    if (distance == 0 || table->selected_row < 0 || table->selected_row >= rows) {
        return 0;
    }
    int step = distance > 0 ? 1 : -1;
    int wanted = distance > 0 ? distance : -distance;
    int covered = 0, moved = 0;
    int row = table->selected_row;
    for (;;) {
        // The height of the row being left is counted before the step. With rows of height 2 and a
        // distance of 5, covered reaches 2, 4 and 6, so the selection stops three rows on if that
        // row is focusable.
        covered += sizes.heights[row];
        row += step;
        if (row < 0 || row >= rows) {
            return moved;
        }
        int column = NearestFocusable(table, row, table->selected_column);
        if (column >= 0) {
            // Each focusable row on the way is selected, so running into the edge leaves the
            // selection on the last one reached.
            Select(table, column, row);
            if (covered >= wanted) {
                return 1;
            }
            moved = 1;
        }
    }
}

TS_Widget *TS_TableFocusedLeaf(TS_Table *table)
{
    for (;;) {
        TS_Widget *selected = CellAt(table, table->selected_column, table->selected_row);
        if (!IsReal(selected)) {
            return nullptr;
        }
        if (!IsTable(selected)) {
            return selected;
        }
        // Goes one table deeper each time round, so the loop ends at a leaf or at a cell without a
        // widget.
        table = AsTable(selected);
    }
}

int TS_TableFocusOn(TS_Table *table, TS_Widget *widget)
{
    for (int i = 0; i < table->count; ++i) {
        TS_Widget *cell = table->cells[i];
        if (!IsReal(cell)) {
            continue;
        }
        // The widget is only compared by address. The recursion selects inside the nested table
        // first, and each enclosing table then selects the cell that leads there.
        if (cell == widget || (IsTable(cell) && TS_TableFocusOn(AsTable(cell), widget))) {
            SelectIndex(table, i);
            return 1;
        }
    }
    return 0;
}
