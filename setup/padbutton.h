// padbutton: the capture widget of one gamepad or joystick button binding (a joyb_ variable).
// Owns the 17 virtual buttons: each joyb_ variable holds a virtual button number and
// joystick_physical_button says which device button each virtual button is. A capture renumbers
// the bindings, records the pressed button and takes it away from every other action.
#pragma once

#include "setup/padconfig.h"
#include "ui/ts_widget.h"

struct TS_Window;

// The joyb_ variables in virtual button order: a variable's position is its own virtual button.
extern int *const virtual_button_vars[NUM_VIRTUAL_BUTTONS];

// Trigger travel beyond which a controller's trigger counts as pressed.
constexpr int PAD_TRIGGER_THRESHOLD = 3854;
// Physical numbers given to the triggers in controller mode.
constexpr int PAD_LEFT_TRIGGER = 21;
constexpr int PAD_RIGHT_TRIGGER = 22;

struct PadButtonField : TS_Widget {
    int *variable;             // the bound joyb_ variable; one of virtual_button_vars
    TS_Window *capture_window; // open while capturing; owned by the desktop
    int check_conflicts;       // 1 when no Shift key was held as the capture started
};

// A field of width 10 on variable (the caller's, which must outlive it). Controller mode when
// use_gamepad is non-zero at creation, else joystick mode; the mode never changes afterwards.
// Enter or a left click captures; Backspace or Delete store -1 and go on to the container (a
// controller's actions window offers Delete as "Clear").
PadButtonField *NewPadButtonField(int *variable);

// Renumbers the bindings so that every bound joyb_ variable uses its own virtual button, keeping
// each variable's physical button. Values below 0, and joyb_speed's "always run" values above 19,
// are left as they are.
void NormalizeVirtualButtons(void);

// Opens the device joystick_index (as a joystick or as a controller by the field's mode) and the
// "Press the new button..." window; the next press from any device binds the field and, unless
// Shift was held as the capture started, takes that button from every other action (joyb_speed's
// "always run" is no button and stays). When the device does not open, a message says so and
// nothing changes; when the subsystem does not start, nothing happens.
void StartButtonCapture(PadButtonField *field);
