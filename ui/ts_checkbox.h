// ts_checkbox: a check box bound to an int variable owned by the caller; Enter, Space or the left
// button toggles the variable between 0 and 1 and emits "changed". The inverted form shows the
// mark while the variable is 0.
#pragma once

#include "ui/ts_widget.h"

struct TS_CheckBox : TS_Widget {
    char *label;   // own copy
    int *variable; // the caller's; must outlive the widget
    int inverted;  // 1: checked means the variable is 0
};

TS_CheckBox *TS_NewCheckBox(const char *label, int *variable);
TS_CheckBox *TS_NewInvertedCheckBox(const char *label, int *variable);
