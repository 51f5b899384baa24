// ts_conditional: the show-while wrapper. Every slot asks afresh whether the variable holds the
// expected value, so rows appear and disappear as soon as it changes.

#include "ui/ts_conditional.h"

#include "ui/ts_strut.h"

static TS_Conditional *AsConditional(TS_Widget *widget)
{
    return static_cast<TS_Conditional *>(widget);
}

static int Active(const TS_Conditional *conditional)
{
    return *conditional->variable == conditional->expected;
}

static int ConditionalCanFocus(TS_Widget *widget)
{
    TS_Conditional *conditional = AsConditional(widget);
    return Active(conditional) && TS_WidgetCanFocus(conditional->child);
}

static void ConditionalMeasure(TS_Widget *widget)
{
    TS_Conditional *conditional = AsConditional(widget);
    if (Active(conditional)) {
        TS_WidgetMeasure(conditional->child);
        conditional->w = conditional->child->w;
        conditional->h = conditional->child->h;
    } else {
        conditional->w = 0;
        conditional->h = 0;
    }
}

static void ConditionalDraw(TS_Widget *widget)
{
    TS_Conditional *conditional = AsConditional(widget);
    if (Active(conditional)) {
        TS_WidgetDraw(conditional->child);
    }
}

static int ConditionalKey(TS_Widget *widget, int key)
{
    TS_Conditional *conditional = AsConditional(widget);
    return Active(conditional) ? TS_WidgetKey(conditional->child, key) : 0;
}

static void ConditionalMouse(TS_Widget *widget, int column, int row, int button)
{
    TS_Conditional *conditional = AsConditional(widget);
    if (Active(conditional)) {
        TS_WidgetMouse(conditional->child, column, row, button);
    }
}

static void ConditionalLayout(TS_Widget *widget)
{
    TS_Conditional *conditional = AsConditional(widget);
    if (Active(conditional)) {
        // The child keeps its measured size; only its position follows the cell.
        conditional->child->x = conditional->x;
        conditional->child->y = conditional->y;
        TS_WidgetLayout(conditional->child);
    }
}

// Passed on in either state, so the child's flag always follows the conditional's: a hidden child
// that kept the focus after the selection moved on would show focused beside the new selection
// (and an edit in it would never be committed) once it appeared again.
static void ConditionalFocusChanged(TS_Widget *widget, int focused)
{
    TS_WidgetSetFocus(AsConditional(widget)->child, focused);
}

static void ConditionalDestroy(TS_Widget *widget)
{
    TS_WidgetDestroy(AsConditional(widget)->child);
}

const TS_WidgetOps TS_ConditionalOps = {
    ConditionalCanFocus, ConditionalMeasure, ConditionalDraw,   ConditionalKey,
    ConditionalDestroy,  ConditionalMouse,   ConditionalLayout, ConditionalFocusChanged,
};

TS_Conditional *TS_NewConditional(int *variable, int expected, TS_Widget *child)
{
    TS_Conditional *conditional = TS_AllocWidget<TS_Conditional>();
    TS_WidgetInit(conditional, &TS_ConditionalOps);
    conditional->variable = variable;
    conditional->expected = expected;
    conditional->child = child;
    child->parent = conditional;
    return conditional;
}

TS_Widget *TS_OnlyIf(int condition, TS_Widget *widget)
{
    if (condition) {
        return widget;
    }
    TS_WidgetDestroy(widget);
    return TS_NewStrut(0, 0);
}
