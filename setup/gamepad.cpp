// gamepad: the gamepad configuration window and the device choice.
//
// Sections: variables and binding; presets and the known joysticks; applying presets; the
// device choice; the windows.
#include "setup/gamepad.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/m_config.h"
#include "config/m_controls.h"
#include "core/m_misc.h"
#include "setup/execute.h"
#include "setup/mode.h"
#include "setup/padaxis.h"
#include "ui/ts_button.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_conditional.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"
#include "ui/ts_separator.h"
#include "ui/ts_spinctrl.h"
#include "ui/ts_strut.h"
#include "ui/ts_window.h"

// --- Variables and binding ---------------------------------------------------------------------

// joyb_speed above this is the keyboard's "always run" store.
constexpr int ALWAYS_RUN_ABOVE = 19;
// SDL GUID text: 32 hexadecimal digits and the terminator.
constexpr int GUID_TEXT_SIZE = 33;

// Set while this code holds its own reference to SDL's joystick subsystem, for the device choice
// or for a quick look at the devices. SDL counts references, so this flag and
// window_subsystem_open must each be matched by one quit of their own.
static int pad_subsystem_open = 0;
// The devices of the device choice, in the order they were opened; an entry is none once its
// device went away. Found by instance id: device indices move when a device is unplugged.
static SDL_Joystick **open_joysticks = nullptr;
// Length of open_joysticks, not the number of live handles: it stays the same while entries turn
// to none, so every loop over the array tests the entry first.
static int open_joystick_count = 0;
// Set from StartDeviceChoice until OnDeviceChoiceClosed; closing it, by hand or by code, is what
// ends a device choice.
static TS_Window *calibration_window = nullptr;
static TS_Label *calibration_prompt = nullptr;
// While the configuration window is open it holds the joystick subsystem, so that device
// arrivals and removals reach it and the "Controller" label follows them.
static int window_subsystem_open = 0;
// The raw button whose press picked an unknown joystick. It has to outlive the choice window,
// because both axis calibrations that follow are started with it.
static int calibration_button = -1;
// Of the open configuration window; none while it is closed.
static TS_Button *controller_button = nullptr;
// Kept, with the turn field, because an unknown joystick's calibrations start on these fields
// after the window has been rebuilt. Both change with each new configuration window, so read them
// only after a rebuild, not before.
static PadAxisField *forward_axis_field = nullptr;
static PadAxisField *turn_axis_field = nullptr;
// Used when no caller passes the window along, as in ForgetUnknownJoystick. StartDeviceChoice and
// OnDeviceChoiceClosed have a parameter of the same name that hides it.
static TS_Window *config_window = nullptr;

// The device settings from before the choice of an unknown joystick, which are stored when it is
// chosen and put back when it goes away during the axis calibrations that follow.
struct DeviceSettings {
    int use_joystick, use_gamepad, gamepad_type, joystick_index;
    // A copy of its own, since the global string is freed as soon as another device is chosen.
    std::string joystick_guid;
    // Just the two axes that the calibrations of an unknown joystick can change. No preset is
    // applied on that path, so the other bindings need no copy.
    int x_axis, x_invert, y_axis, y_invert;
};
// Overwritten at each accepted button press, for known devices too, but read back only by
// ForgetUnknownJoystick.
static DeviceSettings before_choice;

// Ties the configuration names to the variables here. Presets also assign by name, so this has to
// run before a preset is applied. The joyb_ variables are not among the names linked here.
void BindGamepadSettings(void)
{
    // The string must be on the heap from the start: a later choice frees it, and the device
    // lookup hands it to SDL without a test for null.
    if (joystick_guid == nullptr)
        joystick_guid = M_DupString("");
    M_LinkIntVariable("use_joystick", &use_joystick);
    M_LinkIntVariable("use_gamepad", &use_gamepad);
    M_LinkIntVariable("gamepad_type", &gamepad_type);
    M_LinkStringVariable("joystick_guid", &joystick_guid);
    M_LinkIntVariable("joystick_index", &joystick_index);
    M_LinkIntVariable("joystick_x_axis", &joystick_x_axis);
    M_LinkIntVariable("joystick_y_axis", &joystick_y_axis);
    M_LinkIntVariable("joystick_strafe_axis", &joystick_strafe_axis);
    M_LinkIntVariable("joystick_x_invert", &joystick_x_invert);
    M_LinkIntVariable("joystick_y_invert", &joystick_y_invert);
    M_LinkIntVariable("joystick_strafe_invert", &joystick_strafe_invert);
    M_LinkIntVariable("joystick_look_axis", &joystick_look_axis);
    M_LinkIntVariable("joystick_look_invert", &joystick_look_invert);
    M_LinkIntVariable("joystick_x_dead_zone", &joystick_x_dead_zone);
    M_LinkIntVariable("joystick_y_dead_zone", &joystick_y_dead_zone);
    M_LinkIntVariable("joystick_strafe_dead_zone", &joystick_strafe_dead_zone);
    M_LinkIntVariable("joystick_look_dead_zone", &joystick_look_dead_zone);
    M_LinkIntVariable("use_analog", &use_analog);
    M_LinkIntVariable("joystick_turn_sensitivity", &joystick_turn_sensitivity);
    M_LinkIntVariable("joystick_move_sensitivity", &joystick_move_sensitivity);
    M_LinkIntVariable("joystick_look_sensitivity", &joystick_look_sensitivity);
    for (int i = 0; i < NUM_VIRTUAL_BUTTONS; ++i) {
        // The longest name needs 27 bytes with a two-digit index: 24 letters and underscores, two
        // digits and the terminator.
        char name[32];
        M_Format(name, sizeof(name), "joystick_physical_button%i", i);
        M_LinkIntVariable(name, &joystick_physical_button[i]);
    }
}

// --- Presets and the known joysticks -------------------------------------------------------------
// Axis values use the encoding of padaxis.h: 65536 + 256 * b2 + b1 is a button pair, 131072 +
// 256 * d + h a hat (d 1 horizontal, 2 vertical).

const PadSetting pad_reset_preset[] = {
    {"joystick_x_axis", -1},
    {"joystick_x_invert", 0},
    {"joystick_y_axis", -1},
    {"joystick_y_invert", 0},
    {"joystick_strafe_axis", -1},
    {"joystick_strafe_invert", 0},
    {"joystick_look_axis", -1},
    {"joystick_look_invert", 0},
    {"joyb_fire", -1},
    {"joyb_use", -1},
    {"joyb_strafe", -1},
    {"joyb_speed", -1},
    {"joyb_strafeleft", -1},
    {"joyb_straferight", -1},
    {"joyb_prevweapon", -1},
    {"joyb_nextweapon", -1},
    {"joyb_jump", -1},
    {"joyb_menu_activate", -1},
    {"joyb_toggle_automap", -1},
    {"joyb_useartifact", -1},
    {"joyb_invleft", -1},
    {"joyb_invright", -1},
    {"joyb_flyup", -1},
    {"joyb_flydown", -1},
    {"joyb_flycenter", -1},
    {"joystick_physical_button0", 0},
    {"joystick_physical_button1", 1},
    {"joystick_physical_button2", 2},
    {"joystick_physical_button3", 3},
    {"joystick_physical_button4", 4},
    {"joystick_physical_button5", 5},
    {"joystick_physical_button6", 6},
    {"joystick_physical_button7", 7},
    {"joystick_physical_button8", 8},
    {"joystick_physical_button9", 9},
    {"joystick_physical_button10", 10},
    {"joystick_physical_button11", 11},
    {"joystick_physical_button12", 12},
    {"joystick_physical_button13", 13},
    {"joystick_physical_button14", 14},
    {"joystick_physical_button15", 15},
    {"joystick_physical_button16", 16},
    {nullptr, 0},
};

// Controller axes: 0 left X, 1 left Y, 2 right X, 3 right Y; buttons 21 and 22 the triggers.
const PadSetting pad_full_preset[] = {
    {"joystick_x_axis", 2},
    {"joystick_y_axis", 1},
    {"joystick_strafe_axis", 0},
    {"joystick_look_axis", 3},
    {"joyb_fire", 22},
    {"joyb_speed", 21},
    {"joyb_use", 1},
    {"joyb_jump", 0},
    {"joyb_prevweapon", 9},
    {"joyb_nextweapon", 10},
    {"joyb_menu_activate", 6},
    {"joyb_toggle_automap", 3},
    {"joyb_useartifact", 2},
    {"joyb_invleft", 13},
    {"joyb_invright", 14},
    {"joyb_flyup", 11},
    {"joyb_flydown", 12},
    {"joyb_flycenter", 7},
    {nullptr, 0},
};

// For controllers with shoulder buttons and triggers but not both sticks. There is no strafe axis,
// so the shoulders (9 and 10) strafe and the triggers (21 and 22) change weapons. SwapSticks does
// nothing with this preset, as the strafe axis stays at -1.
const PadSetting pad_trigger_preset[] = {
    {"joystick_x_axis", 0},
    {"joystick_y_axis", 1},
    {"joyb_fire", 2},
    {"joyb_speed", 0},
    {"joyb_use", 1},
    {"joyb_strafeleft", 9},
    {"joyb_straferight", 10},
    {"joyb_prevweapon", 21},
    {"joyb_nextweapon", 22},
    {"joyb_menu_activate", 6},
    {"joyb_toggle_automap", 4},
    {nullptr, 0},
};

// The fallback when SDL has no mapping for the device or the mapping lacks a shoulder or a
// trigger. One button steps to the next weapon; the previous-weapon button stays unbound, as the
// reset left it.
const PadSetting pad_basic_preset[] = {
    {"joystick_x_axis", 0},     {"joystick_y_axis", 1}, {"joyb_fire", 2},
    {"joyb_speed", 0},          {"joyb_use", 1},        {"joyb_strafeleft", 9},
    {"joyb_straferight", 10},   {"joyb_nextweapon", 3}, {"joyb_menu_activate", 6},
    {"joyb_toggle_automap", 4}, {nullptr, 0},
};

// Hat 0, direction 1: 131072 + 256 * 1 + 0 = 131328.
constexpr int HAT0_HORIZONTAL = 131328;
// Hat 0, direction 2: 131072 + 256 * 2 + 0 = 131584.
constexpr int HAT0_VERTICAL = 131584;

// The directions are buttons here, so both axes are button pairs: 65536 + 256 * 5 + 7 = 66823 and
// 65536 + 256 * 6 + 4 = 67076.
static const PadSetting joystick_preset_1[] = {
    {"joystick_x_axis", 66823}, // buttons 7 and 5
    {"joystick_y_axis", 67076}, // buttons 4 and 6
    {"joyb_fire", 15},          {"joyb_speed", 14},
    {"joyb_use", 13},           {"joyb_jump", 12},
    {"joyb_strafeleft", 8},     {"joyb_straferight", 9},
    {"joyb_prevweapon", 10},    {"joyb_nextweapon", 11},
    {"joyb_menu_activate", 3},  {nullptr, 0},
};

// The hat steers and no strafe axis is set, so strafing is left to buttons 6 and 7.
static const PadSetting joystick_preset_2[] = {
    {"joystick_x_axis", HAT0_HORIZONTAL},
    {"joystick_y_axis", HAT0_VERTICAL},
    {"joyb_fire", 2},
    {"joyb_speed", 0},
    {"joyb_jump", 3},
    {"joyb_use", 1},
    {"joyb_strafeleft", 6},
    {"joyb_straferight", 7},
    {"joyb_prevweapon", 4},
    {"joyb_nextweapon", 5},
    {"joyb_menu_activate", 9},
    {nullptr, 0},
};

// Button pairs again: 65536 + 256 * 3 + 2 = 66306, and 65536 + 256 * 0 + 1 = 65537. The low byte
// holds the first button of the pair, so swapping the two bytes would reverse the direction.
static const PadSetting joystick_preset_3[] = {
    {"joystick_x_axis", 66306}, // buttons 2 and 3
    {"joystick_y_axis", 65537}, // buttons 1 and 0
    {"joyb_fire", 9},           {"joyb_speed", 10},        {"joyb_use", 5}, {"joyb_prevweapon", 7},
    {"joyb_nextweapon", 6},     {"joyb_menu_activate", 9}, {nullptr, 0},
};

// The one joystick preset that sets a strafe axis; hence it has no strafe buttons. Two rows of
// known_joysticks share it, so a change here reaches both.
static const PadSetting joystick_preset_4[] = {
    {"joystick_x_axis", HAT0_HORIZONTAL},
    {"joystick_y_axis", HAT0_VERTICAL},
    {"joystick_strafe_axis", 2},
    {"joyb_fire", 2},
    {"joyb_speed", 0},
    {"joyb_jump", 3},
    {"joyb_use", 1},
    {"joyb_prevweapon", 4},
    {"joyb_nextweapon", 5},
    {"joyb_menu_activate", 9},
    {nullptr, 0},
};

// Row order decides the virtual buttons: activating the menu gets number 6 and the previous weapon
// number 7, unless "always run" makes joyb_speed drop out and moves the later ones down by one.
static const PadSetting joystick_preset_5[] = {
    {"joystick_x_axis", HAT0_HORIZONTAL},
    {"joystick_y_axis", HAT0_VERTICAL},
    {"joyb_fire", 2},
    {"joyb_speed", 0},
    {"joyb_jump", 3},
    {"joyb_use", 1},
    {"joyb_strafeleft", 4},
    {"joyb_straferight", 5},
    {"joyb_menu_activate", 7},
    {"joyb_prevweapon", 6},
    {nullptr, 0},
};

// Differs from joystick_preset_2 in the fire, run and use buttons and in the menu button (11
// instead of 9); the hat, jump, strafe and weapon rows are the same.
static const PadSetting joystick_preset_6[] = {
    {"joystick_x_axis", HAT0_HORIZONTAL},
    {"joystick_y_axis", HAT0_VERTICAL},
    {"joyb_fire", 0},
    {"joyb_speed", 1},
    {"joyb_jump", 3},
    {"joyb_use", 2},
    {"joyb_strafeleft", 6},
    {"joyb_straferight", 7},
    {"joyb_prevweapon", 4},
    {"joyb_nextweapon", 5},
    {"joyb_menu_activate", 11},
    {nullptr, 0},
};

// Steers with axes 0 and 1 although the matching device also reports a hat, which this preset
// leaves unused.
static const PadSetting joystick_preset_7[] = {
    {"joystick_x_axis", 0}, {"joystick_y_axis", 1},    {"joyb_fire", 3},
    {"joyb_speed", 2},      {"joyb_use", 1},           {"joyb_jump", 0},
    {"joyb_strafeleft", 6}, {"joyb_straferight", 7},   {"joyb_prevweapon", 4},
    {"joyb_nextweapon", 5}, {"joyb_menu_activate", 9}, {nullptr, 0},
};

// The rows run in physical order, so virtual and physical numbers agree, 0 to 7, as long as the
// joyb_speed row is not skipped.
static const PadSetting joystick_preset_8[] = {
    {"joystick_x_axis", 0}, {"joystick_y_axis", 1},
    {"joyb_use", 0},        {"joyb_speed", 1},
    {"joyb_jump", 2},       {"joyb_fire", 3},
    {"joyb_strafeleft", 4}, {"joyb_straferight", 5},
    {"joyb_prevweapon", 6}, {"joyb_menu_activate", 7},
    {nullptr, 0},
};

// Shares its name row with a common device name, so the counts in known_joysticks (6 axes, 14
// buttons, 1 hat) do much of the telling apart.
static const PadSetting joystick_preset_9[] = {
    {"joystick_x_axis", HAT0_HORIZONTAL},
    {"joystick_y_axis", HAT0_VERTICAL},
    {"joyb_fire", 0},
    {"joyb_speed", 1},
    {"joyb_use", 2},
    {"joyb_jump", 3},
    {"joyb_strafeleft", 6},
    {"joyb_straferight", 7},
    {"joyb_prevweapon", 4},
    {"joyb_nextweapon", 5},
    {"joyb_menu_activate", 12},
    {nullptr, 0},
};

// The one device preset that binds joyb_strafe, the modifier, in place of separate strafe buttons.
// Weapon, jump and menu buttons stay at -1 from the reset.
static const PadSetting joystick_preset_10[] = {
    {"joystick_x_axis", 0}, {"joystick_y_axis", 1}, {"joyb_fire", 0}, {"joyb_strafe", 1},
    {"joyb_use", 3},        {"joyb_speed", 2},      {nullptr, 0},
};

// Shared by many rows of known_joysticks whose names or counts differ, so a change here affects
// all those devices.
static const PadSetting joystick_preset_11[] = {
    {"joystick_x_axis", HAT0_HORIZONTAL},
    {"joystick_y_axis", HAT0_VERTICAL},
    {"joyb_fire", 4},
    {"joyb_speed", 1},
    {"joyb_jump", 3},
    {"joyb_use", 0},
    {"joyb_strafeleft", 6},
    {"joyb_straferight", 7},
    {"joyb_prevweapon", 8},
    {"joyb_nextweapon", 9},
    {"joyb_menu_activate", 11},
    {"joyb_toggle_automap", 10},
    {nullptr, 0},
};

// The same buttons as joystick_preset_11 where both bind one, but steered by axes 0 and 1 instead
// of the hat, and without weapon buttons.
static const PadSetting joystick_preset_12[] = {
    {"joystick_x_axis", 0},
    {"joystick_y_axis", 1},
    {"joyb_fire", 4},
    {"joyb_speed", 1},
    {"joyb_jump", 3},
    {"joyb_use", 0},
    {"joyb_strafeleft", 6},
    {"joyb_straferight", 7},
    {"joyb_menu_activate", 11},
    {"joyb_toggle_automap", 10},
    {nullptr, 0},
};

// Names are what SDL reports for each device, trailing spaces included.
const KnownJoystick known_joysticks[NUM_KNOWN_JOYSTICKS] = {
    {"PLAYSTATION(R)3 Controller", 4, 19, 0, joystick_preset_1},
    {"AIRFLO             ", 4, 13, 1, joystick_preset_2},
    {"Wiimote (*", 6, 26, 0, joystick_preset_3},
    {"Controller (XBOX 360 For Windows)", 5, 10, 1, joystick_preset_4},
    {"Controller (XBOX One For Windows)", 5, 10, 1, joystick_preset_4},
    {"Microsoft X-Box 360 pad", 6, 11, 1, joystick_preset_5},
    {"Microsoft X-Box One pad", 6, 11, 1, joystick_preset_5},
    {"Logitech Dual Action", 4, 12, 1, joystick_preset_6},
    {"USB Vibration Joystick", 4, 12, 1, joystick_preset_7},
    {"USB,2-axis 8-button gamepad  ", 2, 8, 0, joystick_preset_8},
    {"Wireless Controller", 6, 14, 1, joystick_preset_9},
    {"WiseGroup.,Ltd Gameport to USB Controller", 4, 8, 1, joystick_preset_10},
    {"Gameport to USB Controller", 2, 8, 1, joystick_preset_10},
    {"8Bitdo NES30 Pro", 4, 16, 1, joystick_preset_11},
    {"8Bitdo NES30 Pro*", 6, 15, 1, joystick_preset_11},
    {"8Bitdo NES30 Pro", 6, 16, 1, joystick_preset_11},
    {"8Bitdo NES30 Pro Joystick", 6, 16, 1, joystick_preset_11},
    {"8Bitdo NES30 Pro", 4, 15, 1, joystick_preset_11},
    {"8Bitdo FC30 Pro", 4, 16, 1, joystick_preset_11},
    {"8Bitdo FC30 Pro*", 6, 15, 1, joystick_preset_11},
    {"8Bitdo FC30 Pro", 6, 16, 1, joystick_preset_11},
    {"8Bitdo FC30 Pro", 4, 15, 1, joystick_preset_11},
    {"8Bitdo SFC30 GamePad*", 4, 16, 1, joystick_preset_12},
    {"8Bitdo SFC30 GamePad*", 6, 16, 1, joystick_preset_12},
    {"8Bitdo SNES30 GamePad*", 4, 16, 1, joystick_preset_12},
    {"SFC30 *", 4, 12, 1, joystick_preset_12},
    {"8Bitdo NES30 GamePad*", 4, 16, 1, joystick_preset_12},
    {"8Bitdo FC30 GamePad*", 4, 16, 1, joystick_preset_12},
    {"NES30*", 4, 12, 1, joystick_preset_12},
    {"FC30*", 4, 12, 1, joystick_preset_12},
};

// A star counts as a wildcard only as the last character: "Wiimote (*" accepts every name that
// starts with the nine characters "Wiimote (". Without it the names must be equal, trailing spaces
// included.
static bool NameMatches(const char *pattern, const char *name)
{
    size_t length = strlen(pattern);
    // The length test comes first because an empty pattern has no last character to look at.
    if (length > 0 && pattern[length - 1] == '*')
        return strncmp(pattern, name, length - 1) == 0;
    return strcmp(pattern, name) == 0;
}

// The device choice's handle of the device at index now; none when it was not opened.
static SDL_Joystick *OpenedDevice(int device_index)
{
    // Compares instance ids, not positions: the array keeps the order of the time of opening,
    // while SDL's indices may have shifted since.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    for (int i = 0; i < open_joystick_count; ++i) {
        if (open_joysticks[i] != nullptr && SDL_JoystickInstanceID(open_joysticks[i]) == id)
            return open_joysticks[i];
    }
    return nullptr;
}

// Takes the first row whose name, axes, buttons and hats all agree, since several rows share a
// name and differ only in counts. The device must still be open in the device choice, because the
// counts come from its handle. The result points into the table and is not to be freed; none means
// that the axes have to be calibrated.
const KnownJoystick *FindKnownJoystick(int device_index)
{
    SDL_Joystick *joystick = OpenedDevice(device_index);
    const char *name = SDL_JoystickName(joystick);
    // SDL gives no name for a missing handle and may have none for a real device; the comparison
    // and the message below both need a string.
    if (name == nullptr)
        name = "";
    int axes = SDL_JoystickNumAxes(joystick);
    int buttons = SDL_JoystickNumButtons(joystick);
    int hats = SDL_JoystickNumHats(joystick);
    for (const KnownJoystick &row : known_joysticks) {
        if (NameMatches(row.name, name) && row.axes == axes && row.buttons == buttons &&
            row.hats == hats)
            return &row;
    }
    printf("Unknown joystick '%s' with %i axes, %i buttons, %i hats\n", name, axes, buttons, hats);
    printf("Please consider sending in details about your gamepad!\n");
    return nullptr;
}

// --- Applying presets --------------------------------------------------------------------------

static void AssignInt(const char *name, int value)
{
    // An int takes at most 11 characters with its sign, so 16 bytes always hold it and the
    // terminator.
    char text[16];
    M_Format(text, sizeof(text), "%i", value);
    M_AssignVariableText(name, text);
}

// A button setting is stored in two steps: the physical button goes into the next free virtual
// slot, and the game's variable gets the slot's number. With pad_full_preset, fire 22 gives
// joystick_physical_button[0] = 22 and joyb_fire = 0, then run 21 gives slot 1. Axes, inversions
// and values of -1 are assigned as they stand. The list ends at the row without a name.
void ApplyPadPreset(const PadSetting *preset)
{
    int virtual_button = 0;
    for (const PadSetting *setting = preset; setting->name != nullptr; ++setting) {
        // Overwriting joyb_speed would switch "always run" off. The skipped row takes no virtual
        // button either, so in pad_full_preset "use" then gets slot 1 instead of 2.
        if (strcmp(setting->name, "joyb_speed") == 0 && joyb_speed > ALWAYS_RUN_ABOVE)
            continue;
        // A negative value means unbound and must reach the variable as -1; given a slot, the
        // action would count as bound.
        if (M_HasPrefix(setting->name, "joyb_") && setting->value >= 0) {
            // A name the game does not bind still uses up its virtual button.
            if (virtual_button < NUM_VIRTUAL_BUTTONS)
                joystick_physical_button[virtual_button] = setting->value;
            AssignInt(setting->name, virtual_button);
            ++virtual_button;
        } else {
            AssignInt(setting->name, setting->value);
        }
    }
}

// The reset comes first so that nothing from the previous device survives where the new preset is
// silent. It also returns the physical buttons to their own numbers, which the preset then
// overwrites from slot 0 up. Dead zones and sensitivities are in neither list's reach and stay as
// the player set them.
static void SetUpDevice(const PadSetting *preset)
{
    ApplyPadPreset(pad_reset_preset);
    ApplyPadPreset(preset);
}

// --- The device choice -------------------------------------------------------------------------

static bool DeviceHasGuid(int index, const SDL_JoystickGUID &guid)
{
    SDL_JoystickGUID device = SDL_JoystickGetDeviceGUID(index);
    // The GUID describes a kind of device, so two pads of the same model compare equal; callers
    // use the index to tell them apart.
    return memcmp(device.data, guid.data, sizeof(guid.data)) == 0;
}

// True when the stored index still holds a device with the stored GUID. SDL must have the joystick
// subsystem running for its device list to mean anything, so callers open it first.
static bool ConfiguredDevicePresent(void)
{
    SDL_JoystickGUID guid = SDL_JoystickGetGUIDFromString(joystick_guid);
    // The range is tested before the GUID, because the index may be -1 or left over from a time
    // when more devices were connected.
    return joystick_index >= 0 && joystick_index < SDL_NumJoysticks() &&
           DeviceHasGuid(joystick_index, guid);
}

// Re-finds the configured device by its GUID when its index holds another device (or none).
static void FindConfiguredDevice(void)
{
    // Keeps the player's pick between two pads of one model: with index 1 configured, the search
    // below would otherwise stop at index 0.
    if (ConfiguredDevicePresent())
        return;
    SDL_JoystickGUID guid = SDL_JoystickGetGUIDFromString(joystick_guid);
    int count = SDL_NumJoysticks();
    // When no device matches, the index is left alone: the settings still name the absent device,
    // and a later call can find it once it is plugged in again.
    for (int i = 0; i < count; ++i) {
        if (DeviceHasGuid(i, guid)) {
            joystick_index = i;
            return;
        }
    }
}

// Shows one of three states: nothing configured, configured but absent, or the present device's
// name. It reads the index as it stands, so FindConfiguredDevice should run first where devices
// may have moved.
void UpdateControllerLabel(void)
{
    if (controller_button == nullptr)
        return;
    const char *label = "None set";
    if (use_joystick && joystick_guid != nullptr && joystick_guid[0] != '\0') {
        label = "Not found (device disconnected?)";
        if (ConfiguredDevicePresent()) {
            const char *name = SDL_JoystickNameForIndex(joystick_index);
            // A present device for which SDL has no name gives an empty label, not the "Not found"
            // text.
            label = name != nullptr ? name : "";
        }
    }
    TS_ButtonSetLabel(controller_button, label);
}

// While the window is open, devices arriving and going relabel its "Controller" button.
static void OnDevicesChanged(void)
{
    // The button is none once the window has closed, and a notification then must change neither
    // the label nor the stored index.
    if (controller_button != nullptr) {
        FindConfiguredDevice();
        UpdateControllerLabel();
    }
}

// Calling it twice takes one reference, and a failed start leaves the flag clear, so
// ClosePadSubsystem does not give back a reference that was never taken.
static void OpenPadSubsystem(void)
{
    if (!pad_subsystem_open && SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0)
        pad_subsystem_open = 1;
}

static void ClosePadSubsystem(void)
{
    if (pad_subsystem_open) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        pad_subsystem_open = 0;
    }
}

// Entries are none where opening failed or the device has gone. Leaves the list empty, so a second
// call does nothing. It must run before the subsystem is given back, while the handles are still
// valid.
static void CloseOpenJoysticks(void)
{
    for (int i = 0; i < open_joystick_count; ++i) {
        if (open_joysticks[i] != nullptr)
            SDL_JoystickClose(open_joysticks[i]);
    }
    delete[] open_joysticks;
    open_joysticks = nullptr;
    open_joystick_count = 0;
}

// Also reused by ForgetChosenDevice, which puts the disconnection notice in front of it.
static const char *const choice_prompt = "Center the D-pad or joystick,\nand press a button.";

// Opens every device, since SDL reports button presses only from opened ones, and then returns at
// once. The first press, seen by OnDeviceChoiceEvent, picks the device; OnDeviceChoiceClosed
// cleans up however the window goes away. The configuration window is passed through to that
// handler, which rebuilds it.
void StartDeviceChoice(TS_Widget *button, void *config_window)
{
    OpenPadSubsystem();

    open_joystick_count = SDL_NumJoysticks();
    // SDL reports an error as a negative number, which is treated here as no devices.
    if (open_joystick_count < 0)
        open_joystick_count = 0;
    // The parentheses set every entry to none, so a device that fails to open is skipped like one
    // that has left. With no devices the array still has one element, though the count is 0.
    open_joysticks = new SDL_Joystick *[open_joystick_count > 0 ? open_joystick_count : 1]();
    int opened = 0;
    for (int i = 0; i < open_joystick_count; ++i) {
        open_joysticks[i] = SDL_JoystickOpen(i);
        if (open_joysticks[i] != nullptr)
            ++opened;
    }

    // Counts handles, not devices: a list of devices none of which can be opened ends here too.
    if (opened == 0) {
        CloseOpenJoysticks();
        TS_ShowMessage(nullptr, "No gamepads or joysticks could be found.\n\n"
                                "Try configuring your controller from within\n"
                                "your OS first. Maybe you need to install\n"
                                "some drivers or otherwise configure it.");
        // With use_joystick at 0 the label becomes "None set", even though the stored GUID is
        // kept.
        use_joystick = 0;
        use_gamepad = 0;
        joystick_index = -1;
        UpdateControllerLabel();
        // Nothing holds the devices now: give the subsystem back as the choice's end would.
        ClosePadSubsystem();
        return;
    }

    // Without this SDL queues no joystick events, and the press awaited below would not arrive.
    // OnDeviceChoiceClosed turns it off again.
    SDL_JoystickEventState(SDL_ENABLE);
    calibration_window = TS_NewWindow("Gamepad/Joystick calibration");
    calibration_prompt = TS_NewLabel(choice_prompt);
    TS_TableAddMany(calibration_window, TS_NewStrut(0, 1), calibration_prompt, TS_NewStrut(0, 1));
    // Slots 0 and 2 are emptied, so aborting is the one action the window offers; choosing is done
    // on the device itself.
    TS_WindowSetAction(calibration_window, 0, nullptr);
    TS_WindowSetAction(calibration_window, 2, nullptr);
    TS_WindowSetAction(calibration_window, 1, TS_NewAbortAction(calibration_window));

    SetPadCaptureHook(OnDeviceChoiceEvent, nullptr);
    // The same handler serves an abort, a finished choice and the loss of the last device, so all
    // clean-up belongs there and not at the places that close the window.
    TS_Connect(calibration_window, "closed", OnDeviceChoiceClosed, config_window);
}

// Picks the controller preset by what the device's SDL mapping offers.
static const PadSetting *ControllerPreset(SDL_Joystick *device)
{
    // The mapping is text naming each control the device has, and the caller owns it, so it is
    // freed below. It is null when SDL knows no mapping, which leaves the basic preset.
    char *mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUID(device));
    const PadSetting *preset = pad_basic_preset;
    if (mapping != nullptr && strstr(mapping, "leftshoulder") != nullptr &&
        strstr(mapping, "rightshoulder") != nullptr && strstr(mapping, "lefttrigger") != nullptr &&
        strstr(mapping, "righttrigger") != nullptr) {
        // Needs a horizontal axis on both sides: a pad with shoulders, triggers and "leftx" but no
        // "rightx" gets pad_trigger_preset.
        bool sticks = strstr(mapping, "leftx") != nullptr && strstr(mapping, "rightx") != nullptr;
        preset = sticks ? pad_full_preset : pad_trigger_preset;
    }
    SDL_free(mapping);
    return preset;
}

// Must be called before the choice writes its first setting, or ForgetUnknownJoystick would put
// the new device's values back.
static DeviceSettings CurrentDeviceSettings(void)
{
    return {use_joystick,
            use_gamepad,
            gamepad_type,
            joystick_index,
            joystick_guid != nullptr ? joystick_guid : "",
            joystick_x_axis,
            joystick_x_invert,
            joystick_y_axis,
            joystick_y_invert};
}

// An unknown joystick went away while its axes were being calibrated: nothing stays bound to it.
// The window is rebuilt, as at every end of a choice, since its fields' mode may differ now.
static void ForgetUnknownJoystick(void)
{
    const DeviceSettings &s = before_choice;
    use_joystick = s.use_joystick;
    use_gamepad = s.use_gamepad;
    gamepad_type = s.gamepad_type;
    joystick_index = s.joystick_index;
    // The old string is freed and replaced by a fresh heap copy, because the next choice will free
    // this one in turn.
    free(joystick_guid);
    joystick_guid = M_DupString(s.joystick_guid.c_str());
    joystick_x_axis = s.x_axis;
    joystick_x_invert = s.x_invert;
    joystick_y_axis = s.y_axis;
    joystick_y_invert = s.y_invert;
    if (config_window != nullptr) {
        // Connected before closing, so that the closing itself opens the new window.
        // ReopenGamepadDialog has to come after ForgetConfigWindow, which would otherwise clear
        // the pointers to the new window.
        TS_Connect(config_window, "closed", ReopenGamepadDialog, nullptr);
        TS_CloseWindow(config_window);
    }
}

// Continuation of the forward axis's calibration for an unknown joystick.
static void CalibrateTurnAxis(void)
{
    // Second and last step, so it has no continuation of its own. The field is none if the
    // configuration window was closed meanwhile, and then nothing is calibrated.
    if (turn_axis_field != nullptr)
        StartAxisCalibration(turn_axis_field, calibration_button, nullptr, ForgetUnknownJoystick);
}

// The device index the device with this instance id has now; -1 when it is gone.
static int CurrentIndex(SDL_JoystickID id)
{
    // Indices close up when a device leaves: after device 0 is unplugged, the former device 1
    // answers at 0, while its instance id stays the same.
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            return i;
    }
    return -1;
}

// The entry of open_joysticks whose device has this instance id; -1 when none has.
static int OpenedEntry(SDL_JoystickID id)
{
    // The result is a place in this array, fixed since opening, and must not be used as an SDL
    // device index; CurrentIndex gives that.
    for (int i = 0; i < open_joystick_count; ++i) {
        if (open_joysticks[i] != nullptr && SDL_JoystickInstanceID(open_joysticks[i]) == id)
            return i;
    }
    return -1;
}

// An opened device went away during the choice: it is let go and the prompt says so; with none
// left the choice ends (the configuration window is rebuilt) and a message says why.
static void ForgetChosenDevice(int entry)
{
    // The handle is closed and the entry cleared together, so CloseOpenJoysticks cannot close it a
    // second time.
    SDL_JoystickClose(open_joysticks[entry]);
    open_joysticks[entry] = nullptr;
    for (int i = 0; i < open_joystick_count; ++i) {
        if (open_joysticks[i] != nullptr) {
            std::string text = std::string(pad_disconnected_text) + "\n\n" + choice_prompt;
            TS_LabelSetText(calibration_prompt, text.c_str());
            // One remaining device is enough to keep waiting for a press.
            return;
        }
    }
    // Closing runs OnDeviceChoiceClosed, which frees open_joysticks and clears the prompt, so
    // neither may be touched after this line. The message comes afterwards, once the configuration
    // window has been rebuilt.
    TS_CloseWindow(calibration_window);
    TS_ShowMessage(nullptr, "%s", pad_disconnected_text);
}

// Turns the first press on an opened device into the chosen device. A game controller gets a
// preset by its mapping, a listed joystick gets its own preset, and an unknown one is led through
// two axis calibrations. Returns 1 just for button presses from opened devices, including one
// whose device has since gone; removals and other events return 0.
int OnDeviceChoiceEvent(SDL_Event *event, void *user_data)
{
    if (event->type == SDL_JOYDEVICEREMOVED) {
        // For a removal SDL puts the instance id here, not a device index, so it can be looked up
        // among the opened devices.
        int entry = OpenedEntry(event->jdevice.which);
        if (entry >= 0)
            ForgetChosenDevice(entry);
        return 0;
    }
    if (event->type != SDL_JOYBUTTONDOWN)
        return 0;
    // A press from a device plugged in after the choice began has no entry and is ignored, since
    // that device was not opened here.
    int entry = OpenedEntry(event->jbutton.which);
    if (entry < 0)
        return 0;
    SDL_Joystick *device = open_joysticks[entry];
    // A press still queued from a device that has gone since: nothing is bound to it.
    int index = CurrentIndex(event->jbutton.which);
    if (index < 0 || !SDL_JoystickGetAttached(device)) {
        ForgetChosenDevice(entry);
        return 1;
    }

    // Taken for every accepted press, before it is known whether the device will need calibrating;
    // the lines below already overwrite these settings.
    before_choice = CurrentDeviceSettings();
    char guid[GUID_TEXT_SIZE];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(device), guid, sizeof(guid));
    free(joystick_guid);
    joystick_guid = M_DupString(guid);
    // The index as of now, not the array entry: after an unplugging the two can differ.
    joystick_index = index;

    use_joystick = 1;
    // From here use_gamepad tells how the stored numbers are meant: as SDL's controller axes and
    // buttons, or as the joystick's raw ones.
    if (SDL_IsGameController(index)) {
        use_gamepad = 1;
        gamepad_type = SDL_GameControllerTypeForIndex(index);
        SetUpDevice(ControllerPreset(device));
    } else {
        use_gamepad = 0;
        calibration_button = event->jbutton.button;
        gamepad_type = 0;
        // Reads the open handle, so it must come before the calibration window is closed.
        const KnownJoystick *known = FindKnownJoystick(index);
        if (known != nullptr) {
            SetUpDevice(known->preset);
        } else {
            // Closing rebuilds the configuration window: the axis fields are the new ones.
            TS_CloseWindow(calibration_window);
            // The device handle is already closed here, so the calibration works from the stored
            // settings. The forward axis comes first; CalibrateTurnAxis follows when it succeeds,
            // and losing the device in either step restores before_choice.
            if (forward_axis_field != nullptr)
                StartAxisCalibration(forward_axis_field, calibration_button, CalibrateTurnAxis,
                                     ForgetUnknownJoystick);
            return 1;
        }
    }
    TS_CloseWindow(calibration_window);
    return 1;
}

// Gives back what StartDeviceChoice took, then replaces the configuration window, since another
// device can change which controls it shows and how its fields read.
void OnDeviceChoiceClosed(TS_Widget *window, void *config_window)
{
    // Runs first, while the subsystem is still held and the devices can be listed.
    UpdateControllerLabel();
    CloseOpenJoysticks();
    SDL_JoystickEventState(SDL_DISABLE);
    SetPadCaptureHook(nullptr, nullptr);
    ClosePadSubsystem();
    calibration_window = nullptr;
    calibration_prompt = nullptr;

    TS_Window *config = static_cast<TS_Window *>(config_window);
    // None is accepted for a choice started without a configuration window; then there is nothing
    // to rebuild.
    if (config != nullptr) {
        TS_Connect(config, "closed", ReopenGamepadDialog, nullptr);
        TS_CloseWindow(config);
    }
}

// Switches between two fixed layouts. From pad_full_preset (turn 2, forward 1, strafe 0, look 3)
// one press gives turn 0, forward 3, strafe 2, look 1, and the next press goes back. Inversions
// and dead zones stay with their action, not with the stick.
void SwapSticks(TS_Widget *widget, void *user_data)
{
    // Without a strafe axis the layout is not a two-stick one, and swapping would bind axes the
    // device may not have.
    if (joystick_strafe_axis < 0)
        return;
    if (joystick_x_axis != 0) {
        joystick_x_axis = 0;
        joystick_y_axis = 3;
        joystick_strafe_axis = 2;
        joystick_look_axis = 1;
    } else {
        joystick_x_axis = 2;
        joystick_y_axis = 1;
        joystick_strafe_axis = 0;
        joystick_look_axis = 3;
    }
}

// --- The windows -------------------------------------------------------------------------------

// A label and its button field, taking three of the six columns.
static void AddButtonRow(TS_Window *window, const char *label, int *variable)
{
    // Two calls fill one table row: the empty cell is the one-column gap after the first and the
    // zero-width last column after the second.
    TS_TableAddMany(window, TS_NewLabel(label), NewPadButtonField(variable), TS_CELL_EMPTY);
}

// A label and its axis field spanning columns 2-4.
static void AddAxisRow(TS_Window *window, const char *label, PadAxisField *field)
{
    // The field gets 10 + 1 + 18 = 29 columns, and the last two cells are filled so that the next
    // row starts at the left edge.
    TS_TableAddMany(window, TS_NewLabel(label), field, TS_CELL_SPAN_RIGHT, TS_CELL_SPAN_RIGHT,
                    TS_CELL_EMPTY, TS_CELL_EMPTY);
}

static TS_Window *NewButtonsWindow(const char *title)
{
    TS_Window *window = TS_NewWindow(title);
    TS_TableSetColumnCount(window, 6);
    // Two groups of label and field with a gap between them; AddButtonRow and AddAxisRow both
    // count on these six columns.
    TS_TableSetColumnWidths(window, 18, 10, 1, 18, 10, 0);
    return window;
}

// Close action only, the window centred on its anchor.
static void FinishSubWindow(TS_Window *window)
{
    TS_WindowSetAction(window, 0, nullptr);
    TS_WindowSetAction(window, 2, nullptr);
    TS_WindowSetAction(window, 1, TS_NewCloseAction(window));
    TS_WidgetSetAlign(window, TS_ALIGN_CENTER);
}

// The widgets go away with the window, so every pointer to them is dropped here; the null tests
// elsewhere rely on that. The listener is removed before the window's hold on the subsystem is
// given back.
static void ForgetConfigWindow(TS_Widget *window, void *user_data)
{
    controller_button = nullptr;
    forward_axis_field = nullptr;
    turn_axis_field = nullptr;
    config_window = nullptr;
    if (window_subsystem_open) {
        window_subsystem_open = 0;
        SetPadDeviceListener(nullptr);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
}

// Builds the window from the current settings and is also the way to refresh it: after a device
// choice the old window is closed and this runs again. The device lookup comes last, when the
// "Controller" button exists to be labelled.
void OpenGamepadDialog(void)
{
    TS_Window *window = NewButtonsWindow("Gamepad/Joystick configuration");
    TS_WindowSetHelp(window, "/setup-gamepad");
    config_window = window;

    PadAxisField *strafe = NewPadAxisField(&joystick_strafe_axis, &joystick_strafe_invert,
                                           &joystick_strafe_dead_zone, 0);
    turn_axis_field =
        NewPadAxisField(&joystick_x_axis, &joystick_x_invert, &joystick_x_dead_zone, 0);
    forward_axis_field =
        NewPadAxisField(&joystick_y_axis, &joystick_y_invert, &joystick_y_dead_zone, 1);
    // Empty for now; UpdateControllerLabel fills it in once the devices can be listed.
    controller_button = TS_NewButton("");

    TS_TableAddMany(window, TS_NewLabel("Controller"), controller_button, TS_CELL_ROW_END,
                    TS_NewSeparator("Axes"));
    AddAxisRow(window, "Forward/backward", forward_axis_field);
    AddAxisRow(window, "Turn left/right", turn_axis_field);
    AddAxisRow(window, "Strafe left/right", strafe);
    AddAxisRow(
        window, "Look up/down",
        NewPadAxisField(&joystick_look_axis, &joystick_look_invert, &joystick_look_dead_zone, 1));

    // Shown just for game controllers, because SwapSticks writes controller axis numbers, which
    // mean nothing fixed on a raw joystick.
    TS_TableAddMany(window,
                    TS_NewConditional(&use_gamepad, 1,
                                      TS_NewButtonCb("Swap L and R sticks", SwapSticks, nullptr)),
                    TS_CELL_ROW_END, TS_NewButtonCb("Analog settings", OpenAnalogDialog, nullptr),
                    TS_CELL_ROW_END, TS_NewSeparator("Buttons"));

    // Each pair of calls shares a table row, so "Fire/Attack" stands beside "Strafe Left". Leaving
    // out "Run" or "Jump" moves the later entries up one place.
    AddButtonRow(window, "Fire/Attack", &joyb_fire);
    AddButtonRow(window, "Strafe Left", &joyb_strafeleft);
    AddButtonRow(window, "Use", &joyb_use);
    AddButtonRow(window, "Strafe Right", &joyb_straferight);
    AddButtonRow(window, "Previous weapon", &joyb_prevweapon);
    AddButtonRow(window, "Strafe", &joyb_strafe);
    AddButtonRow(window, "Next weapon", &joyb_nextweapon);
    // With "always run" on, joyb_speed is no button.
    if (joyb_speed <= ALWAYS_RUN_ABOVE)
        AddButtonRow(window, "Run", &joyb_speed);
    if (current_mission != brevane)
        AddButtonRow(window, "Jump", &joyb_jump);
    AddButtonRow(window, "Activate menu", &joyb_menu_activate);
    AddButtonRow(window, "Toggle Automap", &joyb_toggle_automap);

    if (current_mission == brevane || current_mission == quolm) {
        TS_TableAddMany(window,
                        TS_NewButtonCb("More controls...", OpenExtraPadButtonsDialog, nullptr),
                        TS_CELL_ROW_END);
    }

    // The window travels as user data through StartDeviceChoice to OnDeviceChoiceClosed, which
    // closes and reopens it.
    TS_Connect(controller_button, "pressed", StartDeviceChoice, window);
    TS_Connect(window, "closed", ForgetConfigWindow, nullptr);
    TS_WindowSetAction(window, 1, NewTestButton());

    // A short hold of its own, so the stored index and the label are right as soon as the window
    // appears.
    OpenPadSubsystem();
    FindConfiguredDevice();
    UpdateControllerLabel();
    ClosePadSubsystem();

    // The window's own longer hold, given back in ForgetConfigWindow. If it cannot be had, no
    // listener is set: the window still works, but its label does not follow devices coming and
    // going.
    if (!window_subsystem_open && SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        window_subsystem_open = 1;
        SetPadDeviceListener(OnDevicesChanged);
    }
}

// Gives OpenGamepadDialog the signature that a "closed" handler needs; both arguments are unused.
void ReopenGamepadDialog(TS_Widget *window, void *user_data)
{
    OpenGamepadDialog();
}

// The widgets are bound to the settings' own variables, so there is no separate step that copies
// values back on closing.
void OpenAnalogDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow("Analog Settings");
    TS_TableSetColumnCount(window, 2);
    TS_TableSetColumnWidths(window, 10, 6);
    TS_TableAddMany(window, TS_NewCheckBox("Use analog controls", &use_analog),
                    TS_NewSeparator("Sensitivity"), TS_NewLabel("Movement"),
                    TS_NewIntSpin(&joystick_move_sensitivity, 0, 20), TS_NewLabel("Turn"),
                    TS_NewIntSpin(&joystick_turn_sensitivity, 0, 20), TS_NewLabel("Look"),
                    TS_NewIntSpin(&joystick_look_sensitivity, 0, 20));
    FinishSubWindow(window);
}

// Reached through "More controls...", which the configuration window offers for two of the
// missions only. The presets may still assign these buttons in any mission.
void OpenExtraPadButtonsDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = NewButtonsWindow("Additional Gamepad/Joystick buttons");
    AddButtonRow(window, "Use artifact", &joyb_useartifact);
    AddButtonRow(window, "Inventory left", &joyb_invleft);
    AddButtonRow(window, "Inventory right", &joyb_invright);
    AddButtonRow(window, "Fly up", &joyb_flyup);
    AddButtonRow(window, "Fly down", &joyb_flydown);
    AddButtonRow(window, "Fly center", &joyb_flycenter);
    FinishSubWindow(window);
}

// Returns the shared state and the settings to fixed values, so that one test does not affect the
// next.
void ResetGamepadForTest(void)
{
    // Must come first: closing runs OnDeviceChoiceClosed, which can open a new configuration
    // window and take the subsystem again. The lines below then release that too.
    if (calibration_window != nullptr)
        TS_CloseWindow(calibration_window);
    if (window_subsystem_open) {
        window_subsystem_open = 0;
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    SetPadDeviceListener(nullptr);
    SetPadCaptureHook(nullptr, nullptr);
    // The pointers are dropped without closing the window, so the "closed" handlers do not run
    // from here.
    controller_button = nullptr;
    config_window = nullptr;
    CloseOpenJoysticks();
    ClosePadSubsystem();
    use_joystick = 0;
    use_gamepad = 0;
    gamepad_type = 0;
    free(joystick_guid);
    // An empty heap string and not null, as after BindGamepadSettings, since the next choice will
    // free it.
    joystick_guid = M_DupString("");
    joystick_index = -1;
    joystick_x_axis = 0;
    joystick_y_axis = 1;
    joystick_strafe_axis = -1;
    joystick_look_axis = -1;
    joystick_x_invert = joystick_y_invert = joystick_strafe_invert = joystick_look_invert = 0;
    joystick_x_dead_zone = joystick_y_dead_zone = joystick_strafe_dead_zone =
        joystick_look_dead_zone = 33;
    use_analog = 1;
    joystick_turn_sensitivity = joystick_move_sensitivity = joystick_look_sensitivity = 10;
    // Each virtual button stands for the physical one of the same number, as pad_reset_preset also
    // sets them.
    for (int i = 0; i < NUM_VIRTUAL_BUTTONS; ++i)
        joystick_physical_button[i] = i;
    calibration_button = -1;
}
