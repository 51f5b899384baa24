// mainmenu: the setup program's top level once the command line is processed. Has the game
// chosen, loads its configuration, opens the screen and the main menu from which every dialog is
// reached, runs the main loop, and ends the run through the quit prompt. Owns the main menu's
// hidden key sequence that applies a preset of modern controls.
#pragma once

#include "gamedata/d_mission.h"
#include "setup/screen.h"

struct TS_Widget;
struct TS_Window;

// Called by main once the command line is processed; returns when the main loop returns (the
// game chooser was closed without a choice). A screen that cannot be opened ends the program
// with "Failed to initialize GUI\n" and SDL's reason on standard error and status -1; so does a
// screen that could open only on a video driver that shows nothing, unless SDL_VIDEODRIVER asked
// for it.
void SetupMain(void);

// Runs once the game is known: title, configuration directory, bindings, defaults, both
// configuration files read, the music pack folder, and the main menu, with a message window over
// it naming each configuration file that exists but could not be read.
void ContinueSetup(void);

// Builds and opens the "Main Menu" window; returns it (owned by the desktop).
TS_Window *OpenMainMenu(void);

// The main menu's "Quit" action: opens the "Save settings?" question, whose "  Yes  " saves both
// files and whose "  No   " does not, both closing the screen and ending the program with
// status 0; Escape closes the question. When a file cannot be saved, "  Yes  " shows a message
// window naming each file that failed and why instead, and the program goes on with the question
// open.
void QuitPrompt(TS_Widget *widget, void *user_data);

// The main menu's launch button label for a mission. Static.
const char *LaunchLabel(GameMission mission);

// Sets the preset of modern controls in the program variables bound for the chosen game (keys,
// mouse and joystick buttons and a few options); unbound variables do not exist for the game and
// are left alone. Saved by the next save like any other change.
void ApplyControlPreset(void);
