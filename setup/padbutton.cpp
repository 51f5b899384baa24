// padbutton: gamepad and joystick button capture fields.
#include "setup/padbutton.h"

#include <SDL.h>

#include "config/m_controls.h"
#include "core/i_system.h"
#include "setup/padconfig.h"
#include "ui/ts_screen.h"
#include "ui/ts_padactions.h"
#include "ui/ts_sdl.h"
#include "ui/ts_utf8.h"
#include "ui/ts_window.h"
#include "ui/ts_speech.h"

// Turns a press on the device into a joyb_ binding, and draws and speaks the bindings. Enter or a
// left click reaches StartButtonCapture, which opens the device, shows a window and installs an
// event hook; the hook reduces the press to a physical number, and BindCapturedButton stores it
// and closes the window. Whichever way the window closes, its "closed" handler gives back what the
// capture took: device, events, hook and subsystem. Joystick and controller fields share nearly
// everything and differ in their ops table, which also records a field's mode.
int *const virtual_button_vars[NUM_VIRTUAL_BUTTONS] = {
    &joyb_fire,           &joyb_use,         &joyb_strafe,     &joyb_speed,    &joyb_strafeleft,
    &joyb_straferight,    &joyb_prevweapon,  &joyb_nextweapon, &joyb_jump,     &joyb_menu_activate,
    &joyb_toggle_automap, &joyb_useartifact, &joyb_invleft,    &joyb_invright, &joyb_flyup,
    &joyb_flydown,        &joyb_flycenter,
};

// In cells. "BUTTON #17" is exactly 10 characters, so numbers of two digits are shown whole.
constexpr int FIELD_WIDTH = 10;
// joyb_speed above this is the keyboard's "always run" store, not a button.
constexpr int ALWAYS_RUN_ABOVE = 19;
constexpr int NUM_NAMED_BUTTONS = 23;

// Controller types that have names, in the column order of the table below.
static const int named_types[] = {1, 2, 3, 4, 5, 7};
constexpr int NUM_NAMED_TYPES = sizeof(named_types) / sizeof(named_types[0]);

// The row is the physical number: 0 to 20 follow SDL's game controller button order, 21 and 22 are
// PAD_LEFT_TRIGGER and PAD_RIGHT_TRIGGER. The column is a position in named_types, not the type
// itself: type 7 and button 4 give column 5, "SHARE". A new type needs an entry in named_types and
// a column here at the same position.
static const char *const button_names[NUM_NAMED_BUTTONS][NUM_NAMED_TYPES] = {
    {"A", "A", "X", "X", "B", "X"},
    {"B", "B", "CIRCLE", "CIRCLE", "A", "CIRCLE"},
    {"X", "X", "SQUARE", "SQUARE", "Y", "SQUARE"},
    {"Y", "Y", "TRIANGLE", "TRIANGLE", "X", "TRIANGLE"},
    {"BACK", "VIEW", "SELECT", "SHARE", "MINUS", "SHARE"},
    {"GUIDE", "XBOX", "PS", "PS", "HOME", "PS"},
    {"START", "MENU", "START", "OPTIONS", "PLUS", "OPTIONS"},
    {"LSB", "LSB", "L3", "L3", "LSB", "L3"},
    {"RSB", "RSB", "R3", "R3", "RSB", "R3"},
    {"LB", "LB", "L1", "L1", "L", "L1"},
    {"RB", "RB", "R1", "R1", "R", "R1"},
    {"DPAD U", "DPAD U", "DPAD U", "DPAD U", "DPAD U", "DPAD U"},
    {"DPAD D", "DPAD D", "DPAD D", "DPAD D", "DPAD D", "DPAD D"},
    {"DPAD L", "DPAD L", "DPAD L", "DPAD L", "DPAD L", "DPAD L"},
    {"DPAD R", "DPAD R", "DPAD R", "DPAD R", "DPAD R", "DPAD R"},
    {"", "PROFILE", "", "", "CAPTURE", "MUTE"},
    {"", "P1", "", "", "", ""},
    {"", "P2", "", "", "", ""},
    {"", "P3", "", "", "", ""},
    {"", "P4", "", "", "", ""},
    {"", "", "", "TOUCH", "", "TOUCH"},
    {"LT", "LT", "L2", "L2", "ZL", "L2"},
    {"RT", "RT", "R2", "R2", "ZR", "R2"},
};

static PadButtonField *AsPadButton(TS_Widget *widget)
{
    return static_cast<PadButtonField *>(widget);
}

// The name of a physical button on a controller of the given SDL type: static, possibly empty;
// none when the type has no names.
static const char *PadButtonName(int type, int physical)
{
    if (physical < 0 || physical >= NUM_NAMED_BUTTONS)
        return nullptr;
    // A search rather than an index, because the named types have a gap: 6 is missing, so type 7
    // sits in column 5.
    for (int column = 0; column < NUM_NAMED_TYPES; ++column) {
        if (named_types[column] == type)
            return button_names[physical][column];
    }
    return nullptr;
}

// The device button behind a joyb_ value of 0 or more.
static int PhysicalButton(int value)
{
    // Values below 17 go through the map, higher ones already are device buttons: 5 gives
    // joystick_physical_button[5], 18 gives 18. A negative value would read before the array, so
    // callers test for it first.
    return value < NUM_VIRTUAL_BUTTONS ? joystick_physical_button[value] : value;
}

// Buttons are shown counted from 1. Widened first: a hand-edited file may hold INT_MAX.
static long long ShownNumber(int physical)
{
    return static_cast<long long>(physical) + 1;
}

// joyb_speed holding the keyboard's "always run" choice: a setting, not a button.
static bool HoldsAlwaysRun(const int *variable)
{
    // The address counts as well as the value: 20 in joyb_speed is the setting, 20 in another
    // variable is device button 20, and 19 in joyb_speed is still a button.
    return variable == &joyb_speed && *variable > ALWAYS_RUN_ABOVE;
}

void NormalizeVirtualButtons(void)
{
    // The new map is built aside because variables later in the loop still look up the old one.
    // With joyb_fire at 3 and entry 3 at device button 7, new_map[0] becomes 7 and joyb_fire
    // becomes 0. Two variables that shared a virtual button each get their own entry with the same
    // device button. A second run changes nothing.
    int new_map[NUM_VIRTUAL_BUTTONS];
    for (int n = 0; n < NUM_VIRTUAL_BUTTONS; ++n) {
        int *variable = virtual_button_vars[n];
        int value = *variable;
        // A variable without a button keeps its value, and its unused entry goes back to its own
        // number.
        if (value < 0 || HoldsAlwaysRun(variable)) {
            new_map[n] = n;
            continue;
        }
        new_map[n] = PhysicalButton(value);
        *variable = n;
    }
    for (int n = 0; n < NUM_VIRTUAL_BUTTONS; ++n)
        joystick_physical_button[n] = new_map[n];
}

static void DrawField(PadButtonField *field, const char *text)
{
    TS_WidgetHighlight(field);
    TS_SetFg(TS_COLOUR_WHITE);
    TS_DrawTextCut(text, FIELD_WIDTH);
}

// The text a field shows, for drawing and for speech.
static void JoystickText(PadButtonField *field, char *text, size_t size)
{
    if (*field->variable < 0)
        TS_CopyString(text, "(none)", size);
    else
        TS_Format(text, size, "BUTTON #%lld", ShownNumber(PhysicalButton(*field->variable)));
}

static void ControllerText(PadButtonField *field, char *text, size_t size)
{
    int value = *field->variable;
    // The 0 for an unbound field only keeps the lookup off a negative index; the first branch
    // below wins whatever name it finds. With gamepad_type 0, which has no names, physical button
    // 4 is shown as "BUTTON #5".
    int physical = value < 0 ? 0 : PhysicalButton(value);
    const char *name = PadButtonName(gamepad_type, physical);
    if (value < 0)
        TS_CopyString(text, "(none)", size);
    else if (physical < 0 || physical >= NUM_NAMED_BUTTONS)
        TS_CopyString(text, "(unknown)", size);
    else if (name != nullptr)
        TS_Format(text, size, "%s", name);
    else
        TS_Format(text, size, "BUTTON #%lld", ShownNumber(physical));
}

static void JoystickDraw(TS_Widget *widget)
{
    char text[20];
    JoystickText(AsPadButton(widget), text, sizeof(text));
    DrawField(AsPadButton(widget), text);
}

static void ControllerDraw(TS_Widget *widget)
{
    char text[20];
    ControllerText(AsPadButton(widget), text, sizeof(text));
    DrawField(AsPadButton(widget), text);
}

static void DescribeJoystickField(TS_Widget *widget, TS_Description *out)
{
    char text[32];
    JoystickText(AsPadButton(widget), text, sizeof(text));
    out->role = "joystick button";
    out->state = text;
}

static void DescribeControllerField(TS_Widget *widget, TS_Description *out)
{
    char text[32];
    ControllerText(AsPadButton(widget), text, sizeof(text));
    out->role = "gamepad button";
    out->state = text;
}

static void FieldMeasure(TS_Widget *widget)
{
    widget->w = FIELD_WIDTH;
    widget->h = 1;
}

static int FieldKey(TS_Widget *widget, int key)
{
    PadButtonField *field = AsPadButton(widget);
    if (key == TS_KEY_ENTER) {
        StartButtonCapture(field);
        return 1;
    }
    // Only the variable changes. The map entry keeps the old device button until
    // NormalizeVirtualButtons next resets it.
    if (key == TS_KEY_BACKSPACE || key == TS_KEY_DEL)
        *field->variable = -1;
    return 0;
}

static void FieldMouse(TS_Widget *widget, int column, int row, int button)
{
    if (button == TS_MOUSE_LEFT)
        StartButtonCapture(AsPadButton(widget));
}

// Nothing to free: the variable is the caller's and the capture window belongs to the desktop.
static void FieldDestroy(TS_Widget *widget) {}

static const TS_WidgetOps joystick_field_ops = {
    TS_FocusAlways, FieldMeasure, JoystickDraw, FieldKey,
    FieldDestroy,   FieldMouse,   nullptr,      nullptr,
};

static const TS_WidgetOps controller_field_ops = {
    TS_FocusAlways, FieldMeasure, ControllerDraw, FieldKey,
    FieldDestroy,   FieldMouse,   nullptr,        nullptr,
};

static bool IsControllerField(const PadButtonField *field)
{
    // The ops table is the only record of the mode, so a later change of use_gamepad leaves
    // existing fields as they were created.
    return field->ops == &controller_field_ops;
}

PadButtonField *NewPadButtonField(int *variable)
{
    PadButtonField *field = TS_AllocWidget<PadButtonField>();
    TS_WidgetInit(field, use_gamepad ? &controller_field_ops : &joystick_field_ops);
    TS_SpeechDescribeKind(&controller_field_ops, DescribeControllerField);
    TS_SpeechDescribeKind(&joystick_field_ops, DescribeJoystickField);
    // Delete, for a controller.
    TS_PadActionsDeclareKind(&controller_field_ops, TS_KEY_DEL, "Clear");
    TS_PadActionsDeclareKind(&joystick_field_ops, TS_KEY_DEL, "Clear");
    field->variable = variable;
    return field;
}

// Binds the field to physical button p: the rest of a capture once the press is known.
static void BindCapturedButton(PadButtonField *field, int physical)
{
    // This must come first: until each bound variable uses its own entry, writing entry n could
    // change the button of another action that still points at it.
    NormalizeVirtualButtons();
    int n = 0;
    while (n < NUM_VIRTUAL_BUTTONS && virtual_button_vars[n] != field->variable)
        ++n;
    // A field on a variable outside virtual_button_vars has no entry to write, so it is an error
    // rather than a lost binding.
    if (n == NUM_VIRTUAL_BUTTONS)
        I_Error("Couldn't find virtual button");

    // This also clears the field's own variable when it already had this button, so the assignment
    // of n has to follow. Capturing button 5 for joyb_use, for example, sets joyb_strafe to -1 if
    // that was on 5, then joyb_use to 1 and entry 1 to 5.
    if (field->check_conflicts) {
        // "Always run" stays on even when its stored value equals the pressed button.
        for (int *variable : virtual_button_vars) {
            if (*variable >= 0 && !HoldsAlwaysRun(variable) &&
                PhysicalButton(*variable) == physical)
                *variable = -1;
        }
    }
    *field->variable = n;
    joystick_physical_button[n] = physical;
    TS_CloseWindow(field->capture_window);
}

// The instance id of the device the open capture holds.
static SDL_JoystickID capture_device = -1;

// The captured device went away: the capture ends with nothing bound, and a message says why.
// Passed on (0) so that the gamepad window relabels its device too.
static int EndCaptureOnRemoval(PadButtonField *field, SDL_JoystickID removed)
{
    // Another device going away does not end the capture. Once the closed handler has reset
    // capture_device to -1, a second removal event for the same device no longer matches either.
    if (removed == capture_device) {
        TS_CloseWindow(field->capture_window);
        TS_ShowMessage(nullptr, "%s", pad_disconnected_text);
    }
    return 0;
}

static int JoystickCaptureEvent(SDL_Event *event, void *user_data)
{
    if (event->type == SDL_JOYDEVICEREMOVED)
        return EndCaptureOnRemoval(static_cast<PadButtonField *>(user_data), event->jdevice.which);
    if (event->type != SDL_JOYBUTTONDOWN)
        return 0;
    BindCapturedButton(static_cast<PadButtonField *>(user_data), event->jbutton.button);
    return 1;
}

static int ControllerCaptureEvent(SDL_Event *event, void *user_data)
{
    int physical;
    if (event->type == SDL_CONTROLLERDEVICEREMOVED || event->type == SDL_JOYDEVICEREMOVED) {
        // Both come for a controller; the first ends the capture.
        SDL_JoystickID removed = event->type == SDL_CONTROLLERDEVICEREMOVED ? event->cdevice.which
                                                                            : event->jdevice.which;
        return EndCaptureOnRemoval(static_cast<PadButtonField *>(user_data), removed);
    }
    // A press also arrives as SDL_JOYBUTTONDOWN with the device's own numbering. That event is
    // passed on unused, since button_names needs the controller numbering.
    if (event->type == SDL_CONTROLLERBUTTONDOWN) {
        physical = event->cbutton.button;
    } else if (event->type == SDL_CONTROLLERAXISMOTION &&
               event->caxis.value > PAD_TRIGGER_THRESHOLD &&
               (event->caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ||
                event->caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) {
        // Triggers are axes in SDL and have no button number, so they get 21 and 22. The test is
        // strict: a travel of 3854 is ignored, 3855 binds.
        physical = event->caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? PAD_LEFT_TRIGGER
                                                                        : PAD_RIGHT_TRIGGER;
    } else {
        return 0;
    }
    BindCapturedButton(static_cast<PadButtonField *>(user_data), physical);
    return 1;
}

static void JoystickCaptureClosed(TS_Widget *window, void *user_data)
{
    SDL_JoystickClose(static_cast<SDL_Joystick *>(user_data));
    // Events go off before the hook is removed: SDL_JoystickEventState also turns off device
    // arrivals and removals, and SetPadCaptureHook turns those two on again while a device
    // listener is set. The other order would leave the configuration window without them.
    SDL_JoystickEventState(SDL_DISABLE);
    SetPadCaptureHook(nullptr, nullptr);
    capture_device = -1;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

static void ControllerCaptureClosed(TS_Widget *window, void *user_data)
{
    // The device is closed while its subsystem is still up; the quit at the end matches the
    // SDL_InitSubSystem in StartButtonCapture.
    SDL_GameControllerClose(static_cast<SDL_GameController *>(user_data));
    SDL_JoystickEventState(SDL_DISABLE);
    SDL_GameControllerEventState(SDL_DISABLE);
    SetPadCaptureHook(nullptr, nullptr);
    capture_device = -1;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void StartButtonCapture(PadButtonField *field)
{
    // Read now and kept in the field, since the press arrives later through the hook.
    field->check_conflicts = TS_ModifierHeld(0) ? 0 : 1;

    bool controller = IsControllerField(field);
    Uint32 subsystem = controller ? SDL_INIT_GAMECONTROLLER : SDL_INIT_JOYSTICK;
    if (SDL_InitSubSystem(subsystem) != 0)
        return;
    // The pointer's real type follows the field's mode, and the closed handler connected below is
    // chosen by the same flag, so that it casts back to the right type.
    void *device = controller ? static_cast<void *>(SDL_GameControllerOpen(joystick_index))
                              : static_cast<void *>(SDL_JoystickOpen(joystick_index));
    if (device == nullptr) {
        // Give the subsystem back: nothing else will.
        SDL_QuitSubSystem(subsystem);
        TS_ShowMessage(nullptr, "Please configure a controller first!");
        return;
    }

    // Removal events carry the instance id, whereas joystick_index is only a position in SDL's
    // current device list.
    capture_device = SDL_JoystickInstanceID(
        controller ? SDL_GameControllerGetJoystick(static_cast<SDL_GameController *>(device))
                   : static_cast<SDL_Joystick *>(device));
    field->capture_window = TS_ShowMessage(nullptr, "Press the new button on the controller...");
    SetPadCaptureHook(controller ? ControllerCaptureEvent : JoystickCaptureEvent, field);
    TS_Connect(field->capture_window, "closed",
               controller ? ControllerCaptureClosed : JoystickCaptureClosed, device);
    // Needed in controller mode too, because SDL derives its controller events from the joystick
    // events.
    SDL_JoystickEventState(SDL_ENABLE);
    if (controller)
        SDL_GameControllerEventState(SDL_ENABLE);
}
