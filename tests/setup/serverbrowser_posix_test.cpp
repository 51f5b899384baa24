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
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "net/net_query.h"
#include "net/net_sdl.h"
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

// The name server of the calling child alone, through a private mount of resolv.conf: the fake
// one at 198.18.0.2 in the server namespace, asked once with a 30-second wait. False (said in the
// report) when the mount cannot be made.
bool UseSilentNameServer(int out)
{
    static fixtures::TempDir dir; // outlives the mount; the child ends without removing it
    std::string conf = dir.file("resolv.conf");
    if (!fixtures::WriteFile(conf, "nameserver 198.18.0.2\noptions timeout:30 attempts:1\n") ||
        unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        Report(out, std::string("no private resolv.conf: ") + strerror(errno));
        return false;
    }
    return true;
}

// A child's file-descriptor limit raised for count sockets.
bool RoomForSockets(int count)
{
    rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= static_cast<rlim_t>(count + 64))
        return true;
    limit.rlim_cur = static_cast<rlim_t>(count + 64);
    if (limit.rlim_max < limit.rlim_cur)
        limit.rlim_max = limit.rlim_cur;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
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
    fixtures::NamespaceChild servers(ns.servers(), [](int out) {
        if (!RoomForSockets(count + 1)) {
            Report(out, "no room for the sockets");
            return 1;
        }
        fixtures::ServeLanQueries(count, 30000, false, 3, 15000, [out](bool ready) {
            Report(out, ready ? "ready" : "not ready");
        });
        return 0;
    });
    std::string line;
    ASSERT_TRUE(servers.ReadLine(&line, 10000));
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

// A master in the server namespace lists six host names; the client's name server (of the test's
// own, in the same namespace) never answers. The browser's window keeps taking keys.
TEST_F(LanBrowserTest, KeysAreTakenAtOnceWhileListedNamesHangInTheNameServer)
{
    fixtures::TestNamespaces ns(true);
    if (!ns.ok())
        GTEST_SKIP() << "network namespaces cannot be made here (they need CAP_SYS_ADMIN and "
                        "iproute2's ip)";
    fixtures::NamespaceChild peers(ns.servers(), [](int out) {
        fixtures::FakeUdpPeer master(2400), name_server(53);
        Report(out, master.ok() && name_server.ok() ? "ready" : "not ready");
        int name_queries = 0;
        std::string bytes;
        IPaddress from;
        for (uint32_t start = SDL_GetTicks(); SDL_GetTicks() - start < 2000;) {
            if (master.Receive(&bytes, &from, 1) && bytes == fixtures::U16Bytes(2)) {
                std::vector<std::string> names;
                for (int i = 1; i <= 6; ++i)
                    names.push_back("quiet" + std::to_string(i) + ".fenlow.test:2342");
                master.Send(from, fixtures::MasterListDatagram(names));
            }
            name_queries += name_server.Receive(&bytes, &from, 0) ? 1 : 0; // never answered
        }
        Report(out, "name queries " + std::string(name_queries >= 6 ? "6 or more" : "too few"));
        return 0;
    });
    std::string line;
    ASSERT_TRUE(peers.ReadLine(&line, 5000));
    ASSERT_EQ(line, "ready");

    Start("vorn");
    OpenJoinGameDialog(nullptr, nullptr);
    TS_Window *join = TS_TopWindow();
    fixtures::NamespaceChild client(ns.client(), [join](int out) {
        if (!UseSilentNameServer(out))
            return 1;
        setenv(NET_MASTER_SERVER_ENV, "198.18.0.2:2400", 1);
        NET_SearchReset();
        NET_SDL_ShutdownForTest();
        shelltest::PressButton(join, "Find server on Internet...");
        int most_pending = 0;
        LoopRun run;
        run.done = [&most_pending] {
            most_pending = std::max(most_pending, NET_SearchPendingNames());
            return false;
        };
        run.timeout_ms = 1500;
        run.key_every_ms = 40;
        RunMainLoop(run);
        Report(out, "names waiting " + std::to_string(most_pending));
        Report(out, std::string("keys ") + (run.keys >= 20 ? "20 or more" : "too few") +
                        ", longest wait " +
                        (run.longest_key_wait_ms < 100
                             ? "under 100 ms"
                             : std::to_string(run.longest_key_wait_ms) + " ms"));
        return 0;
    });
    std::string report;
    EXPECT_EQ(client.Wait(10000, &report), 0) << report;
    EXPECT_EQ(report, "names waiting 6\nkeys 20 or more, longest wait under 100 ms\n");
    std::string rest;
    EXPECT_EQ(peers.Wait(10000, &rest), 0);
    EXPECT_EQ(rest, "name queries 6 or more\n");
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
        if (!UseSilentNameServer(out))
            return 1;
        setenv(NET_MASTER_SERVER_ENV, "master.fenlow.test", 1);
        NET_SearchReset();
        NET_SDL_ShutdownForTest();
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
                        (run.longest_key_wait_ms < 100
                             ? "under 100 ms"
                             : std::to_string(run.longest_key_wait_ms) + " ms"));
        return 0;
    });
    std::string report;
    EXPECT_EQ(client.Wait(15000, &report), 0) << report;
    EXPECT_EQ(report, "The master server master.fenlow.test:2342\n"
                      "could not be found: no answer within 5 seconds\n"
                      "after the limit, longest key wait under 100 ms\n");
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
    // may hold up by several milliseconds: single gaps wander, their median and mean do not (a
    // frame-paced search shows about 66 ms in both).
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
