// Game selection: "-game", the executable's name, the chooser over the installed games, and the
// variables each game binds.
#include "setup/mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "setup/binding.h"
#include "tests/setup/shell_fixture.h"
#include "ui/ts_window.h"

using fixtures::ReadTextFile;
using shelltest::ButtonLabels;

namespace
{

// Counts the calls SelectGame makes to its continuation. It is a global because the callback
// carries no user data, so SetUp and the table loop both have to zero it.
int continuation_runs = 0;
void CountContinuation()
{
    ++continuation_runs;
}

// Each test starts and ends with a reset shell, because the selected game, the arguments and the
// open windows are program-wide state that would otherwise leak into the next test.
class GameSelectTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        shelltest::ResetShell();
        continuation_runs = 0;
    }
    void TearDown() override
    {
        // The environment belongs to the whole process while data_dir belongs to this fixture
        // object, so the variable must not outlive the test.
        fixtures::UnsetEnv("VORNWADDIR");
        shelltest::ResetShell();
    }
    // Puts the named data files where the search looks (the "VORNWADDIR" folder).
    void InstallData(const std::vector<std::string> &names)
    {
        // An ASSERT here leaves only InstallData, not the test that called it; the test goes on
        // and is still reported as failed.
        for (const std::string &name : names)
            ASSERT_TRUE(fixtures::WriteFile(data_dir.file(name), ""));
        // The variable is set before the search folders are reset, so that the next search starts
        // from this folder and not from one used earlier. An empty list of names still points the
        // search at data_dir.
        fixtures::SetEnv("VORNWADDIR", data_dir.path().c_str());
        D_ResetSearchDirsForTest();
    }
    fixtures::TempDir data_dir;
};

struct ChoiceCase {
    const char *label;
    std::vector<const char *> args;
    std::vector<std::string> data; // installed data files
    const char *game;              // expected name
    GameMission mission;
};

TEST_F(GameSelectTest, SelectGame_ChoosesFromOptionExecutableNameOrInstalledData)
{
    // The rows run from the strongest source to the weakest. In the first, the executable's name
    // and the only installed file both say Vorn, yet "-game quolm" wins. In the second, "-game"
    // has no value after it, so the name decides. In the fourth, "Quolm" with a capital matches no
    // pattern and, with no data installed, the result falls back to Vorn.
    const ChoiceCase cases[] = {
        {"-game beats the name and missing data",
         {"/opt/fenlow-vorn-setup", "-game", "quolm"},
         {"vorn.wad"},
         "Quolm",
         quolm},
        {"-game as last argument is ignored",
         {"/opt/fenlow-pellox-setup", "-game"},
         {},
         "Pellox",
         pellox},
        {"name holds the pattern", {"/opt/fenlow-brevane-setup.exe"}, {}, "Brevane", brevane},
        {"name patterns are case-sensitive", {"/opt/Fenlow-Quolm-setup"}, {}, "Vorn", vorn},
        {"only Pellox installed", {"/opt/setup"}, {"pellox1.wad"}, "Pellox", pellox},
        {"nothing installed", {"/opt/setup"}, {}, "Vorn", vorn},
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.label);
        // SetUp runs once for the whole table, so each row repeats its resets by hand.
        shelltest::ResetShell();
        continuation_runs = 0;
        InstallData(c.data);
        shelltest::SetArguments(c.args);

        SelectGame(CountContinuation);

        // With at most one game to pick from, the continuation has already run by the time
        // SelectGame returns, and exactly once.
        EXPECT_EQ(continuation_runs, 1);
        EXPECT_STREQ(CurrentGameName(), c.game);
        EXPECT_EQ(current_mission, c.mission);
        EXPECT_EQ(TS_TopWindow(), nullptr) << "no chooser is left open";
        // A file left behind would count as installed for the following rows: pellox1.wad from the
        // fifth row would turn "nothing installed" into Pellox.
        for (const std::string &name : c.data)
            std::filesystem::remove(data_dir.file(name));
    }
}

TEST_F(GameSelectTest, SelectGame_OffersInstalledGamesInTableOrderAndWaitsForTheChoice)
{
    ASSERT_EQ(TS_ScreenOpen(), 1);
    // Brevane is named first here but expected second in the chooser, which shows that the order
    // comes from the game table and not from the installation.
    InstallData({"brevane1.wad", "vorn1.wad"});
    // The name holds no game pattern and there is no "-game", so only the two installed files are
    // left to decide.
    shelltest::SetArguments({"/games/setup.exe"});

    SelectGame(CountContinuation);

    TS_Window *chooser = TS_TopWindow();
    ASSERT_NE(chooser, nullptr);
    EXPECT_STREQ(chooser->title, "Select game");
    EXPECT_EQ(shelltest::FirstLabelText(chooser), "Select a game to configure:\n");
    EXPECT_EQ(ButtonLabels(chooser), (std::vector<std::string>{"Vorn", "Brevane"}));
    // SelectGame has returned with the question still open: neither the continuation nor an
    // executable name exists until a button is pressed.
    EXPECT_EQ(continuation_runs, 0);
    EXPECT_EQ(GameExecutableName(), nullptr);

    // Down to the second button, Enter: Brevane is configured and the chooser stays beneath.
    shelltest::Press(chooser, TS_KEY_DOWN);
    shelltest::Press(chooser, TS_KEY_ENTER);
    EXPECT_EQ(continuation_runs, 1);
    EXPECT_STREQ(CurrentGameName(), "Brevane");
    EXPECT_EQ(std::string(GameExecutableName()), std::string("fenlow-brevane") + PL_ExeSuffix());
    // The list ends with a null entry and holds only the chosen game's files, so vorn1.wad is
    // missing from it although it is installed.
    ASSERT_NE(FoundDataFiles(), nullptr);
    EXPECT_STREQ(FoundDataFiles()[0]->name, "brevane1.wad");
    EXPECT_EQ(FoundDataFiles()[1], nullptr);
    EXPECT_EQ(TS_TopWindow(), chooser);
    TS_ScreenClose();
}

TEST_F(GameSelectTest, SelectGame_RejectsUnknownGameValueCaseSensitively)
{
    shelltest::SetArguments({"setup", "-nogui", "-game", "Quolm"});
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
    // expected text is a regular expression, which is why the parentheses are escaped.
    EXPECT_EXIT(SelectGame(CountContinuation), ::testing::ExitedWithCode(fixtures::kFatalExit),
                "Invalid parameter - 'Quolm'\nValid values \\(exact, lower case\\): vorn, "
                "brevane, quolm, pellox");
}

// Writes the chosen game's files, unchanged from the defaults, into a fresh folder and returns
// the main file.
std::string WrittenMainFile(int game, const std::string &config_dir, bool beside_executable)
{
    // The order matters: the executable's folder is recorded before the configuration folder is
    // chosen, since a null choice here leaves the files beside the program, and the variables are
    // bound before they are read and written.
    shelltest::ResetShell();
    const std::string folder = config_dir + PL_DirSeparator();
    const std::string other = folder + "other" + PL_DirSeparator();
    shelltest::SetArguments({(folder + "fenlow-setup").c_str()});
    M_RecordExeDirectory();
    shelltest::ChooseGame(game);
    M_UseConfigDirectory(beside_executable ? nullptr : other.c_str());
    BindGameVariables();
    // The folder is fresh, so there is no file to read and the bound defaults are what gets
    // written.
    M_ReadConfigFiles();
    M_WriteConfigFiles();
    const GameEntry &entry = game_entries[game];
    return ReadTextFile((beside_executable ? folder : other) + entry.main_config);
}

bool HasRow(const std::string &file, const std::string &name)
{
    // A name counts only at the start of a line and with a space after it, so a longer name that
    // merely contains it does not match. The second test covers the very first line, which has no
    // line break before it.
    return file.find("\n" + name + " ") != std::string::npos || file.rfind(name + " ", 0) == 0;
}

TEST_F(GameSelectTest, BindGameVariables_BindsEachGamesOwnRows)
{
    // The game field is an index into game_entries. The absent names are mostly rows of the other
    // games, so a row bound for the wrong game fails as surely as a missing one.
    struct Case {
        int game;
        std::vector<std::string> present, absent;
    } cases[] = {
        {0,
         {"detaillevel", "show_messages", "screenblocks"},
         {"savedir", "messageson", "screensize", "back_flat", "nickname", "comport", "key_flyup",
          "key_useHealth"}},
        {1,
         {"screenblocks", "key_flyup"},
         {"detaillevel", "show_messages", "savedir", "screensize", "key_useHealth"}},
        {2,
         {"savedir", "messageson", "screenblocks", "key_flyup"},
         {"show_messages", "screensize", "key_useHealth"}},
        {3,
         {"back_flat", "nickname", "screensize", "comport", "key_useHealth"},
         {"screenblocks", "show_messages", "key_flyup"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(game_entries[c.game].name);
        // A new folder for each game keeps one game's written files from being read as the next
        // one's settings.
        fixtures::TempDir dir;
        std::string file = WrittenMainFile(c.game, dir.path(), true);
        ASSERT_FALSE(file.empty());
        for (const std::string &name : c.present)
            EXPECT_TRUE(HasRow(file, name)) << name << "\n" << file;
        for (const std::string &name : c.absent)
            EXPECT_FALSE(HasRow(file, name)) << name;
    }
}

TEST_F(GameSelectTest, BindGameVariables_GivesRowsTheirDefaults)
{
    fixtures::TempDir dir;
    std::string vorn_file = WrittenMainFile(0, dir.path(), true);
    // Values start at column 30, after the padded name. The closing line break makes the number
    // match whole, so a 0 cannot be the start of something longer.
    EXPECT_NE(vorn_file.find("detaillevel                   0\n"), std::string::npos);
    EXPECT_NE(vorn_file.find("show_messages                 1\n"), std::string::npos);
    EXPECT_NE(vorn_file.find("screenblocks                  10\n"), std::string::npos);

    fixtures::TempDir pellox_dir;
    std::string pellox_file = WrittenMainFile(3, pellox_dir.path(), true);
    EXPECT_NE(pellox_file.find("screensize                    10\n"), std::string::npos);
    // Text values are written in quotes and numbers bare, so an empty nickname still shows as a
    // pair of quotes.
    EXPECT_NE(pellox_file.find("back_flat                     \"F_PAVE01\"\n"), std::string::npos);
    EXPECT_NE(pellox_file.find("nickname                      \"\"\n"), std::string::npos);
    EXPECT_NE(pellox_file.find("comport                       0\n"), std::string::npos);
}

TEST_F(GameSelectTest, BindGameVariables_PutsQuolmSavesInItsOwnFolderBesideTheExecutable)
{
    fixtures::TempDir dir;
    std::string file = WrittenMainFile(2, dir.path(), true);
    // The save folder ends in the system's separator.
    EXPECT_NE(file.find(std::string("savedir                       \"qolmdata") +
                        PL_DirSeparator() + "\"\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("messageson                    1\n"), std::string::npos);

    // With another configuration folder the saves go below it.
    fixtures::TempDir other;
    std::string elsewhere = WrittenMainFile(2, other.path(), false);
    const char separator = PL_DirSeparator();
    // With "other" as the configuration folder the saves go to other/savegames/quolm.wad/, so here
    // quolm.wad is the name of a folder.
    std::string expected = "savedir                       \"" + other.file("other") + separator +
                           "savegames" + separator + "quolm.wad" + separator + "\"\n";
    EXPECT_NE(elsewhere.find(expected), std::string::npos) << elsewhere;
}

} // namespace
