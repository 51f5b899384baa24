// multiplayer: the start, warp and join dialogs, their shared game settings and the launches.
//
// Sections:
//   game settings         the in-memory values every dialog edits
//   data file choice      the choice list, its stand-in rows and the "Game" row
//   label lists           skills, classes and game types by game
//   game dialog           BuildGameDialog and what it reacts to (warp button, skill labels)
//   level select          the "Select level" window in map and episode mode
//   extra files/params    the "Add WADs" and "Extra command line parameters" windows
//   join dialog           "Join multiplayer game"
//   launches              LaunchLocalGame, LaunchJoinGame, AddMergeArguments
#include "setup/multiplayer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/m_config.h"
#include "core/m_misc.h"
#include "gamedata/m_loosefiles.h"
#include "setup/execute.h"
#include "setup/mode.h"
#include "setup/serverbrowser.h"
#include "ui/ts_button.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_dropdown.h"
#include "ui/ts_fileselect.h"
#include "ui/ts_inputbox.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"
#include "ui/ts_separator.h"
#include "ui/ts_strut.h"
#include "ui/ts_window.h"

// ------------------------------------------------------------------------------ game settings

constexpr int NUM_EXTRA_SLOTS = 10;

static int mp_skill = 2; // index 0..4; the game is given index + 1
static int mp_class = 0; // Quolm character class
static int mp_no_monsters = 0;
static int mp_fast_monsters = 0;
static int mp_respawn_monsters = 0;
static int mp_game_type = 0;     // co-operative, deathmatch, 2.0, 3.0 (Pellox: unused)
static int mp_items_respawn = 0; // Pellox's game type
static int mp_time_limit = 0;    // minutes; 0 is none
static int mp_udp_port = 2342;
static int mp_private = 0; // 1: do not register with the master server
static int warp_mode = 1;  // 0: by episode and map; 1: by map number
static int warp_episode = 1;
static int warp_map = 1;
static int data_file_index = -1;             // into the choice list; out of range means row 0
static const char *data_file_name = nullptr; // static: a row's name
// Strings owned by the input boxes and file selectors that edit them (malloc'ed).
static char *connect_address = nullptr;
// Slots may be filled in any order and with gaps; the launch code skips those that are null or
// empty.
static char *extra_params[NUM_EXTRA_SLOTS] = {};
static char *extra_wads[NUM_EXTRA_SLOTS] = {};

// -------------------------------------------------------------------------- data file choice

// Stand-ins when no data file of the game is installed: the game is still offered by name.
static const DataFileInfo fallback_vorn = {"vorn.wad", vorn, registered, "Vorn"};
// The mission and mode in these rows matter as much as the name: the level window passes them to
// D_EpisodeMapValid to decide which levels to offer when nothing is installed.
static const DataFileInfo fallback_brevane = {"brevane.wad", brevane, retail, "Brevane"};
static const DataFileInfo fallback_quolm = {"quolm.wad", quolm, commercial, "Quolm"};
static const DataFileInfo fallback_pellox = {"pellox1.wad", pellox, commercial, "Pellox"};

// The choice list and the dropdown labels made from it. Rebuilt only when the list changes (a
// new game chosen), so that an open dropdown's labels stay where they are.
static std::vector<const DataFileInfo *> choices;
// Holds one entry fewer than choices, because the closing null has no label. Position i therefore
// means the same row in both, which lets a dropdown index be used directly in choices.
static std::vector<const char *> choice_labels;

static const DataFileInfo *FallbackRow(void)
{
    switch (current_mission) {
    case brevane:
        return &fallback_brevane;
    case quolm:
        return &fallback_quolm;
    case pellox:
        return &fallback_pellox;
    default:
        return &fallback_vorn;
    }
}

// Builds the new list aside and replaces the old one only if the row pointers differ. A fallback
// row stands in for an empty result, so choices[0] is a real row after every call. Two installed
// files give two rows and a closing null, hence three entries and two labels.
static void RefreshChoices(void)
{
    std::vector<const DataFileInfo *> rows;
    if (const DataFileInfo **found = FoundDataFiles()) {
        for (const DataFileInfo **row = found; *row != nullptr; ++row)
            rows.push_back(*row);
    }
    if (rows.empty())
        rows.push_back(FallbackRow());
    rows.push_back(nullptr);
    if (rows == choices)
        return;
    choices = rows;
    choice_labels.clear();
    for (const DataFileInfo *row : choices)
        if (row != nullptr)
            choice_labels.push_back(row->description);
}

// The array ends with a null entry and stays valid until the list is next rebuilt, so callers
// should walk it at once rather than keep the pointer.
const DataFileInfo *const *DataFileChoices(void)
{
    RefreshChoices();
    return choices.data();
}

// Leaves out the closing null. The result is at least 1, because an empty list receives the
// fallback row.
static int ChoiceCount(void)
{
    RefreshChoices();
    return static_cast<int>(choices.size()) - 1;
}

// The chosen row; an index outside the list stands for the first row.
static const DataFileInfo *ChosenRow(void)
{
    int count = ChoiceCount();
    // The casts make one comparison cover both ends: the initial -1 becomes a very large unsigned
    // number and fails the test just as an index past the end does.
    if (static_cast<unsigned>(data_file_index) >= static_cast<unsigned>(count))
        return choices[0];
    return choices[data_file_index];
}

// The launches use the stored name, not the index, so the name has to follow every change of the
// dropdown.
static void StoreChosenName(TS_Widget *widget, void *user_data)
{
    data_file_name = ChosenRow()->name;
}

// Offers a dropdown for two or more rows and a plain label for a single one; callers treat both as
// a widget. It also settles the index and the name, so that a launch without touching the dropdown
// still names a data file.
TS_Widget *NewDataFileSelector(void)
{
    int count = ChoiceCount();
    TS_Widget *selector;
    if (count >= 2) {
        TS_Dropdown *dropdown = TS_NewDropdown(&data_file_index, choice_labels.data(), count);
        TS_Connect(dropdown, "changed", StoreChosenName, nullptr);
        selector = dropdown;
    } else {
        selector = TS_NewLabel(choices[0]->description);
    }
    // An index kept from a longer list may not fit the present one: 3 with only two rows becomes
    // 0. This must come before the next line, which uses the index without a check.
    if (static_cast<unsigned>(data_file_index) >= static_cast<unsigned>(count))
        data_file_index = 0;
    data_file_name = choices[data_file_index]->name;
    return selector;
}

// ------------------------------------------------------------------------------- label lists

constexpr int NUM_SKILLS = 5;

// The position in each skill list is the value of mp_skill. Index 2, "Hurt me plenty.", is
// launched as "-skill 3".
static const char *const vorn_skills[NUM_SKILLS] = {"I'm too young to die.", "Hey, not too rough.",
                                                    "Hurt me plenty.", "Ultra-Violence.",
                                                    "NIGHTMARE!"};
static const char *const brevane_skills[NUM_SKILLS] = {
    "Thou needeth a wet-nurse", "Yellowbellies-R-us", "Bringest them oneth",
    "Thou art a smite-meister", "Black plague possesses thee"};
static const char *const fighter_skills[NUM_SKILLS] = {"Squire", "Knight", "Warrior", "Berserker",
                                                       "Titan"};
static const char *const cleric_skills[NUM_SKILLS] = {"Altar boy", "Acolyte", "Priest", "Cardinal",
                                                      "Pope"};
static const char *const mage_skills[NUM_SKILLS] = {"Apprentice", "Enchanter", "Sorceror",
                                                    "Warlock", "Archimage"};
static const char *const pellox_skills[NUM_SKILLS] = {"Training", "Rookie", "Veteran", "Elite",
                                                      "Bloodbath"};
static const char *const conversion_skills[NUM_SKILLS] = {
    "Easy does it", "Not so sticky", "Gobs of goo", "Extreme ooze", "SUPER SLIMEY!"};

// The order is tied to mp_class: SkillLabels tests for 0 and 1 and takes the rest as the mage, and
// the launches pass the index on with "-class".
static const char *const character_classes[] = {"Fighter", "Cleric", "Mage"};

// The positions are the values that LaunchLocalGame tests: 1 gives "-deathmatch", 2 "-altdeath"
// and 3 "-dm3", while 0 adds nothing.
static const char *const vorn_game_types[] = {"Co-operative", "Deathmatch", "Deathmatch 2.0",
                                              "Deathmatch 3.0"};
// The first two entries of the longer list, with the same meanings, so both can edit mp_game_type.
static const char *const two_game_types[] = {"Co-operative", "Deathmatch"};
static const char *const pellox_game_types[] = {"Normal deathmatch", "Items respawn"};

// The conversion set has skill names of its own, whichever game it is played under.
static const DataFileInfo &conversion_row = data_files[6];

// The conversion row is recognised by its file name before the mission is looked at, since its
// mission alone would give the names of the ordinary game. For Quolm the answer also depends on
// mp_class, so a change of class must refresh the skill dropdown as well.
static const char *const *SkillLabels(const DataFileInfo *row)
{
    if (strcmp(row->name, conversion_row.name) == 0)
        return conversion_skills;
    switch (current_mission) {
    case quolm:
        return mp_class == 0 ? fighter_skills : mp_class == 1 ? cleric_skills : mage_skills;
    case pellox:
        return pellox_skills;
    case brevane:
        return brevane_skills;
    default:
        return vorn_skills;
    }
}

// The number passed with each list must match its length. Pellox edits a variable of its own, so
// its second entry is not mistaken for the plain deathmatch of the other games.
static TS_Dropdown *NewGameTypeDropdown(void)
{
    if (current_mission == pellox)
        return TS_NewDropdown(&mp_items_respawn, pellox_game_types, 2);
    if (current_mission == brevane || current_mission == quolm)
        return TS_NewDropdown(&mp_game_type, two_game_types, 2);
    return TS_NewDropdown(&mp_game_type, vorn_game_types, 4);
}

// ------------------------------------------------------------------------------- game dialog

// What the widgets of one open start or warp dialog need; freed when its window closes.
struct GameDialog {
    TS_Dropdown *skill;
    TS_Button *warp_button;
    // Nonzero for the multiplayer start dialog and 0 for the warp dialog. It selects the rows when
    // the window is built and the server arguments when the game is launched.
    int server;
};

// Map 7 in map mode gives "MAP07"; episode 2, map 4 in episode mode gives "E2M4". Whatever changes
// warp_mode, warp_episode or warp_map while the dialog is open must call this, as the button keeps
// its own text.
static void RefreshWarpButton(GameDialog *dialog)
{
    char label[10];
    if (warp_mode == 0)
        M_Format(label, sizeof(label), "E%iM%i", warp_episode, warp_map);
    else
        M_Format(label, sizeof(label), "MAP%02i", warp_map);
    TS_ButtonSetLabel(dialog->warp_button, label);
}

// Brings the warp mode, the level button and the skill names in line with the chosen row. The
// widget is not used, which lets BuildGameDialog call this directly with a null one.
static void OnDataFileChanged(TS_Widget *widget, void *user_data)
{
    auto *dialog = static_cast<GameDialog *>(user_data);
    const DataFileInfo *row = ChosenRow();
    int mode = D_MissionHasEpisodes(row->mission) ? 0 : 1;
    // The level is reset only when the numbering changes, because a number from one scheme may
    // mean nothing in the other: MAP25 would turn into E1M25. Between two files of the same mode
    // the chosen level is kept.
    if (mode != warp_mode) {
        warp_episode = 1;
        warp_map = 1;
    }
    warp_mode = mode;
    RefreshWarpButton(dialog);
    TS_DropdownSetValues(dialog->skill, SkillLabels(row));
}

static void OpenLevelSelect(TS_Widget *widget, void *user_data);
static void OpenAddWadsDialog(TS_Widget *widget, void *user_data);
static void OpenExtraParamsDialog(TS_Widget *widget, void *user_data);

// Runs on the window's "closed" signal. Only the record is deleted; the widgets it points to are
// part of the window.
static void FreeGameDialog(TS_Widget *widget, void *user_data)
{
    delete static_cast<GameDialog *>(user_data);
}

static void StartPressed(TS_Widget *widget, void *user_data)
{
    LaunchLocalGame(static_cast<GameDialog *>(user_data)->server);
}

// Adds a widget that spans both columns of a two-column dialog.
static void AddWide(TS_Window *window, TS_Widget *widget)
{
    TS_TableAddMany(window, widget, TS_CELL_SPAN_RIGHT);
}

// The centre and right actions of every dialog here: W adds data files, F10 launches. The left
// slot keeps the window's own Close.
static void SetLaunchActions(TS_Window *window, const char *label, TS_Callback launch,
                             void *user_data)
{
    TS_WindowAction *add_wads = TS_NewAction('w', "Add WADs");
    TS_Connect(add_wads, "pressed", OpenAddWadsDialog, nullptr);
    TS_WindowSetAction(window, 1, add_wads);
    TS_WindowAction *go = TS_NewAction(TS_KEY_F10, label);
    // The start dialogs pass their GameDialog here, while the join dialog passes null because its
    // handler needs no data.
    TS_Connect(go, "pressed", launch, user_data);
    TS_WindowSetAction(window, 2, go);
}

// mp_no_monsters is stored the way the "-nomonsters" argument needs it, so its box is inverted: a
// tick stands for 0.
static void AddMonsterOptions(TS_Window *window)
{
    TS_TableAdd(window, TS_NewSeparator("Monster options"));
    AddWide(window, TS_NewInvertedCheckBox("Monsters enabled", &mp_no_monsters));
    AddWide(window, TS_NewCheckBox("Fast monsters", &mp_fast_monsters));
    AddWide(window, TS_NewCheckBox("Respawning monsters", &mp_respawn_monsters));
}

static void BuildGameDialog(const char *title, int server)
{
    TS_Window *window = TS_NewWindow(title);
    TS_TableSetColumnCount(window, 2);
    TS_TableSetColumnWidths(window, 12, 6);
    TS_WindowSetHelp(window, server ? "/setup-multi-start" : "/setup-level-warp");

    // Created ahead of the widgets because several of them take its address as callback data. The
    // two null pointers are filled in below, before the first refresh uses them.
    auto *dialog = new GameDialog{nullptr, nullptr, server};
    TS_Connect(window, "closed", FreeGameDialog, dialog);

    SetLaunchActions(window, "Start", StartPressed, dialog);

    TS_Widget *selector = NewDataFileSelector();
    TS_TableAddMany(window, TS_NewLabel("Game"), selector);
    if (current_mission == quolm) {
        TS_Dropdown *classes = TS_NewDropdown(&mp_class, character_classes, 3);
        // A new class changes only the skill names, yet the full handler can be used: the data
        // file is the same, so the mode matches and the chosen level is not reset.
        TS_Connect(classes, "changed", OnDataFileChanged, dialog);
        TS_TableAddMany(window, TS_NewLabel("Character class "), classes);
    }

    // The "?" and the skill list on the next line are placeholders; the refresh at the end of this
    // function puts in the values for the selected file.
    dialog->warp_button = TS_NewButtonCb("?", OpenLevelSelect, dialog);
    dialog->skill = TS_NewDropdown(&mp_skill, vorn_skills, NUM_SKILLS);
    TS_TableAddMany(window, TS_NewLabel("Skill"), dialog->skill, TS_NewLabel("Level warp"),
                    dialog->warp_button);

    if (server) {
        // The row widget packs the number box and the word "minutes" into a single cell, which
        // keeps the two-column layout in step.
        TS_TableAddMany(window, TS_NewLabel("Game type"), NewGameTypeDropdown(),
                        TS_NewLabel("Time limit"),
                        TS_NewRow(TS_NewIntInput(&mp_time_limit, 2), TS_NewLabel("minutes")));
        AddMonsterOptions(window);
        TS_TableAddMany(window, TS_NewSeparator("Advanced"), TS_NewLabel("UDP port"),
                        TS_NewIntInput(&mp_udp_port, 5));
        AddWide(window, TS_NewInvertedCheckBox("Register with master server", &mp_private));
    } else {
        AddMonsterOptions(window);
    }
    AddWide(window, TS_NewButtonCb("Add extra parameters...", OpenExtraParamsDialog, nullptr));

    // After the selector's own handler, so that the chosen name is stored first.
    TS_Connect(selector, "changed", OnDataFileChanged, dialog);
    // Called once by hand because nothing has changed yet to trigger it. It needs dialog->skill
    // and dialog->warp_button to be set, so it has to stay after their creation.
    OnDataFileChanged(nullptr, dialog);
    RefreshWarpButton(dialog);
}

void OpenStartGameDialog(TS_Widget *widget, void *user_data)
{
    BuildGameDialog("Start multiplayer game", 1);
}

void OpenWarpDialog(TS_Widget *widget, void *user_data)
{
    BuildGameDialog("Level Warp", 0);
}

// ------------------------------------------------------------------------------ level select

// One level button of an open "Select level" window.
struct LevelChoice {
    // Borrowed from the dialog that opened the level window; needed to rewrite the label of its
    // warp button.
    GameDialog *dialog;
    TS_Window *window;
    int episode; // 0 in map mode: the episode is left as it is
    int map;
};

struct LevelSelect {
    std::vector<LevelChoice> levels; // reserved up front: the buttons hold their addresses
};

// Deleting the record frees all its LevelChoice entries at once. The buttons' callback data points
// into them, so this must not happen before the window closes.
static void FreeLevelSelect(TS_Widget *widget, void *user_data)
{
    delete static_cast<LevelSelect *>(user_data);
}

// In map mode the choice carries episode 0, so picking MAP12 sets warp_map to 12 and leaves
// warp_episode alone. In episode mode both are stored.
static void SetWarpLevel(TS_Widget *widget, void *user_data)
{
    auto *choice = static_cast<LevelChoice *>(user_data);
    if (choice->episode > 0)
        warp_episode = choice->episode;
    warp_map = choice->map;
    RefreshWarpButton(choice->dialog);
}

static void CloseLevelSelect(TS_Widget *widget, void *user_data)
{
    TS_CloseWindow(static_cast<LevelChoice *>(user_data)->window);
}

// Stores a copy of level in the record and gives the button the address of that copy, as the
// caller's value is a temporary.
static void AddLevelButton(LevelSelect *select, const LevelChoice &level, const char *label,
                           bool current)
{
    select->levels.push_back(level);
    LevelChoice *choice = &select->levels.back();
    TS_Button *button = TS_NewButtonCb(label, SetWarpLevel, choice);
    // Connected after SetWarpLevel so that the level is stored first. Closing the window deletes
    // the choice that both handlers read, so the reverse order would leave SetWarpLevel with a
    // dead pointer.
    TS_Connect(button, "pressed", CloseLevelSelect, choice);
    TS_TableAdd(choice->window, button);
    if (current)
        TS_TableFocusOn(choice->window, button);
}

static void OpenLevelSelect(TS_Widget *widget, void *user_data)
{
    auto *dialog = static_cast<GameDialog *>(user_data);
    const DataFileInfo *row = ChosenRow();
    GameMission mission = row->mission;
    GameMode mode = row->mode;
    bool conversion = strcmp(row->name, conversion_row.name) == 0;

    TS_Window *window = TS_NewWindow("Select level");
    auto *select = new LevelSelect;
    // If the vector grew past its reserved space, its entries would move and the buttons would
    // point at freed memory. Map mode adds at most 60 entries. Episode mode adds up to nine for
    // each episode, so six full episodes (54) fit; a game with more would need a larger number
    // here.
    select->levels.reserve(60);
    TS_Connect(window, "closed", FreeLevelSelect, select);
    char label[10];

    if (warp_mode == 1) {
        // Six columns of ten maps: 1-10 down the first, 11-20 down the second, and so on.
        TS_TableSetColumnCount(window, 6);
        for (int i = 0; i < 60; ++i) {
            // Cells fill from left to right, so the map number is worked out from the cell: i = 0
            // gives 1, i = 1 gives 11, i = 5 gives 51, i = 6 starts the second line with 2, and i
            // = 59 gives 60.
            int map = i / 6 + (i % 6) * 10 + 1;
            if (!D_EpisodeMapValid(mission, mode, 1, map)) {
                // A map that does not exist still takes up its cell; otherwise all later buttons
                // would slide out of their columns.
                TS_TableAdd(window, TS_CELL_EMPTY);
                continue;
            }
            M_Format(label, sizeof(label), " MAP%02d ", map);
            AddLevelButton(select, {dialog, window, 0, map}, label, map == warp_map);
        }
        return;
    }

    int episodes = D_EpisodeCount(mission, mode);
    // The table is given one column even when there are no episodes; the inner loop then adds no
    // buttons.
    TS_TableSetColumnCount(window, episodes > 0 ? episodes : 1);
    // The map is the outer loop because cells fill line by line: E1M1, E2M1 and so on make the
    // first line, which puts each episode in its own column.
    for (int map = 1; map <= 9; ++map) {
        for (int episode = 1; episode <= episodes; ++episode) {
            // Skipped levels add nothing, not even an empty cell, so the conversion gets at most
            // five buttons.
            if (conversion && (episode > 1 || map > 5))
                continue; // its one short episode only
            if (!D_EpisodeMapValid(mission, mode, episode, map)) {
                TS_TableAdd(window, TS_CELL_EMPTY);
                continue;
            }
            M_Format(label, sizeof(label), " E%dM%d ", episode, map);
            AddLevelButton(select, {dialog, window, episode, map}, label,
                           episode == warp_episode && map == warp_map);
        }
    }
}

// ------------------------------------------------------------------------- extra files/params

static const char *const wad_extensions[] = {"wad", "lmp", "deh", nullptr};

// Each "Add WADs" slot as it stood before the player's last pick: a pick that the response file
// could not carry to the game whole is put back to it.
static std::string kept_wads[NUM_EXTRA_SLOTS];

static void KeepWad(int slot)
{
    kept_wads[slot] = extra_wads[slot] != nullptr ? extra_wads[slot] : "";
}

// "changed" of a slot's selector (user_data: the slot's index in extra_wads).
static void WadPicked(TS_Widget *widget, void *user_data)
{
    const int slot = static_cast<int>(reinterpret_cast<intptr_t>(user_data));
    const char *path = extra_wads[slot];
    if (path == nullptr || M_ResponseFileCanHoldValue(path)) {
        KeepWad(slot);
        return;
    }
    std::string why = M_ResponseFileRefusal(path);
    free(extra_wads[slot]);
    extra_wads[slot] = M_DupString(kept_wads[slot].c_str());
    ShowFailureMessage("File not added", why + "\nRename the file and choose it again.");
}

// Key listener of the "Add WADs" window: a value changes between keys only by a commit, which
// WadPicked sees, or by Backspace or Delete, which empty a slot without a word; so each key
// first takes every slot as it stands, and a refused pick goes back to what the slot held just
// before it.
static int KeepWadsAtEachKey(TS_Window *window, int key, void *user_data)
{
    for (int slot = 0; slot < NUM_EXTRA_SLOTS; ++slot)
        KeepWad(slot);
    return 0;
}

static void OpenAddWadsDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow("Add WADs");
    TS_WindowOnKey(window, KeepWadsAtEachKey, nullptr);
    for (int slot = 0; slot < NUM_EXTRA_SLOTS; ++slot) {
        KeepWad(slot);
        TS_FileSelector *selector =
            TS_NewFileSelector(&extra_wads[slot], 60, "Select a WAD file", wad_extensions);
        TS_Connect(selector, "changed", WadPicked, reinterpret_cast<void *>(intptr_t{slot}));
        TS_TableAdd(window, selector);
    }
}

static void OpenExtraParamsDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow("Extra command line parameters");
    for (char *&param : extra_params)
        TS_TableAdd(window, TS_NewStringInput(&param, 70));
}

// ------------------------------------------------------------------------------- join dialog

static void ConnectPressed(TS_Widget *widget, void *user_data)
{
    LaunchJoinGame();
}

void OpenJoinGameDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow("Join multiplayer game");
    TS_TableSetColumnCount(window, 2);
    TS_TableSetColumnWidths(window, 12, 12);
    TS_WindowSetHelp(window, "/setup-multi-join");

    TS_TableAddMany(window, TS_NewLabel("Game"), NewDataFileSelector());
    if (current_mission == quolm) {
        TS_TableAddMany(window, TS_NewLabel("Character class "),
                        TS_NewDropdown(&mp_class, character_classes, 3));
    }

    TS_InputBox *address = TS_NewStringInput(&connect_address, 30);
    TS_TableAddMany(window, TS_NewSeparator("Server"), TS_NewLabel("Connect to address: "),
                    address);
    SetServerChoiceHandler(TakeServerForJoin);
    AddWide(window, TS_NewButtonCb("Find server on Internet...", BrowseInternetServers, nullptr));
    AddWide(window, TS_NewButtonCb("Find server on local network...", BrowseLanServers, nullptr));
    AddWide(window, TS_NewStrut(0, 1));
    AddWide(window, TS_NewButtonCb("Add extra parameters...", OpenExtraParamsDialog, nullptr));
    TS_TableFocusOn(window, address);

    SetLaunchActions(window, "Connect", ConnectPressed, nullptr);
}

// Copies the address for the join dialog and selects the first installed file whose mode and
// mission both match the server's game. It returns false when no file matches; the address has
// been replaced by then, but the data file choice is untouched.
bool TakeServerForJoin(const char *address, int player_count, int game_mode, int game_mission)
{
    // The old string is freed before the new one is copied, so address must not be connect_address
    // itself.
    free(connect_address);
    connect_address = M_DupString(address);
    if (player_count <= 0)
        return true; // no game to match yet: the data file stays as chosen
    const DataFileInfo *const *list = DataFileChoices();
    for (int i = 0; list[i] != nullptr; ++i) {
        if (list[i]->mode == game_mode && list[i]->mission == game_mission) {
            // The index and the name are set together: the dropdown shows the former and the
            // launch uses the latter.
            data_file_index = i;
            data_file_name = list[i]->name;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------- launches

static bool IsSet(const char *text)
{
    // Covers both a slot that has never been edited, which is null, and one whose text has been
    // cleared.
    return text != nullptr && text[0] != '\0';
}

// The text is written without quotes, unlike the paths in AddMergeArguments, so a slot holding an
// option and its value goes in just as typed.
static void AddExtraParams(LaunchContext *context)
{
    for (const char *param : extra_params)
        if (IsSet(param))
            LaunchAddArgument(context, "%s", param);
}

// Writes "-merge" once, in front of the first path, and nothing when no slot is filled. With only
// the first and fourth slots set to a.wad and b.wad, the arguments are -merge "a.wad" "b.wad". The
// quotes hold a path with spaces together.
void AddMergeArguments(LaunchContext *context)
{
    bool first = true;
    for (const char *path : extra_wads) {
        if (!IsSet(path))
            continue;
        if (first)
            LaunchAddArgument(context, "-merge");
        first = false;
        LaunchAddArgument(context, "\"%s\"", path);
    }
}

// Opens the response file. When it cannot be created the player is told, and the dialog stays
// with every setting: nothing has been saved yet at this point.
static LaunchContext *BeginNetworkLaunch(void)
{
    // A null result means the failure window has already been shown, so the callers simply return.
    LaunchContext *context = LaunchTryBegin();
    if (context == nullptr)
        ShowResponseFileFailure("Launch failed");
    return context;
}

// Turns the settings of the start or warp dialog into arguments and runs the game. The options up
// to the level apply to both; those inside the server test are added only for a multiplayer start.
void LaunchLocalGame(int server)
{
    LaunchContext *context = BeginNetworkLaunch();
    if (context == nullptr)
        return;
    AddExtraParams(context);
    // The name is null until a selector has been built, and in that case the game is left to find
    // its data file without "-iwad".
    if (data_file_name != nullptr)
        LaunchAddArgument(context, "-iwad %s", data_file_name);
    LaunchAddArgument(context, "-skill %i", mp_skill + 1);
    if (current_mission == quolm)
        LaunchAddArgument(context, "-class %i", mp_class);
    if (mp_no_monsters)
        LaunchAddArgument(context, "-nomonsters");
    if (mp_fast_monsters)
        LaunchAddArgument(context, "-fast");
    if (mp_respawn_monsters)
        LaunchAddArgument(context, "-respawn");
    // The two forms follow the mode set by OnDataFileChanged: E2M4 becomes "-warp 2 4" and MAP07
    // becomes "-warp 7".
    if (warp_mode == 0)
        LaunchAddArgument(context, "-warp %i %i", warp_episode, warp_map);
    else
        LaunchAddArgument(context, "-warp %i", warp_map);

    if (server) {
        LaunchAddArgument(context, "-server");
        LaunchAddArgument(context, "-port %i", mp_udp_port);
        // Each game's dropdown edits only one of the two variables, and the other keeps its
        // initial 0. Pellox's "Items respawn" therefore reaches "-altdeath" through
        // mp_items_respawn, and its "Normal deathmatch" adds no argument.
        if (mp_game_type == 1)
            LaunchAddArgument(context, "-deathmatch");
        else if (mp_game_type == 2 || mp_items_respawn)
            LaunchAddArgument(context, "-altdeath");
        else if (mp_game_type == 3)
            LaunchAddArgument(context, "-dm3");
        if (mp_time_limit > 0)
            LaunchAddArgument(context, "-timer %i", mp_time_limit);
        if (mp_private)
            LaunchAddArgument(context, "-privateserver");
    }
    AddMergeArguments(context);
    LaunchSaveAndRun(context);
}

void LaunchJoinGame(void)
{
    // Tested before the response file is opened, so a missing address leaves nothing to undo and
    // the dialog stays open for typing.
    if (!IsSet(connect_address)) {
        TS_ShowMessage(nullptr, "Please enter a server address\nto connect to.");
        return;
    }
    LaunchContext *context = BeginNetworkLaunch();
    if (context == nullptr)
        return;
    LaunchAddArgument(context, "-connect %s", connect_address);
    if (current_mission == quolm)
        LaunchAddArgument(context, "-class %i", mp_class);
    AddExtraParams(context);
    if (data_file_name != nullptr)
        LaunchAddArgument(context, "-iwad %s", data_file_name);
    AddMergeArguments(context);
    LaunchSaveAndRun(context);
}

void ResetMultiplayerForTest(void)
{
    mp_skill = 2;
    mp_class = 0;
    mp_no_monsters = 0;
    mp_fast_monsters = 0;
    mp_respawn_monsters = 0;
    mp_game_type = 0;
    mp_items_respawn = 0;
    mp_time_limit = 0;
    mp_udp_port = 2342;
    mp_private = 0;
    warp_mode = 1;
    warp_episode = 1;
    warp_map = 1;
    data_file_index = -1;
    data_file_name = nullptr;
    free(connect_address);
    connect_address = nullptr;
    for (int i = 0; i < NUM_EXTRA_SLOTS; ++i) {
        free(extra_params[i]);
        extra_params[i] = nullptr;
        free(extra_wads[i]);
        extra_wads[i] = nullptr;
        kept_wads[i].clear();
    }
    choices.clear();
    choice_labels.clear();
}
