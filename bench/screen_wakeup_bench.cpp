// Wake-ups of the whole process (context switches of all its threads, as the kernel counts them)
// while the main loop's wait runs for 5 s on an idle screen and on a screen with one blinking
// cell. Each pass waits with TS_WaitForEvent (0), takes what is pending and presents, as the
// desktop's main loop does. A helper thread ends the run with one event after 5 s; its own one
// or two switches are in the count. "wakeups" is the whole process over the 5 s, "in_waits" the
// part spent inside the waits, "passes" the number of times the wait ended before the helper's
// event; the rest of the switches are the presents' (the renderer's threads included). Run it under
// a real video driver (for example a private X server: xvfb-run -a with SDL_VIDEODRIVER=x11): the
// dummy driver has no way to sleep until input, so SDL polls it every millisecond.
//
// BM_SpeechIdleAtMainMenu: the same wait at a menu window with speech on, speaking to a
// speech-dispatcher of the benchmark's own (dummy output module): once the menu has been said,
// the loop must not wake (goal: passes = 0) and the speech service's threads must not either
// (goal: their context switches = 0).
#include "bench/bench_goal.h"
#include "platform/platform.h"
#include "tests/support/screen_harness.h"
#include "tests/support/speech_daemon_posix.h"
#include "ui/ts_button.h"
#include "ui/ts_desktop.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_speech.h"
#include "ui/ts_window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <string>
#include <thread>

// Sum of voluntary and non-voluntary context switches over every thread of the process.
static long long ContextSwitches(void)
{
    long long total = 0;
    DIR *dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return -1;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string path = std::string("/proc/self/task/") + entry->d_name + "/status";
        FILE *f = fopen(path.c_str(), "r");
        if (f == nullptr)
            continue;
        char line[256];
        long long n;
        while (fgets(line, sizeof(line), f)) {
            if (sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1 ||
                sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1)
                total += n;
        }
        fclose(f);
    }
    closedir(dir);
    return total;
}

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
        std::string path = std::string("/proc/self/task/") + entry->d_name + "/status";
        FILE *f = fopen(path.c_str(), "r");
        if (f == nullptr)
            continue;
        char line[256];
        long long n, total = 0;
        while (fgets(line, sizeof(line), f)) {
            if (sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1 ||
                sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1)
                total += n;
        }
        fclose(f);
        threads[entry->d_name] = total;
    }
    closedir(dir);
    return threads;
}

static void BM_WaitWakeups(benchmark::State &state, bool blink)
{
    fixtures::ScreenHarness screen("normal");
    if (!screen.ok()) {
        state.SkipWithError((std::string("the screen did not open: ") + SDL_GetError()).c_str());
        return;
    }
    TS_MoveTo(10, 10);
    TS_SetFg(TS_COLOUR_WHITE);
    TS_SetBg(TS_COLOUR_RED, blink ? 1 : 0);
    TS_DrawText(blink ? "blinking" : "steady");
    TS_PresentAll();
    screen.Flush();

    const int seconds = 5;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        long long passes = 0;
        auto start = std::chrono::steady_clock::now();
        long long before = ContextSwitches();
        std::thread stopper([&done, seconds] {
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            done = true;
            SDL_Event e;
            memset(&e, 0, sizeof(e));
            e.type = SDL_USEREVENT;
            SDL_PushEvent(&e);
        });
        long long in_waits = 0;
        for (;;) {
            long long w0 = ContextSwitches();
            TS_WaitForEvent(0);
            in_waits += ContextSwitches() - w0;
            if (done)
                break; // the helper's event: not a pass of the loop
            while (TS_NextKey() > 0) {
            }
            TS_PresentAll();
            ++passes;
        }
        long long after = ContextSwitches();
        stopper.join();
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        state.counters["wakeups"] = static_cast<double>(after - before);
        state.counters["wakeups_per_s"] = (after - before) / elapsed;
        state.counters["in_waits"] = static_cast<double>(in_waits);
        state.counters["passes"] = static_cast<double>(passes);
    }
    state.SetLabel(SDL_GetCurrentVideoDriver());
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
    fixtures::ScreenHarness screen("normal");
    if (!screen.ok())
        return unmeasured(std::string("the screen did not open: ") + SDL_GetError());

    // A menu as the setup's: a titled window of buttons, the first one focused.
    TS_Window *menu = TS_NewWindow("Main Menu");
    for (const char *label : {"Configure Display", "Configure Sound", "Configure Keyboard",
                              "Configure Mouse", "Accessibility", "Start a Network Game"})
        TS_TableAdd(menu, TS_NewButton(label));
    std::map<std::string, long long> before_speech = ThreadSwitches();
    if (TS_SpeechSetEnabled(1) != 1) {
        TS_CloseWindow(menu);
        return unmeasured("speech did not start");
    }
    TS_DrawDesktop();
    bool said = daemon.WaitForMessages({"Main Menu", "Configure Display, button"}, 5000);
    // What the service does after the last message (the dummy module "speaking") settles first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    screen.Flush();

    const int seconds = 5;
    long long passes = 0, service = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        passes = 0;
        auto start = std::chrono::steady_clock::now();
        std::map<std::string, long long> before = ThreadSwitches();
        std::thread stopper([&done, seconds] {
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            done = true;
            SDL_Event e;
            memset(&e, 0, sizeof(e));
            e.type = SDL_USEREVENT;
            SDL_PushEvent(&e);
        });
        // The main loop's pass: wait, take the input, redraw (which follows the focus).
        for (;;) {
            TS_WaitForEvent(0);
            if (done)
                break;
            while (TS_NextKey() > 0) {
            }
            TS_DrawDesktop();
            ++passes;
        }
        std::map<std::string, long long> after = ThreadSwitches();
        stopper.join();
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
    TS_CloseWindow(menu);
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

BENCHMARK_CAPTURE(BM_WaitWakeups, idle, false)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_WaitWakeups, blinking, true)->Iterations(1)->UseManualTime();
BENCHMARK(BM_SpeechIdleAtMainMenu)->Iterations(1)->UseManualTime();

int main(int argc, char **argv)
{
    return fenlow_bench::RunBenchmarksAndReportGoals(argc, argv);
}
