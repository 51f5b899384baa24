// m_controls: the control variables with their defaults as initial values, and one table of
// (configuration name, variable) per binding routine, bound in table order.
#include "config/m_controls.h"

#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "config/m_config.h"

// Key codes of the toolkit that the defaults use.
enum {
    // In-memory key codes. Keys that print a character have no entry here: the defaults below use
    // the character itself, such as 'w' or '/'. A key row is stored in the file as a scan code and
    // turned back into a key code when read, so a value changed here must still agree with the
    // matching entry of scan_to_key, or a saved key comes back as a different one.
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_BACKSPACE = 127,
    KEY_CTRL = 157,
    KEY_LEFT = 172,
    KEY_UP = 173,
    KEY_RIGHT = 174,
    KEY_DOWN = 175,
    KEY_SHIFT = 182,
    KEY_ALT = 184,
    KEY_CAPSLOCK = 186,
    KEY_F1 = 187,
    KEY_F2 = 188,
    KEY_F3 = 189,
    KEY_F4 = 190,
    KEY_F5 = 191,
    KEY_F6 = 192,
    KEY_F7 = 193,
    KEY_F8 = 194,
    KEY_F9 = 195,
    KEY_F10 = 196,
    KEY_HOME = 199,
    KEY_PAGEUP = 201,
    KEY_END = 207,
    KEY_PAGEDOWN = 209,
    KEY_INSERT = 210,
    KEY_DELETE = 211,
    KEY_F11 = 215,
    KEY_F12 = 216,
    KEY_PAUSE = 255,
};

// ------------------------------------------------------------------------------ variables

int key_right = KEY_RIGHT, key_left = KEY_LEFT, key_up = KEY_UP, key_alt_up = 'w';
// These initial values double as the configuration defaults. Binding never changes a variable, so
// what stands here stays in force, and is what gets written, until a file sets the row.
int key_down = KEY_DOWN, key_alt_down = 's';
int key_strafeleft = ',', key_alt_strafeleft = 'a', key_straferight = '.';
int key_alt_straferight = 'd';
int key_fire = KEY_CTRL, key_use = ' ', key_strafe = KEY_ALT, key_speed = KEY_SHIFT;
int key_demospeed = '+';
// Button numbers count from 0, so 0 is a real button here, unlike the key variables, where 0 is
// used for no key.
int mouseb_fire = 0, mouseb_strafe = 1, mouseb_forward = 2, mouseb_speed = 3;
int joyb_fire = 0, joyb_strafe = 1, joyb_use = 3, joyb_speed = 2;
// Starts at -1 rather than 0 because joystick button 0 is already the default of joyb_fire; -1
// matches no button number.
int joyb_menu_activate = -1, joyb_toggle_automap = -1, joyb_strafeleft = -1;
int joyb_straferight = -1;
int mouseb_strafeleft = -1, mouseb_straferight = -1, mouseb_turnleft = -1, mouseb_turnright = -1;
// dclick_use is neither a key nor a button number, but it can sit in the same table because
// binding only needs the address of an int.
int mouseb_use = -1, mouseb_backward = -1, dclick_use = 1;
int key_pause = KEY_PAUSE, key_message_refresh = KEY_ENTER, key_lookup = KEY_PAGEDOWN;
int key_lookdown = KEY_DELETE, key_lookcenter = KEY_END, key_jump = '/';
int mouseb_jump = -1, joyb_jump = -1, mouseb_mouselook = -1, mouseb_reverse = -1;
// 0 leaves a key control without a default key; scan_to_key also gives 0 where it knows no key.
int key_reverse = 0, key_toggleautorun = KEY_CAPSLOCK, key_togglenovert = 0;

int key_weapon1 = '1', key_weapon2 = '2', key_weapon3 = '3', key_weapon4 = '4';
int key_weapon5 = '5', key_weapon6 = '6', key_weapon7 = '7', key_weapon8 = '8';
int key_prevweapon = 0, key_nextweapon = 0, joyb_prevweapon = -1, joyb_nextweapon = -1;
// Button defaults may overlap between groups: 3 is also the default of mouseb_speed and
// mouseb_mapzoomin, and 4 that of mouseb_mapzoomout. Nothing in this file checks for two controls
// on one button or key.
int mouseb_prevweapon = 4, mouseb_nextweapon = 3;

int key_map_north = KEY_UP, key_map_south = KEY_DOWN, key_map_east = KEY_RIGHT;
int key_map_west = KEY_LEFT;
int key_map_zoomin = '=', key_map_zoomout = '-', key_map_toggle = KEY_TAB, key_map_maxzoom = '0';
int key_map_follow = 'f', key_map_grid = 'g', key_map_mark = 'm', key_map_clearmark = 'c';
int key_map_overlay = 'o', key_map_rotate = 'r';
int mouseb_mapzoomin = 3, mouseb_mapzoomout = 4, mouseb_mapmaxzoom = -1, mouseb_mapfollow = -1;

int key_menu_activate = KEY_ESCAPE, key_menu_up = KEY_UP, key_menu_down = KEY_DOWN;
int key_menu_left = KEY_LEFT, key_menu_right = KEY_RIGHT;
int key_menu_back = KEY_BACKSPACE, key_menu_forward = KEY_ENTER, key_menu_confirm = 'y';
int key_menu_abort = 'n';
int key_menu_help = KEY_F1, key_menu_save = KEY_F2, key_menu_load = KEY_F3;
int key_menu_volume = KEY_F4, key_menu_detail = KEY_F5;
int key_menu_qsave = KEY_F6, key_menu_endgame = KEY_F7, key_menu_messages = KEY_F8;
int key_menu_qload = KEY_F9, key_menu_quit = KEY_F10;
int key_menu_gamma = KEY_F11, key_menu_incscreen = '=', key_menu_decscreen = '-';
int key_menu_screenshot = 0, key_menu_cleanscreenshot = 0, key_menu_del = KEY_DELETE;
int key_demo_quit = 'q', key_spy = KEY_F12, key_menu_nextlevel = 0, key_menu_reloadlevel = 0;

int key_flyup = KEY_PAGEUP, key_flydown = KEY_INSERT, key_flycenter = KEY_HOME;
int key_invleft = '[', key_invright = ']', key_useartifact = KEY_ENTER;
int mouseb_invleft = -1, mouseb_invright = -1, mouseb_useartifact = -1;
int joyb_invleft = -1, joyb_invright = -1, joyb_useartifact = -1, joyb_flyup = -1;
int joyb_flydown = -1, joyb_flycenter = -1;
// key_arti_tome shares its default, backspace, with key_arti_all from the artifact group. They are
// separate variables in separate tables, so binding one group does not bring in the other's row.
int key_arti_quartz = 0, key_arti_urn = 0, key_arti_bomb = 0, key_arti_tome = KEY_BACKSPACE;
int key_arti_ring = 0;
int key_arti_chaosdevice = 0, key_arti_shadowsphere = 0, key_arti_wings = 0, key_arti_torch = 0;
int key_arti_morph = 0;

int key_arti_all = KEY_BACKSPACE, key_arti_health = '\\', key_arti_poisonbag = '0';
int key_arti_blastradius = '9';
// The digits '5' to '8' used by this group are also the defaults of key_weapon5 to key_weapon8.
int key_arti_teleport = '8', key_arti_teleportother = '7', key_arti_egg = '6';
int key_arti_invulnerability = '5';

int key_useHealth = 'h', key_invquery = 'q', key_mission = 'w', key_invPop = 'z';
int key_invKey = 'k';
// key_invUse is a variable of its own, not another spelling of key_useartifact, although both
// start as the enter key. Changing one leaves the other alone.
int key_invHome = KEY_HOME, key_invEnd = KEY_END, key_invUse = KEY_ENTER;
int key_invDrop = KEY_BACKSPACE, mouseb_invuse = -1;

int key_multi_msg = 't';
// Entry i belongs to the configuration name ending in i + 1, so entry 0 is "key_multi_msgplayer1".
// The array length is also the upper limit that M_LinkChatControls puts on its count.
int key_multi_msgplayer[8] = {0, 0, 0, 0, 0, 0, 0, 0};

// ------------------------------------------------------------------------------ binding tables

struct ControlRow {
    // Must match a row of config_main or config_extra exactly, including upper and lower case. A
    // name found in neither table ends the program with a fatal error when the group is bound.
    const char *name;
    // The configuration row keeps this address for later reads and writes, so it must point to a
    // variable that lives for the whole run, as the globals above do.
    int *variable;
};

// The order of rows here does not decide the order in the saved file, which follows the
// configuration tables. The jump rows also appear in pellox_controls; binding them twice is
// harmless because both tables give the same address.
static const ControlRow common_controls[] = {
    {"key_right", &key_right},
    {"key_left", &key_left},
    {"key_up", &key_up},
    {"key_alt_up", &key_alt_up},
    {"key_down", &key_down},
    {"key_alt_down", &key_alt_down},
    {"key_strafeleft", &key_strafeleft},
    {"key_alt_strafeleft", &key_alt_strafeleft},
    {"key_straferight", &key_straferight},
    {"key_alt_straferight", &key_alt_straferight},
    {"key_fire", &key_fire},
    {"key_use", &key_use},
    {"key_strafe", &key_strafe},
    {"key_speed", &key_speed},
    {"key_demospeed", &key_demospeed},
    {"mouseb_fire", &mouseb_fire},
    {"mouseb_strafe", &mouseb_strafe},
    {"mouseb_forward", &mouseb_forward},
    {"mouseb_speed", &mouseb_speed},
    {"joyb_fire", &joyb_fire},
    {"joyb_strafe", &joyb_strafe},
    {"joyb_use", &joyb_use},
    {"joyb_speed", &joyb_speed},
    {"joyb_menu_activate", &joyb_menu_activate},
    {"joyb_toggle_automap", &joyb_toggle_automap},
    {"joyb_strafeleft", &joyb_strafeleft},
    {"joyb_straferight", &joyb_straferight},
    {"mouseb_strafeleft", &mouseb_strafeleft},
    {"mouseb_straferight", &mouseb_straferight},
    {"mouseb_turnleft", &mouseb_turnleft},
    {"mouseb_turnright", &mouseb_turnright},
    {"mouseb_use", &mouseb_use},
    {"mouseb_backward", &mouseb_backward},
    {"dclick_use", &dclick_use},
    {"key_pause", &key_pause},
    {"key_message_refresh", &key_message_refresh},
    {"key_lookup", &key_lookup},
    {"key_lookdown", &key_lookdown},
    {"key_lookcenter", &key_lookcenter},
    {"key_jump", &key_jump},
    {"mouseb_jump", &mouseb_jump},
    {"joyb_jump", &joyb_jump},
    {"mouseb_mouselook", &mouseb_mouselook},
    {"mouseb_reverse", &mouseb_reverse},
    {"key_reverse", &key_reverse},
    {"key_toggleautorun", &key_toggleautorun},
    {"key_togglenovert", &key_togglenovert},
};

static const ControlRow weapon_controls[] = {
    {"key_weapon1", &key_weapon1},
    {"key_weapon2", &key_weapon2},
    {"key_weapon3", &key_weapon3},
    {"key_weapon4", &key_weapon4},
    {"key_weapon5", &key_weapon5},
    {"key_weapon6", &key_weapon6},
    {"key_weapon7", &key_weapon7},
    {"key_weapon8", &key_weapon8},
    {"key_prevweapon", &key_prevweapon},
    {"key_nextweapon", &key_nextweapon},
    {"joyb_prevweapon", &joyb_prevweapon},
    {"joyb_nextweapon", &joyb_nextweapon},
    {"mouseb_prevweapon", &mouseb_prevweapon},
    {"mouseb_nextweapon", &mouseb_nextweapon},
};

static const ControlRow automap_controls[] = {
    {"key_map_north", &key_map_north},         {"key_map_south", &key_map_south},
    {"key_map_east", &key_map_east},           {"key_map_west", &key_map_west},
    {"key_map_zoomin", &key_map_zoomin},       {"key_map_zoomout", &key_map_zoomout},
    {"key_map_toggle", &key_map_toggle},       {"key_map_maxzoom", &key_map_maxzoom},
    {"key_map_follow", &key_map_follow},       {"key_map_grid", &key_map_grid},
    {"key_map_mark", &key_map_mark},           {"key_map_clearmark", &key_map_clearmark},
    {"key_map_overlay", &key_map_overlay},     {"key_map_rotate", &key_map_rotate},
    {"mouseb_mapzoomin", &mouseb_mapzoomin},   {"mouseb_mapzoomout", &mouseb_mapzoomout},
    {"mouseb_mapmaxzoom", &mouseb_mapmaxzoom}, {"mouseb_mapfollow", &mouseb_mapfollow},
};

static const ControlRow menu_controls[] = {
    {"key_menu_activate", &key_menu_activate},
    {"key_menu_up", &key_menu_up},
    {"key_menu_down", &key_menu_down},
    {"key_menu_left", &key_menu_left},
    {"key_menu_right", &key_menu_right},
    {"key_menu_back", &key_menu_back},
    {"key_menu_forward", &key_menu_forward},
    {"key_menu_confirm", &key_menu_confirm},
    {"key_menu_abort", &key_menu_abort},
    {"key_menu_help", &key_menu_help},
    {"key_menu_save", &key_menu_save},
    {"key_menu_load", &key_menu_load},
    {"key_menu_volume", &key_menu_volume},
    {"key_menu_detail", &key_menu_detail},
    {"key_menu_qsave", &key_menu_qsave},
    {"key_menu_endgame", &key_menu_endgame},
    {"key_menu_messages", &key_menu_messages},
    {"key_menu_qload", &key_menu_qload},
    {"key_menu_quit", &key_menu_quit},
    {"key_menu_gamma", &key_menu_gamma},
    {"key_menu_incscreen", &key_menu_incscreen},
    {"key_menu_decscreen", &key_menu_decscreen},
    {"key_menu_screenshot", &key_menu_screenshot},
    {"key_menu_cleanscreenshot", &key_menu_cleanscreenshot},
    {"key_menu_del", &key_menu_del},
    {"key_demo_quit", &key_demo_quit},
    {"key_spy", &key_spy},
    {"key_menu_nextlevel", &key_menu_nextlevel},
    {"key_menu_reloadlevel", &key_menu_reloadlevel},
};

// The inventory rows here and the mixed-case ones in pellox_controls reach the same variables
// through different row names, so when both groups are bound, the value read last is the one that
// stays.
static const ControlRow flight_controls[] = {
    {"key_flyup", &key_flyup},
    {"key_flydown", &key_flydown},
    {"key_flycenter", &key_flycenter},
    {"key_invleft", &key_invleft},
    {"key_invright", &key_invright},
    {"key_useartifact", &key_useartifact},
    {"mouseb_invleft", &mouseb_invleft},
    {"mouseb_invright", &mouseb_invright},
    {"mouseb_useartifact", &mouseb_useartifact},
    {"joyb_invleft", &joyb_invleft},
    {"joyb_invright", &joyb_invright},
    {"joyb_useartifact", &joyb_useartifact},
    {"joyb_flyup", &joyb_flyup},
    {"joyb_flydown", &joyb_flydown},
    {"joyb_flycenter", &joyb_flycenter},
    {"key_arti_quartz", &key_arti_quartz},
    {"key_arti_urn", &key_arti_urn},
    {"key_arti_bomb", &key_arti_bomb},
    {"key_arti_tome", &key_arti_tome},
    {"key_arti_ring", &key_arti_ring},
    {"key_arti_chaosdevice", &key_arti_chaosdevice},
    {"key_arti_shadowsphere", &key_arti_shadowsphere},
    {"key_arti_wings", &key_arti_wings},
    {"key_arti_torch", &key_arti_torch},
    {"key_arti_morph", &key_arti_morph},
};

static const ControlRow artifact_controls[] = {
    {"key_arti_all", &key_arti_all},
    {"key_arti_health", &key_arti_health},
    {"key_arti_poisonbag", &key_arti_poisonbag},
    {"key_arti_blastradius", &key_arti_blastradius},
    {"key_arti_teleport", &key_arti_teleport},
    {"key_arti_teleportother", &key_arti_teleportother},
    {"key_arti_egg", &key_arti_egg},
    {"key_arti_invulnerability", &key_arti_invulnerability},
};

// The mixed-case look and inventory names are the same variables as the lower-case ones, so a
// Pellox file carries both spellings with one value.
static const ControlRow pellox_controls[] = {
    {"key_jump", &key_jump},
    {"key_lookUp", &key_lookup},
    {"key_lookDown", &key_lookdown},
    {"key_invLeft", &key_invleft},
    {"key_invRight", &key_invright},
    {"key_useHealth", &key_useHealth},
    {"key_invquery", &key_invquery},
    {"key_mission", &key_mission},
    {"key_invPop", &key_invPop},
    {"key_invKey", &key_invKey},
    {"key_invHome", &key_invHome},
    {"key_invEnd", &key_invEnd},
    {"key_invUse", &key_invUse},
    {"key_invDrop", &key_invDrop},
    {"mouseb_jump", &mouseb_jump},
    {"joyb_jump", &joyb_jump},
    {"mouseb_invleft", &mouseb_invleft},
    {"mouseb_invright", &mouseb_invright},
    {"mouseb_invuse", &mouseb_invuse},
};

static const ControlRow chat_controls[] = {
    {"key_multi_msg", &key_multi_msg},
};

// Taking the array by reference lets the compiler deduce N, so a row added to a table is bound
// without any count to update. A plain pointer parameter would lose the length and the range loop
// would not compile.
template <size_t N> static void LinkRows(const ControlRow (&rows)[N])
{
    for (const ControlRow &row : rows) {
        // The named row must be of int, hex or key kind; a string or float row aborts the program
        // here, in release builds too.
        M_LinkIntVariable(row.name, row.variable);
    }
}

// Like the other binding routines, this has to run before M_ReadConfigFiles: unbound rows are
// skipped on reading, so a group bound later would keep its defaults and then write those over the
// user's settings at the next save.
void M_LinkCommonControls(void)
{
    LinkRows(common_controls);
}

void M_LinkWeaponControls(void)
{
    LinkRows(weapon_controls);
}

void M_LinkAutomapControls(void)
{
    LinkRows(automap_controls);
}

void M_LinkMenuControls(void)
{
    LinkRows(menu_controls);
}

void M_LinkFlightControls(void)
{
    LinkRows(flight_controls);
}

void M_LinkArtifactControls(void)
{
    LinkRows(artifact_controls);
}

// Besides binding, this changes defaults in variables shared with the other groups. Call it before
// M_ReadConfigFiles, since a call afterwards would overwrite values just loaded. Its order
// relative to the other binding routines does not matter, because they store addresses and leave
// values alone.
void M_LinkPelloxControls(void)
{
    // The end key is the default of key_invEnd, so leaving key_lookcenter on it would put two
    // controls on one key. This variable has no row in pellox_controls; its row is bound by
    // M_LinkCommonControls.
    key_lookcenter = 0;
    // 'w' is the default of key_mission, so the alternative forward key is cleared.
    key_alt_up = 0;
    key_alt_down = 0;
    // Frees 'a', which key_jump takes below.
    key_alt_strafeleft = 0;
    key_alt_straferight = 0;
    // '/' is the initial value of key_jump, which moves to 'a' on the next line, so the two do not
    // meet.
    key_message_refresh = '/';
    key_jump = 'a';
    // The look keys shift along: looking up moves from page down to page up, looking down moves
    // from delete to page down, and delete then goes to key_invright. Changing one of these four
    // assignments alone can make two controls share a key.
    key_lookup = KEY_PAGEUP;
    key_lookdown = KEY_PAGEDOWN;
    key_invleft = KEY_INSERT;
    key_invright = KEY_DELETE;

    LinkRows(pellox_controls);
}

// Binds the general chat key and the keys of the first count players. A count of 4 binds
// "key_multi_msgplayer1" to "key_multi_msgplayer4"; 12 is cut to 8; zero or less binds the general
// key alone. Rows left unbound are neither read nor written.
void M_LinkChatControls(int count)
{
    LinkRows(chat_controls);
    const int players = static_cast<int>(std::size(key_multi_msgplayer));
    // Without this limit a larger count would index past the end of key_multi_msgplayer.
    if (count > players) {
        count = players;
    }
    for (int i = 0; i < count; ++i) {
        // The longest name, 19 letters and underscores plus one digit and the terminator, takes 21
        // bytes. The buffer may be reused on each pass because it serves only to look up the row,
        // whose own name stays in the configuration table.
        char name[32];
        snprintf(name, sizeof(name), "key_multi_msgplayer%i", i + 1);
        M_LinkIntVariable(name, &key_multi_msgplayer[i]);
    }
}

// ------------------------------------------------------------------------------ test support

// Every control variable with its initial value, recorded before any code can change them.
static std::vector<std::pair<int *, int>> RecordInitialValues()
{
    std::vector<std::pair<int *, int>> values;
    // A generic lambda, because each table is an array type of a different length and must be
    // passed by reference to keep that length.
    auto record = [&values](const auto &rows) {
        for (const ControlRow &row : rows) {
            values.emplace_back(row.variable, *row.variable);
        }
    };
    record(common_controls);
    record(weapon_controls);
    record(automap_controls);
    record(menu_controls);
    record(flight_controls);
    record(artifact_controls);
    // Several variables are recorded more than once, such as key_jump, which is also in
    // common_controls. Both entries hold the same value, as nothing changes between the record
    // calls, so the order of restoring does not matter.
    record(pellox_controls);
    record(chat_controls);
    // The player keys are in no table, since their names are built at run time, so they are added
    // here. The loop variable has to be a reference: with a copy, the stored address would be that
    // of a temporary and not of the array element.
    for (int &key : key_multi_msgplayer) {
        values.emplace_back(&key, key);
    }
    return values;
}

// Filled during start-up, before main runs. The variables and tables it reads have constant
// initial values, which are in place before any such start-up code. A new binding table must also
// be recorded above, or the reset will miss its variables.
static const std::vector<std::pair<int *, int>> initial_values = RecordInitialValues();

// Puts back the values from start-up, which also undoes the defaults changed by
// M_LinkPelloxControls. Bindings are left as they are; M_ResetConfigForTest clears those.
void M_ResetControlsForTest(void)
{
    for (const auto &[variable, value] : initial_values) {
        *variable = value;
    }
}
