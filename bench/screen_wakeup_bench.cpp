// How often the main loop's wait ends while nothing happens: 5 s on an idle screen and on a
// screen with one blinking cell, on a private Xvfb of its own (SDL's x11 driver; the dummy driver
// has no way to sleep until input, so SDL polls it every millisecond). Each pass waits with
// TS_WaitForEvent (0), takes what is pending and presents, as the desktop's main loop does. A
// helper thread ends the run with one event after 5 s; that last wake-up is not counted. The run
// starts half-way between two changes of the blink, so it holds exactly 20 of them.
//
// The figures that matter are the loop's: its passes per second (the times the wait ended before
// the helper's event) and the main thread's wake-ups inside its waits (its voluntary context
// switches there, as the kernel counts them). Goals: on the idle screen no pass and no main-thread
// wake-up; with a blinking cell between 3.8 and 4 passes a second, and as many wake-ups, one per
// pass: the blink shows and hides twice a second, 20 changes in the 5 s, and the floor leaves room
// for the run's few milliseconds past 5 s but not for a lost change, so a blink that stopped
// waking the loop misses it as surely as one that woke it too often. The whole process's
// switches, the renderer's own threads included, are reported as a counter (all_threads_per_s)
// but are not the loop's doing.
//
// BM_SpeechIdleAtMainMenu: the same wait at the setup's main menu, opened as the program opens it
// on a private X server, with speech on, speaking to a speech-dispatcher of the benchmark's own
// (dummy output module): once the menu has been said, the loop must not wake (goal: passes = 0)
// and the speech service's threads must not either (goal: their context switches = 0).
//
// BM_PadMainMenuRest: the setup's main menu, opened as the program opens it, on a private X
// server with a game controller attached (SDL's virtual one), left alone for 5 s in the main
// loop's own passes. Goal pad_menu_rest_wakeups: the main thread wakes 0 times while it rests
// (its context switches over the rest, less the one sleep the helper's event ends), and goal
// pad_menu_rest_passes: the main loop runs 0 passes. The same rest without a controller is the
// bare, shown beside each goal. Three rests of each kind alternate, and each figure is the most
// of its three: a bound of 0 must hold in every rest, which a median would not show. Both goals
// are unmeasured unless the controller drove the setup (one was open) at the end of every rest.
#include "bench/bench_goal.h"
#include "config/m_config.h"
#include "config/m_controls.h"
#include "core/m_argv.h"
#include "gamedata/d_datafiles.h"
#include "setup/mainmenu.h"
#include "setup/mode.h"
#include "setup/screen.h"
#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"
#include "platform/platform.h"
#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"
#include "tests/support/screen_harness.h"
#include "tests/support/speech_daemon_posix.h"
#include "ui/ts_desktop.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_speech.h"
#include "ui/ts_window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace
{

// Context switches of one thread (task) of this process, as the kernel counts them: the
// voluntary ones alone (each a sleep, so each end of one a wake-up) or with the involuntary ones
// (preemptions, which a loaded machine adds); -1 when they cannot be read.
long long TaskSwitches(const std::string &task, bool voluntary_only)
{
    std::string path = "/proc/self/task/" + task + "/status";
    FILE *f = fopen(path.c_str(), "r");
    if (f == nullptr)
        return -1;
    long long total = 0, n = 0;
    char line[256];
    while (fgets(line, sizeof(line), f)) {
        if (sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1 ||
            (!voluntary_only && sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1))
            total += n;
    }
    fclose(f);
    return total;
}

// The sum over every thread of the process.
long long AllSwitches()
{
    long long total = 0;
    DIR *dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return -1;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            total += std::max(0LL, TaskSwitches(entry->d_name, false));
    }
    closedir(dir);
    return total;
}

// A thread that sets *done after seconds and then wakes the main loop's wait with one event,
// which ends a measured run; the caller joins it.
std::thread EndTheRunAfter(int seconds, std::atomic<bool> *done)
{
    return std::thread([done, seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        *done = true;
        SDL_Event e;
        memset(&e, 0, sizeof(e));
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    });
}

void WaitWakeups(benchmark::State &state, const std::string &goal, bool blink)
{
    const std::string passes_goal = goal + "_loop_passes_per_s";
    const std::string wakeups_goal = goal + "_main_thread_wakeups_per_s";
    // Idle: none at all. Blinking: the band of one pass per blink change (see the top).
    const double max_passes = blink ? 4 : 0, min_passes = blink ? 3.8 : 0;
    auto record = [&](const std::string &name, double figure) {
        if (blink)
            fenlow_bench::GoalWithin(name, figure, "/s", min_passes, max_passes);
        else
            fenlow_bench::GoalAtMost(name, figure, "/s", max_passes);
    };
    auto unmeasured = [&](const std::string &name) {
        if (blink)
            fenlow_bench::GoalWithinUnmeasured(name, min_passes, max_passes);
        else
            fenlow_bench::GoalUnmeasured(name, false, max_passes);
    };
    xsession::XServer x;
    if (!x.Start()) {
        state.SkipWithError("no X server could be started");
        unmeasured(passes_goal);
        unmeasured(wakeups_goal);
        return;
    }
    fixtures::ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    fixtures::ScopedEnv display("DISPLAY", x.display().c_str());
    {
        fixtures::ScreenHarness screen("normal");
        if (!screen.ok()) {
            state.SkipWithError(
                (std::string("the screen did not open: ") + SDL_GetError()).c_str());
            unmeasured(passes_goal);
            unmeasured(wakeups_goal);
            x.Stop();
            return;
        }
        TS_MoveTo(10, 10);
        TS_SetFg(TS_COLOUR_WHITE);
        TS_SetBg(TS_COLOUR_RED, blink ? 1 : 0);
        TS_DrawText(blink ? "blinking" : "steady");
        TS_PresentAll();
        // Let the window's first events (exposure, focus) arrive and be taken before counting.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        screen.Flush();

        const std::string main_task = std::to_string(getpid());
        const int seconds = 5;
        for (auto _ : state) {
            // Start half-way (110 to 140 ms) between two changes of the blink (every 250 ms of
            // SDL's clock), so that the 5 s hold exactly 20 of them and neither end falls near
            // one.
            for (int waited = 0; waited < 1000 && (SDL_GetTicks() + 140) % 250 > 30; ++waited)
                SDL_Delay(1);
            std::atomic<bool> done{false};
            long long passes = 0, in_waits = 0;
            const long long all_before = AllSwitches();
            auto start = std::chrono::steady_clock::now();
            std::thread stopper = EndTheRunAfter(seconds, &done);
            // Bounded: the helper's event ends the loop after 5 s; a pass count far past what
            // any blinking needs ends it too.
            for (int pass = 0; pass < 100000; ++pass) {
                const long long w0 = TaskSwitches(main_task, true);
                TS_WaitForEvent(0);
                if (done)
                    break; // the helper's event: not a pass of the loop
                in_waits += TaskSwitches(main_task, true) - w0;
                while (TS_NextKey() > 0) {
                }
                TS_PresentAll();
                ++passes;
            }
            stopper.join();
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const long long all = AllSwitches() - all_before;
            state.SetIterationTime(elapsed);
            state.counters["passes_per_s"] = static_cast<double>(passes) / elapsed;
            state.counters["main_thread_wakeups_per_s"] = static_cast<double>(in_waits) / elapsed;
            state.counters["all_threads_per_s"] = static_cast<double>(all) / elapsed;
            record(passes_goal, static_cast<double>(passes) / elapsed);
            // Every wake-up of the main thread inside the waits is a pass's (one each).
            record(wakeups_goal, static_cast<double>(in_waits) / elapsed);
        }
        state.SetLabel(SDL_GetCurrentVideoDriver());
    }
    x.Stop();
}

void BM_WaitWakeups(benchmark::State &state, bool blink)
{
    WaitWakeups(state, blink ? "wait_blinking" : "wait_idle", blink);
}

} // namespace

// Context switches of each thread of the process, by thread id.
static std::map<std::string, long long> ThreadSwitches(void)
{
    std::map<std::string, long long> threads;
    DIR *dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return threads;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        long long switches = TaskSwitches(entry->d_name, false);
        if (switches >= 0)
            threads[entry->d_name] = switches;
    }
    closedir(dir);
    return threads;
}

// The main menu at rest for seconds, in the main loop's passes: wait, dispatch, redraw. Answers
// the main thread's wake-ups (its voluntary and involuntary switches less the sleep that the
// closing event ends) and counts the passes.
static long long RestAtMenu(int seconds, long long *passes)
{
    std::atomic<bool> done{false};
    *passes = 0;
    const std::string main_thread = std::to_string(syscall(SYS_gettid));
    long long before = TaskSwitches(main_thread, false);
    std::thread stopper = EndTheRunAfter(seconds, &done);
    for (;;) {
        TS_WaitForEvent(0);
        if (done)
            break;
        for (int key = TS_NextKey(); key > 0; key = TS_NextKey())
            TS_DesktopInput(key);
        TS_DrawDesktop();
        ++*passes;
    }
    long long switches = TaskSwitches(main_thread, false) - before;
    stopper.join();
    while (TS_NextKey() > 0) {
    }
    return switches > 0 ? switches - 1 : 0;
}

// Where the setup's main menu is opened as the program opens it: a private X server with SDL's
// x11 driver on its display, and a data folder of its own; program is the path the menu's
// program is taken to have. ok is false when the X server did not start.
struct MenuOnPrivateX {
    xsession::XServer x;
    bool ok = x.Start();
    fixtures::ScopedEnv driver{"SDL_VIDEODRIVER", "x11"};
    fixtures::ScopedEnv display{"DISPLAY", x.display().c_str()};
    fixtures::TempDir dir;
    fixtures::ScopedEnv data_home{"XDG_DATA_HOME", dir.file("xdg").c_str()};
    std::string program = dir.file("fenlow-setup");
};

static void OpenMainMenuAsTheProgramDoes(const std::string &program)
{
    const char *args[] = {program.c_str(), "-game", "quolm"};
    M_SetArguments(3, args);
    M_RecordExeDirectory();
    SelectGame(ContinueSetup);
    SetupOpenScreen();
    TS_DrawDesktop();
    // The start's own events (the window's, the controller's arrival) are taken before the rest.
    for (int i = 0; i < 20; ++i) {
        TS_WaitForEvent(50);
        while (TS_NextKey() > 0) {
        }
        TS_DrawDesktop();
    }
}

static void CloseEverything(void)
{
    while (TS_TopWindow() != nullptr)
        TS_CloseWindow(TS_TopWindow());
    TS_ScreenClose();
    M_ResetConfigForTest();
    M_ResetControlsForTest();
    ResetGameSelectionForTest();
    D_ResetSearchDirsForTest();
}

static void BM_SpeechIdleAtMainMenu(benchmark::State &state)
{
    const char *passes_goal = "speech_idle_main_menu_passes";
    const char *service_goal = "speech_idle_service_wakeups";
    auto unmeasured = [&](const std::string &why) {
        fenlow_bench::GoalUnmeasured(passes_goal, false, 0);
        fenlow_bench::GoalUnmeasured(service_goal, false, 0);
        state.SkipWithError(why.c_str());
    };
    if (!fixtures::SpeechDaemon::Available())
        return unmeasured("speech-dispatcher is not installed");
    fixtures::SpeechDaemon daemon;
    if (!daemon.Start())
        return unmeasured("speech-dispatcher did not start");
    fixtures::ScopedEnv address("SPEECHD_ADDRESS", daemon.Address().c_str());
    MenuOnPrivateX session;
    if (!session.ok)
        return unmeasured("no X server could be started");

    // The setup's own main menu, then speech turned on as its key does.
    OpenMainMenuAsTheProgramDoes(session.program);
    std::map<std::string, long long> before_speech = ThreadSwitches();
    if (TS_SpeechSetEnabled(1) != 1) {
        CloseEverything();
        return unmeasured("speech did not start");
    }
    TS_DrawDesktop();
    bool said = daemon.WaitForMessages({"Main Menu", "Configure Display, button"}, 5000);
    // What the service does after the last message (the dummy module "speaking") settles first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    while (TS_NextKey() > 0) {
    }

    const int seconds = 5;
    long long passes = 0, service = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::map<std::string, long long> before = ThreadSwitches();
        // The main loop's passes: wait, take the input, redraw (which follows the focus).
        RestAtMenu(seconds, &passes);
        std::map<std::string, long long> after = ThreadSwitches();
        // The speech service's threads: those that came with speech, still there at the end.
        service = 0;
        for (const auto &[tid, count] : after)
            if (before_speech.count(tid) == 0 && before.count(tid) != 0)
                service += count - before[tid];
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["service_wakeups"] = static_cast<double>(service);
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) +
                   (said ? "" : ", the menu was not heard"));
    TS_SpeechSetEnabled(0);
    CloseEverything();
    PL_SpeechClose();
    daemon.Stop();
    if (!said) {
        fenlow_bench::GoalUnmeasured(passes_goal, false, 0);
        fenlow_bench::GoalUnmeasured(service_goal, false, 0);
        return;
    }
    fenlow_bench::GoalAtMost(passes_goal, static_cast<double>(passes), "", 0);
    fenlow_bench::GoalAtMost(service_goal, static_cast<double>(service), "", 0);
}

// The main menu at rest for seconds with a virtual game controller attached; answers the
// main thread's wake-ups as RestAtMenu does and the controllers driving at the rest's end.
static long long RestAtMenuWithPad(const std::string &program, int seconds, long long *passes,
                                   int *pads)
{
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.vendor_id = 0x045e;
    desc.product_id = 0x028e;
    desc.name = "Fenlow Bench Pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    OpenMainMenuAsTheProgramDoes(program);
    long long wakeups = RestAtMenu(seconds, passes);
    *pads = TS_PadCount(); // started at the rest's first wait
    CloseEverything();
    if (index >= 0)
        SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return wakeups;
}

static void BM_PadMainMenuRest(benchmark::State &state)
{
    const char *wakeups_goal = "pad_menu_rest_wakeups";
    const char *passes_goal = "pad_menu_rest_passes";
    auto unmeasured = [&](const char *why) {
        fenlow_bench::GoalUnmeasured(wakeups_goal, true, 0);
        fenlow_bench::GoalUnmeasured(passes_goal, true, 0);
        state.SkipWithError(why);
    };
    MenuOnPrivateX session;
    if (!session.ok)
        return unmeasured("no X server could be started");
    const std::string &program = session.program;
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    // A private X server's window may never get the focus, without which SDL drops pad input.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");

    const int seconds = 5, rests = 3;
    long long wakeups = 0, passes = 0, bare_wakeups = 0, bare_passes = 0;
    int fewest_pads = 1, most_pads = 1;
    for (auto _ : state) {
        for (int rest = 0; rest < rests; ++rest) {
            long long rest_passes = 0;
            OpenMainMenuAsTheProgramDoes(program);
            bare_wakeups = std::max(bare_wakeups, RestAtMenu(seconds, &rest_passes));
            bare_passes = std::max(bare_passes, rest_passes);
            CloseEverything();

            int pads = 0;
            wakeups = std::max(wakeups, RestAtMenuWithPad(program, seconds, &rest_passes, &pads));
            passes = std::max(passes, rest_passes);
            fewest_pads = std::min(fewest_pads, pads);
            most_pads = std::max(most_pads, pads);
        }
        state.SetIterationTime(2.0 * rests * seconds);
    }
    state.counters["wakeups"] = static_cast<double>(wakeups);
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["no_pad_wakeups"] = static_cast<double>(bare_wakeups);
    state.counters["no_pad_passes"] = static_cast<double>(bare_passes);
    state.counters["pads"] = fewest_pads;
    // Without exactly one controller driving, the rest says nothing about a controller's cost.
    if (fewest_pads != 1 || most_pads != 1)
        return unmeasured("the controller did not drive the setup during every rest");
    fenlow_bench::GoalAtMostBesideBare(wakeups_goal, static_cast<double>(wakeups),
                                       static_cast<double>(bare_wakeups), "", 0);
    fenlow_bench::GoalAtMostBesideBare(passes_goal, static_cast<double>(passes),
                                       static_cast<double>(bare_passes), "", 0);
}

BENCHMARK_CAPTURE(BM_WaitWakeups, idle, false)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_WaitWakeups, blinking, true)->Iterations(1)->UseManualTime();
BENCHMARK(BM_SpeechIdleAtMainMenu)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PadMainMenuRest)->Iterations(1)->UseManualTime();

int main(int argc, char **argv)
{
    return fenlow_bench::RunBenchmarksAndReportGoals(argc, argv);
}
