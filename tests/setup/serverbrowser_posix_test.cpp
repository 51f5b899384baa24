// The server browser driven by the real main loop against peers in network namespaces of the
// test's own (or on loopback): the local-network button where no network leads anywhere, a burst
// of thousands of answers, a name server that never answers, and the request spacing when every
// present waits for a vertical blank.
#include "setup/serverbrowser.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "net/net_query.h"
#include "net/net_sdl.h"
#include "platform/platform.h"
#include "setup/multiplayer.h"
#include "tests/setup/multiplayer_fixture.h"
#include "tests/support/fake_udp.h"
#include "tests/support/netns_posix.h"
#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"

// Every present of this program passes through here: with slow_presents set it first waits 16 ms,
// as a renderer that waits for the vertical blank of a 60 Hz display does.
// After each present, after_present (when set) is called on the main thread.
static std::atomic<bool> slow_presents{false};
static void (*after_present)(void) = nullptr;
extern "C" void SDL_RenderPresent(SDL_Renderer *renderer)
{
    using Present = void (*)(SDL_Renderer *);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (slow_presents)
        SDL_Delay(16);
    real(renderer);
    if (after_present != nullptr)
        after_present();
}

namespace
{

uint32_t fake_now = 0;
uint32_t FakeClock()
{
    return fake_now;
}

void Report(int out, const std::string &line)
{
    std::string text = line + "\n";
    ssize_t written = write(out, text.data(), text.size());
    (void)written;
}

using LanBrowserTest = shelltest::MultiplayerTest;

// The keys the ticker presses: F12 down events, taken by the loop's raw hook, which notes how long
// each waited on the queue.
constexpr Sint32 TICK_CODE = 0x7469636b;

struct LoopRun {
    std::function<bool()> done; // asked on the main thread at each pass with events
    int timeout_ms = 5000;
    int key_every_ms = 0;   // 0: no keys
    int tick_every_ms = 20; // 0: one tick at the time-out only (every tick is a redrawn pass)
    // Filled by the run.
    int keys = 0;
    uint32_t longest_key_wait_ms = 0;
    bool timed_out = false;
};

// The longest a key may wait while look-ups hang: a look-up on the main thread would hold it for
// seconds (the 5 s limit, the resolver's own time-outs), and a loaded test machine may hold a pass
// for a good fraction of a second.
constexpr uint32_t KEY_WAIT_BOUND_MS = 500;

LoopRun *running_loop = nullptr;
uint32_t loop_deadline = 0;

// Rows may come with no event of their own (a step that stopped at its reply limit runs again at
// once): a present after which the run is done posts one, so that the hook ends the loop.
void LookAfterPresent()
{
    static bool looking = false; // done() may draw, and so present, itself
    if (looking)
        return;
    looking = true;
    bool done = running_loop != nullptr && running_loop->done();
    looking = false;
    if (done) {
        SDL_Event look = {};
        look.type = SDL_USEREVENT;
        look.user.code = TICK_CODE;
        SDL_PushEvent(&look);
    }
}

int LoopHook(SDL_Event *event, void *)
{
    LoopRun &run = *running_loop;
    if (event->type == SDL_KEYDOWN && event->key.keysym.scancode == SDL_SCANCODE_F12) {
        run.keys += 1;
        uint32_t waited = SDL_GetTicks() - event->key.timestamp;
        run.longest_key_wait_ms = std::max(run.longest_key_wait_ms, waited);
    }
    bool timed_out = static_cast<int32_t>(SDL_GetTicks() - loop_deadline) >= 0;
    if (TS_TopWindow() != nullptr && (timed_out || run.done())) {
        run.timed_out = timed_out;
        fixtures::CloseAllWindows(); // the main loop then returns
    }
    return event->type == SDL_KEYDOWN ||
           (event->type == SDL_USEREVENT && event->user.code == TICK_CODE);
}

// Runs TS_RunDesktop until run.done() or the time-out, when every window is closed. A ticker
// thread posts an event every tick_every_ms (and an F12 press every key_every_ms) so that the
// hook is asked even while nothing else happens.
void RunMainLoop(LoopRun &run)
{
    running_loop = &run;
    loop_deadline = SDL_GetTicks() + static_cast<uint32_t>(run.timeout_ms);
    std::atomic<bool> stop{false};
    std::thread ticker([&stop, &run] {
        uint32_t last_key = SDL_GetTicks(), last_tick = 0;
        while (!stop) {
            uint32_t now = SDL_GetTicks();
            bool due = run.tick_every_ms > 0
                           ? now - last_tick >= static_cast<uint32_t>(run.tick_every_ms)
                           : static_cast<int32_t>(now - loop_deadline) >= 0;
            if (due) {
                last_tick = now;
                SDL_Event tick = {};
                tick.type = SDL_USEREVENT;
                tick.user.code = TICK_CODE;
                SDL_PushEvent(&tick);
            }
            if (run.key_every_ms > 0 &&
                SDL_GetTicks() - last_key >= static_cast<uint32_t>(run.key_every_ms)) {
                last_key = SDL_GetTicks();
                SDL_Event key = {};
                key.type = SDL_KEYDOWN;
                key.key.keysym.scancode = SDL_SCANCODE_F12;
                key.key.keysym.sym = SDLK_F12;
                SDL_PushEvent(&key); // SDL stamps it with the time of the push
            }
            SDL_Delay(5);
        }
    });
    TS_SetRawEventHook(LoopHook, nullptr);
    after_present = LookAfterPresent;
    TS_RunDesktop();
    after_present = nullptr;
    TS_SetRawEventHook(nullptr, nullptr);
    stop = true;
    ticker.join();
    running_loop = nullptr;
}

// The name service of the calling child alone, through private mounts: names are looked up in a
// hosts file that holds only localhost, then asked of the fake name server at 198.18.0.2 in the
// server namespace, once, with a wait of timeout_s seconds. False (said in the report) when the
// mounts cannot be made.
bool UseSilentNameServer(int out, int timeout_s = 30)
{
    static fixtures::TempDir dir; // outlives the mounts; the child ends without removing it
    const std::pair<std::string, std::string> files[] = {
        {"resolv.conf",
         "nameserver 198.18.0.2\noptions timeout:" + std::to_string(timeout_s) + " attempts:1\n"},
        {"hosts", "127.0.0.1 localhost\n"},
        {"nsswitch.conf", "hosts: files dns\n"},
    };
    bool ok = unshare(CLONE_NEWNS) == 0 &&
              mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    for (const auto &[name, text] : files) {
        std::string target = "/etc/" + name;
        ok = ok && fixtures::WriteFile(dir.file(name), text) &&
             mount(dir.file(name).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    if (!ok)
        Report(out, std::string("no private name service: ") + strerror(errno));
    return ok;
}

// The calling child made ready for a search through the master at master: its own name service
// (UseSilentNameServer with timeout_s), the master's address set, and no search or socket left
// from the test process it was forked from. False as UseSilentNameServer.
bool PrepareClientSearch(int out, const char *master, int timeout_s = 30)
{
    if (!UseSilentNameServer(out, timeout_s))
        return false;
    setenv(NET_MASTER_SERVER_ENV, master, 1);
    NET_SearchReset();
    NET_SDL_ShutdownForTest();
    return true;
}

// The name a DNS query asks about ("" when the datagram holds none).
std::string QuestionName(const std::string &query)
{
    std::string name;
    for (size_t at = 12; at < query.size() && query[at] != 0;) {
        size_t length = static_cast<unsigned char>(query[at]);
        if (at + 1 + length > query.size())
            return "";
        name += (name.empty() ? "" : ".") + query.substr(at + 1, length);
        at += 1 + length;
    }
    return name;
}

// Peers in the server namespace until the file stop exists (at most 40 s): a master on port 2400
// that answers each list request with the names, and a name server on port 53 that never answers.
// Reports "ready", then at the end how many different names were asked of the name server.
int ServeListOfQuietNames(int out, const std::vector<std::string> &names, const std::string &stop)
{
    fixtures::FakeUdpPeer master(2400), name_server(53);
    Report(out, master.ok() && name_server.ok() ? "ready" : "not ready");
    std::vector<std::string> asked;
    std::string bytes;
    IPaddress from;
    for (uint32_t start = SDL_GetTicks();
         SDL_GetTicks() - start < 40000 && access(stop.c_str(), F_OK) != 0;) {
        if (master.Receive(&bytes, &from, 1) && bytes == fixtures::U16Bytes(2))
            master.Send(from, fixtures::MasterListDatagram(names));
        while (name_server.Receive(&bytes, &from, 0)) {
            std::string name = QuestionName(bytes);
            if (std::find(asked.begin(), asked.end(), name) == asked.end())
                asked.push_back(name);
        }
    }
    Report(out, "names asked " + std::to_string(asked.size()));
    return 0;
}

// A game server on 127.0.0.1:port of the calling child's namespace until the file stop exists (at
// most 40 s), described as description; with master_port, a master on that port too, which
// answers each list request with the server. Reports "ready", then how many queries it answered.
int ServeOnLoopback(int out, int port, const std::string &description, int master_port,
                    const std::string &stop)
{
    fixtures::FakeUdpPeer server(static_cast<uint16_t>(port));
    std::unique_ptr<fixtures::FakeUdpPeer> master;
    if (master_port != 0)
        master = std::make_unique<fixtures::FakeUdpPeer>(static_cast<uint16_t>(master_port));
    Report(out, server.ok() && (!master || master->ok()) ? "ready" : "not ready");
    fixtures::FakeServerInfo info;
    info.description = description;
    int answered = 0;
    std::string bytes;
    IPaddress from;
    for (uint32_t start = SDL_GetTicks();
         SDL_GetTicks() - start < 40000 && access(stop.c_str(), F_OK) != 0;) {
        if (master && master->Receive(&bytes, &from, 0) && bytes == fixtures::U16Bytes(2))
            master->Send(from, fixtures::MasterListDatagram({server.LoopbackText()}));
        if (server.Receive(&bytes, &from, 1) && bytes == fixtures::U16Bytes(13)) {
            server.Send(from, fixtures::ServerInfoDatagram(info));
            ++answered;
        }
    }
    Report(out, "queries answered " + std::to_string(answered));
    return 0;
}

// The peers of a search over listed names, started at once: ServeListOfQuietNames with names in
// the servers' namespace and ServeOnLoopback ("Fen loopback" on port, with master_port) in the
// client's, both running until Stop.
class ListedNamesPeers
{
  public:
    ListedNamesPeers(const fixtures::TestNamespaces &ns, std::vector<std::string> names, int port,
                     int master_port)
        : names_(std::move(names)), stop_(flags_.file("stop")),
          peers_(ns.servers(),
                 [this](int out) { return ServeListOfQuietNames(out, names_, stop_); }),
          loopback_(ns.client(), [this, port, master_port](int out) {
              return ServeOnLoopback(out, port, "Fen loopback", master_port, stop_);
          })
    {
    }
    // True once both have said "ready".
    bool Ready()
    {
        std::string line;
        return peers_.ReadLine(&line, 5000) && line == "ready" && loopback_.ReadLine(&line, 5000) &&
               line == "ready";
    }
    // Ends both and answers their last lines ("names asked N", "queries answered N"), or their
    // exit statuses when either failed.
    std::string StopAndReport()
    {
        fixtures::WriteFile(stop_, "");
        std::string peers_rest, loopback_rest;
        int peers_status = peers_.Wait(10000, &peers_rest);
        int loopback_status = loopback_.Wait(10000, &loopback_rest);
        if (peers_status != 0 || loopback_status != 0)
            return "exit statuses " + std::to_string(peers_status) + " and " +
                   std::to_string(loopback_status);
        return peers_rest + loopback_rest;
    }

  private:
    fixtures::TempDir flags_;
    std::vector<std::string> names_;
    std::string stop_;
    fixtures::NamespaceChild peers_, loopback_;
};

// The lines of text that contain part, sorted.
std::vector<std::string> LinesWith(const std::string &text, const std::string &part)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(at, end - at);
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(LanBrowserTest, LocalNetworkButtonOpensTheLanBrowserWhichSaysWhyTheSearchEnded)
{
    fixtures::TestNamespaces ns(false);
    if (!ns.ok())
        GTEST_SKIP() << "network namespaces cannot be made here (they need CAP_SYS_ADMIN and "
                        "iproute2's ip)";
    // Were the button to ask the master instead, no host name would be looked up for it.
    fixtures::ScopedEnv master(NET_MASTER_SERVER_ENV, "127.0.0.1:0");
    Start("vorn");
    OpenJoinGameDialog(nullptr, nullptr);
    TS_Window *join = TS_TopWindow();

    // The child enters the namespace before anything is sent; one that cannot, runs nothing.
    fixtures::NamespaceChild child(ns.client(), [join](int out) {
        NET_SearchReset();
        NET_SDL_ShutdownForTest(); // no socket of the host's namespace
        NET_SetQueryClockForTest(FakeClock);
        TS_Window *browser = shelltest::PressButton(join, "Find server on local network...");
        Report(out, browser != join ? browser->title : "(no browser)");
        for (int pass = 0; pass < 200 && TS_RunIdleHandlerForTest(); ++pass)
            fake_now += 5;
        TS_Window *top = TS_TopWindow();
        Report(out, top->title != nullptr ? top->title : "(untitled)");
        std::string text = shelltest::FirstLabelText(top);
        Report(out, text.substr(text.find('\n') + 1));
        return 0;
    });
    ASSERT_TRUE(child.started());
    std::string report;
    EXPECT_EQ(child.Wait(10000, &report), 0) << report;
    EXPECT_EQ(report, std::string("Find LAN server\nServer search failed\n"
                                  "NET_SDL_SendPacket: Error transmitting packet: ") +
                          strerror(ENETUNREACH) + "\n");
}

TEST_F(LanBrowserTest, ABurstOfTwoThousandAnswersIsListedWholeByTheBrowsersOwnLoop)
{
    constexpr int count = 2000;
    fixtures::TestNamespaces ns(true);
    if (!ns.ok())
        GTEST_SKIP() << "network namespaces cannot be made here (they need CAP_SYS_ADMIN and "
                        "iproute2's ip)";
    auto servers = fixtures::StartLanServers(ns.servers(), count, false, 3, 15000);
    std::string line;
    ASSERT_TRUE(servers->ReadLine(&line, 10000));
    ASSERT_EQ(line, "ready");

    Start("vorn");
    OpenJoinGameDialog(nullptr, nullptr);
    TS_Window *join = TS_TopWindow();
    fixtures::NamespaceChild client(ns.client(), [join](int out) {
        NET_SearchReset();
        NET_SDL_ShutdownForTest(); // no socket of the host's namespace
        shelltest::PressButton(join, "Find server on local network...");
        uint32_t start = SDL_GetTicks();
        LoopRun run;
        run.done = [] { return ServerBrowserRowCount() >= count; };
        run.timeout_ms = 5000;
        run.tick_every_ms = 0; // nothing but the search's own wake-ups make the loop look
        RunMainLoop(run);
        uint32_t took = SDL_GetTicks() - start;
        // A bare client takes about 10 ms; a wake-up lost on the way waits out the idle step.
        Report(out, "listed " + std::to_string(ServerBrowserRowCount()) +
                        (took < NET_QUERY_IDLE_STEP_MS ? " within the idle step"
                                                       : " in " + std::to_string(took) + " ms"));
        return 0;
    });
    std::string report;
    EXPECT_EQ(client.Wait(20000, &report), 0) << report;
    EXPECT_EQ(report, "listed 2000 within the idle step\n");
}

// With the search's target limit lowered to 20, a burst of 25 answers to one broadcast: the
// broadcast target and the first 19 servers are kept, the rest left out with one line.
TEST_F(LanBrowserTest, AnswersToABroadcastPastTheTargetLimitAreLeftOutWithOneLine)
{
    constexpr int count = 25, most = 20;
    fixtures::TestNamespaces ns(true);
    if (!ns.ok())
        GTEST_SKIP() << "network namespaces cannot be made here (they need CAP_SYS_ADMIN and "
                        "iproute2's ip)";
    auto servers = fixtures::StartLanServers(ns.servers(), count, false, 3, 15000);
    std::string line;
    ASSERT_TRUE(servers->ReadLine(&line, 10000));
    ASSERT_EQ(line, "ready");

    Start("vorn");
    OpenJoinGameDialog(nullptr, nullptr);
    TS_Window *join = TS_TopWindow();
    fixtures::NamespaceChild client(ns.client(), [join](int out) {
        NET_SearchReset();
        NET_SDL_ShutdownForTest();
        NET_SetMaxTargetsForTest(most);
        testing::internal::CaptureStderr();
        shelltest::PressButton(join, "Find server on local network...");
        // The whole burst is read well within a second; the rest of it must find no room.
        uint32_t start = SDL_GetTicks();
        LoopRun run;
        run.done = [start] { return SDL_GetTicks() - start >= 1000; };
        run.timeout_ms = 3000;
        RunMainLoop(run);
        std::string err = testing::internal::GetCapturedStderr();
        Report(out, "rows " + std::to_string(ServerBrowserRowCount()) + ", targets " +
                        std::to_string(NET_TargetCount()));
        for (const std::string &cut : LinesWith(err, "NET_SearchStep"))
            Report(out, cut);
        return 0;
    });
    std::string report;
    EXPECT_EQ(client.Wait(10000, &report), 0) << report;
    EXPECT_EQ(report, "rows 19, targets 20\n"
                      "NET_SearchStep: the search holds its most servers (20); later answers are "
                      "left out\n");
}

// A master in the server namespace lists nine host names that the client's name server (of the
// test's own, in the same namespace) never answers, and then localhost. Look-ups of the first
// names hold every thread a listed name may take until the name server's wait of 6 seconds is
// out, past their own limit; the names behind them wait for those threads, and localhost, once
// its turn comes, is asked and listed. The window keeps taking keys all the while.
TEST_F(LanBrowserTest, NamesBehindHungLookUpsWaitForAThreadWhileKeysAreTakenAtOnce)
{
    constexpr int quiet = 9;
    fixtures::TestNamespaces ns(true);
    if (!ns.ok())
        GTEST_SKIP() << "network namespaces cannot be made here (they need CAP_SYS_ADMIN and "
                        "iproute2's ip)";
    std::vector<std::string> names;
    for (int i = 1; i <= quiet; ++i)
        names.push_back("quiet" + std::to_string(i) + ".fenlow.test:2342");
    names.push_back("localhost:2500");
    ListedNamesPeers peers(ns, names, 2500, 0);
    ASSERT_TRUE(peers.Ready());

    Start("vorn");
    OpenJoinGameDialog(nullptr, nullptr);
    TS_Window *join = TS_TopWindow();
    fixtures::NamespaceChild client(ns.client(), [this, join](int out) {
        if (!PrepareClientSearch(out, "198.18.0.2:2400", 6))
            return 1;
        testing::internal::CaptureStderr();
        shelltest::PressButton(join, "Find server on Internet...");
        int most_pending = 0;
        std::string shown;
        LoopRun run;
        run.done = [this, &most_pending, &shown] {
            most_pending = std::max(most_pending, NET_SearchPendingNames());
            if (most_pending == 0 || NET_SearchPendingNames() > 0 || ServerBrowserRowCount() < 1)
                return false;
            TS_DrawDesktop();
            shown = screen.Text();
            return true;
        };
        // Below the wait for a free thread, which would drop the names behind the hung ones.
        run.timeout_ms = 25000;
        run.key_every_ms = 40;
        RunMainLoop(run);
        std::string err = testing::internal::GetCapturedStderr();
        Report(out, "names waiting at most " + std::to_string(most_pending) + ", at the end " +
                        std::to_string(NET_SearchPendingNames()));
        Report(out,
               "rows " + std::to_string(ServerBrowserRowCount()) +
                   (shown.find("Fen loopback") != std::string::npos ? ", Fen loopback shown"
                                                                    : ", Fen loopback not shown"));
        Report(out, std::string("keys ") + (run.keys >= 100 ? "100 or more" : "too few") +
                        ", longest wait " +
                        (run.longest_key_wait_ms < KEY_WAIT_BOUND_MS
                             ? "within the bound"
                             : std::to_string(run.longest_key_wait_ms) + " ms"));
        for (const std::string &left_out : LinesWith(err, "is left out"))
            Report(out, left_out);
        return 0;
    });
    std::string report;
    EXPECT_EQ(client.Wait(40000, &report), 0) << report;
    std::string expected = "names waiting at most 10, at the end 0\n"
                           "rows 1, Fen loopback shown\n"
                           "keys 100 or more, longest wait within the bound\n";
    for (int i = 1; i <= quiet; ++i)
        expected += "NET_SearchStep: the listed server quiet" + std::to_string(i) +
                    ".fenlow.test is left out: no answer within 5 seconds\n";
    EXPECT_EQ(report, expected);
    EXPECT_EQ(peers.StopAndReport(),
              "names asked " + std::to_string(quiet) + "\nqueries answered 1\n");
}

// Names that wait for a thread behind look-ups that hang past the system's time-out are left out
// once they have waited their most, and the search then ends (on the search's own clock).
TEST_F(LanBrowserTest, NamesThatNeverGetALookUpThreadAreLeftOutAfterTheirLongestWait)
{
    fixtures::TestNamespaces ns(true);
    if (!ns.ok())
        GTEST_SKIP() << "network namespaces cannot be made here (they need CAP_SYS_ADMIN and "
                        "iproute2's ip)";
    fixtures::TempDir flags;
    const std::string stop = flags.file("stop");
    std::vector<std::string> names;
    for (int i = 1; i <= 9; ++i)
        names.push_back("quiet" + std::to_string(i) + ".fenlow.test:2342");
    fixtures::NamespaceChild peers(
        ns.servers(), [&names, &stop](int out) { return ServeListOfQuietNames(out, names, stop); });
    std::string line;
    ASSERT_TRUE(peers.ReadLine(&line, 5000));
    ASSERT_EQ(line, "ready");

    fixtures::NamespaceChild client(ns.client(), [](int out) {
        if (!PrepareClientSearch(out, "198.18.0.2:2400"))
            return 1;
        NET_SetQueryClockForTest(FakeClock);
        fake_now = 1000;
        testing::internal::CaptureStderr();
        NET_BeginMasterSearch();
        for (uint32_t start = SDL_GetTicks();
             SDL_GetTicks() - start < 3000 && NET_SearchPendingNames() < 9;) {
            NET_SearchStep(nullptr, nullptr);
            SDL_Delay(1);
        }
        NET_SearchStep(nullptr, nullptr); // which starts the look-ups that a thread is free for
        const uint32_t listed = fake_now;
        // The clock steps to each limit and a millisecond before it; the threads stay hung.
        std::vector<std::string> seen;
        bool searching = true;
        for (uint32_t at : {NET_QUERY_LOOKUP_LIMIT_MS - 1, NET_QUERY_LOOKUP_LIMIT_MS,
                            NET_QUERY_LOOKUP_WAIT_LIMIT_MS - 1, NET_QUERY_LOOKUP_WAIT_LIMIT_MS}) {
            fake_now = listed + at;
            searching = NET_SearchStep(nullptr, nullptr);
            seen.push_back(std::to_string(NET_SearchPendingNames()));
        }
        std::string err = testing::internal::GetCapturedStderr();
        Report(out, "waiting " + seen[0] + " " + seen[1] + " " + seen[2] + " " + seen[3] +
                        (searching ? ", still searching" : ", ended"));
        Report(out, "given up " + std::to_string(LinesWith(err, "no answer within").size()) +
                        ", never started " + std::to_string(LinesWith(err, "came free").size()));
        for (const std::string &left_out : LinesWith(err, "came free"))
            Report(out, left_out);
        return 0;
    });
    std::string report;
    EXPECT_EQ(client.Wait(20000, &report), 0) << report;
    EXPECT_EQ(report, "waiting 9 3 3 0, ended\n"
                      "given up 6, never started 3\n"
                      "NET_SearchStep: the listed server quiet7.fenlow.test is left out: no "
                      "look-up thread came free within 30 seconds\n"
                      "NET_SearchStep: the listed server quiet8.fenlow.test is left out: no "
                      "look-up thread came free within 30 seconds\n"
                      "NET_SearchStep: the listed server quiet9.fenlow.test is left out: no "
                      "look-up thread came free within 30 seconds\n");
    fixtures::WriteFile(stop, "");
    peers.Wait(10000);
}

// Listed names of one search still hang in the name server when the next search's master, a
// name, is looked up: it takes a thread kept for it and is found at once.
TEST_F(LanBrowserTest, AMasterNameIsFoundWhileTheLastSearchsListedNamesStillHang)
{
    fixtures::TestNamespaces ns(true);
    if (!ns.ok())
        GTEST_SKIP() << "network namespaces cannot be made here (they need CAP_SYS_ADMIN and "
                        "iproute2's ip)";
    std::vector<std::string> names;
    for (int i = 1; i <= 9; ++i)
        names.push_back("quiet" + std::to_string(i) + ".fenlow.test:2342");
    ListedNamesPeers peers(ns, names, 2402, 2401);
    ASSERT_TRUE(peers.Ready());

    Start("vorn");
    OpenJoinGameDialog(nullptr, nullptr);
    TS_Window *join = TS_TopWindow();
    fixtures::NamespaceChild client(ns.client(), [join](int out) {
        if (!PrepareClientSearch(out, "198.18.0.2:2400"))
            return 1;
        // The first search, stepped here until its names hold every thread they may take.
        NET_BeginMasterSearch();
        for (uint32_t start = SDL_GetTicks();
             SDL_GetTicks() - start < 3000 && NET_SearchPendingNames() < 9;) {
            NET_SearchStep(nullptr, nullptr);
            SDL_Delay(1);
        }
        SDL_Delay(100);
        NET_SearchStep(nullptr, nullptr);
        Report(out, "look-up threads alive " + std::to_string(PL_LookupThreadsAlive()));

        setenv(NET_MASTER_SERVER_ENV, "localhost:2401", 1);
        uint32_t start = SDL_GetTicks();
        TS_Window *browser = shelltest::PressButton(join, "Find server on Internet...");
        std::string said;
        LoopRun run;
        run.done = [browser, &said] {
            if (ServerBrowserRowCount() >= 1)
                return true;
            std::vector<std::string> labels = shelltest::LabelTexts(browser); // why none is
            said = labels.empty() ? "" : labels[0];
            return !said.empty();
        };
        run.timeout_ms = 4000; // within the limit that a look-up waiting behind them would pass
        RunMainLoop(run);
        uint32_t took = SDL_GetTicks() - start;
        Report(out, "rows " + std::to_string(ServerBrowserRowCount()) +
                        (said.empty() ? "" : ", said: " + said) +
                        (took < NET_QUERY_LOOKUP_LIMIT_MS ? "" : ", timed out"));
        Report(out, "still alive " + std::to_string(PL_LookupThreadsAlive()));
        return 0;
    });
    std::string report;
    EXPECT_EQ(client.Wait(20000, &report), 0) << report;
    const std::string held =
        std::to_string(PL_MAX_LOOKUP_THREADS - NET_QUERY_LOOKUPS_KEPT_FOR_MASTER);
    EXPECT_EQ(report, "look-up threads alive " + held + "\nrows 1\nstill alive " + held + "\n");
    EXPECT_EQ(peers.StopAndReport(), "names asked " + held + "\nqueries answered 1\n");
}

// The master's own address is a name that the name server never answers: the window keeps taking
// keys, and once the look-up's time is up it says why there is nothing to list.
TEST_F(LanBrowserTest, AMasterNameThatNeverResolvesIsReportedInTheWindowWhileKeysGoOn)
{
    fixtures::TestNamespaces ns(true);
    if (!ns.ok())
        GTEST_SKIP() << "network namespaces cannot be made here (they need CAP_SYS_ADMIN and "
                        "iproute2's ip)";
    fixtures::NamespaceChild name_server(ns.servers(), [](int out) {
        fixtures::FakeUdpPeer silent(53);
        Report(out, silent.ok() ? "ready" : "not ready");
        std::string bytes;
        int queries = 0;
        for (uint32_t start = SDL_GetTicks(); SDL_GetTicks() - start < 6000;)
            queries += silent.Receive(&bytes, nullptr, 1) ? 1 : 0;
        Report(out, queries > 0 ? "asked" : "never asked");
        return 0;
    });
    std::string line;
    ASSERT_TRUE(name_server.ReadLine(&line, 5000));
    ASSERT_EQ(line, "ready");

    Start("vorn");
    OpenJoinGameDialog(nullptr, nullptr);
    TS_Window *join = TS_TopWindow();
    fixtures::NamespaceChild client(ns.client(), [join](int out) {
        if (!PrepareClientSearch(out, "master.fenlow.test"))
            return 1;
        uint32_t start = SDL_GetTicks();
        TS_Window *browser = shelltest::PressButton(join, "Find server on Internet...");
        std::string said;
        LoopRun run;
        run.done = [browser, &said] {
            std::vector<std::string> labels = shelltest::LabelTexts(browser);
            said = labels.empty() ? "" : labels[0];
            return !said.empty();
        };
        run.timeout_ms = 8000;
        run.key_every_ms = 40;
        RunMainLoop(run);
        uint32_t took = SDL_GetTicks() - start;
        Report(out, said);
        Report(out, std::string(took >= NET_QUERY_LOOKUP_LIMIT_MS && took < 6500
                                    ? "after the limit"
                                    : "at " + std::to_string(took) + " ms") +
                        ", longest key wait " +
                        (run.longest_key_wait_ms < KEY_WAIT_BOUND_MS
                             ? "within the bound"
                             : std::to_string(run.longest_key_wait_ms) + " ms"));
        return 0;
    });
    std::string report;
    EXPECT_EQ(client.Wait(15000, &report), 0) << report;
    EXPECT_EQ(report, "The master server master.fenlow.test:2342\n"
                      "could not be found: no answer within 5 seconds\n"
                      "after the limit, longest key wait within the bound\n");
    std::string rest;
    EXPECT_EQ(name_server.Wait(10000, &rest), 0);
    EXPECT_EQ(rest, "asked\n");
}

// Ten servers listed by a master, all on loopback; every present takes 16 ms. The queries still
// leave 50 ms apart, and the pings shown are the servers' own, not a frame's.
TEST_F(LanBrowserTest, QueriesLeaveFiftyMillisecondsApartWhenEveryPresentWaitsForTheBlank)
{
    constexpr int count = 10;
    fixtures::NamespaceChild peers("", [](int out) {
        fixtures::FakeUdpPeer master;
        // The servers' own sockets, so that the kernel's arrival time of each query is read
        // (SIOCGSTAMP): how late this process looks does not count.
        std::vector<int> servers;
        std::string ready = "ready " + std::to_string(master.port());
        for (int i = 0; i < count; ++i) {
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in local = {};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof(local);
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0 ||
                getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) != 0)
                return 1;
            servers.push_back(fd);
            ready += " " + std::to_string(ntohs(local.sin_port));
        }
        Report(out, ready);
        std::vector<double> first(count, 0);
        std::string bytes;
        IPaddress from;
        int answered = 0;
        for (uint32_t start = SDL_GetTicks(); answered < count && SDL_GetTicks() - start < 5000;) {
            if (master.Receive(&bytes, &from, 0) && bytes == fixtures::U16Bytes(2)) {
                // The servers' ports follow the master's in the ready line.
                std::vector<std::string> list;
                std::string rest = ready.substr(6);
                rest = rest.substr(rest.find(' ') + 1);
                for (size_t at = 0; at < rest.size();) {
                    size_t space = rest.find(' ', at);
                    list.push_back("127.0.0.1:" + rest.substr(at, space - at));
                    at = space == std::string::npos ? rest.size() : space + 1;
                }
                master.Send(from, fixtures::MasterListDatagram(list));
            }
            for (int i = 0; i < count; ++i) {
                char query[64];
                sockaddr_in sender = {};
                socklen_t length = sizeof(sender);
                ssize_t got = recvfrom(servers[i], query, sizeof(query), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr *>(&sender), &length);
                timeval arrived = {};
                if (got <= 0 || first[i] != 0 || ioctl(servers[i], SIOCGSTAMP, &arrived) != 0)
                    continue;
                first[i] = arrived.tv_sec * 1000.0 + arrived.tv_usec / 1000.0;
                fixtures::FakeServerInfo info;
                info.description = "server " + std::to_string(i);
                std::string reply = fixtures::ServerInfoDatagram(info);
                sendto(servers[i], reply.data(), reply.size(), 0,
                       reinterpret_cast<sockaddr *>(&sender), length);
                ++answered;
            }
            usleep(200);
        }
        std::string gaps = "gaps";
        for (int i = 1; i < count; ++i)
            gaps += " " + std::to_string(static_cast<int>(first[i] - first[i - 1] + 0.5));
        Report(out, gaps);
        return 0;
    });
    std::string line;
    ASSERT_TRUE(peers.ReadLine(&line, 5000));
    ASSERT_EQ(line.rfind("ready ", 0), 0u) << line;
    fixtures::ScopedEnv master(NET_MASTER_SERVER_ENV,
                               ("127.0.0.1:" + line.substr(6, line.find(' ', 6) - 6)).c_str());
    Start("vorn");
    OpenJoinGameDialog(nullptr, nullptr);
    NET_SearchReset();
    shelltest::PressButton(TS_TopWindow(), "Find server on Internet...");
    slow_presents = true;
    LoopRun run;
    run.timeout_ms = 5000;
    run.tick_every_ms = 0; // nothing but the search makes the loop redraw
    std::string shown;
    run.done = [&] {
        if (ServerBrowserRowCount() < count)
            return false;
        TS_DrawDesktop();
        shown = screen.Text();
        return true;
    };
    RunMainLoop(run);
    slow_presents = false;
    ASSERT_EQ(ServerBrowserRowCount(), count);

    std::string gaps;
    ASSERT_TRUE(peers.ReadLine(&gaps, 5000));
    std::vector<int> spacing;
    std::regex number("\\d+");
    for (auto it = std::sregex_iterator(gaps.begin(), gaps.end(), number);
         it != std::sregex_iterator(); ++it)
        spacing.push_back(std::stoi(it->str()));
    ASSERT_EQ(spacing.size(), static_cast<size_t>(count - 1)) << gaps;
    // The kernel stamps a loopback datagram when it processes it, which a machine busy elsewhere
    // may hold up by several milliseconds: a single gap may wander (and the next one with it, the
    // other way), their median and mean do not (a frame-paced search shows about 66 ms in both).
    // Every gap but the two that one held-up stamp moves stays within 10 ms of the spacing, so
    // that gaps alternating short and long around the right mean fail.
    int wide = 0;
    for (int gap : spacing)
        wide += gap < 40 || gap > 60 ? 1 : 0;
    EXPECT_LE(wide, 2) << gaps;
    std::vector<int> sorted = spacing;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(sorted[sorted.size() / 2] >= 40 && sorted[sorted.size() / 2] <= 60) << gaps;
    double mean = 0;
    for (int gap : spacing)
        mean += gap / static_cast<double>(spacing.size());
    EXPECT_TRUE(mean >= 45 && mean <= 55) << gaps;

    std::regex ping("(\\d+)ms");
    std::vector<int> pings;
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), ping);
         it != std::sregex_iterator(); ++it)
        pings.push_back(std::stoi((*it)[1].str()));
    ASSERT_EQ(pings.size(), static_cast<size_t>(count)) << shown;
    std::sort(pings.begin(), pings.end());
    EXPECT_LT(pings[count / 2], 8) << "the median ping is a frame's, not the servers'\n" << shown;
    peers.Wait(5000);
}

} // namespace
