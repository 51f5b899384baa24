// Shared by the tests of the setup's dialogs: a fixture with the screen open and nothing bound,
// the bound settings by name, a read-and-save round trip of the chosen game's two files, and the
// dialogs read off the screen (a window's frame rows, its check boxes and radio buttons).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/m_config.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/widget_walk.h"
#include "tests/support/fixtures.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_desktop.h"
#include "ui/ts_window.h"

namespace dialogtest
{

// The program variable bound to a configuration row, by its name.
inline int &IntSetting(const char *name)
{
    return *static_cast<int *>(M_LookupVariable(name)->location);
}
inline std::string StringSetting(const char *name)
{
    const char *value = M_VariableText(name);
    return value != nullptr ? value : "<none>";
}

// The screen open and the shell clean, before and after each test.
class DialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        shelltest::ResetShell();
        ASSERT_TRUE(screen.ok());
    }
    void TearDown() override { shelltest::ResetShell(); }
    fixtures::ScreenHarness screen;
};

// Both configuration files as saved after reading the given texts, with only bind's rows bound
// for the mission (files named main_name and extra_name beside a program in a fresh folder).
struct SavedFiles {
    std::string main_file, extra_file;
};

inline SavedFiles ReadAndSave(GameMission mission, const char *main_name, const char *extra_name,
                              void (*bind)(void), const std::string &main_text,
                              const std::string &extra_text)
{
    shelltest::ResetShell();
    fixtures::TempDir dir;
    EXPECT_TRUE(fixtures::WriteFile(dir.file(main_name), main_text));
    EXPECT_TRUE(fixtures::WriteFile(dir.file(extra_name), extra_text));
    shelltest::SetArguments({(dir.path() + "/fenlow-setup").c_str()});
    M_RecordExeDirectory();
    M_ChooseConfigFileNames(main_name, extra_name);
    current_mission = mission;
    M_UseConfigDirectory(nullptr);
    bind();
    testing::internal::CaptureStdout(); // "saving config in ..."
    M_ReadConfigFiles();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(M_WriteConfigFiles(), 1);
    SavedFiles saved = {fixtures::ReadTextFile(dir.file(main_name)),
                        fixtures::ReadTextFile(dir.file(extra_name))};
    shelltest::ResetShell();
    return saved;
}

// The same for one of the four games, under its own file names.
inline SavedFiles ReadAndSave(int game, void (*bind)(void), const std::string &main_text = "",
                              const std::string &extra_text = "")
{
    const GameEntry &entry = game_entries[game];
    return ReadAndSave(entry.mission, entry.main_config, entry.extra_config, bind, main_text,
                       extra_text);
}

// Draws the desktop and gives the rows of the window's frame, borders included.
inline std::vector<std::string> FrameRows(fixtures::ScreenHarness &screen, TS_Window *window)
{
    TS_DrawDesktop();
    std::vector<std::string> rows;
    for (int y = window->frame_y; y < window->frame_y + window->frame_h; ++y)
        rows.push_back(screen.Row(y, window->frame_x, window->frame_w));
    return rows;
}

// Every check box and radio button inside the window, in reading order, as "(•) label" or
// "( ) label": a label runs to the next mark or the frame, trailing blanks cut.
inline std::vector<std::string> Marks(fixtures::ScreenHarness &screen, TS_Window *window)
{
    const std::string empty = "( ) ", marked = "(\u2022) ";
    std::vector<std::string> marks;
    for (const std::string &row : FrameRows(screen, window)) {
        std::vector<size_t> starts;
        for (size_t at = row.find('('); at != std::string::npos; at = row.find('(', at + 1)) {
            if (row.compare(at, empty.size(), empty) == 0 ||
                row.compare(at, marked.size(), marked) == 0)
                starts.push_back(at);
        }
        size_t border = row.rfind("\u2502");
        for (size_t i = 0; i < starts.size(); ++i) {
            size_t end = i + 1 < starts.size() ? starts[i + 1] : border;
            std::string mark = row.substr(starts[i], end - starts[i]);
            mark.erase(mark.find_last_not_of(' ') + 1);
            marks.push_back(mark);
        }
    }
    return marks;
}

// Saves the screen as drawn now (shelltest::MaybeSaveScreen), for a person to look at.
inline void MaybeSave(fixtures::ScreenHarness &screen, const std::string &name)
{
    TS_DrawDesktop();
    shelltest::MaybeSaveScreen(screen, name.c_str());
}

} // namespace dialogtest
