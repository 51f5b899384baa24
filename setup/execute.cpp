// execute: the response file, running the game from the setup executable's folder, the control
// test and the main menu's launch.
#include "setup/execute.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/m_config.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "platform/platform.h"
#include "setup/mode.h"
#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

static char *program_directory_override = nullptr;

char *LaunchTempPath(const char *name)
{
    const char *directory = M_GetEnvironment("TEMP");
    // An empty TEMP names no folder (Windows cannot even hold one): it must not become the root.
    if (directory == nullptr || directory[0] == '\0')
        directory = ".";
    const char separator[2] = {PL_DirSeparator(), '\0'};
    return M_StringJoin(directory, separator, name);
}

LaunchContext *LaunchTryBegin(void)
{
    char *path = LaunchTempPath(LAUNCH_RESPONSE_FILE);
    // The temporary folder may be shared with other users: never write through a link someone
    // planted there, and keep the arguments (paths, addresses) readable by this user only.
    FILE *stream = PL_CreatePrivateFile(path, "w");
    if (stream == nullptr) {
        fprintf(stderr, "Error opening response file\n");
        free(path);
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

static bool HasWhiteSpace(const char *text)
{
    for (const char *p = text; *p != '\0'; ++p) {
        if (isspace(static_cast<unsigned char>(*p)))
            return true;
    }
    return false;
}

void LaunchAddOwnArguments(LaunchContext *context)
{
    for (int i = 1; i < myargv_count; ++i) {
        if (myargv[i] == nullptr)
            break;
        if (HasWhiteSpace(myargv[i]))
            LaunchAddArgument(context, "\"%s\"", myargv[i]);
        else
            LaunchAddArgument(context, "%s", myargv[i]);
    }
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
    fclose(context->stream);
    context->stream = nullptr;

    int result = -1;
    const char *executable = GameExecutableName();
    if (executable != nullptr) {
        char *directory = ProgramDirectory();
        char *program = M_StringJoin(directory, executable);
        char *argument = M_StringJoin("@", context->response_path);
        result = PL_RunAndWait(program, argument);
        free(argument);
        free(program);
        free(directory);
    }

    M_DeleteFile(context->response_path);
    free(context->response_path);
    free(context);
    return result;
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
    char *response_path = LaunchTempPath(LAUNCH_RESPONSE_FILE);
    TS_ShowMessage(title,
                   "The game could not be started: the\nresponse file\n%s\n"
                   "could not be created.",
                   response_path);
    free(response_path);
}

void TestControls(TS_Widget *widget, void *user_data)
{
    TS_Window *message =
        TS_ShowMessage("Starting Vorn", "Starting Vorn to test the\nsettings.  Please wait.");
    TS_DrawDesktop();

    char *main_path = LaunchTempPath(LAUNCH_TEST_MAIN_CONFIG);
    char *extra_path = LaunchTempPath(LAUNCH_TEST_EXTRA_CONFIG);
    // Without both copies the game would test other settings than the player's: it is not run.
    bool copies_written = M_WriteConfigFilesTo(main_path, extra_path) != 0;

    LaunchContext *context = copies_written ? LaunchTryBegin() : nullptr;
    if (context != nullptr) {
        LaunchAddArgument(context, "-testcontrols");
        LaunchAddArgument(context, "-config \"%s\"", main_path);
        LaunchAddArgument(context, "-extraconfig \"%s\"", extra_path);
        LaunchRun(context);
    }

    TS_CloseWindow(message);
    M_DeleteFile(main_path);
    M_DeleteFile(extra_path);

    if (!copies_written) {
        TS_ShowMessage("Test failed", "The settings could not be written\nfor the test:\n%s\n%s",
                       main_path, extra_path);
    } else if (context == nullptr) {
        // The player may have unsaved changes in the open dialogs: report and carry on.
        ShowResponseFileFailure("Test failed");
    }
    free(main_path);
    free(extra_path);
}

void LaunchAndExit(TS_Widget *widget, void *user_data)
{
    M_WriteConfigFiles();
    TS_ScreenClose();
    LaunchContext *context = LaunchBegin();
    LaunchAddOwnArguments(context);
    LaunchRun(context);
    exit(0);
}

void LaunchSetProgramDirectoryForTest(const char *directory)
{
    free(program_directory_override);
    program_directory_override = directory != nullptr ? M_DupString(directory) : nullptr;
}
