// ts_scrollpane: a viewport onto one child widget (owned), usually a tall table. Scroll bars
// appear below and to the right when the child is larger than the viewport; keys, the wheel and
// clicks on the bars scroll it, and a table child's focused widget is kept in view.
#pragma once

#include "ui/ts_widget.h"

struct TS_ScrollPane : TS_Widget {
    int vw, vh;                      // viewport size in cells
    int sx, sy;                      // offset of the viewport inside the child
    int expand_width, expand_height; // the viewport follows the child's size at each measure
    TS_Widget *child;                // owned; its parent is the pane
};

extern const TS_WidgetOps TS_ScrollPaneOps;

// A pane of width x height cells around child; a width or height <= 0 makes that side follow the
// child's natural size.
TS_ScrollPane *TS_NewScrollPane(int width, int height, TS_Widget *child);
