// keyinput: the key binding field and its capture window.
#include "setup/keyinput.h"

#include "ui/ts_screen.h"
#include "ui/ts_padactions.h"
#include "ui/ts_sdl.h"
#include "ui/ts_utf8.h"
#include "ui/ts_window.h"
#include "ui/ts_speech.h"

static constexpr int FIELD_WIDTH = 8;

static KeyBindingField *AsKeyField(TS_Widget *widget)
{
    return static_cast<KeyBindingField *>(widget);
}

void DrawBindingText(TS_Widget *widget, const char *text, int width)
{
    TS_WidgetHighlight(widget);
    TS_SetFg(TS_COLOUR_WHITE);
    TS_DrawTextCut(text, width);
}

static void KeyFieldMeasure(TS_Widget *widget)
{
    widget->w = FIELD_WIDTH;
    widget->h = 1;
}

static void KeyFieldDraw(TS_Widget *widget)
{
    KeyBindingField *field = AsKeyField(widget);
    char name[20] = "(none)";
    if (*field->variable != 0)
        TS_KeyName(*field->variable, name, sizeof(name));
    DrawBindingText(field, name, FIELD_WIDTH);
}

static int KeyFieldKey(TS_Widget *widget, int key)
{
    KeyBindingField *field = AsKeyField(widget);
    if (key == TS_KEY_ENTER) {
        StartKeyCapture(field);
        return 1;
    }
    if (key == TS_KEY_BACKSPACE || key == TS_KEY_DEL)
        *field->variable = 0;
    return 0;
}

static void KeyFieldMouse(TS_Widget *widget, int column, int row, int button)
{
    if (button == TS_MOUSE_LEFT)
        StartKeyCapture(AsKeyField(widget));
}

static void KeyFieldDestroy(TS_Widget *widget) {}

static const TS_WidgetOps key_field_ops = {
    TS_FocusAlways,  KeyFieldMeasure, KeyFieldDraw, KeyFieldKey,
    KeyFieldDestroy, KeyFieldMouse,   nullptr,      nullptr,
};

// "Fire, key, CTRL": the row's label names the control.
static void DescribeKeyField(TS_Widget *widget, TS_Description *out)
{
    char name[32] = "(none)";
    if (*AsKeyField(widget)->variable != 0)
        TS_SpeechKeyName(*AsKeyField(widget)->variable, name, sizeof(name));
    out->role = "key";
    out->state = name;
}

KeyBindingField *NewKeyBindingField(int *variable)
{
    KeyBindingField *field = TS_AllocWidget<KeyBindingField>();
    TS_WidgetInit(field, &key_field_ops);
    TS_SpeechDescribeKind(&key_field_ops, DescribeKeyField);
    TS_PadActionsDeclareKind(&key_field_ops, TS_KEY_DEL, "Clear"); // Delete, for a controller
    field->variable = variable;
    return field;
}

static int OnCapturedKey(TS_Window *window, int key, void *user_data)
{
    // Escape goes on to the window's "Close" action, which cancels. The last mouse button's
    // code lies beyond the mouse range and reaches key listeners: it is no key.
    if (key == TS_KEY_ESCAPE || key >= TS_MOUSE_LEFT)
        return 0;
    KeyBindingField *field = AsKeyField(static_cast<TS_Widget *>(user_data));
    *field->variable = key;
    if (field->check_conflicts)
        TS_Emit(field, "set");
    TS_CloseWindow(window);
    TS_SetKeyMode(TS_KEYS_NORMAL);
    return 1;
}

static void RestoreNormalKeys(TS_Widget *widget, void *user_data)
{
    TS_SetKeyMode(TS_KEYS_NORMAL);
}

void StartKeyCapture(KeyBindingField *field)
{
    // Shift held when the capture starts binds the key without taking it from other actions.
    field->check_conflicts = TS_ModifierHeld(0) ? 0 : 1;
    // A terminal reports characters and keys, never a modifier pressed alone.
    TS_Window *window = TS_ShowMessage(
        nullptr, TS_ScreenIsTerminal()
                     ? "Press the new key...\n\nShift, Ctrl or Alt alone cannot be read in a "
                       "terminal."
                     : "Press the new key...");
    TS_WindowOnKey(window, OnCapturedKey, field);
    TS_SetKeyMode(TS_KEYS_RAW);
    TS_Connect(window, "closed", RestoreNormalKeys, nullptr);
}
