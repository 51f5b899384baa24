// keyboard: the three keyboard windows, their rows per game, the key groups with the
// duplicate-clearing rule, and the keyboard options.
#include "setup/keyboard.h"

#include <cstddef>

#include "config/m_config.h"
#include "config/m_controls.h"
#include "setup/execute.h"
#include "setup/keyinput.h"
#include "setup/mode.h"
#include "ui/ts_button.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_label.h"
#include "ui/ts_scrollpane.h"
#include "ui/ts_sdl.h"
#include "ui/ts_separator.h"
#include "ui/ts_strut.h"
#include "ui/ts_table.h"
#include "ui/ts_window.h"

// Builds the keyboard windows as tables of rows, where a row ties a label to the address of a
// control variable and the field edits that variable directly. The current game decides which rows
// and sections appear, so one set of static tables serves all four games. A captured key reaches
// ClearDuplicateKeys through the field's "set" signal, which zeroes the same key elsewhere in its
// group. BindKeyboardSettings has to run before the configuration is read, because the initial
// values here serve as the defaults.
static int vanilla_keyboard_mapping = 1;
// Bound and shown under the same test, for Pellox only; in the other games it stays at 1 and has
// no configuration row.
static int runcentering = 1;

// The "Always run" box's own value, taken from joyb_speed each time the window opens: the game
// runs always when joyb_speed names no real button (above 19).
static int always_run = 0;

// Shared by the main window and, through NewKeyListWindow, by both key list windows.
static const char *const help_page = "/setup-keyboard";

// --- Key groups ----------------------------------------------------------------------------------

// A key is bound to one action of a group only; each list ends with none.
static int *const gameplay_keys[] = {
    &key_left,
    &key_right,
    &key_up,
    &key_down,
    &key_alt_up,
    &key_alt_down,
    &key_reverse,
    &key_toggleautorun,
    &key_togglenovert,
    &key_strafeleft,
    &key_straferight,
    &key_fire,
    &key_alt_strafeleft,
    &key_alt_straferight,
    &key_use,
    &key_strafe,
    &key_speed,
    &key_jump,
    &key_flyup,
    &key_flydown,
    &key_flycenter,
    &key_lookup,
    &key_lookdown,
    &key_lookcenter,
    &key_invleft,
    &key_invright,
    &key_invquery,
    &key_invUse,
    &key_invPop,
    &key_mission,
    &key_invKey,
    &key_invHome,
    &key_invEnd,
    &key_invDrop,
    &key_useartifact,
    &key_pause,
    &key_useHealth,
    &key_weapon1,
    &key_weapon2,
    &key_weapon3,
    &key_weapon4,
    &key_weapon5,
    &key_weapon6,
    &key_weapon7,
    &key_weapon8,
    &key_arti_quartz,
    &key_arti_urn,
    &key_arti_bomb,
    &key_arti_tome,
    &key_arti_ring,
    &key_arti_chaosdevice,
    &key_arti_shadowsphere,
    &key_arti_wings,
    &key_arti_torch,
    &key_arti_morph,
    &key_arti_all,
    &key_arti_health,
    &key_arti_poisonbag,
    &key_arti_blastradius,
    &key_arti_teleport,
    &key_arti_teleportother,
    &key_arti_egg,
    &key_arti_invulnerability,
    &key_prevweapon,
    &key_nextweapon,
    &key_demospeed,
    nullptr,
};

// key_menu_confirm and key_menu_abort have rows in "Other keys" but are not members here, so
// either may hold a key that another action also uses.
static int *const menu_nav_keys[] = {
    &key_menu_activate, &key_menu_up,      &key_menu_down, &key_menu_left, &key_menu_right,
    &key_menu_back,     &key_menu_forward, &key_menu_del,  nullptr,
};

// Membership does not follow the "Shortcut keys" rows on screen: key_pause and key_demospeed are
// listed there but belong to gameplay_keys, and key_demo_quit is in no group. The chat keys for
// players 5 to 8 are in no group either.
static int *const shortcut_keys[] = {
    &key_menu_help,
    &key_menu_save,
    &key_menu_load,
    &key_menu_volume,
    &key_menu_detail,
    &key_menu_qsave,
    &key_menu_endgame,
    &key_menu_messages,
    &key_spy,
    &key_menu_qload,
    &key_menu_quit,
    &key_menu_gamma,
    &key_menu_nextlevel,
    &key_menu_reloadlevel,
    &key_menu_incscreen,
    &key_menu_decscreen,
    &key_menu_screenshot,
    &key_menu_cleanscreenshot,
    &key_message_refresh,
    &key_multi_msg,
    &key_multi_msgplayer[0],
    &key_multi_msgplayer[1],
    &key_multi_msgplayer[2],
    &key_multi_msgplayer[3],
    nullptr,
};

// A separate group lets the map share keys with play: the same arrow key can pan the map through
// key_map_north and walk through key_up without either binding clearing the other.
static int *const map_keys[] = {
    &key_map_north,   &key_map_south,     &key_map_east,    &key_map_west,   &key_map_zoomin,
    &key_map_zoomout, &key_map_toggle,    &key_map_maxzoom, &key_map_follow, &key_map_grid,
    &key_map_mark,    &key_map_clearmark, &key_map_overlay, &key_map_rotate, nullptr,
};

// A new group takes effect only once it is listed here, and it must end with nullptr, since both
// scans below stop at that entry and at nothing else.
static int *const *const key_groups[] = {gameplay_keys, menu_nav_keys, shortcut_keys, map_keys};

// Compares addresses, not key codes: the question is whether this very variable is a member,
// whatever key it holds now.
static bool InGroup(int *const *group, const int *variable)
{
    for (; *group != nullptr; ++group) {
        if (*group == variable)
            return true;
    }
    return false;
}

// Runs after the field has stored the new key, so *changed is already the key to look for.
// Example: key_use holds 'x' and the player binds 'x' to key_fire; the gameplay group contains
// key_fire, so key_use becomes 0, while a map action on 'x' keeps it. A capture begun with Shift
// held emits no "set", so this is not reached and the duplicate stays.
void ClearDuplicateKeys(TS_Widget *field, void *variable)
{
    // AddKeyRow passes the variable's address as the callback data, so the field argument is not
    // needed to find out what changed.
    int *changed = static_cast<int *>(variable);
    for (int *const *group : key_groups) {
        if (!InGroup(group, changed))
            continue;
        // The scan does not stop at the first match, because a Shift capture or values read from a
        // file can leave several members on the same key.
        for (int *const *member = group; *member != nullptr; ++member) {
            // The changed variable is itself a member and equals its own key, so without the
            // address test the new binding would be wiped at once.
            if (*member != changed && **member == *changed)
                **member = 0;
        }
    }
}

// --- Rows ----------------------------------------------------------------------------------------

void BindKeyboardSettings(void)
{
    // The address is handed over, so the variable must live as long as the program; the dialog's
    // check box edits this same integer.
    M_LinkIntVariable("vanilla_keyboard_mapping", &vanilla_keyboard_mapping);
    if (current_mission == pellox)
        M_LinkIntVariable("runcentering", &runcentering);
}

// Fills exactly two cells, label then field. Callers rely on this: the list windows have two
// columns, and the main window completes its five with AddLeftKeyRow.
void AddKeyRow(TS_Table *table, const char *label, int *variable)
{
    KeyBindingField *field = NewKeyBindingField(variable);
    // The variable goes in a second time as callback data; it must be the same one the field
    // edits, or the wrong group member would be kept.
    TS_Connect(field, "set", ClearDuplicateKeys, variable);
    TS_TableAddMany(table, TS_NewLabel(label), field);
}

// TS_CELL_ROW_END closes the row after the single heading cell, so the next label starts in the
// first column again.
void AddKeySectionHeading(TS_Table *table, const char *title, int gap)
{
    if (gap)
        TS_TableAddMany(table, TS_NewStrut(0, 1), TS_CELL_ROW_END);
    // The longest title used here, "Menu navigation", gives 21 characters with its dashes and
    // blanks, well within the buffer.
    char text[64];
    TS_Format(text, sizeof(text), " - %s - ", title);
    TS_TableAddMany(table, TS_NewLabel(text), TS_CELL_ROW_END);
}

// Holds the variable's address rather than its value, so a constant table can still show and edit
// the current binding each time a window opens.
struct KeyRow {
    const char *label;
    int *variable;
};

// The row count N is deduced from the array, so rows can be added to a table without keeping a
// count or an end marker. Called directly, it continues the section above without a heading.
template <size_t N> static void AddKeyRows(TS_Table *table, const KeyRow (&rows)[N])
{
    for (const KeyRow &row : rows)
        AddKeyRow(table, row.label, row.variable);
}

template <size_t N>
static void AddKeySection(TS_Table *table, const char *title, int gap, const KeyRow (&rows)[N])
{
    AddKeySectionHeading(table, title, gap);
    AddKeyRows(table, rows);
}

// A window of one scroll pane, 13 rows high, around a two-column table of key rows.
static TS_Window *NewKeyListWindow(const char *title, int label_width, int key_width,
                                   TS_Table **list)
{
    // The table is returned through list and is not yet part of the window; the caller fills it
    // and then passes both to FinishKeyListWindow.
    TS_Window *window = TS_NewWindow(title);
    TS_WindowSetHelp(window, help_page);
    *list = TS_NewTable(2);
    TS_TableSetColumnWidths(*list, label_width, key_width);
    return window;
}

static void FinishKeyListWindow(TS_Window *window, TS_Table *list)
{
    // Only this call puts the table into the window, so each window started with NewKeyListWindow
    // has to end here.
    TS_TableAdd(window, TS_NewScrollPane(0, 13, list));
}

// --- "Other keys" --------------------------------------------------------------------------------

static const KeyRow menu_navigation_rows[] = {
    {"Activate menu", &key_menu_activate},     {"Move cursor up", &key_menu_up},
    {"Move cursor down", &key_menu_down},      {"Move slider left", &key_menu_left},
    {"Move slider right", &key_menu_right},    {"Go to previous menu", &key_menu_back},
    {"Activate menu item", &key_menu_forward}, {"Confirm action", &key_menu_confirm},
    {"Cancel action", &key_menu_abort},        {"Delete savegame", &key_menu_del},
};

static const KeyRow shortcut_rows[] = {
    {"Pause game", &key_pause},
    {"Help screen", &key_menu_help},
    {"Save game", &key_menu_save},
    {"Load game", &key_menu_load},
    {"Sound volume", &key_menu_volume},
    {"Toggle detail", &key_menu_detail},
    {"Quick save", &key_menu_qsave},
    {"End game", &key_menu_endgame},
    {"Toggle messages", &key_menu_messages},
    {"Quick load", &key_menu_qload},
    {"Quit game", &key_menu_quit},
    {"Toggle gamma", &key_menu_gamma},
    {"Multiplayer spy", &key_spy},
    {"Go to next level", &key_menu_nextlevel},
    {"Restart level/demo", &key_menu_reloadlevel},
    {"Increase screen size", &key_menu_incscreen},
    {"Decrease screen size", &key_menu_decscreen},
    {"Save a screenshot", &key_menu_screenshot},
    {"Save a clean screenshot", &key_menu_cleanscreenshot},
    {"Display last message", &key_message_refresh},
    {"Finish recording demo", &key_demo_quit},
    {"Fast-forward demo", &key_demospeed},
};

static const KeyRow map_rows[] = {
    {"Toggle map", &key_map_toggle},    {"Zoom in", &key_map_zoomin},
    {"Zoom out", &key_map_zoomout},     {"Maximum zoom out", &key_map_maxzoom},
    {"Follow mode", &key_map_follow},   {"Pan north", &key_map_north},
    {"Pan south", &key_map_south},      {"Pan east", &key_map_east},
    {"Pan west", &key_map_west},        {"Toggle grid", &key_map_grid},
    {"Mark location", &key_map_mark},   {"Clear all marks", &key_map_clearmark},
    {"Overlay mode", &key_map_overlay}, {"Rotate mode", &key_map_rotate},
};

// The order matters: entry 0 is the general message key and entry n is the key for player n, which
// lets the dialog cut the table off at the game's player count.
static const KeyRow multiplayer_rows[] = {
    {"Send message", &key_multi_msg},           {"- to player 1", &key_multi_msgplayer[0]},
    {"- to player 2", &key_multi_msgplayer[1]}, {"- to player 3", &key_multi_msgplayer[2]},
    {"- to player 4", &key_multi_msgplayer[3]}, {"- to player 5", &key_multi_msgplayer[4]},
    {"- to player 6", &key_multi_msgplayer[5]}, {"- to player 7", &key_multi_msgplayer[6]},
    {"- to player 8", &key_multi_msgplayer[7]},
};

void OpenOtherKeysDialog(TS_Widget *widget, void *user_data)
{
    TS_Table *list;
    TS_Window *window = NewKeyListWindow("Other keys", 25, 9, &list);
    AddKeySection(list, "Menu navigation", 0, menu_navigation_rows);
    AddKeySection(list, "Shortcut keys", 1, shortcut_rows);
    AddKeySection(list, "Map", 1, map_rows);
    // Pellox keeps no chat keys in its files (it binds none), so it shows none: a key set here
    // would be lost at the next save.
    if (current_mission != pellox) {
        AddKeySectionHeading(list, "Multiplayer", 1);
        // The loop bound is inclusive because of entry 0: Quolm takes entries 0 to 8, nine rows,
        // and Vorn and Brevane take 0 to 4, five rows.
        int players = current_mission == quolm ? 8 : 4;
        for (int row = 0; row <= players; ++row)
            AddKeyRow(list, multiplayer_rows[row].label, multiplayer_rows[row].variable);
    }
    FinishKeyListWindow(window, list);
}

// --- "Extra keyboard controls" -------------------------------------------------------------------

static const KeyRow vorn_view_rows[] = {
    {"Look up [*]", &key_lookup},
    {"Look down [*]", &key_lookdown},
    {"Center view [*]", &key_lookcenter},
};

// Same variables as vorn_view_rows, with plain labels for the other three games.
static const KeyRow view_rows[] = {
    {"Look up", &key_lookup},
    {"Look down", &key_lookdown},
    {"Center view", &key_lookcenter},
};

static const KeyRow movement_rows[] = {
    {"Move Forward (alt.)", &key_alt_up},
    {"Move Backward (alt.)", &key_alt_down},
    {"Strafe Left (alt.)", &key_alt_strafeleft},
    {"Strafe Right (alt.)", &key_alt_straferight},
    {"Toggle always run", &key_toggleautorun},
    {"Toggle vert. mouse", &key_togglenovert},
    {"Quick Reverse", &key_reverse},
};

static const KeyRow flying_rows[] = {
    {"Fly up", &key_flyup},
    {"Fly down", &key_flydown},
    {"Fly center", &key_flycenter},
};

static const KeyRow inventory_rows[] = {
    {"Inventory left", &key_invleft},
    {"Inventory right", &key_invright},
};

static const KeyRow pellox_inventory_rows[] = {
    {"Home", &key_invHome},     {"End", &key_invEnd},          {"Query", &key_invquery},
    {"Drop", &key_invDrop},     {"Show weapons", &key_invPop}, {"Show mission", &key_mission},
    {"Show keys", &key_invKey}, {"Use", &key_invUse},          {"Use health", &key_useHealth},
};

// Kept apart from inventory_rows because Pellox shares the left and right keys but has its own
// "Use" row, on key_invUse.
static const KeyRow artifact_use_rows[] = {
    {"Use artifact", &key_useartifact},
};

static const KeyRow brevane_artifact_rows[] = {
    {"Quartz Flask", &key_arti_quartz},
    {"Mystic Urn", &key_arti_urn},
    {"Timebomb", &key_arti_bomb},
    {"Tome of Power", &key_arti_tome},
    {"Ring of Invincibility ", &key_arti_ring},
    {"Chaos Device", &key_arti_chaosdevice},
    {"Shadowsphere", &key_arti_shadowsphere},
    {"Wings of Wrath", &key_arti_wings},
    {"Torch", &key_arti_torch},
    {"Morph Ovum", &key_arti_morph},
};

static const KeyRow quolm_artifact_rows[] = {
    {"One of each", &key_arti_all},       {"Quartz Flask", &key_arti_health},
    {"Flechette", &key_arti_poisonbag},   {"Disc of Repulsion", &key_arti_blastradius},
    {"Chaos Device", &key_arti_teleport}, {"Banishment Device", &key_arti_teleportother},
    {"Porkalator", &key_arti_egg},        {"Icon of the Defender", &key_arti_invulnerability},
};

static const KeyRow weapon_rows[] = {
    {"Weapon 1", &key_weapon1},           {"Weapon 2", &key_weapon2},
    {"Weapon 3", &key_weapon3},           {"Weapon 4", &key_weapon4},
    {"Weapon 5", &key_weapon5},           {"Weapon 6", &key_weapon6},
    {"Weapon 7", &key_weapon7},           {"Weapon 8", &key_weapon8},
    {"Previous weapon", &key_prevweapon}, {"Next weapon", &key_nextweapon},
};

// Sections depend on the game. Vorn gets View, Movement and Weapons alone; Pellox adds an
// Inventory of 11 rows, 2 shared and 9 of its own; Brevane and Quolm add Flying, a three-row
// Inventory and their own Artifacts.
void OpenExtraKeysDialog(TS_Widget *widget, void *user_data)
{
    TS_Table *list;
    TS_Window *window = NewKeyListWindow("Extra keyboard controls", 21, 9, &list);
    bool vorn_game = current_mission == vorn;
    bool flying = current_mission == brevane || current_mission == quolm;
    if (vorn_game)
        AddKeySection(list, "View", 0, vorn_view_rows);
    else
        AddKeySection(list, "View", 0, view_rows);
    AddKeySection(list, "Movement", 0, movement_rows);
    if (flying)
        AddKeySection(list, "Flying", 1, flying_rows);
    if (!vorn_game) {
        AddKeySection(list, "Inventory", 1, inventory_rows);
        // These rows carry no heading of their own, so they must follow directly after the
        // Inventory section to appear under it.
        if (current_mission == pellox)
            AddKeyRows(list, pellox_inventory_rows);
        if (flying)
            AddKeyRows(list, artifact_use_rows);
    }
    if (current_mission == brevane)
        AddKeySection(list, "Artifacts", 1, brevane_artifact_rows);
    if (current_mission == quolm)
        AddKeySection(list, "Artifacts", 1, quolm_artifact_rows);
    // The blank row before the heading is left out for Vorn, whose list then has no gaps at all.
    AddKeySection(list, "Weapons", vorn_game ? 0 : 1, weapon_rows);
    FinishKeyListWindow(window, list);
}

// --- "Keyboard configuration" --------------------------------------------------------------------

static void OnAlwaysRunChanged(TS_Widget *widget, void *user_data)
{
    // 29 lies above the limit of 19 that OpenKeyboardDialog tests, so the box is ticked again at
    // the next opening; 2 lies below it. Clearing the box stores 2 whatever button number was
    // there before.
    joyb_speed = always_run ? 29 : 2;
}

// A row of the left column: label, key and the empty gap column.
static void AddLeftKeyRow(TS_Table *table, const char *label, int *variable)
{
    // Together with the empty cell this makes three of the main window's five cells; an AddKeyRow
    // after it fills the remaining two.
    AddKeyRow(table, label, variable);
    TS_TableAdd(table, TS_CELL_EMPTY);
}

void OpenKeyboardDialog(TS_Widget *widget, void *user_data)
{
    // Has to come before the check box is built on always_run, since joyb_speed may have changed
    // since the last opening. A value of 19 gives 0, and 20 or 29 gives 1.
    always_run = joyb_speed > 19 ? 1 : 0;

    TS_Window *window = TS_NewWindow("Keyboard configuration");
    TS_WindowSetHelp(window, help_page);
    TS_TableSetColumnCount(window, 5);
    // Label, key, a two-cell-wide gap, label, key.
    TS_TableSetColumnWidths(window, 15, 8, 2, 15, 8);

    // Each entry is one screen row, left half then right half, so "Turn Left" stands beside "Run".
    static const KeyRow movement[][2] = {
        {{"Move Forward", &key_up}, {"Strafe Left", &key_strafeleft}},
        {{"Move Backward", &key_down}, {"Strafe Right", &key_straferight}},
        {{"Turn Left", &key_left}, {"Run", &key_speed}},
        {{"Turn Right", &key_right}, {"Strafe On", &key_strafe}},
    };
    TS_TableAdd(window, TS_NewSeparator("Movement"));
    for (const auto &pair : movement) {
        AddLeftKeyRow(window, pair[0].label, pair[0].variable);
        AddKeyRow(window, pair[1].label, pair[1].variable);
    }
    // Jump fills only the left half of its row, and Brevane gets no jump row.
    if (current_mission == vorn)
        AddLeftKeyRow(window, "Jump [*]", &key_jump);
    else if (current_mission == quolm || current_mission == pellox)
        AddLeftKeyRow(window, "Jump", &key_jump);

    TS_TableAdd(window, TS_NewSeparator("Action"));
    AddLeftKeyRow(window, "Fire/Attack", &key_fire);
    AddKeyRow(window, "Use", &key_use);
    // Five cells again: each button spreads over a label and key column pair, with the gap column
    // left empty between them.
    TS_TableAddMany(window, TS_NewButtonCb("More controls...", OpenExtraKeysDialog, nullptr),
                    TS_CELL_SPAN_RIGHT, TS_CELL_EMPTY,
                    TS_NewButtonCb("Other keys...", OpenOtherKeysDialog, nullptr),
                    TS_CELL_SPAN_RIGHT);

    TS_TableAdd(window, TS_NewSeparator("Misc."));
    TS_CheckBox *run = TS_NewCheckBox("Always run", &always_run);
    // The box edits only always_run; this callback carries the choice over to joyb_speed, the
    // variable the game reads.
    TS_Connect(run, "changed", OnAlwaysRunChanged, nullptr);
    TS_TableAddMany(window, run, TS_CELL_ROW_END);
    if (current_mission == pellox)
        TS_TableAddMany(window, TS_NewCheckBox("Run centers view", &runcentering), TS_CELL_ROW_END);
    // The label states the opposite of the variable, hence the inverted box: the default of 1
    // shows it unticked, and ticking it stores 0.
    TS_TableAddMany(
        window, TS_NewInvertedCheckBox("Use native keyboard mapping", &vanilla_keyboard_mapping),
        TS_CELL_ROW_END);

    // Replaces the window's middle action; the other two slots are left as TS_NewWindow set them.
    TS_WindowSetAction(window, 1, NewTestButton());
}
