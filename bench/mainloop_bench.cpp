// One pass of the main loop's redraw (layout, drawing into the cells and presenting) over a
// desktop of five open windows with 30 widgets each, on SDL's dummy video driver, beside one
// present of the same screen measured in the same run (counters present_us and ratio; goal: a
// pass costs 1.5 presents at most).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "tests/support/screen_harness.h"
#include "ui/ts_button.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_radiobutton.h"
#include "ui/ts_sdl.h"
#include "ui/ts_separator.h"
#include "ui/ts_window.h"

namespace
{

int flags[5][8];
int choice[5];

// Two columns: labels beside buttons, check boxes and radio buttons, a captioned separator
// every ten widgets.
TS_Window *OpenWindow(int index)
{
    char title[32];
    snprintf(title, sizeof(title), "Window %i", index + 1);
    TS_Window *window = TS_NewWindow(title);
    TS_WindowSetPosition(window, TS_ALIGN_LEFT, TS_ALIGN_TOP, 2 + index * 8, 1 + index);
    TS_TableSetColumnCount(window, 2);
    TS_WindowSetHelp(window, "/setup");
    for (int i = 0; i < 30; ++i) {
        char text[32];
        snprintf(text, sizeof(text), "Item %i", i + 1);
        switch (i % 10) {
        case 0:
            TS_TableAdd(window, TS_NewSeparator(text));
            break;
        case 1:
        case 3:
        case 5:
            TS_TableAdd(window, TS_NewLabel(text));
            break;
        case 2:
        case 4:
            TS_TableAdd(window, TS_NewButton(text));
            break;
        case 6:
        case 7:
            TS_TableAdd(window, TS_NewCheckBox(text, &flags[index][i % 8]));
            break;
        default:
            TS_TableAdd(window, TS_NewRadioButton(text, &choice[index], i));
            break;
        }
    }
    return window;
}

// The desktop of the measurement: five windows of 30 widgets each, closed again at the end.
struct FiveWindows {
    FiveWindows()
    {
        for (int i = 0; i < 5; ++i) {
            windows.push_back(OpenWindow(i));
        }
    }
    ~FiveWindows()
    {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            TS_CloseWindow(*it);
        }
    }
    FiveWindows(const FiveWindows &) = delete;
    FiveWindows &operator=(const FiveWindows &) = delete;
    std::vector<TS_Window *> windows;
};

void BM_MainLoopRedraw(benchmark::State &state)
{
    fixtures::ScreenHarness screen;
    if (!screen.ok()) {
        state.SkipWithError("the screen did not open");
        return;
    }
    FiveWindows desktop;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TS_DrawDesktop();
    }
    double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The baseline in the same run: a present of the same cells alone, as often.
    long passes = static_cast<long>(state.iterations());
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < passes; ++i) {
        TS_PresentAll();
    }
    double present =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["present_us"] = present / static_cast<double>(passes) * 1e6;
    state.counters["ratio"] = present > 0 ? pass / present : 0;
}
BENCHMARK(BM_MainLoopRedraw)->Unit(benchmark::kMicrosecond);

// The same pass without the present: the toolkit's own share (measure, layout, cell drawing).
void BM_DesktopLayoutAndDraw(benchmark::State &state)
{
    fixtures::ScreenHarness screen;
    if (!screen.ok()) {
        state.SkipWithError("the screen did not open");
        return;
    }
    FiveWindows desktop;
    for (auto _ : state) {
        for (TS_Window *window : desktop.windows) {
            TS_DrawWindow(window);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DesktopLayoutAndDraw)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
