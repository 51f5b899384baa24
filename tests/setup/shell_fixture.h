// Shared set-up of the shell's tests: a clean slate between tests (no window, nothing bound, no
// game chosen, fresh data-file search), a per-process temporary directory as TEMP (the run's
// environment cache reads it once), the fake game copied under a game's executable name, and the
// record the fake game leaves.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/m_config.h"
#include "config/m_controls.h"
#include "core/m_argv.h"
#include "gamedata/d_datafiles.h"
#include "platform/platform.h"
#include "setup/accessibility.h"
#include "setup/compatibility.h"
#include "setup/display.h"
#include "setup/execute.h"
#include "setup/identity.h"
#include "setup/mainmenu.h"
#include "setup/multiplayer.h"
#include "setup/mode.h"
#include "setup/sound.h"
#include "tests/support/fixtures.h"
#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"

namespace shelltest
{

// TEMP for the whole test process, made before any test reads it, one of the run's test folders
// (fixtures::TestFolder), which go at the end of the run.
inline std::string &ProcessTemp()
{
    static std::string path;
    return path;
}

class TempEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // Shared with death tests' children, which see the files this process looks for there.
        std::string pattern = fixtures::TestFolder("shell");
        ProcessTemp() = pattern;
        fixtures::SetEnv("TEMP", pattern.c_str());
        // Keep the host's own game data and preference folders out of the tests.
        std::filesystem::create_directories(pattern + "/xdg");
        fixtures::SetEnv("XDG_DATA_HOME", (pattern + "/xdg").c_str());
        fixtures::SetEnv("XDG_DATA_DIRS", (pattern + "/xdg").c_str());
        fixtures::UnsetEnv("VORNWADDIR");
        fixtures::UnsetEnv("VORNWADPATH");
        fixtures::SetEnv("HOME", pattern.c_str());
    }
};

inline std::string TempFile(const std::string &name)
{
    return ProcessTemp() + PL_DirSeparator() + name;
}

// Closes every window and undoes every binding and choice.
inline void ResetShell()
{
    while (TS_TopWindow() != nullptr)
        TS_CloseWindow(TS_TopWindow());
    M_ResetConfigForTest();
    M_ResetControlsForTest();
    ResetGameSelectionForTest();
    ResetIdentityForTest();
    ResetMultiplayerForTest();
    ResetAccessibilitySettingsForTest();
    ResetExtendedSettingsForTest();
    ResetDisplaySettingsForTest();
    ResetSoundSettingsForTest();
    PL_SetMidiOutputsForTest(nullptr, 0);
    D_ResetSearchDirsForTest();
    LaunchSetProgramDirectoryForTest(nullptr);
    std::error_code ec;
    for (const char *name :
         {LAUNCH_RESPONSE_FILE, LAUNCH_TEST_MAIN_CONFIG, LAUNCH_TEST_EXTRA_CONFIG})
        std::filesystem::remove(TempFile(name), ec);
    // The launch's folder is had once and kept until released: a later test (or a death test's
    // child, which inherits it) must find it afresh from its own environment.
    LaunchReleaseTempFolder();
}

inline void SetArguments(const std::vector<const char *> &args)
{
    M_SetArguments(static_cast<int>(args.size()), args.data());
}

// The game "Vorn" ... "Pellox" chosen as if by "-game".
inline void ChooseGame(int index)
{
    ApplyGame(&game_entries[index]);
}

// Copies the fake game into dir under the chosen game's executable name and has launches run it
// from there; its record goes to dir/record.txt.
inline std::string InstallFakeGame(const std::string &dir)
{
    const std::string folder = dir + PL_DirSeparator();
    std::string target = folder + GameExecutableName();
    std::filesystem::copy_file(FENLOW_FAKEGAME_PATH, target,
                               std::filesystem::copy_options::overwrite_existing);
    LaunchSetProgramDirectoryForTest(folder.c_str());
    fixtures::SetEnv("FENLOW_FAKEGAME_RECORD", (folder + "record.txt").c_str());
    return target;
}

// The fake game's record as lines. The "line" entries are the response file's lines as the game
// read them, which on Windows end in the carriage return of the text file's CR LF: it is dropped.
inline std::vector<std::string> RecordLines(const std::string &dir)
{
    std::vector<std::string> lines;
    std::string text = fixtures::ReadTextFile(dir + PL_DirSeparator() + "record.txt");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        if (!lines.back().empty() && lines.back().back() == '\r')
            lines.back().pop_back();
        start = end + 1;
    }
    return lines;
}

// The arguments that the program's own response-file reader (the game's side of a launch) gives
// back for a response file of the given lines. Replaces myargv.
inline std::vector<std::string> ReadBackResponseLines(const std::vector<std::string> &lines)
{
    fixtures::TempDir dir;
    const std::string path = dir.file("read-back.rsp");
    std::string contents;
    for (const std::string &line : lines)
        contents += line + "\n";
    EXPECT_TRUE(fixtures::WriteFile(path, contents));
    const std::string at = "@" + path;
    SetArguments({"fenlow-game", at.c_str()});
    testing::internal::CaptureStdout(); // "Found response file ..."
    M_ExpandResponseFiles();
    testing::internal::GetCapturedStdout();
    return std::vector<std::string>(myargv + 1, myargv + myargv_count);
}

// The "-connect" line that a launch in a death test writes for a server at address ("host:port"),
// as a matcher. On POSIX the child is a fork of this process, talking to this process's servers:
// the whole line. On Windows the child runs the test afresh in a new process, whose servers have
// ports of their own: the host and a port.
inline ::testing::Matcher<std::string> DeathTestConnectLine(const std::string &address)
{
    if (FENLOW_TESTS_POSIX)
        return ::testing::Eq("-connect " + address);
    const std::string host = address.substr(0, address.rfind(':') + 1);
    return ::testing::MatchesRegex(fixtures::RegexLiteral("-connect " + host) + "\\d+");
}

} // namespace shelltest

namespace shelltest
{
inline ::testing::Environment *const temp_environment =
    ::testing::AddGlobalTestEnvironment(new TempEnvironment);
} // namespace shelltest

#include "ui/ts_button.h"
#include "ui/ts_label.h"

namespace shelltest
{

// The labels of the buttons in a window's table, in order.
inline std::vector<std::string> ButtonLabels(TS_Window *window)
{
    TS_Button *probe = TS_NewButton("");
    const TS_WidgetOps *button_ops = probe->ops;
    TS_WidgetDestroy(probe);
    std::vector<std::string> labels;
    for (int i = 0; i < window->count; ++i) {
        TS_Widget *cell = window->cells[i];
        if (cell != nullptr && cell != TS_CELL_SPAN_RIGHT && cell != TS_CELL_SPAN_DOWN &&
            cell->ops == button_ops)
            labels.push_back(static_cast<TS_Button *>(cell)->label);
    }
    return labels;
}

// The key names (xdotool's) that move the main menu's selection from the row labelled from (""
// for the first row, where the menu opens) to the row labelled to and press it, for the game at
// index (Vorn 0 ... Pellox 3): one Down or Up per row between them, counted on the menu itself,
// then Return.
inline std::vector<std::string> MenuRowKeys(int game, const std::string &from,
                                            const std::string &to)
{
    ResetShell();
    ChooseGame(game);
    std::vector<std::string> labels = ButtonLabels(OpenMainMenu());
    ResetShell();
    auto index = [&labels](const std::string &label) {
        for (size_t i = 0; i < labels.size(); ++i) {
            if (labels[i] == label)
                return static_cast<int>(i);
        }
        ADD_FAILURE() << "no row \"" << label << "\" in the main menu";
        return 0;
    };
    int steps = index(to) - (from.empty() ? 0 : index(from));
    std::vector<std::string> keys(static_cast<size_t>(steps < 0 ? -steps : steps),
                                  steps < 0 ? "Up" : "Down");
    keys.push_back("Return");
    return keys;
}

// The keys that press the main menu's launch row of the game at index, from the first row.
inline std::vector<std::string> LaunchRowKeys(int game)
{
    return MenuRowKeys(game, "", LaunchLabel(game_entries[game].mission));
}

// The text of the first label in a window's table ("" when it has none), lines joined by "\n".
inline std::string FirstLabelText(TS_Window *window)
{
    TS_Label *probe = TS_NewLabel("");
    const TS_WidgetOps *label_ops = probe->ops;
    TS_WidgetDestroy(probe);
    for (int i = 0; i < window->count; ++i) {
        TS_Widget *cell = window->cells[i];
        if (cell == nullptr || cell == TS_CELL_SPAN_RIGHT || cell == TS_CELL_SPAN_DOWN ||
            cell->ops != label_ops)
            continue;
        auto *label = static_cast<TS_Label *>(cell);
        std::string text;
        for (int line = 0; line < label->height; ++line)
            text += (line ? "\n" : "") + std::string(label->lines[line]);
        return text;
    }
    return "";
}

} // namespace shelltest

namespace shelltest
{

// A key as the main loop hands it over: after a redraw (which settles each table's selection on
// a focusable cell). Needs the screen open.
inline int Press(TS_Window *window, int key)
{
    TS_DrawDesktop();
    return TS_WindowInput(window, key);
}

} // namespace shelltest

#include <cstdio>

namespace shelltest
{

// While one exists, an exit of the test process (some step ended the program when it must keep
// running) fails the run instead of passing unnoticed with status 0.
class KeepRunning
{
  public:
    KeepRunning()
    {
        static const int registered = atexit(FailIfEnded);
        (void)registered;
        Active() = true;
    }
    ~KeepRunning() { Active() = false; }
    KeepRunning(const KeepRunning &) = delete;
    KeepRunning &operator=(const KeepRunning &) = delete;

  private:
    static bool &Active()
    {
        static bool active = false;
        return active;
    }
    static void FailIfEnded()
    {
        if (Active()) {
            fprintf(stderr, "the program ended during a step that must keep it running\n");
            std::_Exit(1);
        }
    }
};

} // namespace shelltest
