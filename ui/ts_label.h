// ts_label: multi-line static text. Owns its copy of the text, cut into lines; never takes the
// focus and never shows focus or hover colours.
#pragma once

#include "ui/ts_widget.h"

struct TS_Label : TS_Widget {
    char *text;   // own copy, each newline replaced by a terminator
    char **lines; // start of each line inside text
    int width;    // longest line in code points
    int height;   // number of lines: one more than the newlines
    int fg;       // foreground, -1 = the window's
    int bg;       // background, -1 = the window's
};

TS_Label *TS_NewLabel(const char *text);
// Replaces the text (copied); the size follows at the next measure.
void TS_LabelSetText(TS_Label *label, const char *text);
void TS_LabelSetFg(TS_Label *label, int colour);
void TS_LabelSetBg(TS_Label *label, int colour);
