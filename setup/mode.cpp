// mode: the game table and the choice of the game.
#include "setup/mode.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/m_config.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "gamedata/d_datafiles.h"
#include "platform/platform.h"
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
        if (chosen == nullptr) {
            std::string valid;
            for (const GameEntry &entry : game_entries)
                valid += std::string(valid.empty() ? "" : ", ") + entry.pattern;
            I_Error("Invalid parameter - '%s'\nValid values (exact, lower case): %s", value,
                    valid.c_str());
        }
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
}
