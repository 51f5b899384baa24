// The POSIX speech service against a real speech-dispatcher of the test's own (dummy output
// module, its own socket and log): texts arrive in order, a daemon that goes away turns speech
// off with one line; and the screen reader status read from a session bus of the test's own,
// where a stand-in for the accessibility bus answers ScreenReaderEnabled.
#include "platform/platform.h"

#include <gio/gio.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"
#include "tests/support/speech_daemon_posix.h"

namespace
{

class SpeechDaemonPlatformTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!fixtures::SpeechDaemon::Available())
            GTEST_SKIP() << "speech-dispatcher is needed (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(daemon.Start()) << daemon.Log();
        address =
            std::make_unique<fixtures::ScopedEnv>("SPEECHD_ADDRESS", daemon.Address().c_str());
    }
    void TearDown() override { PL_SpeechClose(); }
    fixtures::SpeechDaemon daemon;
    std::unique_ptr<fixtures::ScopedEnv> address;
};

size_t Count(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(SpeechDaemonPlatformTest, TextsReachTheServiceInOrderAndInterruptionsCancelFirst)
{
    ASSERT_EQ(PL_SpeechOpen(), 1);
    PL_Speak("Main Menu", PL_SPEAK_INTERRUPT);
    ASSERT_TRUE(daemon.WaitForMessages({"Main Menu"}, 5000)) << daemon.Log();
    PL_Speak("Configure Display, button", 0);
    ASSERT_TRUE(daemon.WaitForMessages({"Main Menu", "Configure Display, button"}, 5000));
    PL_Speak("Configure Sound, button", PL_SPEAK_INTERRUPT);
    PL_Speak("x", PL_SPEAK_CHARACTER);
    ASSERT_TRUE(daemon.WaitForMessages(
        {"Main Menu", "Configure Display, button", "Configure Sound, button"}, 5000));
    std::string log = daemon.Log();
    for (int i = 0; i < 250 && log.find("DATA:|CHAR x") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = daemon.Log();
    }
    // One cancel per interruption, none for the text that followed.
    EXPECT_EQ(Count(log, "DATA:|CANCEL SELF"), 2u) << log;
    std::string sound = log.substr(log.find("Queueing message |Configure Display"));
    EXPECT_NE(sound.find("CANCEL SELF"), std::string::npos) << "the cancel came after it";
    EXPECT_NE(log.find("DATA:|CHAR x"), std::string::npos) << "a character goes as one";
    EXPECT_EQ(PL_SpeechIsOpen(), 1);
}

// What a server on the network names itself is spoken, so it may hold anything: a line of a
// lone full stop (the protocol's end of a message) or markup stays part of the text, and no line
// of it becomes a command.
TEST_F(SpeechDaemonPlatformTest, HostileTextStaysText)
{
    const std::string hostile = "Fen <b>hall</b> & co\n.\nSET SELF RATE 100\nend";
    ASSERT_EQ(PL_SpeechOpen(), 1);
    PL_Speak(hostile.c_str(), PL_SPEAK_INTERRUPT);
    PL_Speak("after", 0);
    ASSERT_TRUE(daemon.WaitForMessages({hostile, "after"}, 5000)) << daemon.Log();
    EXPECT_EQ(Count(daemon.Log(), "DATA:|SET SELF RATE"), 0u) << daemon.Log();
}

// A name that is no UTF-8 is said with a replacement character, and speech stays on for what
// follows (the service refuses such a message, and would refuse the next one as well).
TEST_F(SpeechDaemonPlatformTest, TextThatIsNoUtf8IsSaidAndSpeechStaysOn)
{
    ASSERT_EQ(PL_SpeechOpen(), 1);
    PL_Speak("caf\xE9.wad \xC3", PL_SPEAK_INTERRUPT);
    PL_Speak("after", 0);
    ASSERT_TRUE(daemon.WaitForMessages({"caf\xEF\xBF\xBD.wad \xEF\xBF\xBD", "after"}, 5000))
        << daemon.Log();
    EXPECT_EQ(PL_SpeechIsOpen(), 1);
}

TEST_F(SpeechDaemonPlatformTest, ServiceThatGoesAwayTurnsSpeechOffWithOneLine)
{
    ASSERT_EQ(PL_SpeechOpen(), 1);
    PL_Speak("Main Menu", 0);
    ASSERT_TRUE(daemon.WaitForMessages({"Main Menu"}, 5000)) << daemon.Log();
    daemon.Stop();
    testing::internal::CaptureStderr();
    // The write that finds the socket closed may be the first or a later one.
    for (int i = 0; i < 100 && PL_SpeechIsOpen(); ++i) {
        PL_Speak("Configure Sound, button", PL_SPEAK_INTERRUPT);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(PL_SpeechIsOpen(), 0);
    PL_Speak("nowhere", 0); // dropped, no second line
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Speech is off: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

// --- Screen reader status --------------------------------------------------------------------

const char *const status_xml = "<node><interface name='org.a11y.Status'>"
                               "<property name='ScreenReaderEnabled' type='b' access='read'/>"
                               "</interface></node>";

GVariant *GetStatus(GDBusConnection *, const char *, const char *, const char *, const char *,
                    GError **, gpointer user_data)
{
    return g_variant_new_boolean(*static_cast<bool *>(user_data));
}

// A session bus of the test's own (dbus-daemon on a socket in a temporary folder) and, when
// asked, a stand-in for the accessibility bus launcher on it, answered from a thread.
class SessionBus
{
  public:
    bool Start()
    {
        // The daemon prints its address once it listens; its socket file appears a moment before.
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        bool started =
            daemon_.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                           "--print-address=1", "--address=unix:path=" + dir_.file("bus")},
                          xsession::Environment({}), dir_.path(), fds[1]);
        close(fds[1]);
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (started && line.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd pfd = {fds[0], POLLIN, 0};
            char buffer[256];
            if (poll(&pfd, 1, 100) <= 0)
                continue;
            ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            line.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (line.find('\n') == std::string::npos)
            return false;
        address_ = line.substr(0, line.find('\n'));
        return true;
    }
    // Serves org.a11y.Status on the name org.a11y.Bus with the given answer.
    bool Serve(bool enabled)
    {
        enabled_ = enabled;
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        GError *error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (connection_ == nullptr) {
            g_main_context_pop_thread_default(context_);
            g_clear_error(&error);
            return false;
        }
        // Calls on the object are dispatched in the context that registered it.
        GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(status_xml, nullptr);
        static const GDBusInterfaceVTable vtable = {nullptr, GetStatus, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/org/a11y/bus", node->interfaces[0],
                                          &vtable, &enabled_, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        g_main_context_pop_thread_default(context_);
        GVariant *reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.a11y.Bus", 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        if (reply == nullptr) {
            g_clear_error(&error);
            return false;
        }
        g_variant_unref(reply);
        serving_ = true;
        server_ = std::thread([this] {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (serving_ && std::chrono::steady_clock::now() < deadline) {
                g_main_context_iteration(context_, FALSE);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        return true;
    }
    ~SessionBus()
    {
        serving_ = false;
        if (server_.joinable())
            server_.join();
        if (connection_ != nullptr) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        if (context_ != nullptr)
            g_main_context_unref(context_);
        daemon_.Stop();
    }
    const std::string &address() const { return address_; }

  private:
    fixtures::TempDir dir_;
    xsession::Child daemon_;
    std::string address_;
    GMainContext *context_ = nullptr;
    GDBusConnection *connection_ = nullptr;
    bool enabled_ = false;
    std::atomic<bool> serving_{false};
    std::thread server_;
};

TEST(ScreenReaderPosixTest, ReadsTheAccessibilityBusStatusOfTheSessionBus)
{
    {
        fixtures::ScopedEnv none("DBUS_SESSION_BUS_ADDRESS", nullptr);
        EXPECT_EQ(PL_ScreenReaderRunning(), 0) << "no bus: nothing asked";
    }
    {
        fixtures::ScopedEnv gone("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/fenlow/bus");
        EXPECT_EQ(PL_ScreenReaderRunning(), 0);
    }
    {
        // A bus that takes the connection and never answers: given up after the wait.
        fixtures::TempDir dir;
        int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un where = {};
        where.sun_family = AF_UNIX;
        std::string path = dir.file("mute-bus");
        ASSERT_LT(path.size(), sizeof(where.sun_path));
        memcpy(where.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&where), sizeof(where)), 0);
        ASSERT_EQ(listen(listener, 4), 0);
        fixtures::ScopedEnv mute("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str());
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(PL_ScreenReaderRunning(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        close(listener);
    }
    if (!xsession::ExecutableOnPath("dbus-daemon"))
        GTEST_SKIP() << "dbus-daemon is needed for the rest";
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "a screen reader runs" : "none runs");
        SessionBus bus;
        ASSERT_TRUE(bus.Start());
        fixtures::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
        EXPECT_EQ(PL_ScreenReaderRunning(), 0) << "no accessibility bus on the session bus yet";
        ASSERT_TRUE(bus.Serve(enabled));
        EXPECT_EQ(PL_ScreenReaderRunning(), enabled ? 1 : 0);
    }
}

} // namespace
