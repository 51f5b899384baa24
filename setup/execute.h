// execute: starting the chosen game's executable. The arguments travel in a response file in the
// launch's temporary folder (TEMP, else a private folder of the user's, PL_PrivateTempFolder),
// whose path the game receives as its one argument after "@"; the game is run from the setup
// executable's own folder, without a shell, and waited for. Also the control test, which runs the
// game on temporary copies of the configuration.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct TS_Widget;
struct TS_WindowAction;
struct TS_Window;

// File names in the temporary directory.
constexpr const char *LAUNCH_RESPONSE_FILE = "tallowin.rsp";
constexpr const char *LAUNCH_TEST_MAIN_CONFIG = "tmp.cfg";
constexpr const char *LAUNCH_TEST_EXTRA_CONFIG = "extratmp.cfg";

// One launch being prepared. Created by LaunchBegin or LaunchTryBegin, consumed and freed by
// LaunchRun.
struct LaunchContext {
    char *response_path; // own string
    FILE *stream;        // the response file, open for writing
};

// New string: the launch's temporary folder, ending in the system's separator, and name. The
// folder is TEMP when it is set and not empty; otherwise PL_PrivateTempFolder (POSIX: the user's
// runtime folder, else a new folder of mode 0700 in TMPDIR or /tmp; Windows: "."), had at the
// first call after the last LaunchReleaseTempFolder and kept until then. NULL, with errno set and
// LaunchFailureText saying why, when no private folder can be made.
char *LaunchTempPath(const char *name);
// Removes the private folder that LaunchTempPath made, once nothing is left in it; a folder that
// still holds a file stays, for the next release. LaunchRun, LaunchCancel, a failed LaunchTryBegin
// and the control test call it after removing their files.
void LaunchReleaseTempFolder(void);

// Creates (or truncates) the response file, privately and never through a symbolic link. When it
// cannot be created: "Error opening response file\n" on standard error and the program ends with
// status -1.
LaunchContext *LaunchBegin(void);
// As LaunchBegin, but when the response file cannot be created the same message is written,
// LaunchFailureText says why, errno is set and NULL is returned, so that the caller can go on.
LaunchContext *LaunchTryBegin(void);

// Writes one line: the formatted text and a line end. An option and its quoted value may share a
// line ("-config \"%s\""); the game's reader splits them.
void LaunchAddArgument(LaunchContext *context, const char *format, ...)
    __attribute__((format(gnu_printf, 2, 3)));

// One line per own argument after the program name, in order: inside double quotes when it holds
// a white-space character or is empty, else as it is. Start-up has refused every argument that
// would not survive (M_RefuseArgumentsNoResponseFileCanHold). When the configuration files live in
// a folder other than the executable's (the per-user folder), "-config \"path\"" and "-extraconfig
// \"path\"" lines follow for the files the player did not name with those options (whether their
// paths survive, LaunchCheckOwnPaths tells beforehand).
void LaunchAddOwnArguments(LaunchContext *context);

// A message window titled title saying that the game could not be started because the response
// file could not be created, with its path and the reason; for callers of LaunchTryBegin.
void ShowResponseFileFailure(const char *title);

// Closes the response file, runs the game executable (GameExecutableName) from the setup
// executable's folder with the one argument "@" + response path, waits for it, deletes the
// response file and frees the context. Returns the game's exit code, or -1 when it did not start
// or its exit code cannot be read. A response file that could not be written completely (a
// failed write or close) is not handed to any game: the result is -1.
int LaunchRun(LaunchContext *context);

// Why the last LaunchTryBegin or LaunchRun did not start the game, naming the file and the
// system's reason (lines joined by "\n"); "" once a game has started. Valid until the next
// launch.
const char *LaunchFailureText(void);

// Widest line of a failure message: with the window's frame it stays inside the 80 columns.
constexpr size_t MESSAGE_WIDTH = 72;
// The text with every line longer than width characters broken: after the last "/", backslash
// or blank that leaves at least half the width on the line, else at the width.
std::string WrapMessageText(const std::string &text, size_t width);
// A message window (owned by the desktop; its one action is "Close" on Escape) with the text
// wrapped to MESSAGE_WIDTH, never cut. Trailing line ends are dropped.
TS_Window *ShowFailureMessage(const char *title, const std::string &text);
// The message of a failed M_WriteConfigFiles: "The settings could not be saved." and, for each
// file that failed, its path and the reason (M_SaveFailureText).
TS_Window *ShowSaveFailure(void);

// Asks the desktop to open a document, folder or address: 1 on success, 0 on failure.
int OpenWithShell(const char *path);

// A window action on key 't' labelled "Test" whose "pressed" runs TestControls. The control
// dialogs put it in their windows.
TS_WindowAction *NewTestButton(void);

// The "Test" action: writes both configuration tables to the temporary files, runs the game with
// "-testcontrols" and those files while a message window says so, then removes the files. The
// normal configuration files and the settings in memory are not touched. When the copies' paths
// would not reach the game whole (M_ResponseFileCanHoldValue), the copies or the response file
// cannot be written or the game does not start, a message window tells the player which file and
// why, and the setup goes on.
void TestControls(TS_Widget *widget, void *user_data);

// Closes and deletes the response file of a launch that will not run, and frees the context.
void LaunchCancel(LaunchContext *context);

// Checks, before anything is saved or closed, that the chosen game's executable is in the folder
// the game is run from and may be run (PL_CheckRunnable). false, with LaunchFailureText naming
// the path and the reason, when it is not (or no game is chosen).
bool LaunchCheckGame(void);

// Checks, before anything is saved or closed, that the paths the launch itself writes into the
// response file (the per-user configuration files that LaunchAddOwnArguments names) each come
// back to the game as one argument (M_ResponseFileCanHoldValue): false, with LaunchFailureText
// naming the path and why, when one would not.
bool LaunchCheckOwnPaths(void);

// The end of every launch that leaves the setup: checks the game (LaunchCheckGame) and the
// setup's own paths (LaunchCheckOwnPaths), saves both
// configuration files, adds the setup's own arguments (LaunchAddOwnArguments), closes the
// screen, runs the game and ends the program with status 0 once the game has run (whatever its own
// status). Returns only when the game was not launched: the game is missing or may not be run, an
// own path would not reach it whole, or a file could not be saved (the launch is cancelled with the
// screen open), or the game did not start all the same (the screen is opened again,
// SetupReopenScreen); a message window then says which file and why, over the caller's window, with
// every setting kept. The failure to start is also written on standard error.
void LaunchSaveAndRun(LaunchContext *context);

// The main menu's launch button: creates the response file, then LaunchSaveAndRun. When the
// response file cannot be created, a message window says where and why and the setup goes on.
void LaunchAndExit(TS_Widget *widget, void *user_data);

// Test support: the folder (ending in a separator) the game is run from instead of the setup
// executable's; none restores the executable's folder.
void LaunchSetProgramDirectoryForTest(const char *directory);
