// m_config: the variable tables, binding, the file reader and writer, and the directories.
// Sections: tables | lookup and binding | parsing values | loading | writing | paths and
// directories | test support.
#include "config/m_config.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "platform/platform.h"

// ============================================================================== tables

static constexpr ConfigVariable Row(const char *name, int kind)
{
    // A row starts unbound, with no location and no remembered scan code. Loading and saving both
    // skip such a row until one of the M_Link functions gives it a variable.
    return ConfigVariable{name, nullptr, kind, 0, 0, 0};
}

// Rows in file order; the engine reads the same names, so neither order nor kinds may change.
static ConfigVariable main_rows[] = {
    Row("mouse_sensitivity", DEFAULT_INT),
    Row("mouse_sensitivity_x2", DEFAULT_INT),
    Row("mouse_sensitivity_y", DEFAULT_INT),
    Row("sfx_volume", DEFAULT_INT),
    Row("music_volume", DEFAULT_INT),
    Row("show_talk", DEFAULT_INT),
    Row("voice_volume", DEFAULT_INT),
    Row("show_messages", DEFAULT_INT),
    Row("key_right", DEFAULT_KEY),
    Row("key_left", DEFAULT_KEY),
    Row("key_up", DEFAULT_KEY),
    Row("key_down", DEFAULT_KEY),
    Row("key_alt_up", DEFAULT_KEY),
    Row("key_alt_down", DEFAULT_KEY),
    Row("key_strafeleft", DEFAULT_KEY),
    Row("key_alt_strafeleft", DEFAULT_KEY),
    Row("key_straferight", DEFAULT_KEY),
    Row("key_alt_straferight", DEFAULT_KEY),
    Row("key_useHealth", DEFAULT_KEY),
    Row("key_jump", DEFAULT_KEY),
    Row("key_flyup", DEFAULT_KEY),
    Row("key_flydown", DEFAULT_KEY),
    Row("key_flycenter", DEFAULT_KEY),
    Row("key_lookup", DEFAULT_KEY),
    Row("key_lookdown", DEFAULT_KEY),
    Row("key_lookcenter", DEFAULT_KEY),
    Row("key_invquery", DEFAULT_KEY),
    Row("key_mission", DEFAULT_KEY),
    Row("key_invPop", DEFAULT_KEY),
    Row("key_invKey", DEFAULT_KEY),
    Row("key_invHome", DEFAULT_KEY),
    Row("key_invEnd", DEFAULT_KEY),
    Row("key_invleft", DEFAULT_KEY),
    Row("key_invright", DEFAULT_KEY),
    Row("key_invLeft", DEFAULT_KEY),
    Row("key_invRight", DEFAULT_KEY),
    Row("key_useartifact", DEFAULT_KEY),
    Row("key_invUse", DEFAULT_KEY),
    Row("key_invDrop", DEFAULT_KEY),
    Row("key_lookUp", DEFAULT_KEY),
    Row("key_lookDown", DEFAULT_KEY),
    Row("key_fire", DEFAULT_KEY),
    Row("key_use", DEFAULT_KEY),
    Row("key_strafe", DEFAULT_KEY),
    Row("key_speed", DEFAULT_KEY),
    Row("key_demospeed", DEFAULT_KEY),
    Row("use_mouse", DEFAULT_INT),
    Row("mouseb_fire", DEFAULT_INT),
    Row("mouseb_strafe", DEFAULT_INT),
    Row("mouseb_forward", DEFAULT_INT),
    Row("mouseb_speed", DEFAULT_INT),
    Row("mouseb_jump", DEFAULT_INT),
    Row("mouseb_mouselook", DEFAULT_INT),
    Row("mouseb_reverse", DEFAULT_INT),
    Row("use_joystick", DEFAULT_INT),
    Row("joyb_fire", DEFAULT_INT),
    Row("joyb_strafe", DEFAULT_INT),
    Row("joyb_use", DEFAULT_INT),
    Row("joyb_speed", DEFAULT_INT),
    Row("joyb_jump", DEFAULT_INT),
    Row("screenblocks", DEFAULT_INT),
    Row("screensize", DEFAULT_INT),
    Row("detaillevel", DEFAULT_INT),
    Row("snd_channels", DEFAULT_INT),
    Row("snd_musicdevice", DEFAULT_INT),
    Row("snd_sfxdevice", DEFAULT_INT),
    Row("snd_sbport", DEFAULT_INT),
    Row("snd_sbirq", DEFAULT_INT),
    Row("snd_sbdma", DEFAULT_INT),
    Row("snd_mport", DEFAULT_INT),
    Row("usegamma", DEFAULT_INT),
    Row("savedir", DEFAULT_STRING),
    Row("messageson", DEFAULT_INT),
    Row("back_flat", DEFAULT_STRING),
    Row("nickname", DEFAULT_STRING),
    Row("chatmacro0", DEFAULT_STRING),
    Row("chatmacro1", DEFAULT_STRING),
    Row("chatmacro2", DEFAULT_STRING),
    Row("chatmacro3", DEFAULT_STRING),
    Row("chatmacro4", DEFAULT_STRING),
    Row("chatmacro5", DEFAULT_STRING),
    Row("chatmacro6", DEFAULT_STRING),
    Row("chatmacro7", DEFAULT_STRING),
    Row("chatmacro8", DEFAULT_STRING),
    Row("chatmacro9", DEFAULT_STRING),
    Row("comport", DEFAULT_INT),
};
// FindVariable keeps one index over both tables and enters the main rows first, so a name put in
// both would find the main row. Names are compared by exact case: key_invleft and key_invLeft in
// the main table are two separate rows. opl_io_port is the one row here written in hexadecimal.
static ConfigVariable extra_rows[] = {
    Row("video_driver", DEFAULT_STRING),
    Row("window_position", DEFAULT_STRING),
    Row("fullscreen", DEFAULT_INT),
    Row("video_display", DEFAULT_INT),
    Row("aspect_ratio_correct", DEFAULT_INT),
    Row("smooth_pixel_scaling", DEFAULT_INT),
    Row("integer_scaling", DEFAULT_INT),
    Row("vga_porch_flash", DEFAULT_INT),
    Row("window_width", DEFAULT_INT),
    Row("window_height", DEFAULT_INT),
    Row("fullscreen_width", DEFAULT_INT),
    Row("fullscreen_height", DEFAULT_INT),
    Row("force_software_renderer", DEFAULT_INT),
    Row("max_scaling_buffer_pixels", DEFAULT_INT),
    Row("startup_delay", DEFAULT_INT),
    Row("graphical_startup", DEFAULT_INT),
    Row("show_envorn", DEFAULT_INT),
    Row("show_diskicon", DEFAULT_INT),
    Row("png_screenshots", DEFAULT_INT),
    Row("mouse_acceleration_y", DEFAULT_FLOAT),
    Row("mouse_threshold_y", DEFAULT_INT),
    Row("snd_samplerate", DEFAULT_INT),
    Row("snd_cachesize", DEFAULT_INT),
    Row("snd_maxslicetime_ms", DEFAULT_INT),
    Row("snd_pitchshift", DEFAULT_INT),
    Row("snd_musiccmd", DEFAULT_STRING),
    Row("snd_dmxoption", DEFAULT_STRING),
    Row("opl_io_port", DEFAULT_INT_HEX),
    Row("use_libsamplerate", DEFAULT_INT),
    Row("libsamplerate_scale", DEFAULT_FLOAT),
    Row("autoload_path", DEFAULT_STRING),
    Row("music_pack_path", DEFAULT_STRING),
    Row("timidity_cfg_path", DEFAULT_STRING),
    Row("gus_patch_path", DEFAULT_STRING),
    Row("gus_ram_kb", DEFAULT_INT),
    Row("winmm_midi_device", DEFAULT_STRING),
    Row("winmm_complevel", DEFAULT_INT),
    Row("winmm_reset_type", DEFAULT_INT),
    Row("winmm_reset_delay", DEFAULT_INT),
    Row("vanilla_savegame_limit", DEFAULT_INT),
    Row("vanilla_demo_limit", DEFAULT_INT),
    Row("vanilla_keyboard_mapping", DEFAULT_INT),
    Row("runcentering", DEFAULT_INT),
    Row("a11y_sector_lighting", DEFAULT_INT),
    Row("a11y_extra_lighting", DEFAULT_INT),
    Row("a11y_weapon_flash", DEFAULT_INT),
    Row("a11y_weapon_palette", DEFAULT_INT),
    Row("a11y_weapon_pspr", DEFAULT_INT),
    Row("a11y_palette_changes", DEFAULT_INT),
    Row("a11y_invul_colormap", DEFAULT_INT),
    Row("player_name", DEFAULT_STRING),
    Row("grabmouse", DEFAULT_INT),
    Row("novert", DEFAULT_INT),
    Row("mouse_acceleration", DEFAULT_FLOAT),
    Row("mouse_threshold", DEFAULT_INT),
    Row("mouseb_strafeleft", DEFAULT_INT),
    Row("mouseb_straferight", DEFAULT_INT),
    Row("mouseb_turnleft", DEFAULT_INT),
    Row("mouseb_turnright", DEFAULT_INT),
    Row("mouseb_use", DEFAULT_INT),
    Row("mouseb_backward", DEFAULT_INT),
    Row("mouseb_prevweapon", DEFAULT_INT),
    Row("mouseb_nextweapon", DEFAULT_INT),
    Row("mouseb_invleft", DEFAULT_INT),
    Row("mouseb_invright", DEFAULT_INT),
    Row("mouseb_useartifact", DEFAULT_INT),
    Row("mouseb_invuse", DEFAULT_INT),
    Row("dclick_use", DEFAULT_INT),
    Row("joystick_guid", DEFAULT_STRING),
    Row("joystick_index", DEFAULT_INT),
    Row("use_analog", DEFAULT_INT),
    Row("joystick_x_axis", DEFAULT_INT),
    Row("joystick_x_invert", DEFAULT_INT),
    Row("joystick_turn_sensitivity", DEFAULT_INT),
    Row("joystick_y_axis", DEFAULT_INT),
    Row("joystick_y_invert", DEFAULT_INT),
    Row("joystick_strafe_axis", DEFAULT_INT),
    Row("joystick_strafe_invert", DEFAULT_INT),
    Row("joystick_move_sensitivity", DEFAULT_INT),
    Row("joystick_look_axis", DEFAULT_INT),
    Row("joystick_look_invert", DEFAULT_INT),
    Row("joystick_look_sensitivity", DEFAULT_INT),
    Row("joystick_physical_button0", DEFAULT_INT),
    Row("joystick_physical_button1", DEFAULT_INT),
    Row("joystick_physical_button2", DEFAULT_INT),
    Row("joystick_physical_button3", DEFAULT_INT),
    Row("joystick_physical_button4", DEFAULT_INT),
    Row("joystick_physical_button5", DEFAULT_INT),
    Row("joystick_physical_button6", DEFAULT_INT),
    Row("joystick_physical_button7", DEFAULT_INT),
    Row("joystick_physical_button8", DEFAULT_INT),
    Row("joystick_physical_button9", DEFAULT_INT),
    Row("joystick_physical_button10", DEFAULT_INT),
    Row("joystick_physical_button11", DEFAULT_INT),
    Row("joystick_physical_button12", DEFAULT_INT),
    Row("joystick_physical_button13", DEFAULT_INT),
    Row("joystick_physical_button14", DEFAULT_INT),
    Row("joystick_physical_button15", DEFAULT_INT),
    Row("joystick_physical_button16", DEFAULT_INT),
    Row("use_gamepad", DEFAULT_INT),
    Row("gamepad_type", DEFAULT_INT),
    Row("joystick_x_dead_zone", DEFAULT_INT),
    Row("joystick_y_dead_zone", DEFAULT_INT),
    Row("joystick_strafe_dead_zone", DEFAULT_INT),
    Row("joystick_look_dead_zone", DEFAULT_INT),
    Row("joyb_strafeleft", DEFAULT_INT),
    Row("joyb_straferight", DEFAULT_INT),
    Row("joyb_menu_activate", DEFAULT_INT),
    Row("joyb_toggle_automap", DEFAULT_INT),
    Row("joyb_prevweapon", DEFAULT_INT),
    Row("joyb_nextweapon", DEFAULT_INT),
    Row("joyb_useartifact", DEFAULT_INT),
    Row("joyb_invleft", DEFAULT_INT),
    Row("joyb_invright", DEFAULT_INT),
    Row("joyb_flyup", DEFAULT_INT),
    Row("joyb_flydown", DEFAULT_INT),
    Row("joyb_flycenter", DEFAULT_INT),
    Row("key_pause", DEFAULT_KEY),
    Row("key_menu_activate", DEFAULT_KEY),
    Row("key_menu_up", DEFAULT_KEY),
    Row("key_menu_down", DEFAULT_KEY),
    Row("key_menu_left", DEFAULT_KEY),
    Row("key_menu_right", DEFAULT_KEY),
    Row("key_menu_back", DEFAULT_KEY),
    Row("key_menu_forward", DEFAULT_KEY),
    Row("key_menu_confirm", DEFAULT_KEY),
    Row("key_menu_abort", DEFAULT_KEY),
    Row("key_menu_help", DEFAULT_KEY),
    Row("key_menu_save", DEFAULT_KEY),
    Row("key_menu_load", DEFAULT_KEY),
    Row("key_menu_volume", DEFAULT_KEY),
    Row("key_menu_detail", DEFAULT_KEY),
    Row("key_menu_qsave", DEFAULT_KEY),
    Row("key_menu_endgame", DEFAULT_KEY),
    Row("key_menu_messages", DEFAULT_KEY),
    Row("key_menu_qload", DEFAULT_KEY),
    Row("key_menu_quit", DEFAULT_KEY),
    Row("key_menu_gamma", DEFAULT_KEY),
    Row("key_spy", DEFAULT_KEY),
    Row("key_menu_nextlevel", DEFAULT_KEY),
    Row("key_menu_reloadlevel", DEFAULT_KEY),
    Row("key_menu_incscreen", DEFAULT_KEY),
    Row("key_menu_decscreen", DEFAULT_KEY),
    Row("key_menu_screenshot", DEFAULT_KEY),
    Row("key_menu_cleanscreenshot", DEFAULT_KEY),
    Row("key_menu_del", DEFAULT_KEY),
    Row("key_map_toggle", DEFAULT_KEY),
    Row("key_map_north", DEFAULT_KEY),
    Row("key_map_south", DEFAULT_KEY),
    Row("key_map_east", DEFAULT_KEY),
    Row("key_map_west", DEFAULT_KEY),
    Row("key_map_zoomin", DEFAULT_KEY),
    Row("key_map_zoomout", DEFAULT_KEY),
    Row("key_map_maxzoom", DEFAULT_KEY),
    Row("key_map_follow", DEFAULT_KEY),
    Row("key_map_grid", DEFAULT_KEY),
    Row("key_map_mark", DEFAULT_KEY),
    Row("key_map_clearmark", DEFAULT_KEY),
    Row("key_map_overlay", DEFAULT_KEY),
    Row("key_map_rotate", DEFAULT_KEY),
    Row("mouseb_mapzoomin", DEFAULT_INT),
    Row("mouseb_mapzoomout", DEFAULT_INT),
    Row("mouseb_mapmaxzoom", DEFAULT_INT),
    Row("mouseb_mapfollow", DEFAULT_INT),
    Row("key_weapon1", DEFAULT_KEY),
    Row("key_weapon2", DEFAULT_KEY),
    Row("key_weapon3", DEFAULT_KEY),
    Row("key_weapon4", DEFAULT_KEY),
    Row("key_weapon5", DEFAULT_KEY),
    Row("key_weapon6", DEFAULT_KEY),
    Row("key_weapon7", DEFAULT_KEY),
    Row("key_weapon8", DEFAULT_KEY),
    Row("key_prevweapon", DEFAULT_KEY),
    Row("key_nextweapon", DEFAULT_KEY),
    Row("key_arti_quartz", DEFAULT_KEY),
    Row("key_arti_urn", DEFAULT_KEY),
    Row("key_arti_bomb", DEFAULT_KEY),
    Row("key_arti_tome", DEFAULT_KEY),
    Row("key_arti_ring", DEFAULT_KEY),
    Row("key_arti_chaosdevice", DEFAULT_KEY),
    Row("key_arti_shadowsphere", DEFAULT_KEY),
    Row("key_arti_wings", DEFAULT_KEY),
    Row("key_arti_torch", DEFAULT_KEY),
    Row("key_arti_morph", DEFAULT_KEY),
    Row("key_arti_all", DEFAULT_KEY),
    Row("key_arti_health", DEFAULT_KEY),
    Row("key_arti_poisonbag", DEFAULT_KEY),
    Row("key_arti_blastradius", DEFAULT_KEY),
    Row("key_arti_teleport", DEFAULT_KEY),
    Row("key_arti_teleportother", DEFAULT_KEY),
    Row("key_arti_egg", DEFAULT_KEY),
    Row("key_arti_invulnerability", DEFAULT_KEY),
    Row("key_message_refresh", DEFAULT_KEY),
    Row("key_demo_quit", DEFAULT_KEY),
    Row("key_multi_msg", DEFAULT_KEY),
    Row("key_multi_msgplayer1", DEFAULT_KEY),
    Row("key_multi_msgplayer2", DEFAULT_KEY),
    Row("key_multi_msgplayer3", DEFAULT_KEY),
    Row("key_multi_msgplayer4", DEFAULT_KEY),
    Row("key_multi_msgplayer5", DEFAULT_KEY),
    Row("key_multi_msgplayer6", DEFAULT_KEY),
    Row("key_multi_msgplayer7", DEFAULT_KEY),
    Row("key_multi_msgplayer8", DEFAULT_KEY),
    Row("key_reverse", DEFAULT_KEY),
    Row("key_toggleautorun", DEFAULT_KEY),
    Row("key_togglenovert", DEFAULT_KEY),
    Row("mouse_y_invert", DEFAULT_KEY),
    Row("fenlow_automapoverlay", DEFAULT_INT),
    Row("fenlow_automaprotate", DEFAULT_INT),
    Row("fenlow_automapstats", DEFAULT_INT),
    Row("fenlow_bobfactor", DEFAULT_INT),
    Row("fenlow_btusetimer", DEFAULT_INT),
    Row("fenlow_brightmaps", DEFAULT_INT),
    Row("fenlow_centerweapon", DEFAULT_INT),
    Row("fenlow_coloredblood", DEFAULT_INT),
    Row("fenlow_coloredhud", DEFAULT_INT),
    Row("fenlow_crosshair", DEFAULT_INT),
    Row("fenlow_crosshairhealth", DEFAULT_INT),
    Row("fenlow_crosshairtarget", DEFAULT_INT),
    Row("fenlow_crosshairtype", DEFAULT_INT),
    Row("fenlow_crosshaircolor", DEFAULT_INT),
    Row("fenlow_defaultskill", DEFAULT_INT),
    Row("fenlow_demobar", DEFAULT_INT),
    Row("fenlow_demotimer", DEFAULT_INT),
    Row("fenlow_demotimerdir", DEFAULT_INT),
    Row("fenlow_extautomap", DEFAULT_INT),
    Row("fenlow_flipcorpses", DEFAULT_INT),
    Row("fenlow_fpslimit", DEFAULT_INT),
    Row("fenlow_freeaim", DEFAULT_INT),
    Row("fenlow_freelook", DEFAULT_INT),
    Row("fenlow_gamma", DEFAULT_INT),
    Row("fenlow_hires", DEFAULT_INT),
    Row("fenlow_jump", DEFAULT_INT),
    Row("fenlow_leveltime", DEFAULT_INT),
    Row("fenlow_mouselook", DEFAULT_INT),
    Row("fenlow_neghealth", DEFAULT_INT),
    Row("fenlow_overunder", DEFAULT_INT),
    Row("fenlow_pitch", DEFAULT_INT),
    Row("fenlow_playercoords", DEFAULT_INT),
    Row("fenlow_secretmessage", DEFAULT_INT),
    Row("fenlow_smoothlight", DEFAULT_INT),
    Row("fenlow_smoothmap", DEFAULT_INT),
    Row("fenlow_smoothscaling", DEFAULT_INT),
    Row("fenlow_soundfix", DEFAULT_INT),
    Row("fenlow_soundfull", DEFAULT_INT),
    Row("fenlow_soundmono", DEFAULT_INT),
    Row("fenlow_lvlwpnsnd", DEFAULT_INT),
    Row("fenlow_statsformat", DEFAULT_INT),
    Row("fenlow_translucency", DEFAULT_INT),
    Row("fenlow_uncapped", DEFAULT_INT),
    Row("fenlow_vsync", DEFAULT_INT),
    Row("fenlow_widescreen", DEFAULT_INT),
};

// The path is null until M_ReadConfigFiles chooses one, and SaveFile refuses a null path, so a
// save before that writes nothing. Once set, the path is a heap string owned by the table and
// replaced through SetPath.
ConfigFile config_main = {main_rows, static_cast<int>(std::size(main_rows)), nullptr};
ConfigFile config_extra = {extra_rows, static_cast<int>(std::size(extra_rows)), nullptr};

// Adding or removing a row means changing the count here too; a row lost or doubled by accident in
// an edit stops the build.
static_assert(std::size(main_rows) == 86, "the main file has 86 rows");
static_assert(std::size(extra_rows) == 252, "the extra file has 252 rows");

// Index = scan code as stored in the files, value = toolkit key code. Both shift keys (42, 54)
// give 182; keypad keys share the codes of the main keys they duplicate.
const int scan_to_key[128] = {
    0,   27,  49,  50,  51,  52,  53,  54,  55,  56,  57,  48,  45,  61,  127, 9,   // 0-15
    113, 119, 101, 114, 116, 121, 117, 105, 111, 112, 91,  93,  13,  157, 97,  115, // 16-31
    100, 102, 103, 104, 106, 107, 108, 59,  39,  96,  182, 92,  122, 120, 99,  118, // 32-47
    98,  110, 109, 44,  46,  47,  182, 42,  184, 32,  186, 187, 188, 189, 190, 191, // 48-63
    192, 193, 194, 195, 196, 255, 198, 199, 173, 201, 45,  172, 204, 174, 43,  207, // 64-79
    175, 209, 210, 211, 0,   0,   0,   215, 216, 0,   0,   0,   0,   0,   0,   0,   // 80-95
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 96-111
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   217, 0,   // 112-127
};

// The table gives this key for two scan codes, 42 and 54. KeyScanCode tests for it before anything
// else, so a shift key read as 42 is written back as 54.
static constexpr int KEY_SHIFT = 182;
static constexpr int SCAN_RIGHT_SHIFT = 54;

// Longest name and value an entry can carry; the rest of a longer value line is dropped.
static constexpr size_t MAX_NAME_LENGTH = 79;
// The limit is applied to the raw text, before CleanValue takes off the quotes, so 97 characters
// between a pair of quotes still fit.
static constexpr size_t MAX_VALUE_LENGTH = 99;

// Values start in this column (a longer name is followed by one blank).
static constexpr int VALUE_COLUMN = 30;

// These two point at the caller's text and are not copies; see M_ChooseConfigFileNames.
static const char *main_file_name = "";
static const char *extra_file_name = "";
// Heap copy owned by this module, null until M_UseConfigDirectory is called. Read it through
// ConfigDirectory, which never returns null and so can go straight into strcmp and the joins.
static char *config_directory = nullptr;

// An array and not a literal, because autoload_path is a plain char pointer, which C++ does not
// let point at a string literal. It is not on the heap, so it must never be freed.
static char empty_autoload_path[] = "";
static char *autoload_path = empty_autoload_path;

// Every string this module allocated for a program variable. They stay valid for the run (the
// variable's owner may also free one it no longer needs; this list never frees or reads them).
// The list itself is never destroyed, so the strings stay reachable until the very end.
static std::vector<char *> &HandedOutStrings(void)
{
    static std::vector<char *> *strings = new std::vector<char *>;
    return *strings;
}

// What the last save could not do (M_SaveFailureText) and which files could not be read at
// start-up (M_ReadFailureText; ReadError holds each file's errno value, 0 when it was read or
// missing).
static std::string save_failures;
// This text lasts until the files are read again, while save_failures is cleared at the start of
// each save and so tells of the latest one.
static std::string read_failures;

// Returns a reference so that callers can both read and set the value. Any table other than
// config_main is taken to be the extra one.
static int &ReadError(const ConfigFile *file)
{
    static int main_error = 0;
    static int extra_error = 0;
    return file == &config_main ? main_error : extra_error;
}

// Leaves three traces of a failure: a line on standard error, the error number that makes SaveFile
// leave the file alone, and two lines of text (path, then reason) for M_ReadFailureText. The error
// must not be 0, since 0 in ReadError means that nothing went wrong.
static void ReportReadFailure(ConfigFile *file, int error)
{
    fprintf(stderr, "Failed to read the configuration file %s: %s\n", file->path,
            PL_ErrorText(error));
    ReadError(file) = error;
    read_failures += std::string(file->path) + "\n" + PL_ErrorText(error) + "\n";
}

// ============================================================================== lookup and binding

static ConfigVariable *FindVariable(std::string_view name)
{
    // Built once, on the first lookup, and kept for the run. The keys are views of the names in
    // the rows and the values point into the tables; both stay valid because the tables are static
    // arrays that are never moved or resized. M_ResetConfigForTest clears the rows in place, so
    // the index outlives it.
    static const std::unordered_map<std::string_view, ConfigVariable *> index = [] {
        std::unordered_map<std::string_view, ConfigVariable *> map;
        for (ConfigFile *file : {&config_main, &config_extra}) {
            for (int i = 0; i < file->count; ++i) {
                map.emplace(file->variables[i].name, &file->variables[i]);
            }
        }
        return map;
    }();
    auto found = index.find(name);
    return found == index.end() ? nullptr : found->second;
}

// For names written in the program, where an unknown one is a mistake and ends in I_Error. The
// callers here use the result without a null check, so they depend on I_Error not returning. Names
// read from a file go through FindVariable instead, where an unknown one is simply passed over.
ConfigVariable *M_LookupVariable(const char *name)
{
    ConfigVariable *variable = FindVariable(name);
    if (variable == nullptr) {
        I_Error("Unknown configuration variable: '%s'", name);
    }
    return variable;
}

// Binding a row of the wrong kind is a programming error: report it as an assertion does, with
// the condition and the source, and abort whatever the build type.
static void RequireKind(bool ok, const char *condition, const char *function, int line)
{
    if (ok) {
        return;
    }
    // The function and line are those of the caller, which passes its own __func__ and __LINE__.
    // The condition is plain text that is printed and not evaluated, so it has to be kept in step
    // with the test by hand.
    fprintf(stderr, "m_config.cpp:%d: %s: Assertion `%s' failed.\n", line, function, condition);
    // abort need not flush open streams, so the message is pushed out first in case standard error
    // has been given a buffer.
    fflush(stderr);
    abort();
}

// Stores the address and leaves the value alone, so whatever the variable holds now is its default
// if the file says nothing. The variable must outlive every later load and save. A row still
// unbound when the files are read loses its entry: ApplyEntry skips it and the next save leaves it
// out, so bind before M_ReadConfigFiles.
static void Bind(ConfigVariable *variable, void *location)
{
    variable->location = location;
    variable->bound = 1;
}

void M_LinkIntVariable(const char *name, int *location)
{
    // Plain, hexadecimal and key rows all store an int and differ in how the text is read and
    // written. For a key row the variable receives the toolkit key code, not the scan code that
    // stands in the file.
    ConfigVariable *variable = M_LookupVariable(name);
    RequireKind(variable->kind == DEFAULT_INT || variable->kind == DEFAULT_INT_HEX ||
                    variable->kind == DEFAULT_KEY,
                "variable->type == DEFAULT_INT || variable->type == DEFAULT_INT_HEX || "
                "variable->type == DEFAULT_KEY",
                __func__, __LINE__);
    Bind(variable, location);
}

void M_LinkFloatVariable(const char *name, float *location)
{
    ConfigVariable *variable = M_LookupVariable(name);
    // The kind has to match exactly, because ParseValue and AppendRow cast the untyped location by
    // the row's kind and would otherwise read or write the wrong type.
    RequireKind(variable->kind == DEFAULT_FLOAT, "variable->type == DEFAULT_FLOAT", __func__,
                __LINE__);
    Bind(variable, location);
}

void M_LinkStringVariable(const char *name, char **location)
{
    ConfigVariable *variable = M_LookupVariable(name);
    // A load replaces the pointer held at location with a new heap copy and does not free the old
    // one, so the default may be a string that was never allocated.
    RequireKind(variable->kind == DEFAULT_STRING, "variable->type == DEFAULT_STRING", __func__,
                __LINE__);
    Bind(variable, location);
}

// ============================================================================== parsing values

// A number by the files' integer rule: "0x" (lower-case x) then hexadecimal digits, else the
// "%i" rule (decimal, 0 for octal, 0X for hexadecimal). False when the text holds no number. A
// hand-edited number past the range is held at its end (0xffffffff and above read as -1), never
// wrapped or overflowed.
static bool ParseInteger(const char *text, int *result)
{
    char *end = nullptr;
    // Handled apart from strtoll so that bit patterns up to 0xffffffff fit an int: 0xffffffff
    // becomes -1, which AppendRow writes as 0xffffffff again. An upper-case 0X falls through to
    // strtoll and is held at INT_MAX instead.
    if (text[0] == '0' && text[1] == 'x') {
        const char *digits = text + 2;
        while (*digits == ' ' || *digits == '\t') {
            ++digits;
        }
        // strtoull would take a sign; the "%x" rule of the files never saw one.
        if (!isxdigit(static_cast<unsigned char>(*digits))) {
            return false;
        }
        // On overflow strtoull returns its largest value, which the min below brings down to
        // 0xffffffff like any other number above the range.
        unsigned long long value = strtoull(digits, &end, 16);
        *result = static_cast<int>(static_cast<unsigned int>(std::min(value, 0xffffffffULL)));
        return true;
    }
    // Base 0 picks the base from the prefix: "010" gives 8, "0X10" gives 16, "10" gives 10. Text
    // after the number is ignored, so "12abc" gives 12. "3000000000" fits a long long and is then
    // clamped to 2147483647.
    long long value = strtoll(text, &end, 0);
    // Nothing was converted. The callers then leave the variable at its old value, unlike
    // ParseFloat, which gives 0 for text without a number.
    if (end == text) {
        return false;
    }
    *result = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    return true;
}

// The decimal separator is whatever follows the digits, so "0,75" and "0.75" both read as the
// current locale's 0.75.
static float ParseFloat(const char *text)
{
    // Works on a copy, since one character may be overwritten. Indexing position 0 is valid even
    // for an empty string, where it yields the terminating NUL.
    std::string copy = text;
    size_t position = (copy[0] == '+' || copy[0] == '-') ? 1 : 0;
    while (position < copy.size() && copy[position] >= '0' && copy[position] <= '9') {
        ++position;
    }
    if (position < copy.size()) {
        // strtod accepts the current locale's separator, so the first character after the sign and
        // digits is replaced by that one. In "-12,5" the scan starts at 1 and stops at 3, and
        // under a locale with a point the text becomes "-12.5".
        copy[position] = localeconv()->decimal_point[0];
    }
    double value = strtod(copy.c_str(), nullptr);
    // Keep a value that overflows a float writable as a number.
    if (value > FLT_MAX) {
        // Without the clamp the float would become infinite and be saved as "inf", which this
        // function would read back as 0.
        value = FLT_MAX;
    } else if (value < -FLT_MAX) {
        value = -FLT_MAX;
    }
    return static_cast<float>(value);
}

// The variable must be bound, because location is written without a check; each caller tests that
// first. Text without a number leaves integer and key variables as they were.
static void ParseValue(ConfigVariable *variable, const char *text)
{
    switch (variable->kind) {
    case DEFAULT_STRING: {
        // The text belongs to the caller and may be short-lived, so the variable gets its own
        // copy. The previous string is not freed here, as it may be a default that never came from
        // the heap or may still be in use elsewhere.
        char *copy = M_DupString(text);
        HandedOutStrings().push_back(copy);
        *static_cast<char **>(variable->location) = copy;
        break;
    }
    case DEFAULT_INT:
    case DEFAULT_INT_HEX: {
        int value;
        if (ParseInteger(text, &value)) {
            *static_cast<int *>(variable->location) = value;
        }
        break;
    }
    case DEFAULT_KEY: {
        int scan_code;
        if (ParseInteger(text, &scan_code)) {
            // As an unsigned number a negative scan code is huge, so the single comparison below
            // catches both ends: -1 becomes 4294967295 and, like 128 or 200, gives key 0.
            unsigned int index = static_cast<unsigned int>(scan_code);
            int key = index < std::size(scan_to_key) ? scan_to_key[index] : 0;
            // The code from the file and the key made from it are remembered together. KeyScanCode
            // compares the key with the variable at save time to tell whether the player has
            // changed it since.
            variable->stored_scan_code = scan_code;
            variable->translated_key = key;
            *static_cast<int *>(variable->location) = key;
        }
        break;
    }
    case DEFAULT_FLOAT:
        *static_cast<float *>(variable->location) = ParseFloat(text);
        break;
    }
}

int M_AssignVariableText(const char *name, const char *text)
{
    // Runs the same parsing as a file entry but without CleanValue, so quotes and trailing bytes
    // in the text are kept. An unknown name ends in I_Error; a known but unbound one returns 0 and
    // changes nothing.
    ConfigVariable *variable = M_LookupVariable(name);
    if (!variable->bound) {
        return 0;
    }
    ParseValue(variable, text);
    return 1;
}

const char *M_VariableText(const char *name)
{
    ConfigVariable *variable = M_LookupVariable(name);
    // Null means the row is unbound or of another kind, but a bound string variable may itself
    // hold null, so callers must be ready for it either way. The string is the variable's own and
    // is not for the caller to free.
    if (!variable->bound || variable->kind != DEFAULT_STRING) {
        return nullptr;
    }
    return *static_cast<char **>(variable->location);
}

// ============================================================================== loading

static bool IsBlank(char c)
{
    // A fixed set that does not depend on the locale. Unlike isspace it can take a plain char,
    // even one with the high bit set, which here is simply not blank.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Drops trailing unprintable bytes (a carriage return, above all), then one pair of enclosing
// double quotes.
static void CleanValue(std::string *value)
{
    // Bytes of 0x80 and above are dropped too, whether char is signed (they are negative, below
    // 0x20) or not (they are above 0x7e). Within quotes such bytes survive, because the closing
    // quote stops the loop before it reaches them.
    while (!value->empty() && (value->back() < 0x20 || value->back() > 0x7e)) {
        value->pop_back();
    }
    // The size test keeps a lone quote from counting as both the opening and the closing one. The
    // quotes come off after the trimming, so blanks inside them are kept.
    if (value->size() > 1 && value->front() == '"' && value->back() == '"') {
        *value = value->substr(1, value->size() - 2);
    }
}

static void ApplyEntry(ConfigFile *file, const std::string &name, std::string value)
{
    // A NUL byte ends the name as it ends the value, as the engine reads the same files.
    ConfigVariable *variable = FindVariable(name.c_str());
    // The index covers both tables, so the address range is what ties an entry to its own file: a
    // row of the extra table named in the main file is ignored, and so is the reverse.
    if (variable == nullptr || variable < file->variables ||
        variable >= file->variables + file->count || !variable->bound) {
        return;
    }
    value.resize(strlen(value.c_str())); // a NUL byte ends the text
    // The NUL cut has to come first, since it may expose trailing bytes or a closing quote that
    // CleanValue must then see as the end.
    CleanValue(&value);
    ParseValue(variable, value.c_str());
}

// Entries are a name (a run of up to 79 non-blank bytes), blanks including line ends, and a
// value running to the end of its line; so a line holding only a name takes the next line as
// its value, and the rest of an overlong name begins the value. A name left without a value at
// the end of the file is ignored. The part of an overlong value beyond its 99 bytes is dropped
// with the rest of its line rather than read as a further entry, so it never reaches a row.
static void ParseEntries(ConfigFile *file, const std::string &data)
{
    size_t i = 0;
    const size_t n = data.size();
    for (;;) {
        // Line ends count as blanks here, so empty and indented lines need no handling of their
        // own.
        while (i < n && IsBlank(data[i])) {
            ++i;
        }
        size_t start = i;
        while (i < n && !IsBlank(data[i]) && i - start < MAX_NAME_LENGTH) {
            ++i;
        }
        // Blanks were just skipped, so an empty name can mean nothing but the end of the data.
        if (i == start) {
            return;
        }
        std::string name = data.substr(start, i - start);
        // Crosses line ends as well. AppendRow puts strings in quotes, so even a string without
        // characters has something on its line and the row after it is not taken for its value.
        while (i < n && IsBlank(data[i])) {
            ++i;
        }
        if (i == n) {
            return;
        }
        start = i;
        while (i < n && data[i] != '\n') {
            ++i;
        }
        // i already stands at the line end, so cutting the value here drops the excess without it
        // being parsed again. For "sfx_volume   8" the name is the first ten bytes and the value
        // is "8". Entries are applied as they are met, so of two with the same name the later
        // wins.
        ApplyEntry(file, name, data.substr(start, std::min(i - start, MAX_VALUE_LENGTH)));
    }
}

// A file that exists but cannot be read (no permission, not a regular file, an I/O error) is
// reported and remembered, so that the save does not replace it with the defaults. A missing file
// is normal on first use: the variables keep their defaults.
static void LoadFile(ConfigFile *file)
{
    // Cleared first so that a second load which succeeds lifts the ban on saving left by an
    // earlier failure.
    ReadError(file) = 0;
    errno = 0;
    FILE *stream = M_OpenFile(file->path, "r");
    if (stream == nullptr) {
        // errno was zeroed before the open, so a value found here belongs to this attempt. If the
        // open failed without setting it, EIO stands in, because a recorded 0 would let the save
        // replace the file.
        if (errno != ENOENT) {
            ReportReadFailure(file, errno != 0 ? errno : EIO);
        }
        return;
    }
    std::string data;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), stream)) > 0) {
        data.append(buffer, got);
    }
    // fread returns 0 at the end of the file and on an error alike, and ferror tells them apart.
    // The error number is taken before fclose, which may change errno.
    int error = ferror(stream) ? (errno != 0 ? errno : EIO) : 0;
    fclose(stream);
    if (error != 0) {
        ReportReadFailure(file, error);
    }
    // After a read error, the entries that did arrive still take effect for this run; the recorded
    // error keeps the save from replacing the file with this partial set.
    ParseEntries(file, data);
}

// ============================================================================== writing

static int KeyScanCode(const ConfigVariable *variable)
{
    // Turns the key held by the variable back into the scan code for the file. The order of the
    // steps matters: shift first, then the remembered code, then a search of the table.
    int key = *static_cast<const int *>(variable->location);
    if (key == KEY_SHIFT) {
        return SCAN_RIGHT_SHIFT;
    }
    // A scan code the table does not know, or one of two codes for the same key, is kept as
    // long as the key has not been changed since it was read.
    if (variable->stored_scan_code != 0 && key == variable->translated_key) {
        // Scan code 74 (keypad) and 12 both give key 45. A file holding 74 gets 74 back while the
        // key stays 45, although the search below would give 12. Likewise 200, which the table
        // does not know, reads as key 0 and is written as 200 again if the key is left alone.
        return variable->stored_scan_code;
    }
    // The lowest matching code wins, so a newly chosen key 45 is stored as 12 and key 97 as 30.
    for (size_t scan_code = 0; scan_code < std::size(scan_to_key); ++scan_code) {
        if (scan_to_key[scan_code] == key) {
            return static_cast<int>(scan_code);
        }
    }
    return key;
}

// Appends one printf-formatted piece to text.
static void AppendFormat(std::string *text, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
static void AppendFormat(std::string *text, const char *format, ...)
{
    char piece[64];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole text would need, not what was stored, so it is cut to
    // the 63 bytes that are really there. A negative result means a formatting error and adds
    // nothing.
    int length = vsnprintf(piece, sizeof(piece), format, args);
    va_end(args);
    if (length > 0) {
        text->append(piece, std::min(static_cast<size_t>(length), sizeof(piece) - 1));
    }
}

static void AppendRow(std::string *text, const ConfigVariable *variable)
{
    // text already holds the rows before this one, so columns are measured from here and not from
    // the start of the text. The row must be bound, as its location is read without a check.
    size_t line_start = text->size();
    text->append(variable->name).push_back(' ');
    // For sfx_volume, the name and its blank take 11 bytes and 19 more blanks follow, so the value
    // starts at offset 30. A name that fills the column keeps just the one blank, which the reader
    // needs to find the value.
    if (text->size() - line_start < VALUE_COLUMN) {
        text->append(VALUE_COLUMN - (text->size() - line_start), ' ');
    }
    switch (variable->kind) {
    case DEFAULT_INT:
        AppendFormat(text, "%i", *static_cast<const int *>(variable->location));
        break;
    case DEFAULT_INT_HEX:
        // The lower-case 0x sends the text through the hexadecimal branch of ParseInteger, so a
        // negative int written as its unsigned bits comes back unchanged.
        AppendFormat(text, "0x%x",
                     static_cast<unsigned int>(*static_cast<const int *>(variable->location)));
        break;
    case DEFAULT_STRING: {
        // A variable that holds no string is written as the empty string.
        const char *value = *static_cast<char *const *>(variable->location);
        // The text is written as it is, without escapes; CleanValue takes off one outer pair of
        // quotes, so quotes further inside come back as they were.
        text->append("\"").append(value != nullptr ? value : "").append("\"");
        break;
    }
    // "%f" uses the locale's separator, so the file may hold 0,750000 or 0.750000, and ParseFloat
    // reads both. Six decimals are kept; a finer difference is lost on saving.
    case DEFAULT_FLOAT:
        // "%f" of the largest float is 46 bytes: it fits the piece.
        AppendFormat(text, "%f",
                     static_cast<double>(*static_cast<const float *>(variable->location)));
        break;
    case DEFAULT_KEY:
        AppendFormat(text, "%i", KeyScanCode(variable));
        break;
    }
    text->push_back('\n');
}

// The whole file as it is written: every bound row in table order.
static std::string FileText(const ConfigFile *file)
{
    std::string text;
    for (int i = 0; i < file->count; ++i) {
        // An unbound row has no location to read, and AppendRow would follow a null pointer.
        if (file->variables[i].bound) {
            AppendRow(&text, &file->variables[i]);
        }
    }
    return text;
}

// Notes one file that was not saved, on standard error and for M_SaveFailureText.
static void ReportSaveFailure(const char *path, const std::string &reason)
{
    fprintf(stderr, "Failed to save the configuration file %s: %s\n", path, reason.c_str());
    // Two lines for each file, path and then reason, in the same layout as read_failures, so both
    // texts can be shown in the same way.
    save_failures += std::string(path) + "\n" + reason + "\n";
}

// Writes the table beside the target and moves it over the target in one step (the platform's
// safe save), so that a save cut short never leaves a truncated file. A file that existed but
// could not be read at start-up is not replaced: the defaults would overwrite the player's
// settings. True when the file was written and moved into place.
static bool SaveFile(const ConfigFile *file, const char *path, int how)
{
    // No path has been chosen yet. This counts as a failed save but adds nothing to the failure
    // text, so a caller can get 0 together with an empty text.
    if (path == nullptr) {
        return false;
    }
    // The ban concerns the player's own files alone. A scratch save goes to paths given by the
    // caller and may proceed even when the normal file could not be read.
    int read_error = how == PL_SAVE_SETTINGS ? ReadError(file) : 0;
    if (read_error != 0) {
        ReportSaveFailure(path, std::string("not replaced, as it could not be read at start-up (") +
                                    PL_ErrorText(read_error) + ")");
        return false;
    }
    std::string text = FileText(file);
    // Zeroed so that an old errno value is not reported as the reason; if the save fails without
    // setting one, EIO is given.
    errno = 0;
    if (PL_SaveFile(path, text.data(), text.size(), how) != 0) {
        ReportSaveFailure(path, PL_ErrorText(errno != 0 ? errno : EIO));
        return false;
    }
    return true;
}

int M_WriteConfigFiles(void)
{
    save_failures.clear();
    // Both results are taken before they are combined. Joining the two calls with && would skip
    // the extra file whenever the main one failed.
    bool main_ok = SaveFile(&config_main, config_main.path, PL_SAVE_SETTINGS);
    bool extra_ok = SaveFile(&config_extra, config_extra.path, PL_SAVE_SETTINGS);
    return main_ok && extra_ok ? 1 : 0;
}

int M_WriteConfigFilesTo(const char *main_path, const char *extra_path)
{
    // The tables' own paths are never replaced, so the normal files stay the save target.
    save_failures.clear();
    // PL_SAVE_SCRATCH also passes by the start-up read check in SaveFile. A null path makes that
    // file, and so the whole result, count as failed, but the other file is still written.
    bool main_ok = SaveFile(&config_main, main_path, PL_SAVE_SCRATCH);
    bool extra_ok = SaveFile(&config_extra, extra_path, PL_SAVE_SCRATCH);
    return main_ok && extra_ok ? 1 : 0;
}

const char *M_SaveFailureText(void)
{
    return save_failures.c_str();
}

const char *M_ReadFailureText(void)
{
    return read_failures.c_str();
}

// ============================================================================== paths and
// directories

void M_ChooseConfigFileNames(const char *main_name, const char *extra_name)
{
    // The pointers are kept without copying, so the text must stay valid until M_ReadConfigFiles
    // has joined it to the directory.
    main_file_name = main_name;
    extra_file_name = extra_name;
}

static const char *ExeDirectory(void)
{
    // exe_directory may still be null if it was not recorded yet; the strcmp calls and joins that
    // use this need a real string.
    return exe_directory != nullptr ? exe_directory : "";
}

static const char *ConfigDirectory(void)
{
    return config_directory != nullptr ? config_directory : "";
}

void M_UseConfigDirectory(const char *directory)
{
    // Freed before the new copy is made, so directory must not point into the old value.
    free(config_directory);
    // M_ReadConfigFiles joins the file name straight onto this text, so a directory has to end in
    // a separator: "/home/p/cfg/" works, while "/home/p/cfg" would put the name onto "cfg".
    config_directory = M_DupString(directory != nullptr ? directory : ExeDirectory());
    if (strcmp(config_directory, ExeDirectory()) != 0) {
        printf("Using %s for configuration and saves\n", config_directory);
    }
    M_CreateDirectory(config_directory);
}

int M_ConfigBesideExecutable(void)
{
    // Compares the two texts and not the folders they lead to, so the same folder spelled another
    // way counts as a different one.
    return strcmp(ConfigDirectory(), ExeDirectory()) == 0 ? 1 : 0;
}

static void SetPath(ConfigFile *file, char *path)
{
    // Takes ownership of path, which must be null or a heap string other than the current one.
    // Freeing a null old path is harmless.
    free(file->path);
    file->path = path;
}

void M_ReadConfigFiles(void)
{
    // Bound before the files are loaded, since an entry for an unbound row is dropped.
    M_LinkStringVariable("autoload_path", &autoload_path);

    int i = M_ArgIndexWithValues("-config", 1);
    if (i > 0) {
        // A path from the command line is used as given, without the configuration directory in
        // front. It is copied because the table frees its path later, and the argument's memory is
        // not the table's to free.
        SetPath(&config_main, M_DupString(myargv[i + 1]));
        printf("\tdefault file: %s\n", config_main.path);
    } else {
        SetPath(&config_main, M_StringJoin(ConfigDirectory(), main_file_name));
    }
    printf("saving config in %s\n", config_main.path);

    i = M_ArgIndexWithValues("-extraconfig", 1);
    if (i > 0) {
        SetPath(&config_extra, M_DupString(myargv[i + 1]));
        printf("        extra configuration file: %s\n", config_extra.path);
    } else {
        SetPath(&config_extra, M_StringJoin(ConfigDirectory(), extra_file_name));
    }

    // Both paths are set by now, as LoadFile opens them and names them in its reports. Every
    // binding the program wants filled must be made before this point. A failure with the main
    // file does not keep the extra one from being read.
    read_failures.clear();
    LoadFile(&config_main);
    LoadFile(&config_extra);
}

char *M_SavegameDirectory(const char *data_file_name)
{
    // A one-character string, so that the separator can be passed to M_StringJoin among the other
    // pieces.
    const char separator[2] = {PL_DirSeparator(), '\0'};

    // The cases are tried in order: -savedir beats -cdrom, and both beat the choice by
    // configuration directory. Each branch returns a new heap string, which the caller has to
    // free.
    int i = M_ArgIndexWithValues("-savedir", 1);
    if (i > 0) {
        const char *directory = myargv[i + 1];
        if (!M_FileReadable(directory)) {
            M_CreateDirectory(directory);
        }
        // The separator is added so that a file name can be joined on directly: "-savedir /tmp/s"
        // gives "/tmp/s/".
        char *result = M_StringJoin(directory, separator);
        printf("Save directory changed to %s.\n", result);
        return result;
    }
    if (M_ArgPresent("-cdrom")) {
        return M_DupString(ConfigDirectory());
    }
    // With the settings beside the program, no savegames folder is made.
    if (strcmp(ConfigDirectory(), ExeDirectory()) == 0) {
        return M_DupString("");
    }
    // With the directory "/home/p/cfg/" and the data file quolm.wad, the result is
    // "/home/p/cfg/savegames/quolm.wad/". The outer folder is made before the one inside it, and
    // each data file has its own, so saves of different games do not mix.
    char *savegames = M_StringJoin(ConfigDirectory(), "savegames");
    M_CreateDirectory(savegames);
    char *result = M_StringJoin(savegames, separator, data_file_name, separator);
    M_CreateDirectory(result);
    free(savegames);
    return result;
}

static const char music_pack_readme[] =
    "Extract music packs into this directory in .flac or .ogg format;\n"
    "they will be automatically loaded based on filename to replace the\n"
    "in-game music with high quality versions.\n"
    "\n"
    "For more information check here:\n"
    "\n"
    "  <https://www.fenlow-engine.net/wiki/index.php/Digital_music_packs>\n"
    "\n";

void M_SetMusicPackDir(void)
{
    // Belongs after M_ReadConfigFiles: a path read from the file is then already in the variable
    // and is kept.
    ConfigVariable *variable = M_LookupVariable("music_pack_path");
    bool bound = variable->bound && variable->kind == DEFAULT_STRING;
    if (bound) {
        const char *current = *static_cast<char **>(variable->location);
        // A path that is already set ends the work before the disk is touched, so once the default
        // has been saved, later starts make no folders and write no README.
        if (current != nullptr && current[0] != '\0') {
            return;
        }
    }

    char *pref_path = SDL_GetPrefPath("", "fenlow-vorn");
    if (pref_path == nullptr) {
        printf("M_SetMusicPackDir: SDL_GetPrefPath failed, music pack directory not set\n");
        return;
    }
    // SDL_GetPrefPath returns a path that ends in a separator, so the folder name is joined on
    // without another.
    char *music_pack_path = M_StringJoin(pref_path, "music-packs");
    M_CreateDirectory(pref_path);
    M_CreateDirectory(music_pack_path);
    // An unbound row has nowhere to store the path, but the folder and its README are still made.
    if (bound) {
        // ParseValue stores its own copy, so music_pack_path can be freed below without leaving
        // the variable dangling.
        ParseValue(variable, music_pack_path);
    }

    const char separator[2] = {PL_DirSeparator(), '\0'};
    char *readme_path = M_StringJoin(music_pack_path, separator, "README.txt");
    // The size less one leaves the terminating NUL out of the file.
    M_WriteWholeFile(readme_path, music_pack_readme, sizeof(music_pack_readme) - 1);

    free(readme_path);
    free(music_pack_path);
    // This string was allocated by SDL and goes back through SDL_free; the joined paths above come
    // from this program's own helpers and go through free.
    SDL_free(pref_path);
}

// ============================================================================== test support

void M_SetReplaceFailureForTest(int fail)
{
    // Makes the rename step of a save fail with EIO, so a test can check that the old file stays
    // in place; passing 0 turns the failure off again.
    PL_SetSaveFailureForTest(fail ? PL_SAVE_STEP_RENAME : -1, EIO, 0);
}

void M_ResetConfigForTest(void)
{
    for (ConfigFile *file : {&config_main, &config_extra}) {
        for (int i = 0; i < file->count; ++i) {
            ConfigVariable *variable = &file->variables[i];
            // Forgets the addresses so that no later load or save reaches a variable of an earlier
            // test that has gone out of scope. The strings handed out stay allocated, since
            // program variables may still point at them.
            variable->location = nullptr;
            variable->stored_scan_code = 0;
            variable->translated_key = 0;
            variable->bound = 0;
        }
        // Frees the path and leaves it null, so a save before the next M_ReadConfigFiles writes
        // nothing.
        SetPath(file, nullptr);
    }
    main_file_name = "";
    extra_file_name = "";
    free(config_directory);
    config_directory = nullptr;
    // Otherwise the value loaded by one test would still be there as the default of the next.
    autoload_path = empty_autoload_path;
    ReadError(&config_main) = 0;
    ReadError(&config_extra) = 0;
    save_failures.clear();
    read_failures.clear();
    // Undoes M_SetReplaceFailureForTest too, so a failure set by one test does not break the saves
    // of another.
    PL_SetSaveFailureForTest(-1, 0, 0);
}
