// ts_separator: horizontal lines with an optional bright green caption.

#include "ui/ts_separator.h"

#include <cstdio>
#include <cstdlib>

#include "ui/ts_screen.h"
#include "ui/ts_speech.h"
#include "ui/ts_utf8.h"

// Draws a horizontal rule across its window, with an optional caption written over it. The
// constructor ties the widget to its operations table and its speech description, then stores a
// private copy of the caption, which measuring, drawing and describing read and destruction frees.
static TS_Separator *AsSeparator(TS_Widget *widget)
{
    return static_cast<TS_Separator *>(widget);
}

static void SeparatorMeasure(TS_Widget *widget)
{
    TS_Separator *separator = AsSeparator(widget);
    // The 2 is for the spaces drawn around the caption: five characters give w 7, and a line of 11
    // cells.
    separator->w = separator->label != nullptr
                       ? static_cast<unsigned>(TS_Utf8Length(separator->label) + 2)
                       : 0;
    separator->h = 1;
}

static void SeparatorDraw(TS_Widget *widget)
{
    TS_Separator *separator = AsSeparator(widget);
    // Two cells either side: inside a window that is exactly the frame's left and right border.
    TS_DrawHorizLine(separator->x - 2, separator->y, static_cast<int>(separator->w) + 4);
    // Must follow the line, since the caption overwrites part of it.
    if (separator->label != nullptr) {
        TS_MoveTo(separator->x, separator->y);
        TS_SetFg(TS_COLOUR_BRIGHT_GREEN);
        TS_DrawText(" ");
        TS_DrawText(separator->label);
        TS_DrawText(" ");
    }
}

static void SeparatorDestroy(TS_Widget *widget)
{
    free(AsSeparator(widget)->label);
}

const TS_WidgetOps TS_SeparatorOps = {
    TS_FocusNever,    SeparatorMeasure, SeparatorDraw, nullptr,
    SeparatorDestroy, nullptr,          nullptr,       nullptr,
};

static void DescribeSeparator(TS_Widget *widget, TS_Description *out)
{
    const char *label = AsSeparator(widget)->label;
    // Borrowed, not copied: the pointer dies when the label is replaced or the widget destroyed.
    out->name = label != nullptr ? label : "";
    out->is_text = 1;
}

TS_Separator *TS_NewSeparator(const char *label)
{
    TS_Separator *separator = TS_AllocWidget<TS_Separator>();
    TS_WidgetInit(separator, &TS_SeparatorOps);
    TS_SpeechDescribeKind(&TS_SeparatorOps, DescribeSeparator);
    // Frees the previous label, so the field must already be null or heap-allocated here.
    TS_SeparatorSetLabel(separator, label);
    return separator;
}

void TS_SeparatorSetLabel(TS_Separator *separator, const char *label)
{
    // Copying before the free lets a caller pass the separator's current label.
    char *copy = label != nullptr ? TS_CopyText(label) : nullptr;
    free(separator->label);
    separator->label = copy;
}
