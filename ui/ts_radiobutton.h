// ts_radiobutton: one choice of a group of radio buttons bound to the same int variable; Enter,
// Space or the left button stores the button's value and, when it changed, emits "selected".
#pragma once

#include "ui/ts_widget.h"

struct TS_RadioButton : TS_Widget {
    char *label;   // own copy
    int *variable; // the caller's; must outlive the widget
    int value;     // stored in the variable when chosen
};

TS_RadioButton *TS_NewRadioButton(const char *label, int *variable, int value);
void TS_RadioButtonSetLabel(TS_RadioButton *radio, const char *label);
