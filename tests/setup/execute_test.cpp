// The launcher: the response file's path and lines, running the game from the program's folder
// and waiting for it, the control test with its temporary configuration files, and failures.
#include "setup/execute.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/m_argv.h"
#include "gamedata/m_loosefiles.h"
#include "setup/binding.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/widget_walk.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_window.h"

using fixtures::FileExists;
using fixtures::ReadFile;
using fixtures::ReadTextFile;
using shelltest::RecordLines;
using shelltest::TempFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

// Fixture for tests that launch a fake game. Every test gets its own game_dir, and the game
// installed there leaves its trace in record.txt, so the absence of that file shows that nothing
// was started.
class LaunchTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        shelltest::ResetShell();
        // The exit status travels in an environment variable, which outlives a test in the same
        // process. Without this, a 7 or 255 set by one test could reach the next.
        fixtures::UnsetEnv("FENLOW_FAKEGAME_EXIT");
    }
    void TearDown() override { shelltest::ResetShell(); }
    fixtures::TempDir game_dir;
};

// Follows one launch from start to end: LaunchBegin opens the response file, LaunchAddOwnArguments
// fills it, and LaunchRun starts the game with "@" and the path, waits and removes the file.
TEST_F(LaunchTest, LaunchRun_RunsGameFromProgramFolderWithOwnArgumentsInResponseFile)
{
    // The first entry is the program's own name and must not be passed on, so the recorded lines
    // begin with "-game".
    shelltest::SetArguments(
        {"fenlow-setup", "-game", "vorn", "-warp", "1", "-file", "/tmp/My Games/a.wad"});
    shelltest::ChooseGame(0);
    std::string game = shelltest::InstallFakeGame(game_dir.path());
    fixtures::SetEnv("FENLOW_FAKEGAME_EXIT", "7");

    LaunchContext *context = LaunchBegin();
    EXPECT_EQ(std::string(context->response_path), TempFile("tallowin.rsp"));
    LaunchAddOwnArguments(context);
    EXPECT_EQ(LaunchRun(context), 7); // the game's own exit code comes back

    // Built again instead of read from the context, so that nothing here depends on the context
    // outliving LaunchRun.
    std::string rsp = TempFile("tallowin.rsp");
    // The fake game records its start, each argument, the response file it opened and that file's
    // lines. The file is gone by now, so this record is the only proof of what it held during the
    // run.
    EXPECT_THAT(RecordLines(game_dir.path()),
                ElementsAre("run", "arg " + game, "arg @" + rsp, "rsp " + rsp, "line -game",
                            "line vorn", "line -warp", "line 1", "line -file",
                            "line \"/tmp/My Games/a.wad\""));
    EXPECT_FALSE(FileExists(rsp)) << "the response file is removed after the game ends";
}

TEST_F(LaunchTest, LaunchAddArgument_WritesOneLinePerCallAndQuotesOnlyArgumentsWithBlanks)
{
    shelltest::SetArguments({"setup", "tab\there", "plain"});
    LaunchContext *context = LaunchBegin();
    // One call makes one line, so the option and its value share a line here. The quotes come from
    // the caller's format string, while LaunchAddOwnArguments adds them itself when an argument
    // holds a space or a tab.
    LaunchAddArgument(context, "-config \"%s\"", "/x y/tmp.cfg");
    LaunchAddOwnArguments(context);
    // The stream is still open and buffered; without the flush the file could look empty to the
    // read below.
    fflush(context->stream);
    EXPECT_EQ(ReadTextFile(context->response_path),
              "-config \"/x y/tmp.cfg\"\n\"tab\there\"\nplain\n");
    EXPECT_EQ(LaunchRun(context), -1); // no game chosen: nothing to run
    EXPECT_FALSE(FileExists(TempFile("tallowin.rsp")));
}

TEST_F(LaunchTest, LaunchRun_GivesMinusOneAndCleansUpWhenGameIsMissing)
{
    shelltest::ChooseGame(2);
    LaunchSetProgramDirectoryForTest((game_dir.path() + PL_DirSeparator()).c_str()); // none
    LaunchContext *context = LaunchBegin();
    LaunchAddArgument(context, "-x");
    EXPECT_EQ(LaunchRun(context), -1);
    EXPECT_FALSE(FileExists(TempFile("tallowin.rsp")));
    EXPECT_EQ(std::string(LaunchFailureText()),
              "The game could not be started:\n" +
                  game_dir.file(std::string("fenlow-quolm") + PL_ExeSuffix()) + "\n" +
                  strerror(ENOENT));
}

TEST_F(LaunchTest, LaunchRun_StartsNoGameOnAResponseFileThatWasNotWrittenWhole)
{
    shelltest::ChooseGame(2);
    shelltest::InstallFakeGame(game_dir.path());
    LaunchContext *context = LaunchBegin();
    // A full disk under the response file: the lines stay in the buffer until the close fails.
    fclose(context->stream);
    context->stream = fopen("/dev/full", "w");
    ASSERT_NE(context->stream, nullptr);
    LaunchAddArgument(context, "-warp");
    LaunchAddArgument(context, "1");
    EXPECT_EQ(LaunchRun(context), -1);
    EXPECT_FALSE(FileExists(game_dir.file("record.txt"))) << "the game never ran";
    EXPECT_FALSE(FileExists(TempFile("tallowin.rsp")));
    EXPECT_THAT(LaunchFailureText(), HasSubstr(strerror(ENOSPC)));

    // A game that started and failed is no failure to start.
    fixtures::SetEnv("FENLOW_FAKEGAME_EXIT", "255");
    EXPECT_EQ(LaunchRun(LaunchBegin()), 255);
    EXPECT_STREQ(LaunchFailureText(), "");
}

// Whatever the setup lets through reaches the game as it was: each accepted name, alone and all
// together in order, comes back from the program's own response-file reader as one argument.
TEST_F(LaunchTest, EveryAcceptedNameComesBackFromTheResponseFileAsOneArgument)
{
    const std::vector<std::string> names = {
        "/games/plain.wad",
        "/games/My Games/a b.wad",
        "/games/tab\there.wad",
        "",
        " ",
        "/games/trailing ",
        " /games/leading",
        "/games/v\vf\f.wad",
        "C:\\My Games\\x.wad",
        "/games/\xc3\xbcmlaut \xc3\xb1.wad",
        "/games/it's;$HOME`id`|&.wad",
        "/games/@at.wad",
        "/games/sp \"q.wad",
        "\"/games/lead.wad",
        "/games/a\"b.wad",
        "/games/two\nlines.wad",
        "/games/old\rmac.wad",
    };
    std::vector<std::string> accepted, refused;
    for (const std::string &name : names)
        (M_ResponseFileCanHold(name.c_str()) ? accepted : refused).push_back(name);
    EXPECT_EQ(refused, std::vector<std::string>(names.end() - 5, names.end()));

    // Through a response file as the launch writes it and the game's reader reads it.
    auto round_trip = [](const std::vector<std::string> &arguments) {
        std::vector<const char *> argv = {"fenlow-setup"};
        for (const std::string &a : arguments)
            argv.push_back(a.c_str());
        shelltest::SetArguments(argv);
        LaunchContext *context = LaunchBegin();
        LaunchAddOwnArguments(context);
        fflush(context->stream);
        std::string at = std::string("@") + context->response_path;
        shelltest::SetArguments({"fenlow-quolm", at.c_str()});
        testing::internal::CaptureStdout();
        M_ExpandResponseFiles();
        testing::internal::GetCapturedStdout();
        LaunchCancel(context);
        return std::vector<std::string>(myargv + 1, myargv + myargv_count);
    };
    for (const std::string &name : accepted)
        EXPECT_EQ(round_trip({name}), std::vector<std::string>{name}) << "[" << name << "]";
    EXPECT_EQ(round_trip(accepted), accepted);
}

// File modes and symbolic links: the POSIX side's private-file rules.
#if FENLOW_TESTS_POSIX
TEST_F(LaunchTest, LaunchBegin_CreatesResponseFilePrivatelyAndNeverThroughALink)
{
    LaunchContext *context = LaunchBegin();
    struct stat st;
    ASSERT_EQ(stat(context->response_path, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    LaunchRun(context);

    // A link planted at the fixed name must not redirect the write.
    std::string victim = game_dir.file("victim.txt");
    ASSERT_TRUE(fixtures::WriteFile(victim, "precious"));
    ASSERT_EQ(symlink(victim.c_str(), TempFile("tallowin.rsp").c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LaunchTryBegin(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error opening response file\n");
    EXPECT_EQ(ReadTextFile(victim), "precious");
}
#endif

TEST_F(LaunchTest, LaunchBegin_EndsProgramWhenResponseFileCannotBeCreated)
{
    std::filesystem::create_directory(TempFile("tallowin.rsp")); // a folder in the way
    EXPECT_EXIT(LaunchBegin(), ::testing::ExitedWithCode(fixtures::kFatalExit),
                "^Error opening response file\n$");
    std::filesystem::remove(TempFile("tallowin.rsp"));
}

#if FENLOW_TESTS_POSIX
// Without TEMP the launch's files go where no other user can reach: the user's runtime folder
// when it is a private folder of theirs, else a folder of its own made in TMPDIR or /tmp, which
// the release removes.
TEST(LaunchTempPathTest, TempElsePrivateRuntimeFolderElseAFolderOfItsOwn)
{
    // Each child is a new run of this test, not a fork: a fork would inherit the environment
    // as this process read it for an earlier test (the run reads each variable once).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fixtures::TempDir scratch;
    const std::string runtime = scratch.file("runtime"), open_runtime = scratch.file("open");
    std::filesystem::create_directory(runtime);
    std::filesystem::create_directory(open_runtime);
    ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open_runtime.c_str(), 0755), 0);
    const std::string own = "/fenlow-setup-[A-Za-z0-9]{6}/tallowin\\.rsp 700 released\\]$";
    struct Case {
        const char *temp, *runtime, *tmpdir;
        std::string expected; // a regular expression of the child's report
    } cases[] = {
        {"/srv/temp", runtime.c_str(), "/var/tmp", "^\\[/srv/temp/tallowin\\.rsp\\]$"},
        {nullptr, runtime.c_str(), scratch.path().c_str(),
         "^\\[" + runtime + "/tallowin\\.rsp 700 kept\\]$"},
        {"", open_runtime.c_str(), scratch.path().c_str(), "^\\[" + scratch.path() + own},
        {nullptr, "relative", scratch.path().c_str(), "^\\[" + scratch.path() + own},
        {nullptr, nullptr, "relative/folder", "^\\[/tmp" + own},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        // A child each, so that the environment is read after it has changed.
        EXPECT_EXIT(
            {
                for (auto [name, value] : {std::pair{"TEMP", c.temp},
                                           {"XDG_RUNTIME_DIR", c.runtime},
                                           {"TMPDIR", c.tmpdir}}) {
                    if (value == nullptr)
                        fixtures::UnsetEnv(name);
                    else
                        fixtures::SetEnv(name, value);
                }
                char *path = LaunchTempPath(LAUNCH_RESPONSE_FILE);
                std::string folder = std::filesystem::path(path).parent_path().string();
                struct stat st;
                if (c.temp != nullptr && c.temp[0] != '\0') {
                    fprintf(stderr, "[%s]", path);
                } else if (stat(folder.c_str(), &st) == 0) {
                    LaunchReleaseTempFolder();
                    fprintf(stderr, "[%s %o %s]", path, st.st_mode & 0777,
                            FileExists(folder) ? "kept" : "released");
                }
                exit(0);
            },
            ::testing::ExitedWithCode(0), c.expected);
    }
    EXPECT_TRUE(FileExists(runtime)) << "the user's own runtime folder is never removed";
}

// Another user's names in the shared folder, planted or left by a setup killed while its game
// ran, neither stop the launch and the control test nor are touched; the launch's own folder is
// gone once the game has ended. One kind of planted name (file, link or FIFO) a test.
class PlantedTempTest : public ::testing::TestWithParam<const char *>
{
  protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "only the superuser can plant another user's files";
        // The child is a new run of the test, not a fork: a fork would inherit the environment
        // as this process read it for an earlier test (the run reads each variable once). It
        // makes the same folders again and finds the planted names there.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        shelltest::ResetShell();
        fixtures::UnsetEnv("FENLOW_FAKEGAME_EXIT");
        ASSERT_EQ(TS_ScreenOpen(), 1);
        shelltest::ChooseGame(2);
        M_UseConfigDirectory((config_dir.path() + PL_DirSeparator()).c_str());
        BindGameVariables();
        M_ReadConfigFiles();
        game = shelltest::InstallFakeGame(game_dir.path());
        ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0); // as /tmp is
        ASSERT_TRUE(fixtures::WriteFile(victim.file("victim.txt"), "precious"));
    }
    void TearDown() override
    {
        shelltest::ResetShell();
        TS_ScreenClose();
    }
    // Puts something of the other user's (nobody's) at name in the shared folder; what is there
    // already (the child's second look) is left as it is.
    void Plant(const std::string &kind, const char *name)
    {
        std::string path = shared.file(name);
        struct stat st;
        if (lstat(path.c_str(), &st) == 0)
            return;
        if (kind == "file")
            ASSERT_TRUE(fixtures::WriteFile(path, "-warp 9\n"));
        else if (kind == "link")
            ASSERT_EQ(symlink(victim.file("victim.txt").c_str(), path.c_str()), 0);
        else
            ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
    }
    fixtures::TempDir shared, victim, config_dir, game_dir;
    std::string game;
};

TEST_P(PlantedTempTest, NeitherLaunchNorTestStopsAtAnotherUsersNamesInTheSharedFolder)
{
    for (const char *name : {"tallowin.rsp", "tmp.cfg", "extratmp.cfg"})
        Plant(GetParam(), name);
    const auto planted = fixtures::Snapshot(shared.path());

    EXPECT_EXIT(
        {
            fixtures::UnsetEnv("TEMP");
            fixtures::UnsetEnv("XDG_RUNTIME_DIR");
            fixtures::SetEnv("TMPDIR", shared.path().c_str());
            TestControls(nullptr, nullptr);
            LaunchContext *context = LaunchTryBegin();
            if (context == nullptr)
                exit(1);
            LaunchAddArgument(context, "-warp 1");
            exit(LaunchRun(context) == 0 && LaunchFailureText()[0] == '\0' ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");

    // Both games ran: the control test's on its two copies, then the plain launch.
    std::vector<std::string> record = RecordLines(game_dir.path());
    ASSERT_GE(record.size(), 12u) << ReadTextFile(game_dir.file("record.txt"));
    EXPECT_EQ(record[4], "line -testcontrols");
    EXPECT_THAT(record[5], ::testing::MatchesRegex("line -config \"" + shared.path() +
                                                   "/fenlow-setup-[A-Za-z0-9]+/tmp\\.cfg\""));
    EXPECT_THAT(record[6], Not(HasSubstr("missing")));
    EXPECT_THAT(record[8], Not(HasSubstr("missing")));
    EXPECT_EQ(record.back(), "line -warp 1");
    EXPECT_EQ(fixtures::Snapshot(shared.path()), planted)
        << "the planted names are untouched and no folder of the launch is left";
    EXPECT_EQ(ReadFile(victim.file("victim.txt")), "precious");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PlantedTempTest, ::testing::Values("file", "link", "fifo"));
#else
// Without TEMP (or with it empty) the launch's files go to the current folder; TMPDIR means
// nothing to Windows.
TEST(LaunchTempPathTest, TempElseTheCurrentFolder)
{
    struct Case {
        const char *temp, *tmpdir, *expected;
    } cases[] = {
        {nullptr, nullptr, ".\\tallowin.rsp"},
        {"", "C:\\TmpDir", ".\\tallowin.rsp"},
        {"C:\\Users\\Player\\Temp", "C:\\TmpDir", "C:\\Users\\Player\\Temp\\tallowin.rsp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        // A child each, so that the environment is read after it has changed.
        EXPECT_EXIT(
            {
                for (auto [name, value] : {std::pair{"TEMP", c.temp}, {"TMPDIR", c.tmpdir}}) {
                    if (value == nullptr)
                        fixtures::UnsetEnv(name);
                    else
                        fixtures::SetEnv(name, value);
                }
                char *path = LaunchTempPath(LAUNCH_RESPONSE_FILE);
                fprintf(stderr, "[%s]", path != nullptr ? path : "none");
                exit(0);
            },
            ::testing::ExitedWithCode(0), "^\\[" + fixtures::RegexLiteral(c.expected) + "\\]$");
    }
}
#endif

// The control test with an open screen, as in a dialog.
class ControlTestTest : public LaunchTest
{
  protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        ASSERT_EQ(TS_ScreenOpen(), 1);
        shelltest::ChooseGame(2);
        M_UseConfigDirectory((config_dir.path() + PL_DirSeparator()).c_str());
        BindGameVariables();
        M_ReadConfigFiles();
        game = shelltest::InstallFakeGame(game_dir.path());
        dialog = TS_NewWindow("Keyboard");
        TS_WindowSetAction(dialog, 2, NewTestButton());
    }
    void TearDown() override
    {
        LaunchTest::TearDown();
        TS_ScreenClose();
    }
    fixtures::TempDir config_dir;
    std::string game;
    TS_Window *dialog = nullptr;
};

TEST_F(ControlTestTest, TestAction_RunsGameOnTemporaryCopiesOnlyAndRemovesThem)
{
    key_up = 'w'; // an unsaved change in memory
    std::string main_tmp = TempFile("tmp.cfg"), extra_tmp = TempFile("extratmp.cfg");
    ASSERT_EQ(TS_WindowInput(dialog, 't'), 1); // the dialog's "Test" action

    std::vector<std::string> record = RecordLines(game_dir.path());
    ASSERT_EQ(record.size(), 9u) << ReadTextFile(game_dir.file("record.txt"));
    EXPECT_EQ(record[1], "arg " + game);
    EXPECT_EQ(record[2], "arg @" + TempFile("tallowin.rsp"));
    EXPECT_EQ(record[4], "line -testcontrols");
    EXPECT_EQ(record[5], "line -config \"" + main_tmp + "\"");
    EXPECT_THAT(record[6], HasSubstr("seen " + main_tmp + " "));
    EXPECT_EQ(record[7], "line -extraconfig \"" + extra_tmp + "\"");
    EXPECT_THAT(record[8], HasSubstr("seen " + extra_tmp + " "));
    EXPECT_THAT(record[6], ::testing::Not(HasSubstr("missing")));
    EXPECT_THAT(record[8], ::testing::Not(HasSubstr("missing")));

    // Only the two temporary files were written, and they are gone again.
    EXPECT_FALSE(FileExists(main_tmp));
    EXPECT_FALSE(FileExists(extra_tmp));
    EXPECT_FALSE(FileExists(TempFile("tallowin.rsp")));
    EXPECT_FALSE(FileExists(config_dir.file("quolm.cfg")));
    EXPECT_FALSE(FileExists(config_dir.file("fenlow-quolm.cfg")));
    EXPECT_EQ(key_up, 'w');
    EXPECT_EQ(TS_TopWindow(), dialog) << "the message window closes and the dialog stays";
}

TEST_F(ControlTestTest, TestControls_TellsPlayerAndGoesOnWhenResponseFileCannotBeCreated)
{
    std::filesystem::create_directory(TempFile("tallowin.rsp"));
    testing::internal::CaptureStderr();
    TestControls(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error opening response file\n");

    EXPECT_FALSE(FileExists(game_dir.file("record.txt"))) << "the game never ran";
    EXPECT_FALSE(FileExists(TempFile("tmp.cfg")));
    EXPECT_FALSE(FileExists(TempFile("extratmp.cfg")));
    TS_Window *top = TS_TopWindow();
    ASSERT_NE(top, dialog) << "a message window reports the failure";
    ASSERT_NE(top, nullptr);
    TS_CloseWindow(top);
    EXPECT_EQ(TS_TopWindow(), dialog);
    std::filesystem::remove(TempFile("tallowin.rsp"));
}

TEST_F(ControlTestTest, TestControls_DoesNotRunTheGameWhenTheTemporaryCopiesCannotBeWritten)
{
    key_up = 'w'; // an unsaved change in memory
    M_SetReplaceFailureForTest(1);
    testing::internal::CaptureStderr();
    TestControls(nullptr, nullptr);
    std::string errors = testing::internal::GetCapturedStderr();
    M_SetReplaceFailureForTest(0);

    EXPECT_THAT(errors, HasSubstr(TempFile("tmp.cfg")));
    EXPECT_FALSE(FileExists(game_dir.file("record.txt"))) << "the game never ran";
    EXPECT_FALSE(FileExists(TempFile("tallowin.rsp")));
    EXPECT_FALSE(FileExists(TempFile("tmp.cfg")));
    EXPECT_FALSE(FileExists(TempFile("extratmp.cfg")));
    EXPECT_EQ(key_up, 'w');
    TS_Window *top = TS_TopWindow();
    ASSERT_NE(top, dialog) << "a message window reports the failure";
    ASSERT_NE(top, nullptr);
    TS_CloseWindow(top);
    EXPECT_EQ(TS_TopWindow(), dialog);
}

// Copies in a temporary folder whose path the response file would split are never written, and
// the game is not run on them: the player is told why and the dialog stays.
TEST_F(ControlTestTest, TestControls_RunsNoGameOnCopiesWhosePathsWouldNotReachItWhole)
{
    // The child is a new run of the test: TEMP is read afresh, as at a start of the setup.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string sep(1, PL_DirSeparator());
    const struct {
        const char *temp, *shown, *reason;
    } cases[] = {
        {"sp \"q", "sp \"q", "a double quote or a line break"},
        {"two\nlines", "two\\nlines", "a double quote or a line break"},
        {"@temp", "@temp", "another response file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string temp = c.temp[0] == '@' ? c.temp : config_dir.file(c.temp);
        EXPECT_EXIT(
            {
                fixtures::SetEnv("TEMP", temp.c_str());
                TestControls(nullptr, nullptr);
                TS_Window *top = TS_TopWindow();
                std::string flat; // the message unwrapped
                for (char ch : shelltest::FirstLabelText(top))
                    if (ch != '\n')
                        flat += ch;
                fprintf(stderr, "[%s|%s|%s|%s]\n", top != dialog ? top->title : "no message",
                        flat.c_str(), FileExists(game_dir.file("record.txt")) ? "ran" : "not run",
                        FileExists(temp + sep + "tmp.cfg") ? "written" : "not written");
                exit(0);
            },
            ::testing::ExitedWithCode(0),
            "\\[Test failed\\|.*" +
                fixtures::RegexLiteral(std::string(c.shown) + sep +
                                       "tmp.cfg' cannot be passed on") +
                ".*" + c.reason + ".*\\|not run\\|not written\\]");
    }
}

TEST_F(LaunchTest, LaunchAndExit_SavesRunsGameWithOwnArgumentsAndEndsWithStatusZero)
{
    fixtures::TempDir config_dir;
    shelltest::SetArguments({"fenlow-setup", "-game", "quolm", "C:\\My Games\\a.wad"});
    shelltest::ChooseGame(2);
    M_UseConfigDirectory((config_dir.path() + PL_DirSeparator()).c_str());
    BindGameVariables();
    M_ReadConfigFiles();
    std::string game = shelltest::InstallFakeGame(game_dir.path());
    fixtures::SetEnv("FENLOW_FAKEGAME_EXIT", "3"); // the game's status does not matter

    EXPECT_EXIT(LaunchAndExit(nullptr, nullptr), ::testing::ExitedWithCode(0), "");

    EXPECT_TRUE(FileExists(config_dir.file("quolm.cfg")));
    EXPECT_TRUE(FileExists(config_dir.file("fenlow-quolm.cfg")));
    std::vector<std::string> record = RecordLines(game_dir.path());
    ASSERT_EQ(record.size(), 11u) << ReadTextFile(game_dir.file("record.txt"));
    EXPECT_EQ(record[1], "arg " + game);
    EXPECT_EQ(record[4], "line -game");
    EXPECT_EQ(record[5], "line quolm");
    EXPECT_EQ(record[6], "line \"C:\\My Games\\a.wad\"");
    // The files are not beside the program: the game is told where they are, and they exist.
    EXPECT_EQ(record[7], "line -config \"" + config_dir.file("quolm.cfg") + "\"");
    EXPECT_THAT(record[8], Not(HasSubstr("missing")));
    EXPECT_EQ(record[9], "line -extraconfig \"" + config_dir.file("fenlow-quolm.cfg") + "\"");
    EXPECT_FALSE(FileExists(TempFile("tallowin.rsp")));
}

// A per-user configuration folder whose files' paths the response file would split stops the
// launch before anything is saved or closed, saying why, with every setting kept; a folder of
// awkward but sound characters reaches the game as one argument a path.
TEST_F(LaunchTest, LaunchAndExit_StopsBeforeSavingWhenAPerUserPathWouldNotReachTheGameWhole)
{
    fixtures::ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    fixtures::TempDir user;
    const std::string sep(1, PL_DirSeparator());
    struct Case {
        const char *folder, *shown; // shown: none when the launch goes ahead
    } cases[] = {
        {"sp \"q", "sp \"q"},
        {"two\nlines", "two\\nlines"},
        {"old\rmac", "old\\rmac"},
        {"it's $HOME a@b;\xc3\xbc", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        shelltest::ResetShell();
        std::filesystem::remove(game_dir.file("record.txt"));
        shelltest::SetArguments({"fenlow-setup", "-game", "quolm"});
        shelltest::ChooseGame(2);
        const std::string folder = user.file(c.folder) + sep;
        testing::internal::CaptureStdout(); // "Using ... for configuration and saves"
        M_UseConfigDirectory(folder.c_str());
        BindGameVariables();
        M_ReadConfigFiles();
        testing::internal::GetCapturedStdout();
        shelltest::InstallFakeGame(game_dir.path());
        TS_Window *menu = TS_NewWindow("Main menu");
        key_up = 'w'; // an unsaved change

        if (c.shown == nullptr) {
            EXPECT_EXIT(LaunchAndExit(nullptr, nullptr), ::testing::ExitedWithCode(0), "");
            std::vector<std::string> lines;
            for (const std::string &line : RecordLines(game_dir.path()))
                if (line.rfind("line ", 0) == 0)
                    lines.push_back(line.substr(5));
            EXPECT_THAT(shelltest::ReadBackResponseLines(lines),
                        ElementsAre("-game", "quolm", "-config", folder + "quolm.cfg",
                                    "-extraconfig", folder + "fenlow-quolm.cfg"));
            continue;
        }
        testing::internal::CaptureStderr();
        {
            shelltest::KeepRunning guard;
            LaunchAndExit(nullptr, nullptr);
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string refusal = "The name '" + user.path() + sep + c.shown + sep +
                                    "quolm.cfg' cannot be passed on to the game: a double quote "
                                    "or a line break does not survive its response file.";
        EXPECT_THAT(errors, HasSubstr(refusal));
        TS_Window *message = TS_TopWindow();
        ASSERT_NE(message, menu) << "the reason is on the screen";
        std::string flat; // the message unwrapped
        for (char ch : shelltest::FirstLabelText(message))
            if (ch != '\n')
                flat += ch;
        EXPECT_THAT(flat, HasSubstr(refusal));
        TS_DrawDesktop();
        if (c.folder[0] == 's')
            shelltest::MaybeSaveScreen(screen, "launch-refused-config-path");
        EXPECT_FALSE(FileExists(game_dir.file("record.txt"))) << "the game never ran";
        EXPECT_FALSE(FileExists(folder + "quolm.cfg")) << "nothing was saved";
        EXPECT_FALSE(FileExists(folder + "fenlow-quolm.cfg"));
        EXPECT_FALSE(FileExists(TempFile("tallowin.rsp")));
        EXPECT_EQ(key_up, 'w');
        TS_CloseWindow(message);
        EXPECT_EQ(TS_TopWindow(), menu) << "the setup stays where it was";
    }
}

TEST_F(LaunchTest, LaunchAddOwnArguments_NamesPerUserFilesUnlessThePlayerNamedTheirOwn)
{
    fixtures::TempDir user;
    const std::string folder = user.file("fenlow-quolm") + PL_DirSeparator();
    const std::string own = user.file("my.cfg");
    struct Case {
        std::vector<const char *> options;
        std::vector<std::string> lines;
    } cases[] = {
        {{},
         {"-game", "quolm", "-config \"" + folder + "quolm.cfg\"",
          "-extraconfig \"" + folder + "fenlow-quolm.cfg\""}},
        {{"-config", own.c_str()},
         {"-game", "quolm", "-config", own, "-extraconfig \"" + folder + "fenlow-quolm.cfg\""}},
    };
    for (const Case &c : cases) {
        shelltest::ResetShell();
        std::vector<const char *> arguments = {"/usr/games/fenlow-setup", "-game", "quolm"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        shelltest::SetArguments(arguments);
        M_RecordExeDirectory();
        shelltest::ChooseGame(2);
        testing::internal::CaptureStdout();
        M_UseConfigDirectory(folder.c_str());
        BindGameVariables();
        M_ReadConfigFiles();
        EXPECT_THAT(testing::internal::GetCapturedStdout(),
                    HasSubstr("Using " + folder + " for configuration and saves\n"));

        LaunchContext *context = LaunchBegin();
        LaunchAddOwnArguments(context);
        fflush(context->stream);
        std::string expected;
        for (const std::string &line : c.lines)
            expected += line + "\n";
        EXPECT_EQ(ReadTextFile(context->response_path), expected);
        LaunchRun(context);
    }
}

} // namespace

namespace
{

TEST(FailureMessageTest, APathTallerThanTheScreenScrollsWithTitleAndCloseOnTheScreen)
{
    shelltest::ResetShell();
    fixtures::ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    std::string path;
    while (path.size() < 5000)
        path += "/fenlow-\u00fc" + std::to_string(path.size());
    TS_Window *window = ShowFailureMessage("Save failed", "Could not save " + path + "\nNo room");
    TS_DrawDesktop();
    EXPECT_GE(window->frame_y, 0);
    EXPECT_LE(window->frame_y + window->frame_h, 25);
    EXPECT_LE(window->frame_x + window->frame_w, 80);
    int x, y;
    ASSERT_TRUE(screen.Find("Save failed", &x, &y));
    EXPECT_EQ(y, window->frame_y + 1);
    ASSERT_TRUE(screen.Find("ESC=Close", &x, &y));
    EXPECT_EQ(y, window->frame_y + window->frame_h - 2);

    // Every line is kept: the pane scrolls down to the last one.
    auto panes = shelltest::FindAll<TS_ScrollPane>(window, &TS_ScrollPaneOps);
    ASSERT_EQ(panes.size(), 1u);
    EXPECT_FALSE(screen.Find("No room", &x, &y));
    for (int i = 0; i < 200 && !screen.Find("No room", &x, &y); ++i) {
        shelltest::Press(window, TS_KEY_PGDN);
        TS_DrawDesktop();
    }
    EXPECT_TRUE(screen.Find("No room", &x, &y));
    shelltest::MaybeSaveScreen(screen, "failure-message-long-path");
    shelltest::ResetShell();
}

} // namespace
