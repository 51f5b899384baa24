// padaxis: the field of one movement axis of the gamepad window. In joystick mode it calibrates
// the axis from the device itself (a real axis, a pair of buttons or a hat); in controller mode
// the axis comes from the presets and the field only edits its invert flag and dead zone.
#pragma once

#include <SDL_joystick.h>

#include "ui/ts_widget.h"

struct TS_Window;
struct TS_Label;

// Axis value encoding: negative is no axis; PAD_AXIS_BUTTONS + 256 * b2 + b1 is the button pair
// b1 (up or left) and b2 (down or right); PAD_AXIS_HAT + 256 * d + h is hat h, d being
// PAD_HAT_HORIZONTAL or PAD_HAT_VERTICAL; any other value of 0 or more is a device axis.
constexpr int PAD_AXIS_BUTTONS = 1 << 16;
constexpr int PAD_AXIS_HAT = 1 << 17;
constexpr int PAD_HAT_HORIZONTAL = 1;
constexpr int PAD_HAT_VERTICAL = 2;

// Called once a calibration has completed (or, as StartAxisCalibration's on_device_gone, once it
// has ended because its device went away).
typedef void (*PadAxisContinuation)(void);

struct PadAxisField : TS_Widget {
    int *variable;                    // the axis variable (encoding above); the caller's
    int *invert;                      // its invert flag, 0 or 1; the caller's
    int *dead_zone;                   // its dead zone in percent; the caller's
    int vertical;                     // 1 for forward/backward and look: chooses the prompts
    TS_Window *window;                // the calibration or "Configure axis" window last opened
    TS_Label *prompt;                 // the calibration window's prompt; owned by that window
    SDL_Joystick *joystick;           // the device held during a calibration
    int *uncentered;                  // one flag per device axis: off-centre when calibrating
    int stage;                        // 0 centre, 1 first direction, 2 second button
    int button;                       // the device button that confirms each step
    PadAxisContinuation continuation; // none, or what runs after the calibration completed
    PadAxisContinuation device_gone;  // none, or what runs when the device went away meanwhile
};

// A field at least 20 cells wide on the three variables (which must outlive it). Controller mode
// when use_gamepad is non-zero at creation, else joystick mode. Enter or a left click calibrates
// (joystick mode) or opens "Configure axis" (controller mode); Backspace or Delete store -1 and
// go on to the container (a controller's actions window offers Delete as "Clear").
PadAxisField *NewPadAxisField(int *axis, int *invert, int *dead_zone, int vertical);

// Calibrates the field from the configured device (joystick_index). Button -1 starts by asking
// for the centre position and takes the button pressed there; a button of 0 or more starts at
// the first direction with that button. Axes held off-centre when the button becomes known are
// reported on standard output and never chosen. Values of finished stages stay when the user
// aborts. When the device goes away meanwhile, the axis and invert flag get back the values they
// had at the start, the continuation does not run, on_device_gone (when given) runs once the
// calibration window has closed, and then a message says the device went away; the field may be
// destroyed by on_device_gone. When the device does not open, a message says so and nothing
// changes; when the subsystem does not start, nothing happens.
void StartAxisCalibration(PadAxisField *field, int button, PadAxisContinuation continuation,
                          PadAxisContinuation on_device_gone = nullptr);

// Controller mode's "Configure axis" window: invert check box and dead zone (10-90).
void OpenAxisOptions(PadAxisField *field);
