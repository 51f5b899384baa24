// ts_separator: a horizontal line across the window, joining the frame's sides, with an optional
// caption. Tables recognise separators by their ops and give each a row of its own.
#pragma once

#include "ui/ts_widget.h"

struct TS_Separator : TS_Widget {
    char *label; // own copy or none
};

// The separator kind's identity.
extern const TS_WidgetOps TS_SeparatorOps;

TS_Separator *TS_NewSeparator(const char *label);
void TS_SeparatorSetLabel(TS_Separator *separator, const char *label);
