// ts_strut: invisible space holders.

#include "ui/ts_strut.h"

static TS_Strut *AsStrut(TS_Widget *widget)
{
    // The cast is unchecked, so it holds just for widgets whose ops is &TS_StrutOps.
    return static_cast<TS_Strut *>(widget);
}

// A table's layout overwrites w and h with the cell's span, so each measure restores them from
// width and height.
static void StrutMeasure(TS_Widget *widget)
{
    TS_Strut *strut = AsStrut(widget);
    strut->w = static_cast<unsigned>(strut->width);
    strut->h = static_cast<unsigned>(strut->height);
}

static void StrutDraw(TS_Widget *widget) {}

// Present (not empty) so that a strut visibly refuses every key.
static int StrutKey(TS_Widget *widget, int key)
{
    return 0;
}

// TS_WidgetDestroy releases the signals and the record itself.
static void StrutDestroy(TS_Widget *widget) {}

const TS_WidgetOps TS_StrutOps = {
    TS_FocusNever, StrutMeasure, StrutDraw, StrutKey, StrutDestroy, nullptr, nullptr, nullptr,
};

TS_Strut *TS_NewStrut(int width, int height)
{
    TS_Strut *strut = TS_AllocWidget<TS_Strut>();
    TS_WidgetInit(strut, &TS_StrutOps);
    strut->width = width;
    strut->height = height;
    return strut;
}
