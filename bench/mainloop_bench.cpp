// One pass of the main loop's redraw (layout, drawing into the cells and presenting) over a
// desktop of five open windows with 30 widgets each, on SDL's dummy video driver, beside a bare
// SDL program's pass in the same run, one of each per iteration in turn (medians of both): its
// own window of the same size and creation flags (read from the screen's window), a renderer
// asked for vertical sync as the screen's is (checked to be the same renderer), one streaming
// texture of the same format and filter, and per pass a clear, a copy to the centre and a
// present, without an upload, since a redraw of a desktop that did not change
// shows nothing new. Goal: a pass costs at most 1.5 x the bare's, and the toolkit's layout and
// drawing alone (BM_DesktopLayoutAndDraw) at most half of it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bare_program.h"
#include "bench/bench_goal.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_button.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_radiobutton.h"
#include "ui/ts_screen.h"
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

// The bare program: a window of the picture's size made with the flags of the screen's window
// and a renderer asked for vertical sync as the screen's is, drawing a texture of that size that
// holds a picture already.
fenlow_bench::BareProgram ScreenBare()
{
    return {TS_ScreenFont()->w * TS_SCREEN_W, TS_ScreenFont()->h * TS_SCREEN_H,
            fenlow_bench::CreationFlags(TS_HostWindow()), SDL_RENDERER_PRESENTVSYNC};
}

std::string BareFailure()
{
    return std::string(
               "the bare program failed or drew with another renderer than the screen's (") +
           fenlow_bench::RendererName(TS_HostWindow()) + "): " + SDL_GetError();
}

void BM_MainLoopRedraw(benchmark::State &state)
{
    const char *goal = "mainloop_redraw_five_windows";
    fixtures::ScreenHarness screen;
    if (!screen.ok()) {
        state.SkipWithError("the screen did not open");
        fenlow_bench::GoalUnmeasured(goal, true, 1.5);
        return;
    }
    fenlow_bench::BareProgram bare_program = ScreenBare();
    if (!bare_program.SameRendererAs(TS_HostWindow())) {
        state.SkipWithError(BareFailure().c_str());
        fenlow_bench::GoalUnmeasured(goal, true, 1.5);
        return;
    }
    FiveWindows desktop;
    TS_DrawDesktop(); // the steady state: the desktop has been drawn once
    bare_program.Pass(false);
    std::vector<double> pass, bare;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        TS_DrawDesktop();
        auto end = std::chrono::steady_clock::now();
        bare_program.Pass(false);
        pass.push_back(std::chrono::duration<double>(end - start).count() * 1e6);
        bare.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count() * 1e6);
    }
    const double pass_us = fenlow_bench::Median(pass), bare_us = fenlow_bench::Median(bare);
    state.counters["pass_us"] = pass_us;
    state.counters["bare_us"] = bare_us;
    state.counters["ratio"] = bare_us > 0 ? pass_us / bare_us : 0;
    fenlow_bench::GoalRatioAtMost(goal, pass_us, bare_us, "us", 1.5);
}
BENCHMARK(BM_MainLoopRedraw)->Unit(benchmark::kMicrosecond);

// The same pass without the present: the toolkit's own share (measure, layout, cell drawing),
// beside the bare's pass as above. Goal: at most half the bare's present.
void BM_DesktopLayoutAndDraw(benchmark::State &state)
{
    const char *goal = "mainloop_layout_and_draw_five_windows";
    fixtures::ScreenHarness screen;
    if (!screen.ok()) {
        state.SkipWithError("the screen did not open");
        fenlow_bench::GoalUnmeasured(goal, true, 0.5);
        return;
    }
    fenlow_bench::BareProgram bare_program = ScreenBare();
    if (!bare_program.SameRendererAs(TS_HostWindow())) {
        state.SkipWithError(BareFailure().c_str());
        fenlow_bench::GoalUnmeasured(goal, true, 0.5);
        return;
    }
    FiveWindows desktop;
    std::vector<double> draw, bare;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (TS_Window *window : desktop.windows) {
            TS_DrawWindow(window);
        }
        benchmark::ClobberMemory();
        auto end = std::chrono::steady_clock::now();
        bare_program.Pass(false);
        draw.push_back(std::chrono::duration<double>(end - start).count() * 1e6);
        bare.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - end).count() * 1e6);
    }
    const double draw_us = fenlow_bench::Median(draw), bare_us = fenlow_bench::Median(bare);
    state.counters["draw_us"] = draw_us;
    state.counters["bare_us"] = bare_us;
    state.counters["ratio"] = bare_us > 0 ? draw_us / bare_us : 0;
    fenlow_bench::GoalRatioAtMost(goal, draw_us, bare_us, "us", 0.5);
}
BENCHMARK(BM_DesktopLayoutAndDraw)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return fenlow_bench::RunBenchmarksAndReportGoals(argc, argv);
}
