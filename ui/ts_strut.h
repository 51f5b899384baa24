// ts_strut: an invisible widget of fixed size that reserves space (tables keep one per column as
// its minimum width).
#pragma once

#include "ui/ts_widget.h"

struct TS_Strut : TS_Widget {
    int width, height; // natural size in cells
};

// The strut kind's identity.
extern const TS_WidgetOps TS_StrutOps;

TS_Strut *TS_NewStrut(int width, int height);
