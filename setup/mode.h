// mode: which of the four games is being configured. Owns the table of games, the choice made
// once per run (from "-game", from the setup executable's name, or through the chooser window),
// and the chosen game's state (mission, name, executable, installed data files).
#pragma once

#include "gamedata/d_mission.h"

// One game the setup program serves. Strings are static.
struct GameEntry {
    const char *name;         // shown to the user and put into the window title
    GameMission mission;      // its content set
    unsigned data_mask;       // mission mask of its data files
    const char *pattern;      // the value of "-game"; also looked for in the executable's name
    const char *main_config;  // file name of the main configuration file
    const char *extra_config; // file name of the extra configuration file
    const char *executable;   // base name of the game executable, without the system's suffix
};

constexpr int NUM_GAME_ENTRIES = 4;

// Vorn, Brevane, Quolm and Pellox, in this order.
extern const GameEntry game_entries[NUM_GAME_ENTRIES];

// The chosen game's mission; vorn (0) until a game is chosen.
extern GameMission current_mission;

// What runs once the game is known.
typedef void (*GameContinuation)(void);

// Chooses the game: "-game" with a value (exact, case-sensitive pattern; an unknown value is the
// fatal error "Invalid parameter - '%s'" with a second line naming the valid values), else the
// first pattern found inside the executable's file name, else the installed games. With two or more
// installed, opens the "Select game" chooser window and returns at once: its buttons apply the game
// and run the continuation. Otherwise applies the game (the only installed one, or Vorn when none
// is) and runs the continuation before returning.
void SelectGame(GameContinuation continuation);

// Makes entry the chosen game: its installed data files, mission, executable name (executable
// followed by the system's executable suffix), name, and configuration file names.
void ApplyGame(const GameEntry *entry);

// The chosen game's executable file name (owned here; none before a game is chosen).
const char *GameExecutableName(void);
// The chosen game's name; "Vorn" before a game is chosen. Static.
const char *CurrentGameName(void);
// The chosen game's installed data files as D_FindAllDataFiles listed them (owned here, ended by
// a NULL entry; none before a game is chosen).
const DataFileInfo **FoundDataFiles(void);

// Test support: forgets the choice (the configuration tables' own bindings are not undone).
void ResetGameSelectionForTest(void);
