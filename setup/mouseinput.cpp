// mouseinput: the mouse button field and its capture window.
#include "setup/mouseinput.h"

#include "setup/keyinput.h"
#include "ui/ts_padactions.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"
#include "ui/ts_speech.h"

// Ten cells hold the longest fixed name, "WHEEL DOWN", and also "BUTTON #" with a two-digit
// number.
static constexpr int FIELD_WIDTH = 10;

// Unchecked cast: valid only for widgets made by NewMouseButtonField, which gives them
// mouse_field_ops.
static MouseButtonField *AsMouseField(TS_Widget *widget)
{
    return static_cast<MouseButtonField *>(widget);
}

// The text a field shows for a button value, into buffer (cut to size - 1).
static void MouseButtonName(int value, char *buffer, int size)
{
    // The order is the stored value: 3 reads "WHEEL UP", while 5 is past the table and reads
    // "BUTTON #4".
    static const char *const names[] = {"LEFT", "RIGHT", "MID", "WHEEL UP", "WHEEL DOWN"};
    if (value < 0)
        TS_CopyString(buffer, "(none)", size);
    else if (value < 5)
        TS_CopyString(buffer, names[value], size);
    else
        TS_Format(buffer, size, "BUTTON #%i", value - 1); // the platform's own button number
}

static void MouseFieldMeasure(TS_Widget *widget)
{
    widget->w = FIELD_WIDTH;
    widget->h = 1;
}

// Reads the variable anew at each draw, so a button set to -1 by another field's "set" handler
// shows as "(none)" here too.
static void MouseFieldDraw(TS_Widget *widget)
{
    MouseButtonField *field = AsMouseField(widget);
    char name[20];
    MouseButtonName(*field->variable, name, sizeof(name));
    DrawBindingText(field, name, FIELD_WIDTH);
}

// The value is stored before "set" goes out, because handlers such as ClearDuplicateMouseButtons
// compare the other variables with it.
static int OnCapturedMouseButton(TS_Window *window, int column, int row, int button,
                                 void *user_data)
{
    // Every press counts, also one on the window's own "Close": only Escape cancels.
    MouseButtonField *field = AsMouseField(static_cast<TS_Widget *>(user_data));
    *field->variable = button - TS_MOUSE_LEFT;
    if (field->check_conflicts)
        TS_Emit(field, "set");
    TS_CloseWindow(window);
    return 1;
}

static void StartMouseCapture(MouseButtonField *field)
{
    // Shift is sampled when the capture opens, not at the button press, so letting go of it early
    // still skips the "set" signal.
    field->check_conflicts = TS_ModifierHeld(0) ? 0 : 1;
    TS_Window *window = TS_ShowMessage(nullptr, "Press the new mouse button...");
    TS_WindowOnMouse(window, OnCapturedMouseButton, field);
}

static int MouseFieldKey(TS_Widget *widget, int key)
{
    MouseButtonField *field = AsMouseField(widget);
    if (key == TS_KEY_ENTER) {
        StartMouseCapture(field);
        return 1;
    }
    // -1 is no button, so there can be no duplicate to clear and "set" is not needed.
    if (key == TS_KEY_BACKSPACE || key == TS_KEY_DEL)
        *field->variable = -1;
    return 0;
}

static void MouseFieldMouse(TS_Widget *widget, int column, int row, int button)
{
    if (button == TS_MOUSE_LEFT)
        StartMouseCapture(AsMouseField(widget));
}

// Nothing to free: the variable belongs to the caller.
static void MouseFieldDestroy(TS_Widget *widget) {}

// One table serves all these fields, and its address identifies the kind in the speech and
// controller registrations.
static const TS_WidgetOps mouse_field_ops = {
    TS_FocusAlways,    MouseFieldMeasure, MouseFieldDraw, MouseFieldKey,
    MouseFieldDestroy, MouseFieldMouse,   nullptr,        nullptr,
};

static void DescribeMouseField(TS_Widget *widget, TS_Description *out)
{
    char name[32];
    MouseButtonName(*AsMouseField(widget)->variable, name, sizeof(name));
    out->role = "mouse button";
    out->state = name;
}

// check_conflicts is not set here; StartMouseCapture writes it before OnCapturedMouseButton reads
// it.
MouseButtonField *NewMouseButtonField(int *variable)
{
    MouseButtonField *field = TS_AllocWidget<MouseButtonField>();
    TS_WidgetInit(field, &mouse_field_ops);
    TS_SpeechDescribeKind(&mouse_field_ops, DescribeMouseField);
    TS_PadActionsDeclareKind(&mouse_field_ops, TS_KEY_DEL, "Clear"); // Delete, for a controller
    field->variable = variable;
    return field;
}
