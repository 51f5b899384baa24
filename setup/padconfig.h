// padconfig: the gamepad configuration variables, shared by the gamepad window, which binds them
// and sets up the chosen device, and by the axis and button fields, which read the device's
// index and mode from them and edit the button map.
#pragma once

#include "ui/ts_sdl.h"

// Number of virtual buttons (and of joystick_physical_button entries).
constexpr int NUM_VIRTUAL_BUTTONS = 17;

// Bound by BindGamepadSettings; the initial values are the defaults.
extern int use_joystick;    // 1 once a device has been chosen
extern int use_gamepad;     // 1: the device is an SDL game controller (controller mode)
extern int gamepad_type;    // SDL's controller type of the device; 0 for joysticks
extern char *joystick_guid; // the device's GUID in 32 hex digits; a heap string, never NULL
extern int joystick_index;  // the device's SDL index, -1 for none
extern int joystick_x_axis, joystick_y_axis, joystick_strafe_axis, joystick_look_axis;
extern int joystick_x_invert, joystick_y_invert, joystick_strafe_invert, joystick_look_invert;
extern int joystick_x_dead_zone, joystick_y_dead_zone, joystick_strafe_dead_zone,
    joystick_look_dead_zone;
extern int use_analog;
extern int joystick_turn_sensitivity, joystick_move_sensitivity, joystick_look_sensitivity;
// The device button of each virtual button.
extern int joystick_physical_button[NUM_VIRTUAL_BUTTONS];

// What the windows say when the device of a capture, a calibration or the device choice goes
// away before a press was taken; nothing is bound to it then.
extern const char *const pad_disconnected_text;

// The gamepad windows reach the toolkit's raw event hook and its device listener through here.
// A capture, a calibration or the device choice installs its hook (none removes it): it sees
// every event first, and the controllers drive nothing meanwhile. While a device listener is set
// (the configuration window is open) device arrivals and removals that no hook took call it,
// and those two events stay enabled even after a capture turned joystick events off; the
// controllers go on driving the window.
void SetPadCaptureHook(TS_RawEventHook hook, void *user_data);
void SetPadDeviceListener(void (*listener)(void));
