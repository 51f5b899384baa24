// One present of the 80 x 25 cells for each font, beside a bare SDL program that does the same
// work by the same means in the same run: a window of the same size and creation flags (read from
// the screen's own window), a renderer asked for vertical sync under the same render-driver hint
// (checked to be the screen's renderer), one streaming texture of the same format and filter, and
// per pass a clear, a copy to the centre of the output and a present, preceded by an upload only
// when the product has something new to show.
//
// Two cases on SDL's software renderer: BM_PresentAll, the steady state of a screen that stands
// still, as the main loop presents it after a redraw that changed nothing (the bare presents
// without an upload, so a present that re-uploaded an unchanged picture misses the goal), and
// BM_PresentAllEveryCellChanged, where each present shows another character in every cell, the
// most a present can have to paint (the bare uploads a whole ready picture). Only the presents
// are timed, not the drawing into the cell buffer. Each iteration times one present and one bare
// pass, alternately, and the figures are the medians of those samples.
//
// Goals: a still screen's present <= 1.1 x bare; a changing screen's <= 1.3 x bare (it paints the
// glyphs of 2,000 cells, which the bare's ready picture already holds); and no minor page fault
// in the presents once the screen is up.
//
// Scale cases (normal font, one cell changing per present as a blinking cursor does): the
// processor time of a present in a 640 x 400 window (scale 1) and in a 1280 x 800 one (scale 2),
// each beside a bare program that uploads the same cell's rectangle and draws the same texture
// at the same scale with the filter the screen picks there (nearest at a whole scale); goal
// <= 1.1 x bare. And the processor time per second of the main loop's pass with a blinking cursor
// at scale 1 (wait, take input, present), beside a bare program that wakes at the same blink
// phase changes and does the same upload and present; the two take turns, one blink phase each,
// and the figures are four times the median pass; goal <= 1.05 x bare.
//
// Where each case runs. The scale-1 cases run in a window of a private Xvfb on SDL's default
// renderer, the one the setup gets there (OpenGL, on llvmpipe without a graphics card): SDL's
// software renderer copies a picture at 1:1 without looking at its filter, so there a present
// that filtered linearly at scale 1 would cost nothing more. The renderer's rasterising threads
// do the filtering, so these cases time the whole process's processor time. The other cases run
// on SDL's software renderer under whatever SDL_VIDEODRIVER names (the dummy driver when unset),
// which scales through its own stretch, nearest or linear as asked, so a wrong filter at scale 2
// costs there too; run them under a private X server to include the cost of putting the picture
// in a window.
#include "bench/bare_program.h"
#include "bench/bench_goal.h"
#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace
{

void FillScreen(int shift)
{
    // Every cell a different character and colour, a few of them blinking.
    for (int y = 0; y < TS_SCREEN_H; ++y) {
        TS_MoveTo(0, y);
        for (int x = 0; x < TS_SCREEN_W; ++x) {
            TS_SetFg((x + y) % 16);
            TS_SetBg((x / 8) % 8, x == 40);
            char glyph[2] = {static_cast<char>(32 + (x + y * TS_SCREEN_W + shift) % 224), 0};
            TS_DrawGlyphs(glyph);
        }
    }
}

long MinorFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The bare program: its own window made with the flags of the screen's (of w x h, or of window_w x
// window_h when given), a renderer asked for vertical sync as the screen's is (the render-driver
// hint set by the case picks the same renderer), one streaming texture of w x h drawn with
// nearest filtering, and a ready picture.
class BareProgram : public fenlow_bench::BareProgram
{
  public:
    BareProgram(int w, int h, int window_w = 0, int window_h = 0)
        : fenlow_bench::BareProgram(w, h, fenlow_bench::CreationFlags(TS_HostWindow()),
                                    SDL_RENDERER_PRESENTVSYNC, window_w, window_h)
    {
    }
    // Made, and drawing with the screen's renderer.
    bool ok() const { return SameRendererAs(TS_HostWindow()); }
};

// Why a bare program cannot be measured against the screen.
std::string BareFailure()
{
    return std::string(
               "the bare program failed or drew with another renderer than the screen's (") +
           fenlow_bench::RendererName(TS_HostWindow()) + "): " + SDL_GetError();
}

// Where a case runs, for its lifetime: SDL's software renderer (under the video driver the
// environment names), or a window of the private X server on SDL's default renderer.
class CaseDisplay
{
  public:
    explicit CaseDisplay(bool in_window)
    {
        if (!in_window) {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
            ok_ = true;
            return;
        }
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        // One server for every case of the run, ended (by its process id) when the program ends.
        static xsession::XServer x;
        static const bool started = x.Start();
        if (!started)
            return;
        driver_.emplace("SDL_VIDEODRIVER", "x11");
        display_.emplace("DISPLAY", x.display().c_str());
        ok_ = true;
    }
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
    std::optional<fixtures::ScopedEnv> driver_, display_;
};

// Each iteration times one present of the screen and one pass of the bare program beside it, so
// that both see the same state of the machine. goal names the case in the GOAL lines.
void Present(benchmark::State &state, const std::string &goal, const char *font,
             bool every_cell_changes)
{
    // A changing screen's present paints glyphs the bare's ready picture already holds.
    const double max_ratio = every_cell_changes ? 1.3 : 1.1;
    CaseDisplay display(false);
    fixtures::ScreenHarness screen(font);
    if (!screen.ok()) {
        state.SkipWithError((std::string("the screen did not open: ") + SDL_GetError()).c_str());
        fenlow_bench::GoalUnmeasured(goal, true, max_ratio);
        return;
    }
    BareProgram bare_program(TS_ScreenFont()->w * TS_SCREEN_W, TS_ScreenFont()->h * TS_SCREEN_H);
    if (!bare_program.ok()) {
        state.SkipWithError(BareFailure().c_str());
        fenlow_bench::GoalUnmeasured(goal, true, max_ratio);
        return;
    }
    FillScreen(0);
    TS_PresentAll(); // the steady state: the picture exists
    bare_program.Pass(true);
    // Only the presents are timed, not the drawing into the cell buffer between them.
    int shift = 0;
    std::vector<double> present, bare;
    present.reserve(1 << 16);
    bare.reserve(1 << 16);
    long faults = 0;
    for (auto _ : state) {
        if (every_cell_changes)
            FillScreen(++shift);
        long faults_before = MinorFaults();
        auto start = std::chrono::steady_clock::now();
        TS_PresentAll();
        auto end = std::chrono::steady_clock::now();
        faults += MinorFaults() - faults_before;
        bare_program.Pass(every_cell_changes);
        present.push_back(Seconds(end - start) * 1e6);
        bare.push_back(Seconds(std::chrono::steady_clock::now() - end) * 1e6);
    }
    double passes = static_cast<double>(state.iterations());
    double present_us = fenlow_bench::Median(present), bare_us = fenlow_bench::Median(bare);

    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + "/" +
                   fenlow_bench::RendererName(TS_HostWindow()));
    state.counters["present_us"] = present_us;
    state.counters["bare_us"] = bare_us;
    state.counters["ratio"] = bare_us > 0 ? present_us / bare_us : 0;
    state.counters["faults"] = static_cast<double>(faults) / passes;
    fenlow_bench::GoalRatioAtMost(goal, present_us, bare_us, "us", max_ratio);
    fenlow_bench::GoalAtMost(goal + "_faults", static_cast<double>(faults) / passes, "", 0);
}

void BM_PresentAll(benchmark::State &state, const char *font)
{
    Present(state, std::string("present_still_") + font, font, false);
}

void BM_PresentAllEveryCellChanged(benchmark::State &state, const char *font)
{
    Present(state, std::string("present_every_cell_") + font, font, true);
}

// --- Scale cases ---------------------------------------------------------------------------------

// The cursor cell of the scale cases, and the texture rectangle it covers in the normal font.
const int cursor_column = 10, cursor_row = 10;
const SDL_Rect cursor_area = {cursor_column * 8, cursor_row * 16, 8, 16};

// Opens the screen, trying again twice: an X server under load now and then refuses a connection
// made right after another was closed, as each case's screen and the one before it are.
bool OpenScreen(std::optional<fixtures::ScreenHarness> &screen, const char *font)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        screen.reset();
        screen.emplace(font);
        if (screen->ok())
            return true;
        SDL_Delay(100);
    }
    return false;
}

// A screen the main loop would show, with one blinking cell, the cursor: a blink phase change
// then changes that cell alone.
void DrawCursorScreen(void)
{
    for (int y = 0; y < TS_SCREEN_H; ++y) {
        TS_MoveTo(0, y);
        for (int x = 0; x < TS_SCREEN_W; ++x) {
            TS_SetFg((x + y) % 16);
            TS_SetBg((x / 8) % 8, 0);
            char glyph[2] = {static_cast<char>(32 + (x + y * TS_SCREEN_W) % 224), 0};
            TS_DrawGlyphs(glyph);
        }
    }
    TS_MoveTo(cursor_column, cursor_row);
    TS_SetFg(TS_COLOUR_WHITE);
    TS_SetBg(TS_COLOUR_BLUE, 1);
    TS_DrawGlyphs("_");
}

// Processor time of the calling thread. A renderer that cannot wait for the display's refresh
// sleeps in its present until the next one instead (SDL does so for its software renderer on a
// real display), so a present's wall-clock time is mostly that sleep; its processor time is what
// it costs.
double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Processor time of the whole process: a renderer that draws in threads of its own (llvmpipe
// rasterises in one per processor, and the present waits for them) does its work there.
double ProcessSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Each iteration shows the cursor in the other blink phase (a fixed clock flips it) and times
// the present's processor time, then one bare pass that uploads the cursor's rectangle and draws
// at the same scale with the same filtering. in_window: on the private X server's default
// renderer, timing the whole process (see the top of this file); else on the software renderer,
// timing this thread.
void BM_PresentScaled(benchmark::State &state, int scale, bool in_window)
{
    const std::string goal = "present_cursor_scale" + std::to_string(scale);
    CaseDisplay display(in_window);
    std::optional<fixtures::ScreenHarness> screen;
    if (!display.ok() || !OpenScreen(screen, "normal")) {
        state.SkipWithError((std::string("the screen did not open: ") +
                             (display.ok() ? SDL_GetError() : "no X server could be started"))
                                .c_str());
        fenlow_bench::GoalUnmeasured(goal, true, 1.1);
        return;
    }
    SDL_SetWindowSize(TS_HostWindow(), 640 * scale, 400 * scale);
    BareProgram bare_program(640, 400, 640 * scale, 400 * scale);
    if (!bare_program.ok()) {
        state.SkipWithError(BareFailure().c_str());
        fenlow_bench::GoalUnmeasured(goal, true, 1.1);
        return;
    }
    double (*cpu_seconds)() = in_window ? ProcessSeconds : ThreadSeconds;
    static unsigned ticks;
    TS_SetClockForTest([] { return ticks; });
    DrawCursorScreen();
    TS_PresentAll();
    bare_program.Pass(true);
    screen->Flush();
    std::vector<double> present, bare;
    present.reserve(1 << 16);
    bare.reserve(1 << 16);
    for (auto _ : state) {
        ticks += 250; // the other blink phase
        double start = cpu_seconds();
        TS_PresentAll();
        double end = cpu_seconds();
        bare_program.Pass(false, &cursor_area);
        present.push_back((end - start) * 1e6);
        bare.push_back((cpu_seconds() - end) * 1e6);
    }
    TS_SetClockForTest(nullptr);
    double present_us = fenlow_bench::Median(present), bare_us = fenlow_bench::Median(bare);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(SDL_GetRenderer(TS_HostWindow()), &ow, &oh);
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + "/" +
                   fenlow_bench::RendererName(TS_HostWindow()) + " " + std::to_string(ow) + "x" +
                   std::to_string(oh));
    state.counters["present_us"] = present_us;
    state.counters["bare_us"] = bare_us;
    state.counters["ratio"] = bare_us > 0 ? present_us / bare_us : 0;
    fenlow_bench::GoalRatioAtMost(goal, present_us, bare_us, "us", 1.1);
}

double Now()
{
    return Seconds(std::chrono::steady_clock::now().time_since_epoch());
}

// One pass of the main loop on a screen with a blinking cursor: wait (blink-aware, so until just
// after the next phase change), take input, present.
void ScreenPass(void)
{
    TS_WaitForEvent(0);
    while (TS_NextKey() >= 0) {
    }
    TS_PresentAll();
}

// The bare program's pass: it sleeps in SDL until just after the next blink phase change, as the
// screen's wait does, takes input, uploads the cursor cell and presents.
void BarePass(BareProgram &bare_program)
{
    SDL_WaitEventTimeout(nullptr, static_cast<int>(251 - SDL_GetTicks() % 250));
    bare_program.TakeInput();
    bare_program.Pass(false, &cursor_area);
}

// The screen and the bare program take turns, one blink phase each, so both see the same state
// of the machine; each pass's processor time (its wait included, and the renderer's threads) is
// one sample. A blinking screen makes one pass per phase, four a second: the figures are four
// times the median pass. In a window of the private X server, where the wait sleeps until input
// or the time-out as a player's does.
void BM_BlinkingCursorCpu(benchmark::State &state)
{
    const std::string goal = "cpu_blinking_cursor_scale1";
    CaseDisplay display(true);
    std::optional<fixtures::ScreenHarness> screen;
    if (!display.ok() || !OpenScreen(screen, "normal")) {
        state.SkipWithError((std::string("the screen did not open: ") +
                             (display.ok() ? SDL_GetError() : "no X server could be started"))
                                .c_str());
        fenlow_bench::GoalUnmeasured(goal, true, 1.05);
        return;
    }
    BareProgram bare_program(640, 400);
    if (!bare_program.ok()) {
        state.SkipWithError(BareFailure().c_str());
        fenlow_bench::GoalUnmeasured(goal, true, 1.05);
        return;
    }
    DrawCursorScreen();
    TS_PresentAll();
    bare_program.Pass(true);
    // Let both windows' first events (exposure, focus) arrive and be taken before counting.
    SDL_Delay(300);
    screen->Flush();
    const int phases = 120; // 30 s
    std::vector<double> product, bare;
    double start = Now();
    for (auto _ : state) {
        for (int i = 0; i < phases; ++i) {
            double cpu = ProcessSeconds();
            if (i % 2 == 0)
                ScreenPass();
            else
                BarePass(bare_program);
            (i % 2 == 0 ? product : bare).push_back(ProcessSeconds() - cpu);
        }
    }
    double elapsed = Now() - start;
    // Milliseconds of processor time per second.
    double product_ms = fenlow_bench::Median(product) * 4 * 1e3,
           bare_ms = fenlow_bench::Median(bare) * 4 * 1e3;
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + "/" +
                   fenlow_bench::RendererName(TS_HostWindow()));
    state.counters["cpu_ms_per_s"] = product_ms;
    state.counters["bare_ms_per_s"] = bare_ms;
    state.counters["ratio"] = bare_ms > 0 ? product_ms / bare_ms : 0;
    state.counters["passes_per_s"] = elapsed > 0 ? phases / elapsed : 0;
    fenlow_bench::GoalRatioAtMost(goal, product_ms, bare_ms, "ms/s", 1.05);
}

} // namespace

BENCHMARK_CAPTURE(BM_PresentAll, small, "small")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAll, normal, "normal")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAll, large, "large")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAllEveryCellChanged, small, "small")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAllEveryCellChanged, normal, "normal")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAllEveryCellChanged, large, "large")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentScaled, scale1, 1, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentScaled, scale2, 2, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlinkingCursorCpu)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    return fenlow_bench::RunBenchmarksAndReportGoals(argc, argv);
}
