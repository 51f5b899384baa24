// ts_radiobutton: radio buttons; a group is the set of buttons bound to one variable.

#include "ui/ts_radiobutton.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_speech.h"
#include "ui/ts_utf8.h"

static TS_RadioButton *AsRadio(TS_Widget *widget)
{
    return static_cast<TS_RadioButton *>(widget);
}

static void RadioMeasure(TS_Widget *widget)
{
    TS_RadioButton *radio = AsRadio(widget);
    // Four cells for the brackets, the mark and the space, plus one spare at the end. "Easy" gives
    // 9, of which RadioDraw paints 8.
    radio->w = static_cast<unsigned>(TS_Utf8Length(radio->label) + 5);
    radio->h = 1;
}

static void RadioDraw(TS_Widget *widget)
{
    TS_RadioButton *radio = AsRadio(widget);

    TS_SavedColours saved;
    TS_SaveColours(&saved);
    TS_SetFg(TS_COLOUR_BRIGHT_CYAN);
    TS_DrawText("(");
    TS_SetFg(TS_COLOUR_WHITE);
    TS_DrawGlyphs(*radio->variable == radio->value ? "\x07" : " ");
    TS_SetFg(TS_COLOUR_BRIGHT_CYAN);
    TS_DrawText(") ");
    TS_RestoreColours(&saved);

    // One cell short of the check box: the last column keeps the window's background.
    TS_WidgetHighlight(radio);
    TS_DrawTextFit(radio->label, static_cast<int>(radio->w) - 5);
}

static void Choose(TS_RadioButton *radio)
{
    // The variable is set before "selected" goes out, so a callback reads the new value. Only the
    // newly chosen button emits; the one that lost the choice does not.
    if (*radio->variable != radio->value) {
        *radio->variable = radio->value;
        TS_Emit(radio, "selected");
    }
}

static int RadioKey(TS_Widget *widget, int key)
{
    if (key != TS_KEY_ENTER && key != ' ') {
        return 0;
    }
    // Handled even when already chosen, so the window's Select action does not run.
    Choose(AsRadio(widget));
    return 1;
}

static void RadioMouse(TS_Widget *widget, int column, int row, int button)
{
    if (button == TS_MOUSE_LEFT) {
        Choose(AsRadio(widget));
    }
}

static void RadioDestroy(TS_Widget *widget)
{
    // Only the label belongs to the button; the variable is the caller's.
    free(AsRadio(widget)->label);
}

static const TS_WidgetOps radio_ops = {
    TS_FocusAlways, RadioMeasure, RadioDraw, RadioKey, RadioDestroy, RadioMouse, nullptr, nullptr,
};

static int SameGroup(TS_Widget *widget, TS_Widget *other)
{
    return AsRadio(widget)->variable == AsRadio(other)->variable;
}

// "Music, OPL (Adlib/Soundblaster), radio button, 2 of 5, selected": the group is named by the
// caption above it.
static void DescribeRadio(TS_Widget *widget, TS_Description *out)
{
    TS_RadioButton *radio = AsRadio(widget);
    int index, count;
    TS_SpeechGroupPosition(radio, SameGroup, &index, &count);
    out->context = TS_SpeechHeading(radio);
    out->name = radio->label;
    out->role = "radio button";
    out->state = std::to_string(index) + " of " + std::to_string(count) +
                 (*radio->variable == radio->value ? ", selected" : ", not selected");
}

TS_RadioButton *TS_NewRadioButton(const char *label, int *variable, int value)
{
    TS_RadioButton *radio = TS_AllocWidget<TS_RadioButton>();
    TS_WidgetInit(radio, &radio_ops);
    TS_SpeechDescribeKind(&radio_ops, DescribeRadio);
    radio->label = TS_CopyText(label);
    radio->variable = variable;
    radio->value = value;
    return radio;
}

void TS_RadioButtonSetLabel(TS_RadioButton *radio, const char *label)
{
    // Copied before the old label is freed, so label may point into the button's own label.
    char *copy = TS_CopyText(label);
    free(radio->label);
    radio->label = copy;
}
