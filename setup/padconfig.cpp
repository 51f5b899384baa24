// padconfig: the gamepad configuration variables with their defaults.
#include "setup/padconfig.h"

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
