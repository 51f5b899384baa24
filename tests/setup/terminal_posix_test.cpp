// The built program in a terminal, as a player reaches it over SSH: tmux, on a server of the
// test's own, runs it in a pane; the test reads the pane as text and types into it. The main menu
// shows the same cells as in the window, a change made in a dialog is saved, a terminal smaller
// than the screen is asked to grow, and every way out leaves the terminal's settings as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/m_misc.h"
#include "setup/mainmenu.h"
#include "setup/mode.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_desktop.h"

using fixtures::FileExists;
using fixtures::ReadFile;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

constexpr int WAIT_MS = 10000;
constexpr int PANE_W = 100, PANE_H = 30;

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The program's folder, with a tmux server of its own (its socket inside the folder) that runs
// one pane: a script that notes the terminal's settings, runs the program, and notes its status
// and the settings again.
class TerminalTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!xsession::ExecutableOnPath("tmux"))
            GTEST_SKIP() << "tmux is needed (scripts/install-deps.sh installs it)";
        std::filesystem::copy_file(FENLOW_SETUP_PATH, folder.file("fenlow-setup"));
        std::filesystem::create_directory(folder.file("tmp"));
    }
    void TearDown() override
    {
        if (started)
            Tmux({"kill-server"});
    }

    // Runs one tmux command on the test's own server; its exit status, its output in *out. The
    // server that a new session starts keeps the client's descriptors: only a command whose
    // output is read gets a pipe.
    int Tmux(std::vector<std::string> args, std::string *out = nullptr)
    {
        args.insert(args.begin(), {"tmux", "-S", folder.file("tmux.socket")});
        auto env = xsession::Environment({{"TMUX", ""}});
        if (out != nullptr)
            return xsession::Run(args, env, out, WAIT_MS);
        xsession::Child client;
        if (!client.Start(args, env))
            return -1;
        return client.Wait(WAIT_MS);
    }

    // Starts the pane running the program with args in a terminal of type term, with DISPLAY
    // and the video driver unset, so that no window can open.
    void Start(const std::string &args, const std::string &term = "screen")
    {
        std::string script = "cd '" + folder.path() +
                             "' || exit 1\n"
                             "export TERM=" +
                             term + " LANG=C.UTF-8 LC_ALL=C.UTF-8 TEMP='" + folder.file("tmp") +
                             "' HOME='" + folder.path() + "' XDG_CONFIG_HOME='" +
                             folder.file("config") + "' XDG_DATA_HOME='" + folder.file("xdg") +
                             "'\n"
                             "unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER\n"
                             "stty -g > before\n"
                             "tty > tty\n"
                             "sh -c 'echo $$ > pid.tmp && mv pid.tmp pid && exec ./fenlow-setup " +
                             args +
                             "' 2> stderr.txt\n"
                             "echo $? > status.tmp && mv status.tmp status\n"
                             "stty -g > after\n";
        ASSERT_TRUE(fixtures::WriteFile(folder.file("run.sh"), script));
        started = true;
        ASSERT_EQ(Tmux({"new-session", "-d", "-x", std::to_string(PANE_W), "-y",
                        std::to_string(PANE_H), "sh " + folder.file("run.sh")}),
                  0);
    }

    std::string Pane()
    {
        std::string text;
        Tmux({"capture-pane", "-p", "-t", "0"}, &text);
        return text;
    }

    // Waits until the pane shows text (with shown false: until it no longer does), at most
    // WAIT_MS; the pane as last read.
    std::string WaitForPane(const std::string &text, bool shown = true)
    {
        std::string pane;
        for (auto deadline = xsession::Clock::now() + std::chrono::milliseconds(WAIT_MS);
             xsession::Clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            pane = Pane();
            if ((pane.find(text) != std::string::npos) == shown)
                break;
        }
        return pane;
    }

    std::string WaitForPaneWithout(const std::string &text) { return WaitForPane(text, false); }

    // Types a mouse report of the terminal's SGR form (button, then the 1-based column and row
    // of the cell where text begins in the pane, then M for a press or m for a release), as the
    // terminal sends it.
    void Mouse(const std::string &pane, const std::string &text, int button, char end)
    {
        std::vector<std::string> lines = Lines(pane);
        for (size_t row = 0; row < lines.size(); ++row) {
            size_t at = lines[row].find(text);
            if (at == std::string::npos)
                continue;
            // Columns count characters: the frames' glyphs take three bytes each.
            int column = 0;
            for (size_t i = 0; i < at; ++i)
                column += (static_cast<unsigned char>(lines[row][i]) & 0xC0) != 0x80;
            std::string report = "\033[<" + std::to_string(button) + ";" +
                                 std::to_string(column + 1) + ";" + std::to_string(row + 1) + end;
            std::vector<std::string> args = {"send-keys", "-t", "0", "-H"};
            for (unsigned char c : report) {
                char hex[3];
                snprintf(hex, sizeof hex, "%02x", c);
                args.push_back(hex);
            }
            ASSERT_EQ(Tmux(args), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return;
        }
        FAIL() << "no \"" << text << "\" in the pane:\n" << pane;
    }

    void Click(const std::string &pane, const std::string &text)
    {
        Mouse(pane, text, 0, 'M');
        Mouse(pane, text, 0, 'm');
    }

    void Keys(const std::vector<std::string> &keys)
    {
        for (const std::string &key : keys) {
            ASSERT_EQ(Tmux({"send-keys", "-t", "0", key}), 0);
            // One key at a time, as a person types: Escape alone must not run into the next.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    }

    // The program's exit status as the pane's shell saw it, once it has ended; -1 on time-out.
    int WaitForStatus()
    {
        for (auto deadline = xsession::Clock::now() + std::chrono::milliseconds(WAIT_MS);
             xsession::Clock::now() < deadline;
             std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            if (FileExists(folder.file("status")) && FileExists(folder.file("after")))
                return std::stoi(ReadFile(folder.file("status")));
        }
        return -1;
    }

    void ExpectTerminalSettingsKept()
    {
        std::string before = ReadFile(folder.file("before"));
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(ReadFile(folder.file("after")), before) << "stty settings after the program";
    }

    fixtures::TempDir folder;
    bool started = false;
};

std::string TrimEnd(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The main menu of Quolm as the window shows it, read from the cells through the headless
// screen: 25 lines.
std::vector<std::string> MainMenuInTheWindow(const std::string &folder)
{
    shelltest::ResetShell();
    fixtures::ScreenHarness screen;
    EXPECT_TRUE(screen.ok());
    std::string program = folder + "/window/fenlow-setup";
    std::filesystem::create_directory(folder + "/window");
    shelltest::SetArguments({program.c_str(), "-game", "quolm"});
    M_RecordExeDirectory();
    SelectGame(ContinueSetup);
    TS_DrawDesktop();
    std::vector<std::string> lines = Lines(screen.Text());
    shelltest::ResetShell();
    return lines;
}

TEST_F(TerminalTest, MainMenuShowsTheWindowsCellsAndADialogsChangeIsSaved)
{
    std::vector<std::string> window = MainMenuInTheWindow(folder.path());
    ASSERT_EQ(window.size(), 25u);

    Start("-terminal -game quolm");
    ASSERT_THAT(WaitForPane("Multiplayer Configuration"), HasSubstr("Main Menu"));
    // The 80 x 25 cells centred in the pane (the window less tmux's status line).
    std::string size;
    ASSERT_EQ(Tmux({"display-message", "-p", "-t", "0", "#{pane_width} #{pane_height}"}, &size), 0);
    int pane_w = 0, pane_h = 0;
    ASSERT_EQ(sscanf(size.c_str(), "%d %d", &pane_w, &pane_h), 2) << size;
    int left = (pane_w - 80) / 2, top = (pane_h - 25) / 2;
    // The cells' rows as the pane shows them; read again until they are all there, since a busy
    // machine may show a screen half drawn.
    auto shown_rows = [&](const std::string &pane) {
        std::vector<std::string> lines = Lines(pane), rows;
        for (int row = 0; row < 25; ++row) {
            // tmux leaves out the blanks at a line's end.
            std::string line = top + row < static_cast<int>(lines.size())
                                   ? lines[static_cast<size_t>(top + row)]
                                   : "";
            line.resize(std::max(line.size(), static_cast<size_t>(left)), ' ');
            rows.push_back(line.substr(0, static_cast<size_t>(left)) == std::string(left, ' ')
                               ? TrimEnd(line.substr(static_cast<size_t>(left)))
                               : "(text left of the cells) " + line);
        }
        return rows;
    };
    std::vector<std::string> expected;
    for (const std::string &row : window)
        expected.push_back(TrimEnd(row));
    std::vector<std::string> rows = shown_rows(Pane());
    for (int tries = 0; tries < 100 && rows != expected; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        rows = shown_rows(Pane());
    }
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t row = 0; row < rows.size(); ++row)
        EXPECT_EQ(rows[row], expected[row]) << "row " << row;

    // "Configure Display", its "Full screen" check box off, closed, and "Yes" at the question.
    Keys({"Enter"});
    EXPECT_THAT(WaitForPane("Full screen"), HasSubstr("Display Configuration"));
    Keys({"Space", "Escape", "Escape"});
    EXPECT_THAT(WaitForPane("Save settings?"), HasSubstr("Exiting setup."));
    Keys({"Enter"});
    EXPECT_EQ(WaitForStatus(), 0) << ReadFile(folder.file("stderr.txt"));
    EXPECT_THAT(ReadFile(folder.file("fenlow-quolm.cfg")),
                HasSubstr("\nfullscreen                    0\n"));
    ExpectTerminalSettingsKept();
}

TEST_F(TerminalTest, AKeyCaptureSaysWhatATerminalCannotReportAndBindsATypedKey)
{
    Start("-terminal -game quolm");
    ASSERT_THAT(WaitForPane("Main Menu"), HasSubstr("Configure Keyboard"));
    // "Configure Keyboard", then Enter on its first binding.
    Keys({"Down", "Down", "Enter"});
    ASSERT_THAT(WaitForPane("Keyboard configuration"), HasSubstr("ESC=Close"));
    Keys({"Enter"});
    EXPECT_THAT(WaitForPane("Press the new key..."),
                HasSubstr("Shift, Ctrl or Alt alone cannot be read in a"));
    Keys({"x"});
    EXPECT_THAT(WaitForPane("Keyboard configuration"), Not(HasSubstr("Press the new")));
    Keys({"Escape", "Escape", "Enter"});
    EXPECT_EQ(WaitForStatus(), 0);
    // The key at the position of X, scan code 45, on the first binding.
    EXPECT_THAT(ReadFile(folder.file("quolm.cfg")),
                ::testing::ContainsRegex("\nkey_[a-z_]+ +45\n"));
}

TEST_F(TerminalTest, ASmallTerminalIsAskedToGrowAndTheMenuComesBackWhenItDoes)
{
    Start("-terminal -game quolm");
    ASSERT_THAT(WaitForPane("Main Menu"), HasSubstr("Configure Display"));
    ASSERT_EQ(Tmux({"resize-window", "-t", "0", "-x", "70", "-y", "20"}), 0);
    std::string small = WaitForPane("Please make the terminal at least 80 x 25 (it is 70 x 20).");
    EXPECT_THAT(small, HasSubstr("Please make the terminal at least 80 x 25 (it is 70 x 20)."));
    EXPECT_THAT(small, ::testing::Not(HasSubstr("Main Menu")));
    ASSERT_EQ(Tmux({"resize-window", "-t", "0", "-x", std::to_string(PANE_W), "-y",
                    std::to_string(PANE_H)}),
              0);
    EXPECT_THAT(WaitForPane("Main Menu"), HasSubstr("Configure Display"));
    Keys({"Escape", "Enter"});
    EXPECT_EQ(WaitForStatus(), 0);
    ExpectTerminalSettingsKept();
}

TEST_F(TerminalTest, SigtermGivesTheTerminalBackAsItWas)
{
    Start("-terminal -game quolm");
    ASSERT_THAT(WaitForPane("Main Menu"), HasSubstr("Configure Display"));
    int pid = std::stoi(ReadFile(folder.file("pid")));
    ASSERT_GT(pid, 1);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitForStatus(), 128 + SIGTERM) << "ended by the signal itself";
    ExpectTerminalSettingsKept();
    EXPECT_FALSE(FileExists(folder.file("quolm.cfg"))) << "nothing saved";
}

TEST_F(TerminalTest, WithoutADisplayTheTerminalIsUsedAndSaysSo)
{
    Start("-game quolm");
    ASSERT_THAT(WaitForPane("Main Menu"), HasSubstr("Configure Display"));
    Keys({"Escape", "Enter"});
    EXPECT_EQ(WaitForStatus(), 0);
    EXPECT_THAT(ReadFile(folder.file("stderr.txt")),
                HasSubstr("No window could be opened (no display could be opened"));
    EXPECT_THAT(ReadFile(folder.file("stderr.txt")), HasSubstr("the setup runs in this terminal."));
    EXPECT_TRUE(FileExists(folder.file("quolm.cfg")));
    ExpectTerminalSettingsKept();
}

// The terminal's mouse reports, in the SGR form that xterm's terminal type asks for: a click on
// a row presses it, and the wheel scrolls a list by three rows, as in the window.
TEST_F(TerminalTest, AClickPressesARowAndTheWheelScrollsAList)
{
    Start("-terminal -game quolm", "xterm");
    std::string pane = WaitForPane("Configure Keyboard");
    ASSERT_THAT(pane, HasSubstr("Main Menu"));
    Click(pane, "Configure Keyboard");
    pane = WaitForPane("Other keys...");
    ASSERT_THAT(pane, HasSubstr("Keyboard configuration"));
    Click(pane, "Other keys...");
    pane = WaitForPane("Move cursor up");
    ASSERT_THAT(pane, HasSubstr("- Menu navigation -"));
    Mouse(pane, "Move cursor up", 65, 'M'); // the wheel turned down
    pane = WaitForPaneWithout("- Menu navigation -");
    EXPECT_THAT(pane, Not(HasSubstr("Move cursor up")));
    EXPECT_THAT(pane, HasSubstr("Move cursor down"));
    Mouse(pane, "Move cursor down", 64, 'M'); // and up again
    EXPECT_THAT(WaitForPane("- Menu navigation -"), HasSubstr("Move cursor up"));
    Keys({"Escape", "Escape", "Escape", "Enter"});
    EXPECT_EQ(WaitForStatus(), 0) << ReadFile(folder.file("stderr.txt"));
    ExpectTerminalSettingsKept();
}

// A game run from the setup gets the same terminal with its settings as the player had them:
// from the control test, after which the dialog is shown again over whatever the game wrote,
// and from the main menu, after which the setup ends.
TEST_F(TerminalTest, AGameGetsTheTerminalAsThePlayerHadItAndTheTestComesBackToTheDialog)
{
    std::string record = folder.file("game.txt");
    ASSERT_TRUE(fixtures::WriteFile(folder.file("fenlow-quolm"),
                                    "#!/bin/sh\n{ tty; stty -g; } >> '" + record +
                                        "'\necho The game ran here.\n"));
    std::filesystem::permissions(folder.file("fenlow-quolm"), std::filesystem::perms::owner_all);
    Start("-terminal -game quolm");
    ASSERT_THAT(WaitForPane("Main Menu"), HasSubstr("Configure Keyboard"));
    Keys({"Down", "Down", "Enter"});
    ASSERT_THAT(WaitForPane("Keyboard configuration"), HasSubstr("T=Test"));
    Keys({"t"});
    // The record is written before the game's line: once the line is gone again, the dialog
    // is back.
    for (int tries = 0; tries < 200 && Lines(ReadFile(record)).size() < 2; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string pane = WaitForPaneWithout("The game ran here.");
    EXPECT_THAT(pane, HasSubstr("Keyboard configuration"));
    EXPECT_THAT(pane, Not(HasSubstr("The game ran here.")));
    // Back to the main menu, on to its launch row.
    Keys({"Escape"});
    ASSERT_THAT(WaitForPane("Main Menu"), HasSubstr("Save parameters and launch Quolm"));
    Keys({"Down", "Down", "Down", "Down", "Enter"});
    EXPECT_EQ(WaitForStatus(), 0) << ReadFile(folder.file("stderr.txt"));

    std::string tty = ReadFile(folder.file("tty"));
    std::string before = ReadFile(folder.file("before"));
    ASSERT_THAT(tty, HasSubstr("/dev/"));
    std::vector<std::string> runs = Lines(ReadFile(record));
    ASSERT_EQ(runs.size(), 4u) << "two runs of the game, each noting its terminal";
    for (size_t run = 0; run < 2; ++run) {
        EXPECT_EQ(runs[run * 2] + "\n", tty) << "run " << run;
        EXPECT_EQ(runs[run * 2 + 1] + "\n", before) << "run " << run;
    }
    ExpectTerminalSettingsKept();
}

} // namespace
