// ts_scrollpane: the scroll pane. The offsets may be pushed out of range by keys, the wheel and
// the focused-widget rule; every layout brings them back, so nothing else checks them.
#include "ui/ts_scrollpane.h"

#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_table.h"

static TS_ScrollPane *AsScrollPane(TS_Widget *widget)
{
    return static_cast<TS_ScrollPane *>(widget);
}

static int ChildW(const TS_ScrollPane *pane)
{
    return static_cast<int>(pane->child->w);
}

static int ChildH(const TS_ScrollPane *pane)
{
    return static_cast<int>(pane->child->h);
}

static bool HasHBar(const TS_ScrollPane *pane)
{
    return ChildW(pane) > pane->vw;
}

static bool HasVBar(const TS_ScrollPane *pane)
{
    return ChildH(pane) > pane->vh;
}

static bool ChildIsTable(const TS_ScrollPane *pane)
{
    return pane->child->ops == &TS_TableOps;
}

// Measures the child, lets an expanding viewport follow it, and enlarges the child to at least
// the viewport, so that the scroll ranges are never negative.
static void MeasureChild(TS_ScrollPane *pane)
{
    TS_Widget *child = pane->child;
    TS_WidgetMeasure(child);
    if (pane->expand_width) {
        pane->vw = ChildW(pane);
    }
    if (pane->expand_height) {
        pane->vh = ChildH(pane);
    }
    if (ChildW(pane) < pane->vw) {
        child->w = pane->vw;
    }
    if (ChildH(pane) < pane->vh) {
        child->h = pane->vh;
    }
}

// The bars lie outside the viewport: below it and to its right.
static void ScrollPaneMeasure(TS_Widget *widget)
{
    TS_ScrollPane *pane = AsScrollPane(widget);
    MeasureChild(pane);
    widget->w = pane->vw + (HasVBar(pane) ? 1 : 0);
    widget->h = pane->vh + (HasHBar(pane) ? 1 : 0);
}

static void ScrollPaneLayout(TS_Widget *widget)
{
    TS_ScrollPane *pane = AsScrollPane(widget);
    if (!HasHBar(pane)) {
        pane->sx = 0;
    }
    if (!HasVBar(pane)) {
        pane->sy = 0;
    }
    int max_x = ChildW(pane) - pane->vw, max_y = ChildH(pane) - pane->vh;
    pane->sx = pane->sx > max_x ? max_x : pane->sx;
    pane->sx = pane->sx < 0 ? 0 : pane->sx;
    pane->sy = pane->sy > max_y ? max_y : pane->sy;
    pane->sy = pane->sy < 0 ? 0 : pane->sy;

    pane->child->x = widget->x - pane->sx;
    pane->child->y = widget->y - pane->sy;
    TS_WidgetLayout(pane->child);
}

static void ScrollPaneDraw(TS_Widget *widget)
{
    TS_ScrollPane *pane = AsScrollPane(widget);
    int x = widget->x, y = widget->y;
    if (HasHBar(pane)) {
        TS_DrawHScrollBar(x, y + pane->vh, pane->vw, pane->sx, ChildW(pane) - pane->vw);
    }
    if (HasVBar(pane)) {
        TS_DrawVScrollBar(x + pane->vw, y, pane->vh, pane->sy, ChildH(pane) - pane->vh);
    }
    TS_ClipPush(x, x + pane->vw, y, y + pane->vh);
    TS_WidgetDraw(pane->child);
    TS_ClipPop();
}

static int ScrollPaneCanFocus(TS_Widget *widget)
{
    TS_ScrollPane *pane = AsScrollPane(widget);
    if (HasHBar(pane) || HasVBar(pane)) {
        return 1;
    }
    return TS_WidgetCanFocus(pane->child);
}

// Scrolls so that the child table's focused widget lies inside the viewport (as far as it can).
static void KeepFocusVisible(TS_ScrollPane *pane)
{
    // A table with nothing focusable still has a selected cell (a strut of its top row); that
    // is no focused widget to follow.
    TS_Widget *leaf = TS_TableFocusedLeaf(static_cast<TS_Table *>(pane->child));
    if (leaf == nullptr || !TS_WidgetCanFocus(leaf)) {
        return;
    }
    // Positions as they are now: several keys may arrive between two redraws.
    MeasureChild(pane);
    ScrollPaneLayout(pane);

    int top = pane->y, bottom = pane->y + pane->vh;
    int ly = leaf->y, lh = static_cast<int>(leaf->h);
    if (top < ly && ly + lh > bottom) {
        pane->sy += (ly + lh) - bottom;
    } else if (ly <= top) {
        pane->sy += ly - top;
    }
    // Sideways, a widget that fits the viewport is brought wholly into view. One wider than the
    // viewport (a row of a wide list) is moved only when no column of it is in view: pulling it
    // back to its left edge before every key would undo each step the pane scrolls by itself.
    int left = pane->x, right = pane->x + pane->vw;
    int lx = leaf->x, lw = static_cast<int>(leaf->w);
    if (lw <= pane->vw) {
        if (lx < left) {
            pane->sx += lx - left;
        } else if (lx + lw > right) {
            pane->sx += (lx + lw) - right;
        }
    } else if (lx + lw <= left || lx >= right) {
        pane->sx += lx - left;
    }
}

static int ScrollPaneKey(TS_Widget *widget, int key)
{
    TS_ScrollPane *pane = AsScrollPane(widget);
    TS_WidgetWatch watch(pane);
    int handled = TS_WidgetKey(pane->child, key);
    // The child's handler may have closed the window, and the pane with it.
    if (!watch.Alive()) {
        return 1;
    }

    bool navigation = key == TS_KEY_TAB || (key >= TS_KEY_LEFT && key <= TS_KEY_DOWN) ||
                      key == TS_KEY_PGUP || key == TS_KEY_PGDN;
    if (ChildIsTable(pane) && navigation) {
        TS_Table *table = static_cast<TS_Table *>(pane->child);
        if (key == TS_KEY_PGUP && TS_TablePage(table, 1 - pane->vh)) {
            handled = 1;
        } else if (key == TS_KEY_PGDN && TS_TablePage(table, pane->vh - 1)) {
            handled = 1;
        }
        KeepFocusVisible(pane);
    }
    if (handled) {
        return 1;
    }

    int max_x = ChildW(pane) - pane->vw, max_y = ChildH(pane) - pane->vh;
    switch (key) {
    case TS_KEY_LEFT:
        if (pane->sx > 0) {
            --pane->sx;
            return 1;
        }
        return 0;
    case TS_KEY_RIGHT:
        if (pane->sx < max_x) {
            ++pane->sx;
            return 1;
        }
        return 0;
    case TS_KEY_UP:
        if (pane->sy > 0) {
            --pane->sy;
            return 1;
        }
        return 0;
    case TS_KEY_DOWN:
        if (pane->sy < max_y) {
            ++pane->sy;
            return 1;
        }
        return 0;
    case TS_KEY_PGUP:
        if (pane->sy > 0) {
            pane->sy = pane->sy - pane->vh < 0 ? 0 : pane->sy - pane->vh;
            return 1;
        }
        return 0;
    case TS_KEY_PGDN:
        if (pane->sy < max_y) {
            pane->sy = pane->sy + pane->vh > max_y ? max_y : pane->sy + pane->vh;
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

static void ScrollPaneDestroy(TS_Widget *widget)
{
    TS_ScrollPane *pane = AsScrollPane(widget);
    TS_WidgetDestroy(pane->child);
    pane->child = nullptr;
}

// Position of a click on a bar's track cell (1 .. length - 2): the knob position rounded up.
static int TrackPosition(int cell, int length, int range)
{
    return ((cell - 1) * range + length - 4) / (length - 3);
}

static void ScrollPaneMouse(TS_Widget *widget, int column, int row, int button)
{
    TS_ScrollPane *pane = AsScrollPane(widget);
    int rx = column - widget->x, ry = row - widget->y;
    bool hbar = HasHBar(pane), vbar = HasVBar(pane);

    if (button == TS_WHEEL_UP || button == TS_WHEEL_DOWN) {
        int amount = button == TS_WHEEL_UP ? -3 : 3;
        if (vbar) {
            pane->sy += amount;
        } else if (hbar) {
            pane->sx += amount;
        }
        return;
    }

    if (hbar && ry == pane->vh) {
        if (rx == 0) {
            --pane->sx;
        } else if (rx == pane->vw - 1) {
            ++pane->sx;
        } else if (rx > 0 && rx < pane->vw - 1 && pane->vw > 3) {
            pane->sx = TrackPosition(rx, pane->vw, ChildW(pane) - pane->vw);
        }
        return;
    }
    if (vbar && rx == pane->vw) {
        if (ry == 0) {
            --pane->sy;
        } else if (ry == pane->vh - 1) {
            ++pane->sy;
        } else if (ry > 0 && ry < pane->vh - 1 && pane->vh > 3) {
            pane->sy = TrackPosition(ry, pane->vh, ChildH(pane) - pane->vh);
        }
        return;
    }
    // Only what the viewport shows can be clicked: the pane's cell may be wider or taller than
    // viewport and bars, and the child's hidden parts lie under that extra room.
    if (rx >= 0 && rx < pane->vw && ry >= 0 && ry < pane->vh) {
        TS_WidgetMouse(pane->child, column, row, button);
    }
}

static void ScrollPaneFocusChanged(TS_Widget *widget, int focused)
{
    TS_WidgetSetFocus(AsScrollPane(widget)->child, focused);
}

const TS_WidgetOps TS_ScrollPaneOps = {
    ScrollPaneCanFocus, ScrollPaneMeasure, ScrollPaneDraw,   ScrollPaneKey,
    ScrollPaneDestroy,  ScrollPaneMouse,   ScrollPaneLayout, ScrollPaneFocusChanged,
};

TS_ScrollPane *TS_NewScrollPane(int width, int height, TS_Widget *child)
{
    TS_ScrollPane *pane = TS_AllocWidget<TS_ScrollPane>();
    TS_WidgetInit(pane, &TS_ScrollPaneOps);
    pane->vw = width;
    pane->vh = height;
    pane->expand_width = width <= 0;
    pane->expand_height = height <= 0;
    pane->sx = 0;
    pane->sy = 0;
    pane->child = child;
    child->parent = pane;
    return pane;
}
