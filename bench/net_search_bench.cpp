// The server browser as a player meets it: its window, idle handler and the real main loop on the
// dummy video driver, against fake game servers in a network namespace made for the run (joined
// by a veth pair to a second one that this process enters) and a fake master on that namespace's
// loopback, beside bare clients doing the same queries in the same run, interleaved: each waits in
// SDL's event wait and presents the rows of its answers on the browser's window and renderer, as
// the main loop does, with the browser socket's receive buffer. Nothing reaches the host's
// network. Run as root (namespaces and the private name-server file need it).
//
// Goals (the GOAL lines):
//   lan_<n>_listed     every one of n servers answering one broadcast in a burst is listed
//   lan_<n>_time       time to list them <= 1.5 x the bare client's + one 60 Hz frame (the bound
//                      is that sum over the bare time, as a ratio)
//   internet_500_time  a master's 500 servers listed in <= 1.05 x the time of a bare client that
//                      keeps the same 50 ms spacing
//   internet_500_cpu   CPU time of the search <= 2 x that client's
//   internet_500_key_p99  99th percentile from a key press to the next present <= 50 ms
//   hung_names_key_wait   the longest a key waits while six listed names hang in the name
//                      server <= 100 ms
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "bench/bench_goal.h"
#include "core/m_argv.h"
#include "net/net_query.h"
#include "net/net_sdl.h"
#include "platform/platform.h"
#include "setup/serverbrowser.h"
#include "tests/support/fake_udp.h"
#include "tests/support/netns_posix.h"
#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

// Every present of the process passes here, so that a key's way to the screen can be timed.
static std::atomic<uint32_t> presents{0};
static void (*present_hook)(void) = nullptr;
extern "C" void SDL_RenderPresent(SDL_Renderer *renderer)
{
    using Present = void (*)(SDL_Renderer *);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    real(renderer);
    ++presents;
    if (present_hook != nullptr)
        present_hook();
}

namespace
{

constexpr double FRAME_MS = 1000.0 / 60;
constexpr int MASTER_PORT = 2400;       // lists the numeric servers
constexpr int NAMES_MASTER_PORT = 2401; // lists host names that never resolve
constexpr int UNICAST_FIRST_PORT = 31000;
constexpr int INTERNET_SERVERS = 500;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double CpuMs()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

int OpenUdp(uint32_t host, int port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(host);
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// --- Fake peers (child processes) -------------------------------------------------------------

// Game servers that each answer every query sent to their own port, for ever (until killed).
int ServeUnicastQueries(int out, int count)
{
    if (!fixtures::RoomForSockets(count)) {
        fixtures::WriteReport(out, "no room\n");
        return 1;
    }
    std::vector<pollfd> fds;
    std::vector<std::string> replies;
    for (int i = 0; i < count; ++i) {
        int fd = OpenUdp(INADDR_ANY, UNICAST_FIRST_PORT + i);
        if (fd < 0) {
            fixtures::WriteReport(out, "not ready\n");
            return 1;
        }
        fds.push_back({fd, POLLIN, 0});
        fixtures::FakeServerInfo info;
        info.description = "server " + std::to_string(i);
        replies.push_back(fixtures::ServerInfoDatagram(info));
    }
    fixtures::WriteReport(out, "ready\n");
    for (auto start = Clock::now(); Clock::now() - start < std::chrono::minutes(20);) {
        if (poll(fds.data(), fds.size(), 200) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if ((fds[i].revents & POLLIN) == 0)
                continue;
            char query[64];
            sockaddr_in from = {};
            socklen_t length = sizeof(from);
            if (recvfrom(fds[i].fd, query, sizeof(query), 0, reinterpret_cast<sockaddr *>(&from),
                         &length) > 0)
                sendto(fds[i].fd, replies[i].data(), replies[i].size(), 0,
                       reinterpret_cast<sockaddr *>(&from), length);
        }
    }
    return 0;
}

// The masters on this namespace's loopback: one listing the unicast servers, one listing six
// names; and, with name_server set, a name server on port 53 of the servers' side (in the other
// child) is not this one's business.
int ServeMasters(int out)
{
    int numeric = OpenUdp(INADDR_LOOPBACK, MASTER_PORT);
    int names = OpenUdp(INADDR_LOOPBACK, NAMES_MASTER_PORT);
    if (numeric < 0 || names < 0) {
        fixtures::WriteReport(out, "not ready\n");
        return 1;
    }
    std::vector<std::string> numeric_lists, name_lists;
    std::vector<std::string> chunk;
    for (int i = 0; i < INTERNET_SERVERS; ++i) {
        chunk.push_back("198.18.0.2:" + std::to_string(UNICAST_FIRST_PORT + i));
        if (chunk.size() == 80 || i == INTERNET_SERVERS - 1) {
            numeric_lists.push_back(fixtures::MasterListDatagram(chunk));
            chunk.clear();
        }
    }
    for (int i = 1; i <= 6; ++i)
        chunk.push_back("quiet" + std::to_string(i) + ".fenlow.test:2342");
    name_lists.push_back(fixtures::MasterListDatagram(chunk));
    fixtures::WriteReport(out, "ready\n");
    pollfd fds[2] = {{numeric, POLLIN, 0}, {names, POLLIN, 0}};
    for (auto start = Clock::now(); Clock::now() - start < std::chrono::minutes(20);) {
        if (poll(fds, 2, 200) <= 0)
            continue;
        for (int m = 0; m < 2; ++m) {
            if ((fds[m].revents & POLLIN) == 0)
                continue;
            unsigned char request[64];
            sockaddr_in from = {};
            socklen_t length = sizeof(from);
            ssize_t got = recvfrom(fds[m].fd, request, sizeof(request), 0,
                                   reinterpret_cast<sockaddr *>(&from), &length);
            if (got != 2 || request[0] != 0 || request[1] != 2)
                continue; // the follow-up (type 11) needs no answer
            for (const std::string &list : m == 0 ? numeric_lists : name_lists)
                sendto(fds[m].fd, list.data(), list.size(), 0, reinterpret_cast<sockaddr *>(&from),
                       length);
        }
    }
    return 0;
}

// A name server that reads every question and never answers.
int ServeSilentNames(int out)
{
    int fd = OpenUdp(INADDR_ANY, 53);
    fixtures::WriteReport(out, fd >= 0 ? "ready\n" : "not ready\n");
    char question[512];
    for (auto start = Clock::now(); fd >= 0 && Clock::now() - start < std::chrono::minutes(20);) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 200) > 0)
            recv(fd, question, sizeof(question), 0);
    }
    return 0;
}

bool Ready(fixtures::NamespaceChild &child)
{
    std::string line;
    return child.ReadLine(&line, 20000) && line == "ready";
}

// --- The browser's run ------------------------------------------------------------------------

// One run of the real main loop with the browser open, ended from the main thread by the raw
// event hook once done() holds or the time-out passed. A ticker thread posts the keys (Down and
// Up in turn, every key_every_ms; 0 for none) and, at the time-out only, an event that makes the
// hook look.
struct BrowserRun {
    std::function<bool()> done;
    int timeout_ms = 10000;
    int key_every_ms = 0;
    // Results.
    double done_ms = -1; // from the start to done(), -1 when it never held
    std::vector<double> key_to_present_ms;
    double longest_key_wait_ms = 0; // from a key's push to the main loop taking it
};

constexpr Sint32 WAKE_HOOK_CODE = 0x62656e63;
BrowserRun *current_run = nullptr;
Clock::time_point run_start, run_deadline;
std::vector<Clock::time_point> keys_taken; // waiting for their present

// After each present: the keys taken since the last one reached the screen, and a run whose rows
// are all there is timed now and ended at the next pass (rows come with no event when a step
// stopped at its reply limit).
void AfterPresent()
{
    if (current_run == nullptr)
        return;
    if (current_run->done_ms < 0 && current_run->done && current_run->done()) {
        current_run->done_ms = MsSince(run_start);
        SDL_Event look = {};
        look.type = SDL_USEREVENT;
        look.user.code = WAKE_HOOK_CODE;
        SDL_PushEvent(&look);
    }
    for (Clock::time_point taken : keys_taken)
        current_run->key_to_present_ms.push_back(MsSince(taken));
    keys_taken.clear();
}

int RunHook(SDL_Event *event, void *)
{
    BrowserRun &run = *current_run;
    if (event->type == SDL_KEYDOWN) {
        double waited = static_cast<double>(SDL_GetTicks() - event->key.timestamp);
        run.longest_key_wait_ms = std::max(run.longest_key_wait_ms, waited);
        // The push time in the steady clock: SDL stamped it in its own milliseconds.
        keys_taken.push_back(Clock::now() -
                             std::chrono::milliseconds(SDL_GetTicks() - event->key.timestamp));
    }
    bool over = Clock::now() >= run_deadline;
    if (run.done_ms < 0 && run.done())
        run.done_ms = MsSince(run_start);
    if (TS_TopWindow() != nullptr && (over || run.done_ms >= 0)) {
        while (TS_TopWindow() != nullptr)
            TS_CloseWindow(TS_TopWindow());
    }
    return event->type == SDL_USEREVENT && event->user.code == WAKE_HOOK_CODE;
}

void PushKey(SDL_Scancode scan, SDL_Keycode sym)
{
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = scan;
    key.key.keysym.sym = sym;
    SDL_PushEvent(&key);
    key.type = SDL_KEYUP;
    SDL_PushEvent(&key);
}

// Posts the run's keys and the time-out's event until stop is set.
std::thread StartTicker(const BrowserRun &run, std::atomic<bool> &stop)
{
    return std::thread([&run, &stop] {
        bool down = true, timed_out = false;
        auto next_key = Clock::now() + std::chrono::milliseconds(run.key_every_ms);
        while (!stop) {
            if (run.key_every_ms > 0 && Clock::now() >= next_key) {
                next_key += std::chrono::milliseconds(run.key_every_ms);
                PushKey(down ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP, down ? SDLK_DOWN : SDLK_UP);
                down = !down;
            }
            if (!timed_out && Clock::now() >= run_deadline) {
                timed_out = true;
                SDL_Event look = {};
                look.type = SDL_USEREVENT;
                look.user.code = WAKE_HOOK_CODE;
                SDL_PushEvent(&look);
            }
            SDL_Delay(2);
        }
    });
}

// Opens the browser through open (a join dialog button's own callback) and runs the main loop.
void RunBrowser(BrowserRun &run, void (*open)(TS_Widget *, void *))
{
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    current_run = &run;
    keys_taken.clear();
    present_hook = AfterPresent;
    run_start = Clock::now();
    run_deadline = run_start + std::chrono::milliseconds(run.timeout_ms);
    open(nullptr, nullptr);
    std::atomic<bool> stop{false};
    std::thread ticker = StartTicker(run, stop);
    TS_SetRawEventHook(RunHook, nullptr);
    TS_RunDesktop();
    TS_SetRawEventHook(nullptr, nullptr);
    stop = true;
    ticker.join();
    present_hook = nullptr;
    current_run = nullptr;
}

// --- Bare clients -----------------------------------------------------------------------------

// What the bare clients show: a streaming texture of the screen's picture size on the browser's
// own renderer, with one 16-pixel row painted for each answer, and presents of the whole texture.
class BareRows
{
  public:
    BareRows()
    {
        SDL_Window *window = TS_HostWindow();
        renderer_ = window != nullptr ? SDL_GetRenderer(window) : nullptr;
        if (renderer_ != nullptr)
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, 640, 400);
    }
    ~BareRows()
    {
        if (texture_ != nullptr)
            SDL_DestroyTexture(texture_);
    }
    BareRows(const BareRows &) = delete;
    BareRows &operator=(const BareRows &) = delete;

    void Paint(int row)
    {
        void *pixels = nullptr;
        int pitch = 0;
        SDL_Rect area = {0, (row % 25) * 16, 640, 16};
        if (texture_ != nullptr && SDL_LockTexture(texture_, &area, &pixels, &pitch) == 0) {
            for (int y = 0; y < 16; ++y)
                memset(static_cast<char *>(pixels) + y * pitch, row & 0xFF, 640 * 4);
            SDL_UnlockTexture(texture_);
        }
    }
    void Present()
    {
        if (renderer_ != nullptr) {
            SDL_RenderClear(renderer_);
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
            SDL_RenderPresent(renderer_);
        }
    }

  private:
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *texture_ = nullptr;
};

// The bare LAN client: one broadcast from a bare socket with the receive buffer the browser's
// socket asks for, then, as the browser's main loop does, passes that each wait in SDL's event
// wait, take every answer that came, paint a row for each on the browser's own window and
// renderer and present once, until count answers are in: the time taken.
double BareBroadcast(int count, int *received)
{
    BareRows rows;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    bool ready = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
    if (ready)
        PL_SocketSetReceiveBuffer(fd, NET_SDL_RECEIVE_BUFFER_BYTES);
    sockaddr_in everyone = {};
    everyone.sin_family = AF_INET;
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    everyone.sin_port = htons(2342);
    const unsigned char query[2] = {0, 13};
    *received = 0;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    auto start = Clock::now();
    if (ready &&
        sendto(fd, query, 2, 0, reinterpret_cast<sockaddr *>(&everyone), sizeof(everyone)) == 2) {
        while (*received < count && MsSince(start) < 5000) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, 1)) {
                while (SDL_PollEvent(&event)) {
                }
            }
            unsigned char datagram[1500];
            int answers = 0;
            while (recv(fd, datagram, sizeof(datagram), 0) > 0)
                rows.Paint(*received + answers++);
            if (answers > 0) {
                *received += answers;
                rows.Present();
            }
        }
    }
    double elapsed = MsSince(start);
    if (fd >= 0)
        close(fd);
    return elapsed;
}

// The bare Internet client: the master's list, then one query every 50 ms, on the browser's own
// window and renderer, waiting in SDL's event wait as the main loop does, and presenting a
// streaming texture's changed row after each answer and each key. Returns the time until every
// server answered; *cpu_ms the process's CPU time meanwhile.
double BareInternetSearch(const BrowserRun &keys, int *answered, double *cpu_ms)
{
    BareRows rows;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in master = {};
    master.sin_family = AF_INET;
    master.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    master.sin_port = htons(MASTER_PORT);
    std::vector<sockaddr_in> servers;
    std::vector<bool> answered_by(INTERNET_SERVERS, false);
    *answered = 0;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    run_deadline = Clock::now() + std::chrono::milliseconds(keys.timeout_ms);
    std::atomic<bool> stop{false};
    std::thread ticker = StartTicker(keys, stop);
    double cpu_start = CpuMs();
    auto start = Clock::now();
    auto present_row = [&](int row) {
        rows.Paint(row);
        rows.Present();
    };
    const unsigned char list_request[2] = {0, 2}, followup[2] = {0, 11}, query[2] = {0, 13};
    sendto(fd, list_request, 2, 0, reinterpret_cast<sockaddr *>(&master), sizeof(master));
    sendto(fd, followup, 2, 0, reinterpret_cast<sockaddr *>(&master), sizeof(master));
    size_t next_server = 0;
    auto last_request = start;
    while (*answered < INTERNET_SERVERS && Clock::now() < run_deadline) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 1)) {
            do {
                if (event.type == SDL_KEYDOWN)
                    present_row(0);
            } while (SDL_PollEvent(&event));
        }
        unsigned char datagram[1500];
        sockaddr_in from = {};
        socklen_t length = sizeof(from);
        for (ssize_t got; (got = recvfrom(fd, datagram, sizeof(datagram), 0,
                                          reinterpret_cast<sockaddr *>(&from), &length)) > 0;
             length = sizeof(from)) {
            if (got >= 2 && datagram[1] == 3 && from.sin_port == master.sin_port) {
                // "a.b.c.d:port" texts, each ended by a zero byte.
                for (ssize_t at = 2; at < got;) {
                    const char *text = reinterpret_cast<const char *>(datagram + at);
                    size_t size = strnlen(text, static_cast<size_t>(got - at));
                    std::string entry(text, size);
                    size_t colon = entry.find(':');
                    sockaddr_in server = {};
                    server.sin_family = AF_INET;
                    inet_pton(AF_INET, entry.substr(0, colon).c_str(), &server.sin_addr);
                    server.sin_port =
                        htons(static_cast<uint16_t>(std::stoi(entry.substr(colon + 1))));
                    servers.push_back(server);
                    at += static_cast<ssize_t>(size) + 1;
                }
            } else if (got >= 2 && datagram[1] == 14) {
                int index = ntohs(from.sin_port) - UNICAST_FIRST_PORT;
                if (index >= 0 && index < INTERNET_SERVERS && !answered_by[index]) {
                    answered_by[index] = true;
                    ++*answered;
                    present_row(index);
                }
            }
        }
        if (next_server < servers.size() &&
            Clock::now() - last_request >= std::chrono::milliseconds(NET_QUERY_SPACING_MS)) {
            last_request = Clock::now();
            sendto(fd, query, 2, 0, reinterpret_cast<sockaddr *>(&servers[next_server++]),
                   sizeof(sockaddr_in));
        }
    }
    double elapsed = MsSince(start);
    *cpu_ms = CpuMs() - cpu_start;
    stop = true;
    ticker.join();
    close(fd);
    return elapsed;
}

// --- Benchmarks -------------------------------------------------------------------------------

fixtures::TestNamespaces *namespaces = nullptr;

// n servers answer each broadcast in one burst. Rounds alternate the bare client and the browser.
void BM_LanBurst(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const int rounds = count >= 5000 ? 3 : 5;
    const std::string listed_goal = "lan_" + std::to_string(count) + "_listed";
    const std::string time_goal = "lan_" + std::to_string(count) + "_time";
    auto servers = fixtures::StartLanServers(namespaces->servers(), count, false, 1000, 600000);
    if (!Ready(*servers)) {
        state.SkipWithError("the fake servers did not start");
        fenlow_bench::GoalUnmeasured(listed_goal, false, count, true);
        fenlow_bench::GoalUnmeasured(time_goal, true, 1.5);
        return;
    }
    std::vector<double> bare_times, browser_times;
    int fewest_listed = count;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            SDL_Delay(100); // past the request spacing and the last round's stragglers
            int received = 0;
            bare_times.push_back(BareBroadcast(count, &received));
            SDL_Delay(100);
            BrowserRun run;
            run.timeout_ms = 5000;
            run.done = [count] { return ServerBrowserRowCount() >= count; };
            RunBrowser(run, BrowseLanServers);
            fewest_listed = std::min(fewest_listed, ServerBrowserRowCount());
            browser_times.push_back(run.done_ms >= 0 ? run.done_ms : 5000);
        }
        state.SetIterationTime(fenlow_bench::Median(browser_times) / 1000.0);
    }
    double bare = fenlow_bench::Median(bare_times);
    double browser = fenlow_bench::Median(browser_times);
    state.counters["browser_ms"] = browser;
    state.counters["bare_ms"] = bare;
    state.counters["fewest_listed"] = fewest_listed;
    state.counters["receive_buffer_bytes"] = NET_SDL_ReceiveBufferBytes();
    std::printf("lan %d: receive buffer asked %d bytes, granted %d\n", count,
                NET_SDL_RECEIVE_BUFFER_BYTES, NET_SDL_ReceiveBufferBytes());
    fenlow_bench::GoalAtLeast(listed_goal, fewest_listed, "", count);
    fenlow_bench::GoalRatioAtMost(time_goal, browser, bare, "ms",
                                  1.5 + (bare > 0 ? FRAME_MS / bare : 0));
}
BENCHMARK(BM_LanBurst)
    ->ArgName("servers")
    ->Arg(500)
    ->Arg(5000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A master on loopback lists 500 servers; each answers its own query. Keys go to both sides
// every 100 ms, so that the CPU figures count the same input.
void BM_InternetSearch(benchmark::State &state)
{
    const int rounds = 3;
    fixtures::NamespaceChild servers(
        namespaces->servers(), [](int out) { return ServeUnicastQueries(out, INTERNET_SERVERS); });
    fixtures::NamespaceChild masters(namespaces->client(), ServeMasters);
    if (!Ready(servers) || !Ready(masters)) {
        state.SkipWithError("the fake servers did not start");
        fenlow_bench::GoalUnmeasured("internet_500_time", true, 1.05);
        fenlow_bench::GoalUnmeasured("internet_500_cpu", true, 2);
        fenlow_bench::GoalUnmeasured("internet_500_key_p99", false, 50);
        return;
    }
    setenv(NET_MASTER_SERVER_ENV, ("127.0.0.1:" + std::to_string(MASTER_PORT)).c_str(), 1);
    std::vector<double> bare_times, browser_times, bare_cpu, browser_cpu, key_ms;
    int fewest_listed = INTERNET_SERVERS;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            BrowserRun keys;
            keys.timeout_ms = 60000;
            keys.key_every_ms = 100;
            int answered = 0;
            double cpu = 0;
            SDL_Delay(100);
            bare_times.push_back(BareInternetSearch(keys, &answered, &cpu));
            bare_cpu.push_back(cpu);
            SDL_Delay(100);
            BrowserRun run = keys;
            run.done = [] { return ServerBrowserRowCount() >= INTERNET_SERVERS; };
            double cpu_start = CpuMs();
            RunBrowser(run, BrowseInternetServers);
            browser_cpu.push_back(CpuMs() - cpu_start);
            browser_times.push_back(run.done_ms >= 0 ? run.done_ms : keys.timeout_ms);
            fewest_listed = std::min(fewest_listed, ServerBrowserRowCount());
            key_ms.insert(key_ms.end(), run.key_to_present_ms.begin(), run.key_to_present_ms.end());
        }
        state.SetIterationTime(fenlow_bench::Median(browser_times) / 1000.0);
    }
    std::sort(key_ms.begin(), key_ms.end());
    double p99 = key_ms.empty() ? INFINITY : key_ms[(key_ms.size() * 99) / 100];
    state.counters["fewest_listed"] = fewest_listed;
    state.counters["keys_timed"] = static_cast<double>(key_ms.size());
    fenlow_bench::GoalRatioAtMost("internet_500_time", fenlow_bench::Median(browser_times),
                                  fenlow_bench::Median(bare_times), "ms", 1.05);
    fenlow_bench::GoalRatioAtMost("internet_500_cpu", fenlow_bench::Median(browser_cpu),
                                  fenlow_bench::Median(bare_cpu), "ms", 2);
    fenlow_bench::GoalAtMost("internet_500_key_p99", p99, "ms", 50);
}
BENCHMARK(BM_InternetSearch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A master lists six names; the name server (of this run's own) never answers them.
void BM_HungNames(benchmark::State &state)
{
    fixtures::NamespaceChild name_server(namespaces->servers(), ServeSilentNames);
    fixtures::NamespaceChild masters(namespaces->client(), ServeMasters);
    // This process's own view of resolv.conf: the silent name server, asked once for 30 s.
    static char conf[] = "/tmp/fenlow-bench-resolv-XXXXXX";
    int conf_fd = mkstemp(conf);
    const char text[] = "nameserver 198.18.0.2\noptions timeout:30 attempts:1\n";
    bool private_conf = conf_fd >= 0 && write(conf_fd, text, sizeof(text) - 1) > 0 &&
                        unshare(CLONE_NEWNS) == 0 &&
                        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        mount(conf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    if (conf_fd >= 0)
        close(conf_fd);
    if (!private_conf || !Ready(name_server) || !Ready(masters)) {
        state.SkipWithError("the silent name server or the master did not start");
        fenlow_bench::GoalUnmeasured("hung_names_key_wait", false, 100);
        return;
    }
    setenv(NET_MASTER_SERVER_ENV, ("127.0.0.1:" + std::to_string(NAMES_MASTER_PORT)).c_str(), 1);
    double longest = 0;
    int most_pending = 0;
    for (auto _ : state) {
        BrowserRun run;
        run.timeout_ms = 3000;
        run.key_every_ms = 20;
        run.done = [&most_pending] {
            most_pending = std::max(most_pending, NET_SearchPendingNames());
            return false;
        };
        RunBrowser(run, BrowseInternetServers);
        longest = std::max(longest, run.longest_key_wait_ms);
        state.SetIterationTime(run.timeout_ms / 1000.0);
    }
    umount(conf);
    unlink(conf);
    state.counters["names_pending"] = most_pending;
    if (most_pending < 6) {
        state.SkipWithError("the names were not all waiting on the name server");
        fenlow_bench::GoalUnmeasured("hung_names_key_wait", false, 100);
        return;
    }
    fenlow_bench::GoalAtMost("hung_names_key_wait", longest, "ms", 100);
}
BENCHMARK(BM_HungNames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const char *args[] = {"fenlow-setup"};
    M_SetArguments(1, args);
    fixtures::TestNamespaces ns(true);
    if (!ns.ok()) {
        fprintf(stderr, "network namespaces cannot be made here (run as root, with iproute2)\n");
        return 1;
    }
    namespaces = &ns;
    int home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("RIZADUZUDI_FONT", "normal", 1);
    if (home < 0 || !fixtures::EnterNamespace(ns.client()) || TS_ScreenOpen() == 0) {
        fprintf(stderr, "the namespace or the screen could not be entered: %s\n", SDL_GetError());
        return 1;
    }
    int status = fenlow_bench::RunBenchmarksAndReportGoals(argc, argv);
    TS_ScreenClose();
    setns(home, CLONE_NEWNET);
    close(home);
    return status;
}
