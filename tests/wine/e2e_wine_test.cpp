// The Windows program as a player uses it, under Wine: a real X server, real key presses, started
// with "-game quolm" in an empty folder beside the fake game (as fenlow-quolm.exe). Escape then
// Enter saves both files beside the program in the Windows text form and ends it; a second start
// reads them back; the main menu's launch row runs the game with the response file in TEMP.
// WINEPREFIX (and WINEDEBUG) come from the caller's environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/setup/shell_fixture.h"
#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

namespace fs = std::filesystem;

constexpr int WINDOW_WAIT_MS = 60000; // a first start in a fresh Wine prefix is slow
constexpr int EXIT_WAIT_MS = 30000;

// The Windows name of a path of this machine: Wine's drive Z: is the root folder.
std::string WindowsPath(const std::string &path)
{
    std::string result = "Z:" + path;
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

std::string WithoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// True when every line of the text ends in CR LF.
bool AllLinesEndInCrLf(const std::string &text)
{
    size_t lines = 0, crlf = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++lines;
            crlf += i > 0 && text[i - 1] == '\r';
        }
    }
    return lines > 0 && lines == crlf;
}

// What a Windows command prints, one line without its line end; "" when it failed.
std::string WineOutput(const std::vector<std::string> &argv)
{
    std::string out;
    if (xsession::Run(argv, xsession::Environment({}), &out, EXIT_WAIT_MS) != 0)
        return "";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class WineEndToEndTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Start()) << "no X server could be started";
        const std::string build = FENLOW_WIN32_BUILD_DIR;
        for (const char *file : {"fenlow-setup.exe", "SDL2.dll", "SDL2_net.dll"})
            fs::copy_file(build + "/" + file, folder.file(file));
        fs::copy_file(FENLOW_FAKEGAME_PATH, folder.file("fenlow-quolm.exe"));
    }
    void TearDown() override { x.Stop(); }

    // Starts the program in its folder with "-game quolm" and the extra arguments, waits for its
    // window and presses the keys; the program's exit status (-1 when it did not end in time).
    int RunWithKeys(const std::vector<std::string> &keys,
                    const std::vector<std::string> &extra_args = {},
                    const std::string &stderr_path = "")
    {
        std::vector<std::string> argv = {"wine", folder.file("fenlow-setup.exe"), "-game", "quolm"};
        argv.insert(argv.end(), extra_args.begin(), extra_args.end());
        xsession::Child program;
        int err = stderr_path.empty()
                      ? -1
                      : open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // SDL's Windows video driver with its software renderer: Wine here has no OpenGL.
        EXPECT_TRUE(
            program.Start(argv,
                          x.ClientEnvironment({{"SDL_VIDEODRIVER", ""},
                                               {"SDL_AUDIODRIVER", "dummy"},
                                               {"SDL_RENDER_DRIVER", "software"},
                                               {"FENLOW_FAKEGAME_RECORD", WindowsPath(record())}}),
                          folder.path(), -1, true, err));
        if (err >= 0)
            close(err);
        // -2: the main menu's desktop never appeared. The destructor ends a program still running.
        return x.PressKeysAndWait(program, kMenuTitle, keys, WINDOW_WAIT_MS, EXIT_WAIT_MS);
    }
    std::string record() const { return folder.file("game-record.txt"); }

    // Starts the program with "-game quolm" on SDL's Windows video driver and the renderer SDL
    // picks itself (as on a player's machine), its standard error going to errors(); waits for
    // the main menu's window. Its X window id, or "" when none appeared.
    std::string StartPlain(xsession::Child &program)
    {
        int errors_fd = open(errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(errors_fd, 0);
        EXPECT_TRUE(
            program.Start({"wine", folder.file("fenlow-setup.exe"), "-game", "quolm"},
                          x.ClientEnvironment({{"SDL_VIDEODRIVER", ""},
                                               {"SDL_AUDIODRIVER", "dummy"},
                                               {"SDL_RENDER_DRIVER", ""},
                                               {"FENLOW_FAKEGAME_RECORD", WindowsPath(record())}}),
                          folder.path(), -1, true, errors_fd));
        close(errors_fd);
        return x.FindWindow(kMenuTitle, WINDOW_WAIT_MS);
    }
    std::string errors() const { return folder.file("errors.txt"); }

    static constexpr const char *kMenuTitle = "^Fenlow Quolm Setup ver 7\\.0\\.0$";

    xsession::XServer x;
    fixtures::TempDir folder;
};

TEST_F(WineEndToEndTest, QuitAndYes_SavesBothFilesBesideTheProgramWithWindowsLineEnds)
{
    ASSERT_EQ(RunWithKeys({"Escape", "Return"}), 0);

    std::string main_file = fixtures::ReadFile(folder.file("quolm.cfg"));
    std::string extra_file = fixtures::ReadFile(folder.file("fenlow-quolm.cfg"));
    EXPECT_TRUE(AllLinesEndInCrLf(main_file));
    EXPECT_TRUE(AllLinesEndInCrLf(extra_file));
    EXPECT_THAT(main_file, HasSubstr("key_up                        72\r\n"));
    EXPECT_THAT(main_file, HasSubstr("screenblocks                  10\r\n"));
    // The save folder is written with the system's separator.
    EXPECT_THAT(main_file, HasSubstr("savedir                       \"qolmdata\\\"\r\n"));
    EXPECT_THAT(extra_file, HasSubstr("key_arti_all                  14\r\n"));
    EXPECT_FALSE(fixtures::FileExists(record())) << "quitting never starts the game";
}

TEST_F(WineEndToEndTest, SecondStart_ReadsTheSavedFilesBack)
{
    ASSERT_EQ(RunWithKeys({"Escape", "Return"}), 0);
    std::string main_file = fixtures::ReadFile(folder.file("quolm.cfg"));
    size_t at = main_file.find("screenblocks                  10\r\n");
    ASSERT_NE(at, std::string::npos);
    main_file.replace(at, 32, "screenblocks                  7");
    ASSERT_TRUE(fixtures::WriteFile(folder.file("quolm.cfg"), main_file));

    ASSERT_EQ(RunWithKeys({"Escape", "Return"}), 0);
    EXPECT_EQ(fixtures::ReadFile(folder.file("quolm.cfg")), main_file)
        << "read back and saved unchanged";
}

TEST_F(WineEndToEndTest, LaunchRow_RunsTheGameWithTheResponseFileInTemp)
{
    ASSERT_EQ(RunWithKeys(shelltest::LaunchRowKeys(2), {"-nomonsters", "-file", "My Games\\a.wad"}),
              0);

    EXPECT_TRUE(fixtures::FileExists(folder.file("quolm.cfg")));
    EXPECT_TRUE(fixtures::FileExists(folder.file("fenlow-quolm.cfg")));
    // Wine gives its programs the user's TEMP from the registry, whatever this process's is.
    const std::string temp = WineOutput({"wine", "cmd", "/c", "echo %TEMP%"});
    ASSERT_NE(temp, "");
    const std::string rsp = temp + "\\tallowin.rsp";
    EXPECT_EQ(WithoutCarriageReturns(fixtures::ReadFile(record())),
              "run\narg " + WindowsPath(folder.file("fenlow-quolm.exe")) + "\narg @" + rsp +
                  "\nrsp " + rsp +
                  "\nline -game\nline quolm\nline -nomonsters\nline -file\n"
                  "line \"My Games\\a.wad\"\n");
    const std::string rsp_here = WineOutput({"wine", "winepath", "-u", rsp});
    ASSERT_NE(rsp_here, "");
    EXPECT_FALSE(fixtures::FileExists(rsp_here)) << "removed afterwards";
}

// Speech under Wine: SAPI's voice starts, or one line on standard error says why it cannot
// (for each attempt: the start and the F12 that turns it on again); the program runs on either
// way and quits as usual.
TEST_F(WineEndToEndTest, Speech_StartsOrSaysWhyAndTheProgramRunsOn)
{
    const std::string err_path = folder.file("stderr.txt");
    ASSERT_EQ(
        RunWithKeys({"Return", "Escape", "F12", "F5", "Escape", "Return"}, {"-speech"}, err_path),
        0);
    EXPECT_TRUE(fixtures::FileExists(folder.file("quolm.cfg"))) << "the quit saved as usual";
    std::string err = WithoutCarriageReturns(fixtures::ReadFile(err_path));
    size_t reasons = 0;
    for (size_t at = err.find("Speech is off: "); at != std::string::npos;
         at = err.find("Speech is off: ", at + 1))
        ++reasons;
    printf("speech under Wine: %s\n", reasons == 0 ? "started" : err.c_str());
    if (reasons > 0) {
        EXPECT_EQ(reasons, 2u) << "once at the start, once for the F12 that turned it on: " << err;
        EXPECT_THAT(err, HasSubstr("SAPI")) << err;
    }
}

// With the game's .exe missing, the launch row and F10 in the start dialog say why, with the
// path, over a window that never closes; the setup then quits from its menu as usual.
TEST_F(WineEndToEndTest, MissingGame_LaunchRowAndStartDialogSayWhyAndTheSetupStaysInTheMenu)
{
    fs::remove(folder.file("fenlow-quolm.exe"));
    xsession::Child program;
    const std::string window = StartPlain(program);
    ASSERT_NE(window, "") << "no main menu";

    const std::string launch = LaunchLabel(quolm);
    std::vector<std::string> keys = shelltest::MenuRowKeys(2, "", launch);
    keys.push_back("Escape"); // closes the message: the menu again
    for (const std::string &key : shelltest::MenuRowKeys(2, launch, "Start a Network Game"))
        keys.push_back(key);
    // F10 starts the game from the dialog; Escape closes the message, then the dialog; Escape
    // and Return leave through the quit prompt's "Yes".
    for (const char *key : {"F10", "Escape", "Escape", "Escape", "Return"})
        keys.push_back(key);
    ASSERT_TRUE(x.PressKeys(window, keys));
    EXPECT_EQ(program.Wait(EXIT_WAIT_MS), 0);

    const std::string said = WithoutCarriageReturns(fixtures::ReadFile(errors()));
    const std::string reason = "The game could not be started:\n" +
                               WindowsPath(folder.file("fenlow-quolm.exe")) +
                               "\nNo such file or directory\n";
    size_t first = said.find(reason);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_NE(said.find(reason, first + 1), std::string::npos) << "said twice:\n" << said;
    EXPECT_THAT(said, Not(HasSubstr("Failed to initialize GUI")));
    EXPECT_TRUE(fixtures::FileExists(folder.file("quolm.cfg"))) << "saved by the quit prompt";
}

// A game file that only the start itself can refuse (it is no program): the screen has closed
// for the launch and must open again, on a system that will not open a second window with the
// renderer of the first; the setup comes back in its menu with the reason. A second launch opens
// it once more: the software renderer of the first reopening is no condition of the next.
TEST_F(WineEndToEndTest, GameThatIsNoProgram_OpensTheScreenAgainAndStaysInTheMenu)
{
    ASSERT_TRUE(fixtures::WriteFile(folder.file("fenlow-quolm.exe"), "no program\r\n"));
    xsession::Child program;
    const std::string window = StartPlain(program);
    ASSERT_NE(window, "") << "no main menu";
    ASSERT_TRUE(x.PressKeys(window, shelltest::LaunchRowKeys(2)));

    // The window is made anew, under the same title.
    auto window_after = [&](const std::string &before) {
        std::string again;
        for (int i = 0; i < 100 && program.running() && (again.empty() || again == before); ++i) {
            again = x.FindWindow(kMenuTitle, 200);
            if (program.Wait(100) != -1)
                break;
        }
        return again;
    };
    const std::string again = window_after(window);
    ASSERT_TRUE(program.running()) << fixtures::ReadFile(errors());
    ASSERT_NE(again, "");
    EXPECT_NE(again, window) << "the screen closed for the launch";
    // Escape closes the message over the menu, whose launch row is still selected.
    ASSERT_TRUE(x.PressKeys(again, {"Escape", "Return"}));
    const std::string third = window_after(again);
    ASSERT_TRUE(program.running()) << fixtures::ReadFile(errors());
    ASSERT_NE(third, "");
    EXPECT_NE(third, again) << "the screen closed for the second launch";
    ASSERT_TRUE(x.PressKeys(third, {"Escape", "Escape", "Return"}));
    EXPECT_EQ(program.Wait(EXIT_WAIT_MS), 0);

    const std::string said = WithoutCarriageReturns(fixtures::ReadFile(errors()));
    const std::string reason =
        "The game could not be started:\n" + WindowsPath(folder.file("fenlow-quolm.exe")) + "\n";
    size_t first = said.find(reason);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_NE(said.find(reason, first + 1), std::string::npos) << "said twice:\n" << said;
    EXPECT_THAT(said, Not(HasSubstr("Failed to initialize GUI")));
}

} // namespace
