// Wake-ups of the whole process (context switches of all its threads, as the kernel counts them)
// while the main loop's wait runs for 5 s on an idle screen and on a screen with one blinking
// cell. Each pass waits with TS_WaitForEvent (0), takes what is pending and presents, as the
// desktop's main loop does. A helper thread ends the run with one event after 5 s; its own one
// or two switches are in the count. "wakeups" is the whole process over the 5 s, "in_waits" the
// part spent inside the waits, "passes" the number of times the wait ended before the helper's
// event; the rest of the switches are the presents' (the renderer's threads included). Run it under
// a real video driver (for example a private X server: xvfb-run -a with SDL_VIDEODRIVER=x11): the
// dummy driver has no way to sleep until input, so SDL polls it every millisecond.
#include "tests/support/screen_harness.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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

BENCHMARK_CAPTURE(BM_WaitWakeups, idle, false)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(BM_WaitWakeups, blinking, true)->Iterations(1)->UseManualTime();

BENCHMARK_MAIN();
