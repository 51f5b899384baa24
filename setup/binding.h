// binding: binds the chosen game's configuration variables in the engine's fixed order: the
// controls, each dialog's own binder, and the variables that no dialog edits but the game's
// configuration files hold (detail level, messages, savegame folder, screen size and so on).
#pragma once

// Binds every configuration variable that exists for the chosen game, in the engine's fixed
// order. Called once, after the game is chosen and before the configuration files are read.
void BindGameVariables(void);
