// The setup sequence, the main menu with its launch label and preset key sequence, and the quit
// prompt's three answers.
#include "setup/mainmenu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <string>

#include <SDL.h>

#include "tests/setup/shell_fixture.h"
#include "tests/setup/widget_walk.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_screen.h"
#include "ui/ts_strut.h"
#include "ui/ts_window.h"

using fixtures::FileExists;
using fixtures::ReadTextFile;
using shelltest::ButtonLabels;
using ::testing::HasSubstr;

namespace
{

// The loop goes through the game table by index, so the expected titles must stand in the table's
// own order. A new entry changes NUM_GAME_ENTRIES and needs its title here too.
TEST(SetupTitleTest, NamesTheChosenGame)
{
    const char *expected[NUM_GAME_ENTRIES] = {
        "Fenlow Vorn Setup ver 7.0.0", "Fenlow Brevane Setup ver 7.0.0",
        "Fenlow Quolm Setup ver 7.0.0", "Fenlow Pellox Setup ver 7.0.0"};
    for (int i = 0; i < NUM_GAME_ENTRIES; ++i) {
        shelltest::ChooseGame(i);
        char *title = SetupTitle();
        EXPECT_STREQ(title, expected[i]);
        // SetupTitle hands its caller a heap string, so it has to be released with free before the
        // next turn.
        free(title);
    }
    // The chosen game outlives this test. Without the reset, the next test in the same process
    // would begin with the last entry still chosen.
    ResetGameSelectionForTest();
}

TEST(LaunchLabelTest, DependsOnTheMission)
{
    EXPECT_STREQ(LaunchLabel(vorn), "Save parameters and launch VORN");
    EXPECT_STREQ(LaunchLabel(brevane), "Save parameters and launch Brevane");
    EXPECT_STREQ(LaunchLabel(quolm), "Save parameters and launch Quolm");
    EXPECT_STREQ(LaunchLabel(pellox), "Save parameters and launch PELLOX!");
    // vorn2 has no wording of its own and gets the general label.
    EXPECT_STREQ(LaunchLabel(vorn2), "Save parameters and launch game");
}

// A game chosen and configured beside a program in its own folder, as ContinueSetup leaves it,
// with the screen open.
class MainMenuTest : public ::testing::Test
{
  protected:
    // A fatal failure here makes gtest skip the test body, so the tests below may take an open
    // screen for granted. TearDown still runs.
    void SetUp() override
    {
        shelltest::ResetShell();
        ASSERT_EQ(TS_ScreenOpen(), 1);
    }
    // The shell is reset while the screen is still open, the reverse of the order in SetUp.
    void TearDown() override
    {
        shelltest::ResetShell();
        TS_ScreenClose();
    }
    // Brings the setup to the point where the player sees the main menu. Because -game names the
    // game, SelectGame reaches ContinueSetup without a chooser, and the window on top at return is
    // the menu, or a message over it if a configuration file could not be read.
    TS_Window *Start(const char *game)
    {
        // The path is kept in a member, so the pointer given to SetArguments stays valid after
        // Start returns. The arguments must be set before M_RecordExeDirectory, since the
        // configuration is looked for beside this path.
        program = dir.file("fenlow-setup");
        shelltest::SetArguments({program.c_str(), "-game", game});
        M_RecordExeDirectory();
        SelectGame(ContinueSetup);
        return TS_TopWindow();
    }
    // Feeds keys to the main menu's listener; returns the handled flags as "0"/"1" characters.
    std::string Listen(TS_Window *menu, std::initializer_list<int> keys)
    {
        // The listener is called directly, past the window's own key handling, so an arrow key
        // here does not move the focus and an unhandled Enter does not press a row. The result has
        // one character per key, in order, which shows exactly which key was taken.
        std::string handled;
        for (int key : keys)
            handled += menu->key_listener(menu, key, menu->key_listener_data) ? '1' : '0';
        return handled;
    }
    // gtest builds a new fixture object for each test, so no test sees configuration files saved
    // by another.
    fixtures::TempDir dir;
    std::string program;
};

TEST_F(MainMenuTest, ContinueSetup_ReadsConfigurationBesideProgramAndOpensMenu)
{
    ASSERT_TRUE(fixtures::WriteFile(dir.file("quolm.cfg"), "key_up 17\nscreenblocks 7\n"));
    TS_Window *menu = Start("quolm");

    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->title, "Main Menu");
    EXPECT_STREQ(menu->help, "/setup");
    // ButtonLabels lists buttons alone, so the empty row between the launch and the network rows
    // does not show here. EveryRowIsPresentInOrderAndOpensItsDialog checks that row.
    EXPECT_EQ(ButtonLabels(menu),
              (std::vector<std::string>{
                  "Configure Display", "Configure Sound", "Configure Keyboard", "Configure Mouse",
                  "Configure Gamepad/Joystick", "Accessibility", "Save parameters and launch Quolm",
                  "Start a Network Game", "Join a Network Game", "Multiplayer Configuration"}));
    auto *quit = static_cast<TS_WindowAction *>(menu->actions[0]);
    ASSERT_NE(quit, nullptr);
    EXPECT_STREQ(quit->label, "Quit");
    EXPECT_EQ(quit->key, TS_KEY_ESCAPE);
    // The file stores keyboard scan codes while the variable holds a key code: 17 is the W key, so
    // 'w' proves both that the file beside the program was found and that its value was
    // translated.
    EXPECT_EQ(key_up, 'w') << "the file's scan code 17 was read";
#if FENLOW_TESTS_POSIX
    // The music pack folder is prepared under the per-user folder (on Windows SDL's preference
    // folder is the user's application data, outside the test's reach).
    EXPECT_TRUE(FileExists(shelltest::TempFile("xdg/fenlow-vorn/music-packs/README.txt")));
#endif
}

TEST_F(MainMenuTest, ContinueSetup_NamesAFileThatIsThereButCannotBeReadOverTheMenu)
{
    // The name exists, so this does not count as a first start without a file. Reading a folder
    // fails with EISDIR, which is the reason expected in both reports below.
    std::filesystem::create_directory(dir.file("quolm.cfg")); // no file to read
    // The capture must begin before Start, because the configuration is read inside it.
    testing::internal::CaptureStderr();
    TS_Window *message = Start("quolm");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to read the configuration file " +
                                                          dir.file("quolm.cfg") + ": " +
                                                          strerror(EISDIR) + "\n");
    ASSERT_NE(message, nullptr);
    std::string text = shelltest::FirstLabelText(message);
    EXPECT_THAT(text, HasSubstr("could not be read"));
    // In the window the path and the reason stand on lines of their own, while the line on stderr
    // joins them with a colon.
    EXPECT_THAT(text, HasSubstr(dir.file("quolm.cfg") + "\n" + strerror(EISDIR)));
    // The second file is simply absent, and an absent file is no failure to report.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("fenlow-quolm.cfg"))) << "only the file that failed";
    ASSERT_EQ(shelltest::Press(message, TS_KEY_ESCAPE), 1);
    // The menu was already open beneath the message, so closing the message is enough to reach it.
    ASSERT_NE(TS_TopWindow(), nullptr);
    EXPECT_STREQ(TS_TopWindow()->title, "Main Menu");
}

TEST_F(MainMenuTest, DialogRows_OpenTheirDialogsOverTheMenu)
{
    const struct {
        const char *row, *title;
    } rows[] = {
        {"Configure Display", "Display Configuration"},
        {"Configure Sound", "Sound configuration"},
        {"Accessibility", "Accessibility"},
    };
    TS_Window *menu = Start("brevane");
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        ASSERT_TRUE(TS_TableFocusOn(menu, shelltest::FindButton(menu, r.row)));
        ASSERT_EQ(shelltest::Press(menu, TS_KEY_ENTER), 1);
        TS_Window *dialog = TS_TopWindow();
        ASSERT_NE(dialog, menu);
        EXPECT_STREQ(dialog->title, r.title);
        // The dialog has to be closed before the next turn, which expects the menu to be on top
        // again.
        ASSERT_EQ(shelltest::Press(dialog, TS_KEY_ESCAPE), 1);
        EXPECT_EQ(TS_TopWindow(), menu);
    }
}

TEST_F(MainMenuTest, PresetSequence_AppliesModernControlsOnTheFinalEnterOnly)
{
    // No configuration file is written first, so the values checked below can come only from the
    // preset or from the defaults.
    TS_Window *menu = Start("quolm");
    std::string handled =
        Listen(menu, {TS_KEY_UP, TS_KEY_UP, TS_KEY_DOWN, TS_KEY_DOWN, TS_KEY_LEFT, TS_KEY_RIGHT,
                      TS_KEY_LEFT, TS_KEY_RIGHT, 'b', 'a', TS_KEY_ENTER});
    // Eleven keys give ten zeros and a one. The first ten stay unhandled, so they keep their usual
    // effect in the menu; the last Enter is taken, so it does not also press the focused row.
    EXPECT_EQ(handled, "00000000001");
    EXPECT_EQ(key_up, 'w');
    EXPECT_EQ(key_down, 's');
    EXPECT_EQ(key_strafeleft, 'a');
    EXPECT_EQ(key_lookup, TS_KEY_PGUP);
    EXPECT_EQ(key_flyup, TS_KEY_INS);
    EXPECT_EQ(key_invleft, '[');
    EXPECT_EQ(mouseb_prevweapon, 4);
    EXPECT_EQ(joyb_speed, 29);
    EXPECT_EQ(dclick_use, 0);
    EXPECT_EQ(key_mission, 'w') << "key_mission is not a Quolm row: left at its default";
    TS_Window *message = TS_TopWindow();
    ASSERT_NE(message, menu);
    EXPECT_EQ(message->title, nullptr);
    EXPECT_EQ(shelltest::FirstLabelText(message), "    \u263a    ");
    // On the screen a cell holds character 1 of the code page (the buffer: character, attribute).
    TS_DrawDesktop();
    const unsigned char *cells = TS_ScreenBuffer();
    int found = 0;
    // 80 by 25 cells make 2000 turns. The character of cell i is at byte 2 * i, so cell 81 is at
    // byte 162; the odd bytes are left out because an attribute of 1 would be counted as the
    // character.
    for (int i = 0; i < 80 * 25; ++i)
        found += cells[2 * i] == 1;
    EXPECT_EQ(found, 1);
}

TEST_F(MainMenuTest, PresetSequence_ResetsOnAWrongKeyWithoutRetryingIt)
{
    TS_Window *menu = Start("vorn");
    // An extra Up at the start: the third Up breaks the sequence and does not start a new one.
    EXPECT_EQ(Listen(menu, {TS_KEY_UP, TS_KEY_UP, TS_KEY_UP, TS_KEY_DOWN, TS_KEY_DOWN, TS_KEY_LEFT,
                            TS_KEY_RIGHT, TS_KEY_LEFT, TS_KEY_RIGHT, 'b', 'a', TS_KEY_ENTER}),
              "000000000000");
    // The arrow key is the default, so the broken sequence changed nothing.
    EXPECT_EQ(key_up, TS_KEY_UP);
    EXPECT_EQ(TS_TopWindow(), menu);
    // After the break a whole sequence works again.
    EXPECT_EQ(Listen(menu, {TS_KEY_UP, TS_KEY_UP, TS_KEY_DOWN, TS_KEY_DOWN, TS_KEY_LEFT,
                            TS_KEY_RIGHT, TS_KEY_LEFT, TS_KEY_RIGHT, 'b', 'a', TS_KEY_ENTER}),
              "00000000001");
    EXPECT_EQ(key_up, 'w');
}

TEST_F(MainMenuTest, PresetThenLaunch_SavesThePresetBeforeTheGameStarts)
{
    TS_Window *menu = Start("pellox");
    fixtures::TempDir game_dir;
    // The fake game takes the real one's place and writes down what it was started with, which
    // RecordLines reads back at the end.
    shelltest::InstallFakeGame(game_dir.path());
    Listen(menu, {TS_KEY_UP, TS_KEY_UP, TS_KEY_DOWN, TS_KEY_DOWN, TS_KEY_LEFT, TS_KEY_RIGHT,
                  TS_KEY_LEFT, TS_KEY_RIGHT, 'b', 'a', TS_KEY_ENTER});
    TS_CloseWindow(TS_TopWindow()); // the preset's message

    ASSERT_TRUE(TS_TableFocusOn(menu, shelltest::FindButton(menu, LaunchLabel(pellox))));
    // EXPECT_EXIT runs the press in a child process. The saved files and the game's record stay on
    // disk for the checks below, while the windows and variables of this process are untouched.
    EXPECT_EXIT(shelltest::Press(menu, TS_KEY_ENTER), ::testing::ExitedWithCode(0), "");

    std::string main_file = ReadTextFile(dir.file("pellox.cfg"));
    // The name is padded to 30 columns before the value: key_up has 6 letters and 24 spaces. The
    // key is written back as a scan code, so 'w' becomes 17 again.
    EXPECT_THAT(main_file, HasSubstr("key_up                        17\n")); // w
    EXPECT_THAT(main_file, HasSubstr("key_lookup                    73\n")); // Page Up
    // Two names that differ only in the case of one letter share a variable. Both lines are
    // written, so they must agree, or the value after the next load would depend on their order.
    EXPECT_THAT(main_file, HasSubstr("key_lookUp                    73\n")); // same variable
    // Pellox has the mission row, so here the preset does change key_mission, unlike in the Quolm
    // test above.
    EXPECT_THAT(main_file, HasSubstr("key_mission                   23\n")); // i
    EXPECT_THAT(ReadTextFile(dir.file("fenlow-pellox.cfg")),
                HasSubstr("dclick_use                    0\n"));
    EXPECT_THAT(shelltest::RecordLines(game_dir.path()), ::testing::Contains("line pellox"));
}

TEST_F(MainMenuTest, QuitPrompt_EscapeOpensItAndEscapeClosesItAgain)
{
    TS_Window *menu = Start("brevane");
    ASSERT_EQ(shelltest::Press(menu, TS_KEY_ESCAPE), 1);
    TS_Window *prompt = TS_TopWindow();
    ASSERT_NE(prompt, menu);
    EXPECT_EQ(prompt->title, nullptr);
    EXPECT_EQ(shelltest::FirstLabelText(prompt), "Exiting setup.\nSave settings?");
    EXPECT_EQ(ButtonLabels(prompt), (std::vector<std::string>{"  Yes  ", "  No   "}));
    // The prompt leaves the outer two action slots empty and puts its one action in the middle, so
    // there is no hint for Enter.
    EXPECT_EQ(prompt->actions[0], nullptr);
    EXPECT_EQ(prompt->actions[2], nullptr);
    ASSERT_NE(prompt->actions[1], nullptr);
    EXPECT_STREQ(static_cast<TS_WindowAction *>(prompt->actions[1])->label, "Abort");

    ASSERT_EQ(shelltest::Press(prompt, TS_KEY_ESCAPE), 1);
    EXPECT_EQ(TS_TopWindow(), menu);
    // A count of one shows that the prompt is gone and not merely hidden behind the menu.
    EXPECT_EQ(TS_WindowCount(), 1);
}

TEST_F(MainMenuTest, QuitPrompt_YesSavesBothFilesAndEndsWithStatusZero)
{
    TS_Window *menu = Start("quolm");
    // Setting the variable stands in for a change made in the keyboard dialog. The dialogs and the
    // save work on the same variables.
    key_up = 'w';
    shelltest::Press(menu, TS_KEY_ESCAPE);
    // The prompt opens with the focus on "  Yes  ", so Enter alone confirms the save. The child
    // process writes the files that are read below.
    EXPECT_EXIT(shelltest::Press(TS_TopWindow(), TS_KEY_ENTER), ::testing::ExitedWithCode(0), "");
    EXPECT_THAT(ReadTextFile(dir.file("quolm.cfg")),
                HasSubstr("key_up                        17\n"));
    EXPECT_TRUE(FileExists(dir.file("fenlow-quolm.cfg")));
}

TEST_F(MainMenuTest, QuitPrompt_YesThatCannotSaveSaysSoAndKeepsRunningForAnotherTry)
{
    // The old file holds 72 in a line without padding, so a save would show both in the value and
    // in the layout.
    ASSERT_TRUE(fixtures::WriteFile(dir.file("quolm.cfg"), "key_up 72\n"));
    TS_Window *menu = Start("quolm");
    key_up = 'w';
    shelltest::Press(menu, TS_KEY_ESCAPE);
    TS_Window *prompt = TS_TopWindow();

    // Makes the step fail in which the newly written file takes the old one's place.
    M_SetReplaceFailureForTest(1);
    testing::internal::CaptureStderr();
    {
        // This press runs in the test's own process and not in an EXPECT_EXIT child, so that the
        // message window and key_up can be examined afterwards. The braces end the guard right
        // after the press.
        shelltest::KeepRunning guard;
        shelltest::Press(prompt, TS_KEY_ENTER);
    }
    std::string errors = testing::internal::GetCapturedStderr();
    // Cleared before the first check, since a failed ASSERT leaves the function and would carry
    // the failure into later tests. The second try below also depends on it.
    M_SetReplaceFailureForTest(0);

    EXPECT_THAT(errors, HasSubstr(dir.file("quolm.cfg")));
    EXPECT_EQ(ReadTextFile(dir.file("quolm.cfg")), "key_up 72\n") << "the old file is kept";
    TS_Window *message = TS_TopWindow();
    ASSERT_NE(message, prompt) << "a message window reports the failure";
    std::string text = shelltest::FirstLabelText(message);
    EXPECT_THAT(text, HasSubstr("could not be saved"));
    EXPECT_THAT(text, HasSubstr(dir.file("quolm.cfg")));
    // Both files are named: a failure with the first does not keep the second out of the report.
    EXPECT_THAT(text, HasSubstr(dir.file("fenlow-quolm.cfg")));
    EXPECT_EQ(key_up, 'w') << "the change is still in memory";

    // Escape closes the message; "  Yes  " again now saves and ends the program.
    ASSERT_EQ(shelltest::Press(message, TS_KEY_ESCAPE), 1);
    // The prompt stayed open under the message, so the player can try again without going back
    // through the menu.
    ASSERT_EQ(TS_TopWindow(), prompt);
    EXPECT_EXIT(shelltest::Press(prompt, TS_KEY_ENTER), ::testing::ExitedWithCode(0), "");
    EXPECT_THAT(ReadTextFile(dir.file("quolm.cfg")),
                HasSubstr("key_up                        17\n"));
}

// The launch row, when something is in the way: nothing starts, the program keeps running in
// the main menu with the change in memory, and a message names the file and the system's reason
// on lines that fit the screen.
TEST_F(MainMenuTest, LaunchRow_ThatCannotLaunchSaysWhyAndStaysInTheMenu)
{
    // One folder serves all the cases, so each turn must put the game back and clear away what the
    // case left.
    fixtures::TempDir game_dir;
    // A deep folder that does not exist, so that the message must wrap a long path.
    const std::string deep = dir.file(std::string(60, 'x')) + PL_DirSeparator() + "quolm.cfg";
    const std::string game = game_dir.file(std::string("fenlow-quolm") + PL_ExeSuffix());
    // A case gives the extra arguments, the obstacle set up just before the launch, and the
    // expected text. The obstacle is a function because it must act after the game has been
    // installed, not when the table is built.
    struct Case {
        const char *name;
        std::vector<const char *> options;
        std::function<void()> prepare;    // once the game is in place
        std::vector<std::string> message; // pieces, in order, of the text shown
        bool reopened;                    // only a start could tell: the screen closed meanwhile
    } cases[] = {
        {"a settings file that cannot be saved",
         {"-config", deep.c_str()},
         [] {},
         {"The settings could not be saved.", deep, strerror(ENOENT)},
         false},
        {"a missing game",
         {},
         [&] { std::filesystem::remove(game); },
         {"The game could not be started:", game, strerror(ENOENT)},
         false},
#if FENLOW_TESTS_POSIX
        {"a game that may not be run",
         {},
         [&] { chmod(game.c_str(), 0644); },
         {"The game could not be started:", game, strerror(EACCES)},
         false},
#endif
        {"a folder in the game's place",
         {},
         [&] {
             // The file has to go first, because a folder cannot be created under a name that a
             // file holds.
             std::filesystem::remove(game);
             std::filesystem::create_directory(game);
         },
         {"The game could not be started:", game, strerror(EISDIR)},
         false},
        {"a game file that is no program",
         {},
         [&] { ASSERT_TRUE(fixtures::WriteFile(game, "no program\n")); },
         {"The game could not be started:", game, strerror(ENOEXEC)},
         true},
        {"a response file that cannot be created",
         {},
         [&] { std::filesystem::create_directory(shelltest::TempFile("tallowin.rsp")); },
         {"The response file", shelltest::TempFile("tallowin.rsp"),
          "could not be created:", strerror(EISDIR)},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp resets once per test, but this loop starts the setup anew for each case, so the
        // windows, arguments and chosen game of the case before must be cleared here.
        shelltest::ResetShell();
        program = dir.file("fenlow-setup");
        std::vector<const char *> arguments = {program.c_str(), "-game", "quolm"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        shelltest::SetArguments(arguments);
        M_RecordExeDirectory();
        testing::internal::CaptureStdout();
        SelectGame(ContinueSetup);
        // This call is needed to end the capture; the text itself is dropped.
        testing::internal::GetCapturedStdout();
        TS_Window *menu = TS_TopWindow();
        ASSERT_NE(menu, nullptr);
        // The order matters: the game is installed, then the case spoils it, then an old record is
        // removed. A record found after the press could then come only from a game that ran.
        shelltest::InstallFakeGame(game_dir.path());
        c.prepare();
        std::filesystem::remove(game_dir.file("record.txt"));
        key_up = 'w'; // a change not saved anywhere yet
        ASSERT_TRUE(TS_TableFocusOn(menu, shelltest::FindButton(menu, LaunchLabel(quolm))));

        // A window made again carries no data of the old one's.
        static int marker;
        SDL_SetWindowData(TS_HostWindow(), "fenlow-test", &marker);
        testing::internal::CaptureStderr();
        {
            shelltest::KeepRunning guard;
            shelltest::Press(menu, TS_KEY_ENTER);
        }
        testing::internal::GetCapturedStderr();

        EXPECT_FALSE(FileExists(game_dir.file("record.txt"))) << "the game never ran";
        ASSERT_NE(TS_HostWindow(), nullptr) << "the screen is open";
        // SDL returns null for a name that was never set, so a window made again differs from the
        // marker. The window's address would prove less, as a new window may get the old one's
        // address. Only the file that is no program gets this far: the other obstacles are noticed
        // before the screen closes.
        EXPECT_EQ(SDL_GetWindowData(TS_HostWindow(), "fenlow-test") != &marker, c.reopened)
            << "the screen is closed only for a start that then fails";
        // The last case puts a folder of this name there itself, so only something that is not a
        // folder counts as left behind.
        EXPECT_FALSE(FileExists(shelltest::TempFile("tallowin.rsp")) &&
                     !std::filesystem::is_directory(shelltest::TempFile("tallowin.rsp")))
            << "no response file is left";
        TS_Window *message = TS_TopWindow();
        ASSERT_NE(message, menu) << "a message window says why";
        std::string text = shelltest::FirstLabelText(message);
        std::string joined;
        size_t start = 0;
        // Checks the width of each line and joins the lines with nothing between, so a path split
        // by wrapping is whole again. For "ab\ncd" the ranges are 0 to 2 and 3 to 5, then start is
        // 6 and the loop ends. At the last line find gives npos, which min brings down to the
        // text's size.
        while (start <= text.size()) {
            size_t end = std::min(text.find('\n', start), text.size());
            EXPECT_LE(end - start, MESSAGE_WIDTH) << text;
            joined += text.substr(start, end - start);
            start = end + 1;
        }
        size_t at = 0;
        for (const std::string &piece : c.message) {
            // Each search starts where the previous piece was found, which enforces their order.
            // After a miss the loop stops, since a search from npos would report every later piece
            // as missing too.
            at = joined.find(piece, at);
            EXPECT_NE(at, std::string::npos) << piece << " in\n" << text;
            if (at == std::string::npos)
                break;
        }
        ASSERT_EQ(shelltest::Press(message, TS_KEY_ESCAPE), 1);
        EXPECT_EQ(TS_TopWindow(), menu) << "back in the main menu";
        EXPECT_EQ(key_up, 'w') << "the change is still in memory";
        // With an error code these calls do not throw if something cannot be removed. The game may
        // be a file, a folder or already gone, and the next case needs its place free.
        std::error_code ec;
        std::filesystem::remove(shelltest::TempFile("tallowin.rsp"), ec);
        std::filesystem::remove_all(game, ec);
    }
}

TEST_F(MainMenuTest, QuitPrompt_NoLeavesBothFilesUntouchedAfterChanges)
{
    // Vorn's main file is named default.cfg and not after the game, while its second file, checked
    // at the end, does carry the name.
    ASSERT_TRUE(fixtures::WriteFile(dir.file("default.cfg"), "key_up 72\n"));
    TS_Window *menu = Start("vorn");
    key_up = 'w';
    shelltest::Press(menu, TS_KEY_ESCAPE);
    TS_Window *prompt = TS_TopWindow();
    shelltest::Press(prompt, TS_KEY_DOWN); // from "  Yes  " to "  No   "
    EXPECT_EXIT(shelltest::Press(prompt, TS_KEY_ENTER), ::testing::ExitedWithCode(0), "");
    // An exact match rules out any save: even with unchanged values, a save would have padded the
    // name to its column.
    EXPECT_EQ(ReadTextFile(dir.file("default.cfg")), "key_up 72\n");
    EXPECT_FALSE(FileExists(dir.file("fenlow-vorn.cfg")));
}

// One row of the main menu: a button and the window it opens (none: the launch), or the empty row.
struct MenuRow {
    const char *label; // none for the empty row
    const char *opens; // title of the window the button opens; none for the launch
};

TEST_F(MainMenuTest, EveryRowIsPresentInOrderAndOpensItsDialog)
{
    const MenuRow rows[] = {
        {"Configure Display", "Display Configuration"},
        {"Configure Sound", "Sound configuration"},
        {"Configure Keyboard", "Keyboard configuration"},
        {"Configure Mouse", "Mouse configuration"},
        {"Configure Gamepad/Joystick", "Gamepad/Joystick configuration"},
        {"Accessibility", "Accessibility"},
        {"Save parameters and launch Quolm", nullptr},
        {nullptr, nullptr},
        {"Start a Network Game", "Start multiplayer game"},
        {"Join a Network Game", "Join multiplayer game"},
        {"Multiplayer Configuration", "Multiplayer Configuration"},
    };
    TS_Window *menu = Start("quolm");
    fixtures::TempDir game_dir;
    shelltest::InstallFakeGame(game_dir.path());

    // The cells after the column strut and the blank separator row, in order.
    std::vector<TS_Widget *> cells(menu->cells + 2, menu->cells + menu->count);
    // The loop uses one index for both lists, so a difference in length has to stop the test here.
    ASSERT_EQ(cells.size(), std::size(rows));
    for (size_t i = 0; i < cells.size(); ++i) {
        const MenuRow &row = rows[i];
        SCOPED_TRACE(row.label != nullptr ? row.label : "(empty row)");
        if (row.label == nullptr) {
            // The ops pointer tells a widget's type. It must match before the static_cast, which
            // checks nothing itself; hence ASSERT and not EXPECT, here and for the buttons.
            ASSERT_EQ(cells[i]->ops, &TS_StrutOps);
            EXPECT_EQ(static_cast<TS_Strut *>(cells[i])->width, 0);
            EXPECT_EQ(static_cast<TS_Strut *>(cells[i])->height, 1);
            continue;
        }
        ASSERT_EQ(cells[i]->ops, shelltest::ButtonOps());
        EXPECT_STREQ(static_cast<TS_Button *>(cells[i])->label, row.label);
        ASSERT_EQ(TS_TableFocusOn(menu, cells[i]), 1);
        if (row.opens == nullptr) {
            // The launch ends the child process only, so the menu is still open here for the rows
            // that follow.
            EXPECT_EXIT(shelltest::Press(menu, TS_KEY_ENTER), ::testing::ExitedWithCode(0), "");
            EXPECT_THAT(shelltest::RecordLines(game_dir.path()), ::testing::Contains("line quolm"));
            continue;
        }
        shelltest::Press(menu, TS_KEY_ENTER);
        TS_Window *dialog = TS_TopWindow();
        ASSERT_NE(dialog, menu);
        EXPECT_STREQ(dialog->title, row.opens);
        // Some rows may leave more than one window above the menu. The limit of five keeps a
        // window that does not close from holding the test forever; the check after the loop then
        // reports it.
        for (int i = 0; i < 5 && TS_TopWindow() != menu; ++i)
            TS_CloseWindow(TS_TopWindow());
        ASSERT_EQ(TS_TopWindow(), menu);
    }

    // The actions: Escape asks to quit, F2 opens the level warp.
    auto *warp = static_cast<TS_WindowAction *>(menu->actions[1]);
    ASSERT_NE(warp, nullptr);
    EXPECT_STREQ(warp->label, "Warp");
    EXPECT_EQ(warp->key, TS_KEY_F2);
    shelltest::Press(menu, TS_KEY_F2);
    EXPECT_STREQ(TS_TopWindow()->title, "Level Warp");
    TS_CloseWindow(TS_TopWindow());
    shelltest::Press(menu, TS_KEY_ESCAPE);
    EXPECT_EQ(shelltest::FirstLabelText(TS_TopWindow()), "Exiting setup.\nSave settings?");
}

// The screen comes from ScreenHarness, which can read back rows and background colours, so this
// test does not use MainMenuTest and repeats its start by hand.
TEST(MainMenuScreenTest, ShowsTitleDialogRowsLaunchRowAndActionsForPellox)
{
    shelltest::ResetShell();
    fixtures::TempDir dir;
    fixtures::ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    std::string program = dir.file("fenlow-setup");
    shelltest::SetArguments({program.c_str(), "-game", "pellox"});
    M_RecordExeDirectory();
    SelectGame(ContinueSetup);
    TS_DrawDesktop();
    // The title bar fills the 80 columns: 30 for the space and title, 42 blanks and 8 for the help
    // hint with its closing space.
    EXPECT_EQ(screen.Row(0), " Fenlow Pellox Setup ver 7.0.0" + std::string(42, ' ') + "F1=Help ");
    // Rows are read from the frame down, so that the test holds however many rows the menu has.
    TS_Window *menu = TS_TopWindow();
    int top = menu->frame_y, bottom = menu->frame_y + menu->frame_h - 1;
    int left = menu->frame_x, width = menu->frame_w;
    // Builds a full row of the window from its text. The three cells taken off are the two borders
    // and the space after the left one: at width 38 the launch label's 34 letters leave 1 blank.
    // The count works for ASCII text, where bytes and cells agree; a border is one cell but
    // several bytes.
    auto inside = [&](const std::string &text) {
        return "│ " + text + std::string(width - 3 - text.size(), ' ') + "│";
    };
    EXPECT_EQ(screen.Row(top + 1, left, width), "│             Main Menu              │");
    int launch_x = 0, launch_y = 0;
    ASSERT_TRUE(screen.Find("Save parameters and launch PELLOX!", &launch_x, &launch_y));
    EXPECT_EQ(screen.Row(launch_y, left, width), inside("Save parameters and launch PELLOX!"));
    EXPECT_EQ(screen.Row(bottom - 1, left, width), "│ ESC=Quit   F2=Warp    ENTER=Select │");
    // The first row is selected: grey bar across the window's inside.
    EXPECT_EQ(screen.Bg(left + 2, top + 3), 7);
    EXPECT_EQ(screen.Bg(left + width - 3, top + 3), 7);
    // The launch row is not selected and keeps background 1, which shows that the grey bar covers
    // the selected row and not the whole list.
    EXPECT_EQ(screen.Bg(left + 2, launch_y), 1);
    // The windows go while the harness still exists; it is destroyed at the end of the scope.
    shelltest::ResetShell();
}

// SetupMain runs the sequence itself: these start from a closed screen.
class SetupMainTest : public ::testing::Test
{
  protected:
    void SetUp() override { shelltest::ResetShell(); }
    void TearDown() override { shelltest::ResetShell(); }
    fixtures::TempDir dir;
};

TEST_F(SetupMainTest, SetupMain_EndsWhenScreenCannotOpen)
{
    std::string program = dir.file("fenlow-setup");
    shelltest::SetArguments({program.c_str(), "-game", "vorn"});
    M_RecordExeDirectory();
    // The driver name is set inside the statement, so it changes the environment of the child
    // process alone and later tests can still open a screen.
    EXPECT_EXIT(
        {
            fixtures::SetEnv("SDL_VIDEODRIVER", "no-such-driver");
            SetupMain();
        },
        ::testing::ExitedWithCode(fixtures::kFatalExit),
        "^Failed to initialize GUI\nno-such-driver not available\n$");
}

TEST_F(SetupMainTest, SetupOpenScreen_ChangesFourPaletteColoursAndTitlesTheWindow)
{
    std::string program = dir.file("fenlow-setup");
    shelltest::SetArguments({program.c_str(), "-game", "quolm"});
    M_RecordExeDirectory();
    // The game must be chosen before SetupOpenScreen, because the window's title names it.
    // ContinueSetup can build the menu while no screen is open.
    SelectGame(ContinueSetup);
    SetupOpenScreen();

    SDL_Surface *surface = TS_ScreenSurface();
    ASSERT_NE(surface, nullptr);
    const SDL_Color *colours = surface->format->palette->colors;
    // Colours 1, 3, 10 and 11 are the changed ones. 2 and 15 keep their usual text-mode values and
    // show that the rest of the palette was not shifted or overwritten.
    struct {
        int index, r, g, b;
    } expected[] = {{1, 4, 20, 64},     {10, 249, 227, 0}, {3, 220, 153, 0},
                    {11, 76, 160, 223}, {2, 0, 170, 0},    {15, 255, 255, 255}};
    for (const auto &e : expected) {
        EXPECT_EQ(colours[e.index].r, e.r) << "colour " << e.index;
        EXPECT_EQ(colours[e.index].g, e.g) << "colour " << e.index;
        EXPECT_EQ(colours[e.index].b, e.b) << "colour " << e.index;
    }
    EXPECT_STREQ(SDL_GetWindowTitle(TS_HostWindow()), "Fenlow Quolm Setup ver 7.0.0");
    // The fixture's TearDown resets the shell but does not close a screen, so a test that opens
    // one closes it itself.
    TS_ScreenClose();
}

TEST_F(SetupMainTest, SetupOpenScreen_StartsControllerInputAtTheFirstWaitThatTheScreensCloseStops)
{
    std::string program = dir.path() + "/fenlow-setup";
    shelltest::SetArguments({program.c_str(), "-game", "quolm"});
    M_RecordExeDirectory();
    SelectGame(ContinueSetup);
    // A controller subsystem left running by an earlier test would make the checks below
    // meaningless.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    SetupOpenScreen();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << "the first frame does not wait for it";
    // One short wait is enough: controller input starts with the first wait for an event, not with
    // the opening of the screen.
    TS_WaitForEvent(1);
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << "controllers drive the setup";
    // A launch closes the screen: the game finds the controllers free.
    TS_ScreenClose();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
}

// Carries the title from the idle handler out to the test, which can look only after SetupMain has
// returned and the windows are gone.
std::string seen_title;
// Acts as the player who closes the chooser. The title is copied before the window is closed, and
// a window without a title is passed over, since a std::string must not be assigned from null.
// With no window left, SetupMain's loop ends.
void CloseEveryWindow(void *)
{
    if (TS_TopWindow() != nullptr && TS_TopWindow()->title != nullptr)
        seen_title = TS_TopWindow()->title;
    while (TS_TopWindow() != nullptr)
        TS_CloseWindow(TS_TopWindow());
}

TEST_F(SetupMainTest, SetupMain_ReturnsWhenTheChooserIsClosedWithoutAChoice)
{
    fixtures::TempDir data;
    // Two games are found, so there is a choice to offer. The files are empty: their presence is
    // enough for the chooser.
    ASSERT_TRUE(fixtures::WriteFile(data.file("vorn.wad"), ""));
    ASSERT_TRUE(fixtures::WriteFile(data.file("quolm.wad"), ""));
    fixtures::ScopedEnv wad_dir("VORNWADDIR", data.path().c_str());
    // Must follow the change of VORNWADDIR, so that the search folders are worked out again with
    // the new value.
    D_ResetSearchDirsForTest();
    std::string program = dir.file("setup");
    // Without -game nothing is chosen in advance, which is what leads to the chooser.
    shelltest::SetArguments({program.c_str()});
    M_RecordExeDirectory();
    seen_title.clear();
    // Installed before SetupMain, because that call does not return until the windows are closed.
    TS_SetIdleHandler(CloseEveryWindow, nullptr, 1);

    SetupMain(); // returns: the player closed the chooser

    // The handler is global and would close the windows of later tests as well.
    TS_SetIdleHandler(nullptr, nullptr, 0);
    TS_ScreenClose();
    EXPECT_EQ(seen_title, "Select game");
    EXPECT_EQ(GameExecutableName(), nullptr) << "no game was chosen";
    EXPECT_FALSE(FileExists(dir.file("default.cfg")));
}

} // namespace
