// padconfig: the gamepad configuration variables with their defaults.
#include "setup/padconfig.h"

#include <SDL.h>

int use_joystick = 0;
int use_gamepad = 0;
int gamepad_type = 0;
char *joystick_guid = nullptr;
int joystick_index = -1;
int joystick_x_axis = 0, joystick_y_axis = 1, joystick_strafe_axis = -1, joystick_look_axis = -1;
int joystick_x_invert = 0, joystick_y_invert = 0, joystick_strafe_invert = 0,
    joystick_look_invert = 0;
int joystick_x_dead_zone = 33, joystick_y_dead_zone = 33, joystick_strafe_dead_zone = 33,
    joystick_look_dead_zone = 33;
int use_analog = 1;
int joystick_turn_sensitivity = 10, joystick_move_sensitivity = 10, joystick_look_sensitivity = 10;
int joystick_physical_button[NUM_VIRTUAL_BUTTONS] = {0, 1,  2,  3,  4,  5,  6,  7, 8,
                                                     9, 10, 11, 12, 13, 14, 15, 16};

const char *const pad_disconnected_text = "The controller was disconnected.";

static bool capture_open; // a capture, calibration or device choice holds the devices
static void (*device_listener)(void) = nullptr;

// SDL stops looking for devices when every joystick event is off: these two keep it looking.
static void FollowDevices(void)
{
    if (device_listener != nullptr) {
        SDL_EventState(SDL_JOYDEVICEADDED, SDL_ENABLE);
        SDL_EventState(SDL_JOYDEVICEREMOVED, SDL_ENABLE);
    }
}

void SetPadCaptureHook(TS_RawEventHook hook, void *user_data)
{
    // Only a window that waits for a device's press takes the events first, since while a raw
    // hook is installed the controllers drive nothing; the configuration window itself is
    // driven by them like any other.
    capture_open = hook != nullptr;
    TS_SetRawEventHook(hook, user_data);
    if (hook == nullptr)
        FollowDevices();
}

void SetPadDeviceListener(void (*listener)(void))
{
    if (listener == nullptr && device_listener != nullptr && !capture_open) {
        SDL_EventState(SDL_JOYDEVICEADDED, SDL_DISABLE);
        SDL_EventState(SDL_JOYDEVICEREMOVED, SDL_DISABLE);
    }
    device_listener = listener;
    TS_SetJoystickDeviceListener(listener);
    FollowDevices();
}
