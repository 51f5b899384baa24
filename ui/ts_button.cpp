// ts_button: push buttons.

#include "ui/ts_button.h"

#include <cstdio>
#include <cstdlib>

#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_speech.h"
#include "ui/ts_utf8.h"

// Supplies the ops table through which a button is measured, drawn, fed input and destroyed, and
// the constructors that attach it to a new widget. Enter and the left mouse button both end in the
// same "pressed" signal, so what a press does rests with the connected callbacks. Measuring,
// drawing and the speech description all read the one label.
static TS_Button *AsButton(TS_Widget *widget)
{
    return static_cast<TS_Button *>(widget);
}

static void ButtonMeasure(TS_Widget *widget)
{
    TS_Button *button = AsButton(widget);
    // The width follows the label alone: "Save" gives w = 4.
    button->w = static_cast<unsigned>(TS_Utf8Length(button->label));
    button->h = 1;
}

static void ButtonDraw(TS_Widget *widget)
{
    TS_Button *button = AsButton(widget);
    TS_WidgetHighlight(button);
    TS_DrawTextFit(button->label, static_cast<int>(button->w));
}

static int ButtonKey(TS_Widget *widget, int key)
{
    if (key != TS_KEY_ENTER) {
        return 0;
    }
    TS_Emit(widget, "pressed");
    return 1;
}

static void ButtonMouse(TS_Widget *widget, int column, int row, int button)
{
    if (button == TS_MOUSE_LEFT) {
        TS_Emit(widget, "pressed");
    }
}

static void ButtonDestroy(TS_Widget *widget)
{
    free(AsButton(widget)->label);
}

static const TS_WidgetOps button_ops = {
    TS_FocusAlways, ButtonMeasure, ButtonDraw, ButtonKey,
    ButtonDestroy,  ButtonMouse,   nullptr,    nullptr,
};

static void DescribeButton(TS_Widget *widget, TS_Description *out)
{
    out->name = AsButton(widget)->label;
    out->role = "button";
}

TS_Button *TS_NewButton(const char *label)
{
    TS_Button *button = TS_AllocWidget<TS_Button>();
    TS_WidgetInit(button, &button_ops);
    // Registered under the shared ops table, not this widget, so every new button passes the same
    // pair again.
    TS_SpeechDescribeKind(&button_ops, DescribeButton);
    button->label = TS_CopyText(label);
    return button;
}

TS_Button *TS_NewButtonCb(const char *label, TS_Callback callback, void *user_data)
{
    TS_Button *button = TS_NewButton(label);
    TS_Connect(button, "pressed", callback, user_data);
    return button;
}

void TS_ButtonSetLabel(TS_Button *button, const char *label)
{
    // Copied before the old label is freed, so the argument may be the button's own current text.
    // The width stays as it was until the next measure.
    char *copy = TS_CopyText(label);
    free(button->label);
    button->label = copy;
}
