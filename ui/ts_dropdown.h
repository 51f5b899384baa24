// ts_dropdown: a list that picks an index into an array of labels. Enter or a click opens a
// selector window of one button per label laid over the list; choosing stores the index and
// emits "changed", and Escape or a click outside the selector closes it without a change.
#pragma once

#include "ui/ts_widget.h"

struct TS_Dropdown : TS_Widget {
    int *variable;             // the chosen index; belongs to the caller
    const char *const *values; // count labels, not copied: they must outlive the list
    int count;
};

extern const TS_WidgetOps TS_DropdownOps;

// A list of count labels (kept by reference) choosing *variable. An index outside 0..count - 1
// shows "???".
TS_Dropdown *TS_NewDropdown(int *variable, const char *const *values, int count);
// Replaces the labels (still count of them, kept by reference); the next draw and the next
// selector show them.
void TS_DropdownSetValues(TS_Dropdown *dropdown, const char *const *values);
