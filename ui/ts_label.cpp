// ts_label: multi-line text, aligned line by line against its longest line.

#include "ui/ts_label.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/ts_screen.h"
#include "ui/ts_speech.h"
#include "ui/ts_utf8.h"

static TS_Label *AsLabel(TS_Widget *widget)
{
    return static_cast<TS_Label *>(widget);
}

// Takes the size TS_LabelSetText worked out. Layout may give other values to w and h later, while
// width and height keep describing the text.
static void LabelMeasure(TS_Widget *widget)
{
    TS_Label *label = AsLabel(widget);
    label->w = static_cast<unsigned>(label->width);
    label->h = static_cast<unsigned>(label->height);
}

static void LabelDraw(TS_Widget *widget)
{
    TS_Label *label = AsLabel(widget);
    if (label->bg != -1) {
        TS_SetBg(label->bg, 0);
    }
    if (label->fg != -1) {
        TS_SetFg(label->fg);
    }
    int x, y;
    TS_GetPos(&x, &y);
    // A label given less room than its text shows the lines that fit, each cut to the width.
    int w = static_cast<int>(label->w);
    int lines =
        label->height < static_cast<int>(label->h) ? label->height : static_cast<int>(label->h);
    for (int i = 0; i < lines; ++i) {
        const char *line = label->lines[i];
        int length = TS_Utf8Length(line);
        int pad = 0;
        if (label->align == TS_ALIGN_CENTER) {
            // Padding is measured against the longest line, not the room given, so in a wider
            // label the text block stays at the left. With width 10, a line of 4 gets 3 blanks
            // when centred and 6 when right-aligned.
            pad = (label->width - length) / 2;
        } else if (label->align == TS_ALIGN_RIGHT) {
            pad = label->width - length;
        }
        // A pad that uses up all of w leaves 0 cells, for which TS_DrawTextFit draws nothing;
        // otherwise that call also blanks the rest of the row.
        pad = pad < w ? pad : w;
        TS_MoveTo(x, y + i);
        TS_DrawSpaces(pad);
        TS_DrawTextFit(line, w - pad);
    }
}

// The lines only point into text, so these two blocks are all there is to free.
static void LabelDestroy(TS_Widget *widget)
{
    TS_Label *label = AsLabel(widget);
    free(label->text);
    free(label->lines);
}

static const TS_WidgetOps label_ops = {
    TS_FocusNever, LabelMeasure, LabelDraw, nullptr, LabelDestroy, nullptr, nullptr, nullptr,
};

// The lines joined by blanks: the breaks are only for the eye.
static void DescribeLabel(TS_Widget *widget, TS_Description *out)
{
    TS_Label *label = AsLabel(widget);
    for (int i = 0; i < label->height; ++i) {
        if (i > 0) {
            out->name += ' ';
        }
        out->name += label->lines[i];
    }
    out->is_text = 1;
}

TS_Label *TS_NewLabel(const char *text)
{
    TS_Label *label = TS_AllocWidget<TS_Label>();
    TS_WidgetInit(label, &label_ops);
    TS_SpeechDescribeKind(&label_ops, DescribeLabel);
    label->fg = -1;
    label->bg = -1;
    TS_LabelSetText(label, text);
    return label;
}

// The old text is freed before the new one is copied, so text must not point into this label's own
// text.
void TS_LabelSetText(TS_Label *label, const char *text)
{
    free(label->text);
    free(label->lines);
    label->text = TS_CopyText(text);

    // An empty text still has one line, and "a\n" has two, the second blank.
    int height = 1;
    for (const char *p = label->text; *p != '\0'; ++p) {
        height += *p == '\n';
    }
    label->lines =
        static_cast<char **>(TS_AllocWidgetStorage(sizeof(char *) * static_cast<size_t>(height)));
    label->height = height;
    label->width = 0;

    // Cuts the copy in place. As height was counted from the same newlines, strchr finds none only
    // in the last pass.
    char *start = label->text;
    for (int i = 0; i < height; ++i) {
        char *end = strchr(start, '\n');
        if (end != nullptr) {
            *end = '\0';
        }
        label->lines[i] = start;
        int length = TS_Utf8Length(start);
        if (length > label->width) {
            label->width = length;
        }
        start = end != nullptr ? end + 1 : start + strlen(start);
    }
}

void TS_LabelSetFg(TS_Label *label, int colour)
{
    label->fg = colour;
}

void TS_LabelSetBg(TS_Label *label, int colour)
{
    label->bg = colour;
}
