// The built program as a person uses it: a real X server, real key presses, started in an empty
// folder beside the fake game. Escape then Enter saves both files and ends the program; a second
// start reads them back; Enter on the main menu launches the game.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "setup/mainmenu.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"

using fixtures::FileExists;
using fixtures::ReadFile;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

constexpr int WINDOW_WAIT_MS = 10000;
constexpr int EXIT_WAIT_MS = 10000;

class EndToEndTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!xsession::ExecutableOnPath("Xvfb") || !xsession::ExecutableOnPath("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
        ASSERT_TRUE(x.Start()) << "no X server could be started";
        namespace fs = std::filesystem;
        fs::copy_file(FENLOW_SETUP_PATH, folder.file("fenlow-setup"));
        fs::copy_file(FENLOW_FAKEGAME_PATH, folder.file("fenlow-quolm"));
        fs::create_directory(folder.file("tmp"));
    }
    void TearDown() override { x.Stop(); }

    // Starts the copy in its folder with "-game quolm", waits for its window and presses keys;
    // returns the program's exit status (-1 when it did not end in time).
    int RunWithKeys(const std::vector<std::string> &keys,
                    const std::vector<std::string> &extra_args = {})
    {
        std::vector<std::string> argv = {folder.file("fenlow-setup"), "-game", "quolm"};
        argv.insert(argv.end(), extra_args.begin(), extra_args.end());
        return RunCommandWithKeys(argv, keys);
    }
    // As RunWithKeys for a whole command line; the program's standard output goes to out_path
    // when one is given.
    int RunCommandWithKeys(const std::vector<std::string> &argv,
                           const std::vector<std::string> &keys, const std::string &out_path = "")
    {
        xsession::Child program;
        int out =
            out_path.empty() ? -1 : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_TRUE(program.Start(argv,
                                  x.ClientEnvironment({{"SDL_VIDEODRIVER", "x11"},
                                                       {"TEMP", folder.file("tmp")},
                                                       {"HOME", folder.path()},
                                                       {"XDG_CONFIG_HOME", folder.file("config")},
                                                       {"XDG_DATA_HOME", folder.file("xdg")},
                                                       {"FENLOW_FAKEGAME_RECORD", record()}}),
                                  folder.path(), out));
        if (out >= 0)
            close(out);
        std::string window = x.FindWindow("^Fenlow Quolm Setup ver 7\\.0\\.0$", WINDOW_WAIT_MS);
        EXPECT_NE(window, "") << "the main menu's desktop never appeared";
        if (window.empty())
            return -1;
        EXPECT_TRUE(x.PressKeys(window, keys));
        return program.Wait(EXIT_WAIT_MS); // the destructor ends it if it is still running
    }
    std::string record() const { return folder.file("game-record.txt"); }
    // The keys that press the main menu's launch row: one Down per row above it, counted on the
    // menu itself, then Return.
    static std::vector<std::string> LaunchKeys()
    {
        shelltest::ResetShell();
        shelltest::ChooseGame(2); // Quolm, as the runs here
        TS_Window *menu = OpenMainMenu();
        std::vector<std::string> keys;
        for (const std::string &label : shelltest::ButtonLabels(menu)) {
            if (label == LaunchLabel(current_mission))
                break;
            keys.push_back("Down");
        }
        keys.push_back("Return");
        shelltest::ResetShell();
        return keys;
    }

    xsession::XServer x;
    fixtures::TempDir folder;
};

TEST_F(EndToEndTest, QuitAndYes_SavesBothFilesBesideTheProgram)
{
    ASSERT_EQ(RunWithKeys({"Escape", "Return"}), 0);

    std::string main_file = ReadFile(folder.file("quolm.cfg"));
    std::string extra_file = ReadFile(folder.file("fenlow-quolm.cfg"));
    EXPECT_THAT(main_file, HasSubstr("key_up                        72\n"));
    EXPECT_THAT(main_file, HasSubstr("screenblocks                  10\n"));
    EXPECT_THAT(main_file, HasSubstr("savedir                       \"qolmdata/\"\n"));
    EXPECT_THAT(main_file, Not(HasSubstr("screensize")));
    EXPECT_THAT(extra_file, HasSubstr("key_arti_all                  14\n"));
    EXPECT_THAT(extra_file, HasSubstr("autoload_path                 \"\"\n"));
    EXPECT_FALSE(FileExists(record())) << "quitting never starts the game";
}

TEST_F(EndToEndTest, SecondStart_ReadsTheSavedFilesBack)
{
    ASSERT_EQ(RunWithKeys({"Escape", "Return"}), 0);
    std::string main_file = ReadFile(folder.file("quolm.cfg"));
    size_t at = main_file.find("screenblocks                  10\n");
    ASSERT_NE(at, std::string::npos);
    main_file.replace(at, 32, "screenblocks                  7");
    ASSERT_TRUE(fixtures::WriteFile(folder.file("quolm.cfg"), main_file));

    ASSERT_EQ(RunWithKeys({"Escape", "Return"}), 0);
    EXPECT_EQ(ReadFile(folder.file("quolm.cfg")), main_file) << "read back and saved unchanged";
}

TEST_F(EndToEndTest, LaunchRow_SavesAndRunsTheGameWithTheResponseFile)
{
    ASSERT_EQ(RunWithKeys(LaunchKeys(), {"-nomonsters", "-file", "My Games/a.wad"}), 0);

    EXPECT_TRUE(FileExists(folder.file("quolm.cfg")));
    EXPECT_TRUE(FileExists(folder.file("fenlow-quolm.cfg")));
    std::string rsp = folder.file("tmp") + "/tallowin.rsp";
    EXPECT_EQ(ReadFile(record()), "run\narg " + folder.file("fenlow-quolm") + "\narg @" + rsp +
                                      "\nrsp " + rsp +
                                      "\nline -game\nline quolm\nline -nomonsters\nline -file\n"
                                      "line \"My Games/a.wad\"\n");
    EXPECT_FALSE(FileExists(rsp));
}

// The start-up sequence of the program itself, up to the screen (which cannot open here).
TEST_F(EndToEndTest, DroppedFiles_ReachTheGameAsOptionGroups)
{
    // Files dropped on a per-game setup name: nothing but absolute paths on the command line.
    std::filesystem::copy_file(FENLOW_SETUP_PATH, folder.file("fenlow-quolm-setup"));
    std::string patch = folder.file("fix.deh"), mod = folder.file("mod.wad");
    ASSERT_EQ(RunCommandWithKeys({folder.file("fenlow-quolm-setup"), patch, mod}, LaunchKeys()), 0);
    std::string record_text = ReadFile(record());
    EXPECT_THAT(record_text,
                HasSubstr("\nline -merge\nline " + mod + "\nline -deh\nline " + patch + "\n"));
}

TEST(ProgramStartTest, AnswersVersionFirstAndReadsResponseFilesBeforeChoosingTheGame)
{
    fixtures::TempDir dir;
    std::filesystem::copy_file(FENLOW_SETUP_PATH, dir.file("fenlow-setup"));
    auto env = xsession::Environment(
        {{"SDL_VIDEODRIVER", "no-such-driver"}, {"XDG_DATA_HOME", dir.file("xdg")}});
    std::string out;
    EXPECT_EQ(
        xsession::Run({dir.file("fenlow-setup"), "-VERSION", "-game", "nope"}, env, &out, 10000),
        0);
    EXPECT_EQ(out, "Fenlow Vorn 7.0.0\n");

    // From a response file "-version" is not honoured, and its "-game" chooses the game.
    ASSERT_TRUE(fixtures::WriteFile(dir.file("args.rsp"), "-version\n-game pellox\n"));
    EXPECT_EQ(
        xsession::Run({dir.file("fenlow-setup"), "@" + dir.file("args.rsp")}, env, &out, 10000),
        255);
    EXPECT_THAT(out, HasSubstr("Found response file " + dir.file("args.rsp") + "!\n"));
    EXPECT_THAT(out, HasSubstr("saving config in " + dir.path() + "/pellox.cfg\n"));
    EXPECT_THAT(out, Not(HasSubstr("Fenlow Vorn 7.0.0")));
}

TEST(ProgramStartTest, HelpPrintsUsageAndEndsBeforeAnyWindow)
{
    fixtures::TempDir dir;
    // A video driver that cannot start: reaching the screen would end with status 255.
    auto env = xsession::Environment(
        {{"SDL_VIDEODRIVER", "no-such-driver"}, {"XDG_DATA_HOME", dir.file("xdg")}});
    for (const char *option : {"--help", "-help", "-h", "-H"}) {
        std::string out;
        EXPECT_EQ(xsession::Run({FENLOW_SETUP_PATH, "-game", "quolm", option}, env, &out, 10000), 0)
            << option;
        EXPECT_THAT(out, ::testing::StartsWith("Usage: fenlow-setup [options]")) << option;
        EXPECT_THAT(out, HasSubstr("fenlow-quolm-setup")) << option;
        EXPECT_THAT(out, HasSubstr("~/.config/fenlow-GAME/")) << option;
        EXPECT_THAT(out, Not(HasSubstr("saving config"))) << option;
    }
}

// An installed copy as a player meets it: the program's folder cannot be written, so both files
// are kept per user, the launch names them to the game, and the next start reads them back.
TEST_F(EndToEndTest, InstalledLayout_KeepsSettingsPerUserWhenTheProgramsFolderIsReadOnly)
{
    namespace fs = std::filesystem;
    const std::string prefix = folder.file("prefix"), bin = prefix + "/bin";
    std::string log;
    ASSERT_EQ(xsession::Run({"cmake", "--install", FENLOW_BUILD_DIR, "--prefix", prefix},
                            xsession::Environment({}), &log, 60000),
              0)
        << log;
    fs::copy_file(FENLOW_FAKEGAME_PATH, bin + "/fenlow-quolm");
    // The folder is made read-only for the program alone: a private read-only mount for the
    // superuser (whom permissions do not stop), the permission bits for anyone else.
    std::vector<std::string> command = {bin + "/fenlow-quolm-setup"};
    if (geteuid() == 0) {
        if (system("unshare -m true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no mount namespace for a read-only folder here";
        command.insert(command.begin(),
                       {"unshare", "-m", "sh", "-c",
                        "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && "
                        "exec \"$@\"",
                        bin});
    } else {
        ASSERT_EQ(chmod(bin.c_str(), 0555), 0);
    }
    const std::string own = folder.file("config") + "/fenlow-quolm/";

    ASSERT_EQ(RunCommandWithKeys(command, {"Escape", "Return"}, folder.file("out.txt")), 0);
    EXPECT_THAT(ReadFile(folder.file("out.txt")),
                HasSubstr("Using " + own + " for configuration and saves\n"));
    std::string main_file = ReadFile(own + "quolm.cfg");
    EXPECT_THAT(main_file, HasSubstr("screenblocks                  10\n"));
    EXPECT_TRUE(FileExists(own + "fenlow-quolm.cfg"));
    EXPECT_FALSE(FileExists(bin + "/quolm.cfg"));

    // A change made outside is read back, kept by the next save, and the game gets both paths.
    size_t at = main_file.find("screenblocks                  10\n");
    ASSERT_NE(at, std::string::npos);
    main_file.replace(at, 32, "screenblocks                  7");
    ASSERT_TRUE(fixtures::WriteFile(own + "quolm.cfg", main_file));
    ASSERT_EQ(RunCommandWithKeys(command, LaunchKeys()), 0);
    EXPECT_EQ(ReadFile(own + "quolm.cfg"), main_file);
    std::string record_text = ReadFile(record());
    EXPECT_THAT(record_text, HasSubstr("arg " + bin + "/fenlow-quolm\n"));
    EXPECT_THAT(record_text, HasSubstr("line -config \"" + own + "quolm.cfg\"\nseen " + own +
                                       "quolm.cfg " + std::to_string(main_file.size())));
    EXPECT_THAT(record_text, HasSubstr("line -extraconfig \"" + own + "fenlow-quolm.cfg\"\n"));
    chmod(bin.c_str(), 0755);
}

TEST(InstallTest, InstalledSetupNames_ChooseTheirGames)
{
    const char *build = FENLOW_BUILD_DIR;
    fixtures::TempDir prefix;
    std::string log;
    ASSERT_EQ(xsession::Run({"cmake", "--install", build, "--prefix", prefix.path()},
                            xsession::Environment({}), &log, 60000),
              0)
        << log;
    std::string bin = prefix.file("bin");
    ASSERT_TRUE(FileExists(bin + "/fenlow-setup"));

    // With no screen to open, each name gets as far as reading its own game's files.
    const char *games[][2] = {{"vorn", "default.cfg"},
                              {"brevane", "brevane.cfg"},
                              {"quolm", "quolm.cfg"},
                              {"pellox", "pellox.cfg"}};
    for (const auto &game : games) {
        std::string name = bin + "/fenlow-" + game[0] + "-setup";
        std::string out;
        int status = xsession::Run({name},
                                   xsession::Environment({{"SDL_VIDEODRIVER", "no-such-driver"},
                                                          {"XDG_DATA_HOME", prefix.file("xdg")}}),
                                   &out, 10000);
        EXPECT_EQ(status, 255) << name; // "Failed to initialize GUI"
        EXPECT_THAT(out, HasSubstr("saving config in " + bin + "/" + game[1] + "\n")) << name;
    }
}

} // namespace
