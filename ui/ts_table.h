// ts_table: the toolkit's grid container and the base of every window. Owns the widgets added to
// it (the row of column struts included), sizes columns and rows from them, places, draws and
// feeds them, and keeps the one selected cell that receives keys and the focus.
#pragma once

#include <initializer_list>

#include "ui/ts_widget.h"

// Cell markers: distinct addresses that are never widgets. SPAN_RIGHT and SPAN_DOWN are stored in
// cells (the cell belongs to the widget on its left / above); EMPTY and ROW_END are only
// arguments of TS_TableAdd (store an empty cell / finish the current row).
extern TS_Widget *const TS_CELL_SPAN_RIGHT;
extern TS_Widget *const TS_CELL_SPAN_DOWN;
extern TS_Widget *const TS_CELL_EMPTY;
extern TS_Widget *const TS_CELL_ROW_END;

struct TS_Table : TS_Widget {
    TS_Widget **cells; // row-major, entry row * columns + column; a widget, none or a marker
    int count;         // cells in use; rows = ceiling(count / columns)
    int capacity;      // cells allocated
    int columns;       // at least 1
    int selected_column, selected_row;
};

// The ops of tables and windows; a widget whose ops is &TS_TableOps is a TS_Table.
extern const TS_WidgetOps TS_TableOps;

// Sets up a table record in place (used for windows): table ops, the column count, selection
// (0, 0) and row 0 of one 0 x 0 strut per column.
void TS_TableInit(TS_Table *table, int columns);
TS_Table *TS_NewTable(int columns);

// Appends a widget (its parent becomes the table), none or a marker. Separators take a row of
// their own: the widget before one spans to the right edge, and a separator directly after
// another replaces (destroys) it.
void TS_TableAdd(TS_Table *table, TS_Widget *value);
// TS_TableAdd for each entry up to the first none.
void TS_TableAddList(TS_Table *table, std::initializer_list<TS_Widget *> values);
template <typename... Widgets> void TS_TableAddMany(TS_Table *table, Widgets... values)
{
    TS_TableAddList(table, {static_cast<TS_Widget *>(values)...});
}

// A new table with the listed widgets added in order, up to the first none (write an empty cell
// as TS_CELL_EMPTY).
TS_Table *TS_NewTableOfList(int columns, std::initializer_list<TS_Widget *> values);
template <typename... Widgets> TS_Table *TS_NewTableOf(int columns, Widgets... values)
{
    return TS_NewTableOfList(columns, {static_cast<TS_Widget *>(values)...});
}
// A horizontal box: one column per listed widget (at least one), the widgets as its single row.
TS_Table *TS_NewRowList(std::initializer_list<TS_Widget *> values);
template <typename... Widgets> TS_Table *TS_NewRow(Widgets... values)
{
    return TS_NewRowList({static_cast<TS_Widget *>(values)...});
}

// Destroys every widget after row 0 and cuts the cells back to row 0; the selection stays.
void TS_TableClear(TS_Table *table);
// Regroups the cells into n columns: widgets in columns >= n are destroyed; added columns get
// new struts in row 0 and TS_CELL_SPAN_RIGHT in every other complete row. Selection unchanged.
void TS_TableSetColumnCount(TS_Table *table, int n);
// Minimum column widths, one per column, given to the struts of row 0 (which must still be there).
void TS_TableSetColumnWidthList(TS_Table *table, std::initializer_list<int> widths);
template <typename... Widths> void TS_TableSetColumnWidths(TS_Table *table, Widths... widths)
{
    TS_TableSetColumnWidthList(table, {static_cast<int>(widths)...});
}
// Moves the selection down (distance > 0) or up by rows until the heights of the rows passed
// reach |distance|. 1 if the selection moved, else 0.
int TS_TablePage(TS_Table *table, int distance);
// The selected widget, descending through selected cells that are tables; none when a selected
// cell is empty, a marker or outside the cells.
TS_Widget *TS_TableFocusedLeaf(TS_Table *table);
// Selects the cell holding widget, or the nested table containing it (selecting inside that
// too). 1 when found, else 0 with the selection unchanged.
int TS_TableFocusOn(TS_Table *table, TS_Widget *widget);
