// ts_checkbox: check boxes, normal and inverted; both forms share one ops table.

#include "ui/ts_checkbox.h"

#include <cstdio>
#include <cstdlib>

#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_speech.h"
#include "ui/ts_utf8.h"

// Implements a box that keeps no checked state of its own: drawing, speech and toggling all go
// through the caller's variable. Keys and clicks meet in one toggle, which writes the variable and
// then emits "changed". Both public constructors build the same widget and differ only in the
// inverted flag, which affects how the value is shown.
static TS_CheckBox *AsCheckBox(TS_Widget *widget)
{
    return static_cast<TS_CheckBox *>(widget);
}

static void CheckBoxMeasure(TS_Widget *widget)
{
    TS_CheckBox *box = AsCheckBox(widget);
    // The mark "( ) " takes four cells and one more is added: "Music" gives w = 10, of which
    // drawing leaves 10 - 4 = 6 for the label.
    box->w = static_cast<unsigned>(TS_Utf8Length(box->label) + 5);
    box->h = 1;
}

static void CheckBoxDraw(TS_Widget *widget)
{
    TS_CheckBox *box = AsCheckBox(widget);
    // Both sides are reduced to true or false first, so any non-zero value counts as set: 3 in an
    // inverted box gives true != true, unchecked.
    int checked = (*box->variable != 0) != (box->inverted != 0);

    TS_SavedColours saved;
    TS_SaveColours(&saved);
    TS_SetFg(TS_COLOUR_BRIGHT_CYAN);
    TS_DrawText("(");
    TS_SetFg(TS_COLOUR_WHITE);
    TS_DrawGlyphs(checked ? "\x07" : " ");
    TS_SetFg(TS_COLOUR_BRIGHT_CYAN);
    TS_DrawText(") ");
    // Ends the mark's own colours before the highlight and label are drawn.
    TS_RestoreColours(&saved);

    TS_WidgetHighlight(box);
    TS_DrawTextFit(box->label, static_cast<int>(box->w) - 4);
}

static void Toggle(TS_CheckBox *box)
{
    // An inverted box stores exactly what a normal one does; only its mark is inverted.
    *box->variable = *box->variable == 0 ? 1 : 0;
    // Sent after the store, so callbacks already read the new value.
    TS_Emit(box, "changed");
}

static int CheckBoxKey(TS_Widget *widget, int key)
{
    if (key != TS_KEY_ENTER && key != ' ') {
        return 0;
    }
    Toggle(AsCheckBox(widget));
    return 1;
}

static void CheckBoxMouse(TS_Widget *widget, int column, int row, int button)
{
    if (button == TS_MOUSE_LEFT) {
        Toggle(AsCheckBox(widget));
    }
}

static void CheckBoxDestroy(TS_Widget *widget)
{
    free(AsCheckBox(widget)->label);
}

static const TS_WidgetOps checkbox_ops = {
    TS_FocusAlways,  CheckBoxMeasure, CheckBoxDraw, CheckBoxKey,
    CheckBoxDestroy, CheckBoxMouse,   nullptr,      nullptr,
};

static void DescribeCheckBox(TS_Widget *widget, TS_Description *out)
{
    TS_CheckBox *box = AsCheckBox(widget);
    // Must agree with the test in CheckBoxDraw, or speech and screen would contradict each other.
    bool checked = box->inverted ? *box->variable == 0 : *box->variable != 0;
    out->name = box->label;
    out->role = "check box";
    out->state = checked ? "checked" : "not checked";
}

static TS_CheckBox *NewBox(const char *label, int *variable, int inverted)
{
    TS_CheckBox *box = TS_AllocWidget<TS_CheckBox>();
    TS_WidgetInit(box, &checkbox_ops);
    TS_SpeechDescribeKind(&checkbox_ops, DescribeCheckBox);
    box->label = TS_CopyText(label);
    // Only the pointer is kept, so a change made elsewhere shows at the next draw, without a
    // "changed".
    box->variable = variable;
    box->inverted = inverted;
    return box;
}

TS_CheckBox *TS_NewCheckBox(const char *label, int *variable)
{
    return NewBox(label, variable, 0);
}

TS_CheckBox *TS_NewInvertedCheckBox(const char *label, int *variable)
{
    return NewBox(label, variable, 1);
}
