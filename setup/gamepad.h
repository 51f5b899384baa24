// gamepad: the "Gamepad/Joystick configuration" window with its analog and extra-button windows,
// the choice of the controller device and the set-up of a chosen device: SDL game controllers
// from one of three presets picked by their mapping, known joysticks from their table row, and
// unknown joysticks by calibration. Binds the gamepad configuration variables (padconfig), which
// the axis and button fields share.
#pragma once

#include "setup/padbutton.h"

union SDL_Event;
struct TS_Widget;
struct TS_Window;

// One setting of a preset: a configuration variable and its value.
struct PadSetting {
    const char *name;
    int value;
};

// A joystick the program knows. The name pattern equals the device name, or, ending in "*",
// begins it; the three counts must be equal too. preset ends with a none name.
struct KnownJoystick {
    const char *name;
    int axes;
    int buttons;
    int hats;
    const PadSetting *preset;
};

// Presets applied to every device first (pad_reset_preset) and to SDL game controllers by what
// their mapping offers. Each ends with a none name.
extern const PadSetting pad_reset_preset[];
extern const PadSetting pad_full_preset[];
extern const PadSetting pad_trigger_preset[];
extern const PadSetting pad_basic_preset[];

constexpr int NUM_KNOWN_JOYSTICKS = 30;
extern const KnownJoystick known_joysticks[NUM_KNOWN_JOYSTICKS];

// Binds the gamepad configuration variables. Called once by BindGameVariables.
void BindGamepadSettings(void);

// Opens the configuration window (owned by the desktop). The configured device is looked for
// again by its GUID, so a pad plugged into another port keeps its settings. While open, the
// window holds the joystick subsystem and relabels "Controller" as devices arrive and go.
void OpenGamepadDialog(void);
// "closed" callback that opens the window again; both arguments are ignored.
void ReopenGamepadDialog(TS_Widget *window, void *user_data);

// Button callbacks; both arguments are ignored.
void OpenAnalogDialog(TS_Widget *widget, void *user_data);
void OpenExtraPadButtonsDialog(TS_Widget *widget, void *user_data);
// Exchanges the left and right sticks of a controller preset (nothing without a strafe axis).
void SwapSticks(TS_Widget *widget, void *user_data);

// The "Controller" button: opens every device and asks for a button press on the one to use.
// config_window is the configuration window, rebuilt when the choice ends.
void StartDeviceChoice(TS_Widget *button, void *config_window);
// The raw event hook of the device choice: a joystick button press on an opened device chooses
// and sets up that device (1, consumed), found by its instance id, with its GUID read from the
// opened handle and the index it has now. An opened device that goes away is let go (the
// prompt says so; with none left the choice ends with a message); nothing is bound to it.
// Every other event is passed on (0).
int OnDeviceChoiceEvent(SDL_Event *event, void *user_data);
// "closed" of the choice window: gives the devices and the subsystem back and rebuilds the
// configuration window config_window.
void OnDeviceChoiceClosed(TS_Widget *calibration_window, void *config_window);

// Labels the "Controller" button: the device's name, "None set" or "Not found (device
// disconnected?)". Needs the joystick subsystem.
void UpdateControllerLabel(void);

// The first known_joysticks row matching the device opened for the device choice at index, or
// none after telling standard output about the unknown device.
const KnownJoystick *FindKnownJoystick(int device_index);

// Applies the settings in order. joyb_ settings of 0 or more take the next virtual button
// (counting from 0) and record the value as its physical button; joyb_speed is skipped while it
// holds "always run" (above 19). Names the game does not bind are left alone.
void ApplyPadPreset(const PadSetting *preset);

// Test support: the values of BindGamepadSettings' defaults, no open window, device or subsystem.
void ResetGamepadForTest(void);
