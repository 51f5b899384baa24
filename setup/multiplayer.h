// multiplayer: the dialogs that hand a prepared game to the game executable. "Start multiplayer
// game" sets up a server, "Level Warp" a single-player game on a chosen level, and "Join
// multiplayer game" connects to a server whose address is typed or picked in the server browser.
// Owns the game settings they edit (in memory only, kept for the whole run and shared by the
// three dialogs: data file, warp, skill, monsters, server options, extra parameters and files),
// the launches they end in, and the server browser fed by the server search.
#pragma once

#include "gamedata/d_mission.h"

struct LaunchContext;
struct TS_Widget;
struct TS_Window;

// The main menu's entry points ("pressed" callbacks; the arguments are not used).
// "Start multiplayer game": the game dialog with the server options.
void OpenStartGameDialog(TS_Widget *widget, void *user_data);
// "Level Warp" (the main menu's F2 action): the game dialog without them.
void OpenWarpDialog(TS_Widget *widget, void *user_data);
// "Join multiplayer game".
void OpenJoinGameDialog(TS_Widget *widget, void *user_data);

// The dialogs' data file choice: the installed data files of the chosen game in table order, or,
// when none is installed, one stand-in row for the game ("vorn.wad" for Vorn and any unknown
// game). Owned here; ended by a NULL entry; valid while the chosen game stays the same.
const DataFileInfo *const *DataFileChoices(void);
// The "Game" row: a dropdown over the choice when it has two or more rows, else a label with the
// one row's description. An out-of-range choice index is taken as the first row.
TS_Widget *NewDataFileSelector(void);

// Write the dialog's arguments to the response file, save both configuration files, run the game,
// wait for it and end the program with status 0. They return only when the game cannot be
// started at all (the response file cannot be created, for a join no address is given, or
// LaunchSaveAndRun does not launch): a message window then says why and every setting is kept.
void LaunchLocalGame(int server);
void LaunchJoinGame(void);
// The "-merge" line and each added data file in double quotes, in slot order; nothing when no
// file was added. Each one comes back to the game as one argument: the "Add WADs" window refuses
// a pick that would not (M_ResponseFileCanHoldValue) with a message saying why, and the slot
// keeps what it held.
void AddMergeArguments(LaunchContext *context);

// A server chosen in the browser: its address text becomes the join dialog's address, and when
// players are on it, the first data file of the choice with its game mode and mission is chosen.
// False when players are on it but no data file of the choice matches its game (the address is
// taken all the same).
bool TakeServerForJoin(const char *address, int player_count, int game_mode, int game_mission);

// Test support: every game setting back to its value at program start; any open dialog or
// browser must be closed first.
void ResetMultiplayerForTest(void);
