// identity: the player's network identity and the ten canned chat messages. Owns the player name
// and chat macro strings (bound to their configuration rows), the per-game keys that address a
// chat message to one player, the start-up defaults (a random two-word name, ten stock
// messages) and the "Multiplayer Configuration" window that edits them.
#pragma once

struct TS_Widget;

constexpr int NUM_CHAT_MACROS = 10;

// Binds "player_name" (extra file) and "chatmacro0" ... "chatmacro9" (main file), then the chat
// keys of the chosen game (4 players for Vorn and Brevane, 8 for Quolm, none for Pellox) with
// their per-game defaults. Called last by BindGameVariables.
void BindMultiplayerSettings(void);

// Gives every chat macro that holds no string a new copy of its stock text.
void DefaultChatMacros(void);

// When the player name holds no string, sets it to MakeRandomPlayerName. Returns the player name
// (owned here; valid until the name is changed).
const char *DefaultPlayerName(void);

// New string (the caller frees it): an adjective, a blank and a noun drawn from the fixed word
// lists, after seeding the runtime's generator with the calendar time in seconds.
char *MakeRandomPlayerName(void);

// The main menu's "Multiplayer Configuration" button: opens the window that edits the player name
// and the chat macros in place.
void OpenMultiplayerConfigDialog(TS_Widget *widget, void *user_data);

// Test support: frees the name and the macros and leaves them unset (bindings are not undone).
void ResetIdentityForTest(void);
