// mode: the game table, the choice of the game, and the variables bound for every game that no
// dialog edits.
#include "setup/mode.h"

#include <cstdlib>
#include <cstring>

#include "config/m_config.h"
#include "config/m_controls.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "gamedata/d_datafiles.h"
#include "platform/platform.h"
#include "setup/accessibility.h"
#include "setup/compatibility.h"
#include "setup/display.h"
#include "setup/gamepad.h"
#include "setup/keyboard.h"
#include "setup/mouse.h"
#include "setup/identity.h"
#include "setup/sound.h"
#include "ui/ts_button.h"
#include "ui/ts_label.h"
#include "ui/ts_strut.h"
#include "ui/ts_window.h"

const GameEntry game_entries[NUM_GAME_ENTRIES] = {
    {"Vorn", vorn, 0x3f, "vorn", "default.cfg", "fenlow-vorn.cfg", "fenlow-vorn"},
    {"Brevane", brevane, 0x40, "brevane", "brevane.cfg", "fenlow-brevane.cfg", "fenlow-brevane"},
    {"Quolm", quolm, 0x80, "quolm", "quolm.cfg", "fenlow-quolm.cfg", "fenlow-quolm"},
    {"Pellox", pellox, 0x100, "pellox", "pellox.cfg", "fenlow-pellox.cfg", "fenlow-pellox"},
};

GameMission current_mission = vorn;

static const char *current_game_name = "Vorn";
static char *game_executable = nullptr;
static const DataFileInfo **found_data_files = nullptr;
static GameContinuation game_continuation = nullptr;

// Bound by BindGameVariables for the games that have them; the initial values are the defaults
// written when no file sets them. Strings are heap copies, as the loader leaves them.
static int detail_level = 0;
static int show_messages = 1;
static char *savegame_directory = nullptr;
static int screen_size = 10;
static char *back_flat = nullptr;
static char *nickname = nullptr;
static int comport = 0;

static void FinishChoice(const GameEntry *entry)
{
    ApplyGame(entry);
    if (game_continuation != nullptr)
        game_continuation();
}

static void ChooserButtonPressed(TS_Widget *widget, void *user_data)
{
    FinishChoice(static_cast<const GameEntry *>(user_data));
}

// What the chooser found for each game, in table order, so that the chosen game's data files are
// not searched for again; none outside the chooser's run. The owner frees them.
static const DataFileInfo **chooser_found[NUM_GAME_ENTRIES];

static void ForgetChooserResults(void)
{
    for (const DataFileInfo **&list : chooser_found) {
        free(list);
        list = nullptr;
    }
}

// One search over every game's data files; each game's list is the rows of its missions, in the
// order the search gave them, as its own search would give them.
static void SearchAllGames(void)
{
    ForgetChooserResults();
    unsigned all = 0;
    for (const GameEntry &entry : game_entries)
        all |= entry.data_mask;
    const DataFileInfo **found = D_FindAllDataFiles(all);
    for (int game = 0; game < NUM_GAME_ENTRIES; ++game) {
        size_t count = 0;
        while (found[count] != nullptr)
            ++count;
        auto **list = static_cast<const DataFileInfo **>(
            I_Realloc(nullptr, (count + 1) * sizeof(const DataFileInfo *)));
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            unsigned bit = static_cast<unsigned>(found[i]->mission);
            if (bit < 32 && ((game_entries[game].data_mask >> bit) & 1u) != 0)
                list[kept++] = found[i];
        }
        list[kept] = nullptr;
        chooser_found[game] = list;
    }
    free(found);
}

static bool DataInstalled(const GameEntry *entry)
{
    const DataFileInfo **list = chooser_found[entry - game_entries];
    return list != nullptr && list[0] != nullptr;
}

// The chooser window over the installed games. Returns the game when the choice is already clear
// (none or one installed: the window is closed again), or none when the player must choose.
static const GameEntry *OpenChooser(void)
{
    TS_Window *window = TS_NewWindow("Select game");
    TS_TableAdd(window, TS_NewLabel("Select a game to configure:\n"));
    int buttons = 0;
    const GameEntry *only = nullptr;
    SearchAllGames();
    for (const GameEntry &entry : game_entries) {
        if (!DataInstalled(&entry))
            continue;
        TS_TableAdd(window, TS_NewButtonCb(entry.name, ChooserButtonPressed,
                                           const_cast<GameEntry *>(&entry)));
        ++buttons;
        only = &entry;
    }
    TS_TableAdd(window, TS_NewStrut(0, 1));

    if (buttons >= 2)
        return nullptr;
    TS_CloseWindow(window);
    return buttons == 1 ? only : &game_entries[0];
}

void SelectGame(GameContinuation continuation)
{
    game_continuation = continuation;
    const GameEntry *chosen = nullptr;

    int game_arg = M_ArgIndexWithValues("-game", 1);
    if (game_arg > 0) {
        const char *value = myargv[game_arg + 1];
        for (const GameEntry &entry : game_entries) {
            if (strcmp(entry.pattern, value) == 0) {
                chosen = &entry;
                break;
            }
        }
        if (chosen == nullptr)
            I_Error("Invalid parameter - '%s'", value);
    } else {
        const char *exe_name = M_ExecutableBaseName();
        for (const GameEntry &entry : game_entries) {
            if (strstr(exe_name, entry.pattern) != nullptr) {
                chosen = &entry;
                break;
            }
        }
        if (chosen == nullptr) {
            chosen = OpenChooser();
            if (chosen == nullptr)
                return; // the chooser's buttons go on
        }
    }
    FinishChoice(chosen);
}

void ApplyGame(const GameEntry *entry)
{
    free(found_data_files);
    int game = static_cast<int>(entry - game_entries);
    if (game >= 0 && game < NUM_GAME_ENTRIES && chooser_found[game] != nullptr) {
        // The chooser has just searched for it.
        found_data_files = chooser_found[game];
        chooser_found[game] = nullptr;
    } else {
        found_data_files = D_FindAllDataFiles(entry->data_mask);
    }
    ForgetChooserResults();
    current_mission = entry->mission;
    free(game_executable);
    game_executable = M_StringJoin(entry->executable, PL_ExeSuffix());
    current_game_name = entry->name;
    M_ChooseConfigFileNames(entry->main_config, entry->extra_config);
}

const char *GameExecutableName(void)
{
    return game_executable;
}

const char *CurrentGameName(void)
{
    return current_game_name;
}

const DataFileInfo **FoundDataFiles(void)
{
    return found_data_files;
}

void BindGameVariables(void)
{
    // 1. Controls.
    M_LinkCommonControls();
    M_LinkWeaponControls();
    M_LinkAutomapControls();
    M_LinkMenuControls();
    if (current_mission == brevane || current_mission == quolm)
        M_LinkFlightControls();
    if (current_mission == quolm)
        M_LinkArtifactControls();
    if (current_mission == pellox)
        M_LinkPelloxControls();

    // 2. The dialogs' own bindings, each added here with its dialog, in exactly this order:
    //    BindAccessibilitySettings (accessibility dialog)
    BindAccessibilitySettings();
    //    BindExtendedSettings      (compatibility and extended options)
    BindExtendedSettings();
    //    BindDisplaySettings       (display dialog)
    BindDisplaySettings();
    BindGamepadSettings();
    BindKeyboardSettings();
    BindMouseSettings();
    //    BindSoundSettings         (sound dialog)
    BindSoundSettings();

    // 3.-5. The variables of no dialog.
    if (current_mission == vorn) {
        M_LinkIntVariable("detaillevel", &detail_level);
        M_LinkIntVariable("show_messages", &show_messages);
    }
    if (current_mission == quolm) {
        M_LinkStringVariable("savedir", &savegame_directory);
        M_LinkIntVariable("messageson", &show_messages);
        free(savegame_directory);
        savegame_directory = M_SavegameDirectory("quolm.wad");
        if (savegame_directory[0] == '\0') {
            // Saves next to the executable: the game's own folder for them.
            free(savegame_directory);
            const char separator[2] = {PL_DirSeparator(), '\0'};
            savegame_directory = M_StringJoin("qolmdata", separator);
        }
    }
    if (current_mission == pellox) {
        screen_size = 10;
        if (back_flat == nullptr)
            back_flat = M_DupString("F_PAVE01");
        // No file form exists for a missing string: an unset nickname is written as "".
        if (nickname == nullptr)
            nickname = M_DupString("");
        M_LinkStringVariable("back_flat", &back_flat);
        M_LinkStringVariable("nickname", &nickname);
        M_LinkIntVariable("screensize", &screen_size);
        M_LinkIntVariable("comport", &comport);
    } else {
        M_LinkIntVariable("screenblocks", &screen_size);
    }

    // 6. Player name, chat macros and, through M_LinkChatControls, the chat keys.
    BindMultiplayerSettings();
}

void ResetGameSelectionForTest(void)
{
    current_mission = vorn;
    current_game_name = "Vorn";
    free(game_executable);
    game_executable = nullptr;
    free(found_data_files);
    found_data_files = nullptr;
    ForgetChooserResults();
    game_continuation = nullptr;
    detail_level = 0;
    show_messages = 1;
    savegame_directory = nullptr; // a bound row may still point at it: leave the old copy be
    screen_size = 10;
    back_flat = nullptr;
    nickname = nullptr;
    comport = 0;
}
