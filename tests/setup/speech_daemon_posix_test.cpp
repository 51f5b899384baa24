// The built program speaking to a real speech-dispatcher started by the test (its own
// configuration, socket and log, the dummy output module): on a private X server with real key
// presses, the daemon's log shows the main menu's title and first row after the start and the
// dialog's title after Enter.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"
#include "tests/support/speech_daemon_posix.h"

namespace
{

constexpr int WAIT_MS = 10000;

TEST(SpeechDaemonTest, ProgramStartedWithSpeechSpeaksTheMenuAndTheDialogItOpens)
{
    if (!fixtures::SpeechDaemon::Available())
        GTEST_SKIP() << "speech-dispatcher is needed (scripts/install-deps.sh installs it)";
    if (!xsession::ExecutableOnPath("Xvfb") || !xsession::ExecutableOnPath("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
    fixtures::SpeechDaemon daemon;
    ASSERT_TRUE(daemon.Start()) << daemon.Log();
    xsession::XServer x;
    ASSERT_TRUE(x.Start()) << "no X server could be started";

    fixtures::TempDir folder;
    std::filesystem::copy_file(FENLOW_SETUP_PATH, folder.file("fenlow-setup"));
    xsession::Child program;
    ASSERT_TRUE(program.Start({folder.file("fenlow-setup"), "-game", "quolm", "-speech"},
                              x.ClientEnvironment({{"SDL_VIDEODRIVER", "x11"},
                                                   {"SPEECHD_ADDRESS", daemon.Address()},
                                                   {"HOME", folder.path()},
                                                   {"TEMP", folder.path()},
                                                   {"XDG_CONFIG_HOME", folder.file("config")},
                                                   {"XDG_DATA_HOME", folder.file("xdg")}}),
                              folder.path()));
    std::string window = x.FindWindow("^Fenlow Quolm Setup ver 7\\.0\\.0$", WAIT_MS);
    ASSERT_FALSE(window.empty()) << "the main menu never appeared";
    EXPECT_TRUE(
        daemon.WaitForMessages({"Speech on", "Main Menu", "Configure Display, button"}, WAIT_MS))
        << daemon.Log();

    ASSERT_TRUE(x.PressKeys(window, {"Return"}));
    EXPECT_TRUE(daemon.WaitForMessages(
        {"Main Menu", "Display Configuration", "Full screen, check box, checked"}, WAIT_MS))
        << daemon.Log();

    // Speech goes quiet on F12 and says so.
    ASSERT_TRUE(x.PressKeys(window, {"F12", "space"}));
    EXPECT_TRUE(daemon.WaitForMessages({"Display Configuration", "Speech off"}, WAIT_MS));
    EXPECT_TRUE(program.running()) << "speech never ends the program";
    program.Stop();
    daemon.Stop();
    std::vector<std::string> messages = daemon.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Speech off") << "nothing is said while speech is off";
}

// A daemon that is not there: one line on standard error says why, and the program runs on.
TEST(SpeechDaemonTest, ProgramWithoutTheServiceSaysWhyOnceAndRunsOn)
{
    if (!xsession::ExecutableOnPath("Xvfb") || !xsession::ExecutableOnPath("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
    xsession::XServer x;
    ASSERT_TRUE(x.Start()) << "no X server could be started";
    fixtures::TempDir folder;
    std::filesystem::copy_file(FENLOW_SETUP_PATH, folder.file("fenlow-setup"));
    xsession::Child program;
    int err = open(folder.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(err, 0);
    ASSERT_TRUE(program.Start(
        {folder.file("fenlow-setup"), "-game", "quolm"},
        x.ClientEnvironment({{"SDL_VIDEODRIVER", "x11"},
                             {"FENLOW_SPEECH", "1"},
                             {"SPEECHD_ADDRESS", "unix_socket:" + folder.file("none.sock")},
                             {"HOME", folder.path()},
                             {"TEMP", folder.path()},
                             {"XDG_CONFIG_HOME", folder.file("config")},
                             {"XDG_DATA_HOME", folder.file("xdg")}}),
        folder.path(), -1, true, err));
    close(err);
    std::string window = x.FindWindow("^Fenlow Quolm Setup ver 7\\.0\\.0$", WAIT_MS);
    ASSERT_FALSE(window.empty()) << "the main menu never appeared";
    // A dialog opened and closed, F12 tried, then Escape and Enter: the quit prompt's "Yes".
    ASSERT_TRUE(x.PressKeys(window, {"Return", "Escape", "F12", "Escape", "Return"}));
    EXPECT_EQ(program.Wait(WAIT_MS), 0);
    std::string text = fixtures::ReadFile(folder.file("stderr.txt"));
    EXPECT_EQ(text.rfind("Speech is off: cannot reach speech-dispatcher: ", 0), 0u) << text;
    // The toggle tried once more and said why again; each attempt is one line.
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, 2u) << text;
}

} // namespace
