// ts_conditional: a wrapper that shows, sizes and feeds its child only while an int variable
// holds an expected value (checked afresh at every call), and TS_OnlyIf for leaving widgets out.
// Owns the child.
#pragma once

#include "ui/ts_widget.h"

struct TS_Conditional : TS_Widget {
    int *variable;    // the caller's; must outlive the widget
    int expected;     // active while *variable == expected
    TS_Widget *child; // owned; its parent is the conditional
};

extern const TS_WidgetOps TS_ConditionalOps;

TS_Conditional *TS_NewConditional(int *variable, int expected, TS_Widget *child);

// widget itself when condition is non-zero; otherwise destroys widget and returns a new 0 x 0
// strut in its place.
TS_Widget *TS_OnlyIf(int condition, TS_Widget *widget);
