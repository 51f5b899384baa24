// execute: the response file, running the game from the setup executable's folder, the control
// test and the main menu's launch.
#include "setup/execute.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "config/m_config.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "gamedata/m_loosefiles.h"
#include "platform/platform.h"
#include "setup/screen.h"
#include "setup/mode.h"
#include "ui/ts_screen.h"
#include "ui/ts_scrollpane.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

static char *program_directory_override = nullptr;

// Why the last launch did not start the game, for the message window; "" when it started.
static std::string launch_failure;

// The private folder of the launch being prepared, ending in a separator ("" until one is
// needed), and whether it was made for it, so that it goes once its files are gone.
static std::string launch_folder;
static bool launch_folder_made = false;

char *LaunchTempPath(const char *name)
{
    if (launch_folder.empty()) {
        const char *directory = M_GetEnvironment("TEMP");
        // An empty TEMP names no folder (Windows cannot even hold one): it must not become the
        // root. Without one, fixed names in a folder every user shares could be taken in advance
        // by anyone, so the launch gets a folder of the user's own.
        if (directory != nullptr && directory[0] != '\0') {
            launch_folder = std::string(directory) + PL_DirSeparator();
        } else {
            int made = 0;
            errno = 0;
            char *folder = PL_PrivateTempFolder(&made);
            if (folder == nullptr) {
                int error = errno != 0 ? errno : EIO;
                launch_failure = std::string("No private folder for the launch's files could be "
                                             "made in\n") +
                                 PL_DefaultTempFolder() + ":\n" + PL_ErrorText(error);
                errno = error;
                return nullptr;
            }
            launch_folder = folder;
            launch_folder_made = made != 0;
            free(folder);
        }
    }
    return M_StringJoin(launch_folder.c_str(), name);
}

void LaunchReleaseTempFolder(void)
{
    // Another launch's file still in it (the control test's copies while its game runs) keeps
    // it until that launch releases it in turn.
    if (launch_folder_made && PL_RemoveFolder(launch_folder.c_str()) != 0 && errno != ENOENT)
        return;
    launch_folder.clear();
    launch_folder_made = false;
}

LaunchContext *LaunchTryBegin(void)
{
    char *path = LaunchTempPath(LAUNCH_RESPONSE_FILE);
    if (path == nullptr) {
        fprintf(stderr, "Error opening response file\n");
        return nullptr;
    }
    // The temporary folder may be shared with other users: never write through a link someone
    // planted there, and keep the arguments (paths, addresses) readable by this user only.
    errno = 0;
    FILE *stream = PL_CreatePrivateFile(path, "w");
    if (stream == nullptr) {
        int error = errno != 0 ? errno : EIO;
        fprintf(stderr, "Error opening response file\n");
        launch_failure = std::string("The response file\n") + path + "\ncould not be created:\n" +
                         PL_ErrorText(error);
        free(path);
        LaunchReleaseTempFolder();
        errno = error;
        return nullptr;
    }
    auto *context = static_cast<LaunchContext *>(I_Realloc(nullptr, sizeof(LaunchContext)));
    context->response_path = path;
    context->stream = stream;
    return context;
}

LaunchContext *LaunchBegin(void)
{
    LaunchContext *context = LaunchTryBegin();
    if (context == nullptr)
        exit(-1);
    return context;
}

void LaunchAddArgument(LaunchContext *context, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(context->stream, format, args);
    va_end(args);
    fputc('\n', context->stream);
}

// An empty argument too: an empty line would give the game no argument at all.
static bool NeedsQuotes(const char *text)
{
    if (text[0] == '\0')
        return true;
    for (const char *p = text; *p != '\0'; ++p) {
        if (isspace(static_cast<unsigned char>(*p)))
            return true;
    }
    return false;
}

// The configuration file that a launch names to the game with option: files kept in a per-user
// folder are not where the game looks by itself, so they are named, unless the player named
// their own, so that the setup and the game read the same files. NULL when none is named.
static const char *NamedConfigPath(const char *option, const ConfigFile &file)
{
    if (M_ConfigBesideExecutable() || M_ArgPresent(option))
        return nullptr;
    return file.path;
}

void LaunchAddOwnArguments(LaunchContext *context)
{
    for (int i = 1; i < myargv_count; ++i) {
        if (myargv[i] == nullptr)
            break;
        if (NeedsQuotes(myargv[i]))
            LaunchAddArgument(context, "\"%s\"", myargv[i]);
        else
            LaunchAddArgument(context, "%s", myargv[i]);
    }
    if (const char *path = NamedConfigPath("-config", config_main))
        LaunchAddArgument(context, "-config \"%s\"", path);
    if (const char *path = NamedConfigPath("-extraconfig", config_extra))
        LaunchAddArgument(context, "-extraconfig \"%s\"", path);
}

// True when each of the paths (NULL entries skipped) reaches the game as one argument from the
// response file; otherwise false, with the launch's failure naming the first that would not,
// why, and what the player can do (advice).
static bool PathsReachTheGame(std::initializer_list<const char *> paths, const char *advice)
{
    for (const char *path : paths) {
        if (path == nullptr || M_ResponseFileCanHoldValue(path))
            continue;
        launch_failure = std::string("The game could not be started.\n") +
                         M_ResponseFileRefusal(path) + "\n" + advice;
        return false;
    }
    return true;
}

bool LaunchCheckOwnPaths(void)
{
    return PathsReachTheGame(
        {NamedConfigPath("-config", config_main), NamedConfigPath("-extraconfig", config_extra)},
        "Start the setup with the files in another folder (XDG_CONFIG_HOME), "
        "or name them with -config and -extraconfig.");
}

// New string: the folder the game executables lie in, up to and including its last separator
// ("" when the system gives a path without one, or none at all).
static char *ProgramDirectory(void)
{
    if (program_directory_override != nullptr)
        return M_DupString(program_directory_override);
    char *path = PL_ExecutablePath();
    if (path == nullptr)
        return M_DupString("");
    const char *name = M_PathFileName(path);
    path[name - path] = '\0';
    return path;
}

int LaunchRun(LaunchContext *context)
{
    // The game must get every line: a write that failed (a full disk) or a failed close leaves
    // the file incomplete, and the game is not started on it.
    bool complete = ferror(context->stream) == 0;
    int error = complete ? 0 : (errno != 0 ? errno : EIO);
    if (fclose(context->stream) != 0 && complete) {
        complete = false;
        error = errno != 0 ? errno : EIO;
    }
    context->stream = nullptr;

    int result = -1;
    const char *executable = GameExecutableName();
    if (!complete) {
        launch_failure = std::string("The response file\n") + context->response_path +
                         "\ncould not be written:\n" + PL_ErrorText(error);
    } else if (executable == nullptr) {
        launch_failure = "No game has been chosen.";
    } else {
        char *directory = ProgramDirectory();
        char *program = M_StringJoin(directory, executable);
        char *argument = M_StringJoin("@", context->response_path);
        // A screen still open (the control test's) gives a terminal to the game meanwhile.
        TS_ScreenLend();
        errno = 0;
        result = PL_RunAndWait(program, argument);
        int run_error = errno;
        TS_ScreenTakeBack();
        errno = run_error;
        // The platform leaves errno 0 once the game has started, whatever it returned.
        if (result == -1 && errno != 0) {
            launch_failure = std::string("The game could not be started:\n") + program + "\n" +
                             PL_ErrorText(errno);
        } else {
            launch_failure.clear();
        }
        free(argument);
        free(program);
        free(directory);
    }

    M_DeleteFile(context->response_path);
    LaunchReleaseTempFolder();
    free(context->response_path);
    free(context);
    return result;
}

const char *LaunchFailureText(void)
{
    return launch_failure.c_str();
}

// Breaks a line longer than the width after its last separator or blank that leaves at least
// half the width on the line, else at the width itself. Widths count characters, not bytes.
static std::string WrapLine(const std::string &line, size_t width)
{
    std::string out;
    size_t start = 0;
    while (true) {
        size_t count = 0, end = start, last_break = std::string::npos;
        while (end < line.size() && count < width) {
            size_t next = end + 1;
            while (next < line.size() && (static_cast<unsigned char>(line[next]) & 0xC0) == 0x80)
                ++next;
            ++count;
            if ((line[end] == '/' || line[end] == '\\' || line[end] == ' ') && count >= width / 2)
                last_break = next;
            end = next;
        }
        if (end >= line.size()) {
            out += line.substr(start);
            return out;
        }
        if (last_break != std::string::npos)
            end = last_break;
        out += line.substr(start, end - start) + "\n";
        start = end;
    }
}

std::string WrapMessageText(const std::string &text, size_t width)
{
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out += WrapLine(text.substr(start, end - start), width);
        if (end < text.size())
            out += "\n";
        start = end + 1;
    }
    return out;
}

TS_Window *ShowFailureMessage(const char *title, const std::string &text)
{
    // As TS_ShowMessage, without its cut at 255 bytes, for messages that carry whole paths.
    std::string body = text;
    while (!body.empty() && body.back() == '\n')
        body.pop_back();
    TS_Window *window = TS_NewWindow(title);
    TS_Label *label = TS_NewLabel(WrapMessageText(body, MESSAGE_WIDTH).c_str());
    // Rows the screen leaves the text: the frame, the title bar, the window's blank first row
    // and the action row with its line. A longer text (a path of thousands of characters)
    // scrolls in a pane, so the title and "Close" stay on the screen and nothing is lost.
    int room = TS_SCREEN_H - (title != nullptr ? 3 : 1) - 1 - 2;
    if (label->height > room)
        TS_TableAdd(window, TS_NewScrollPane(0, room, label));
    else
        TS_TableAdd(window, label);
    TS_WindowSetAction(window, 0, nullptr);
    TS_WindowSetAction(window, 2, nullptr);
    TS_WindowSetAction(window, 1, TS_NewCloseAction(window));
    return window;
}

int OpenWithShell(const char *path)
{
    return PL_OpenWithShell(path);
}

TS_WindowAction *NewTestButton(void)
{
    TS_WindowAction *action = TS_NewAction('t', "Test");
    TS_Connect(action, "pressed", TestControls, nullptr);
    return action;
}

void ShowResponseFileFailure(const char *title)
{
    ShowFailureMessage(title, LaunchFailureText());
}

void TestControls(TS_Widget *widget, void *user_data)
{
    TS_Window *message =
        TS_ShowMessage("Starting Vorn", "Starting Vorn to test the\nsettings.  Please wait.");
    TS_DrawDesktop();

    char *main_path = LaunchTempPath(LAUNCH_TEST_MAIN_CONFIG);
    char *extra_path = main_path != nullptr ? LaunchTempPath(LAUNCH_TEST_EXTRA_CONFIG) : nullptr;
    // Without both copies the game would test other settings than the player's: it is not run.
    // The player may have unsaved changes in the open dialogs: every failure is reported and the
    // setup carries on.
    std::string failure;
    if (extra_path == nullptr) {
        failure = LaunchFailureText();
    } else if (!PathsReachTheGame({main_path, extra_path},
                                  "Set TEMP to another folder and start the setup again.")) {
        failure = LaunchFailureText();
    } else if (M_WriteConfigFilesTo(main_path, extra_path) == 0) {
        failure =
            std::string("The settings could not be written for the test:\n") + M_SaveFailureText();
    } else {
        LaunchContext *context = LaunchTryBegin();
        if (context != nullptr) {
            LaunchAddArgument(context, "-testcontrols");
            LaunchAddArgument(context, "-config \"%s\"", main_path);
            LaunchAddArgument(context, "-extraconfig \"%s\"", extra_path);
            LaunchRun(context);
        }
        failure = LaunchFailureText();
    }

    TS_CloseWindow(message);
    if (extra_path != nullptr) {
        M_DeleteFile(main_path);
        M_DeleteFile(extra_path);
    }
    LaunchReleaseTempFolder();
    if (!failure.empty())
        ShowFailureMessage("Test failed", failure);
    free(main_path);
    free(extra_path);
}

void LaunchCancel(LaunchContext *context)
{
    fclose(context->stream);
    M_DeleteFile(context->response_path);
    LaunchReleaseTempFolder();
    free(context->response_path);
    free(context);
}

// The path of the chosen game's executable, as LaunchRun starts it (new string; NULL before a
// game is chosen).
static char *GameProgramPath(void)
{
    const char *executable = GameExecutableName();
    if (executable == nullptr)
        return nullptr;
    char *directory = ProgramDirectory();
    char *program = M_StringJoin(directory, executable);
    free(directory);
    return program;
}

bool LaunchCheckGame(void)
{
    char *program = GameProgramPath();
    if (program == nullptr) {
        launch_failure = "No game has been chosen.";
        return false;
    }
    bool runnable = PL_CheckRunnable(program) == 0;
    if (!runnable)
        launch_failure = std::string("The game could not be started:\n") + program + "\n" +
                         PL_ErrorText(errno != 0 ? errno : EIO);
    free(program);
    return runnable;
}

void LaunchSaveAndRun(LaunchContext *context)
{
    // What can be known before the screen closes is checked first: a game that is not there or
    // may not be run, or a path of the setup's own that the response file would split, is
    // reported over the caller's window, which never goes away, and no file is written for a
    // launch that cannot happen.
    if (!LaunchCheckGame() || !LaunchCheckOwnPaths()) {
        LaunchCancel(context);
        fprintf(stderr, "%s\n", LaunchFailureText());
        ShowFailureMessage(nullptr, LaunchFailureText());
        return;
    }
    // Nothing is started on settings that did not reach their files; the caller's window stays
    // with every setting kept.
    if (!M_WriteConfigFiles()) {
        LaunchCancel(context);
        ShowSaveFailure();
        return;
    }
    LaunchAddOwnArguments(context);
    SetupCloseScreen();
    LaunchRun(context);
    if (LaunchFailureText()[0] == '\0')
        exit(0); // the game ran; its own status does not matter
    // The game did not start after all (a file that is no program): the screen comes back with
    // the reason.
    fprintf(stderr, "%s\n", LaunchFailureText());
    SetupReopenScreen();
    ShowFailureMessage(nullptr, LaunchFailureText());
}

void LaunchAndExit(TS_Widget *widget, void *user_data)
{
    LaunchContext *context = LaunchTryBegin();
    if (context == nullptr) {
        ShowFailureMessage(nullptr, LaunchFailureText());
        return;
    }
    LaunchSaveAndRun(context);
}

TS_Window *ShowSaveFailure(void)
{
    return ShowFailureMessage(nullptr, std::string("The settings could not be saved.\n\n") +
                                           M_SaveFailureText());
}

void LaunchSetProgramDirectoryForTest(const char *directory)
{
    free(program_directory_override);
    program_directory_override = directory != nullptr ? M_DupString(directory) : nullptr;
}
