// One present of the 80 x 25 cells for each font, on SDL's software renderer, beside a bare SDL
// program that does the same work by the same means in the same run: a window of the same size
// and flags, a renderer asked for vertical sync under the same render-driver hint, one streaming
// texture of the same format, and per pass a clear, a copy to the centre of the output and a
// present, preceded by an upload only when the product has something new to show.
//
// Two cases: BM_PresentAll, the steady state of a screen that stands still, as the main loop
// presents it after a redraw that changed nothing (the bare presents without an upload, so a
// present that re-uploaded an unchanged picture misses the goal), and
// BM_PresentAllEveryCellChanged, where each present shows another character in every cell, the
// most a present can have to paint (the bare uploads a whole ready picture). Only the presents
// are timed, not the drawing into the cell buffer. Each iteration times one present and one bare
// pass, alternately, and the figures are the medians of those samples.
//
// Goals: a still screen's present <= 1.1 x bare; a changing screen's <= 1.3 x bare (it paints the
// glyphs of 2,000 cells, which the bare's ready picture already holds); and no minor page fault
// in the presents once the screen is up.
// The video driver is whatever SDL_VIDEODRIVER names (the dummy driver when unset); run under a
// private X server to include the cost of putting the picture in a window.
#include "bench/bench_goal.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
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

// The bare program: its own window of w x h, a renderer asked for vertical sync as the screen's
// is (the render-driver hint set by the caller picks the same renderer), one streaming texture
// and a ready picture.
class BareProgram
{
  public:
    BareProgram(int w, int h) : w_(w), h_(h), picture_(static_cast<size_t>(w) * h, 0xFF3366AAu)
    {
        window_ =
            SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
        if (window_ != nullptr)
            renderer_ =
                SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
        if (renderer_ != nullptr)
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, w, h);
    }
    ~BareProgram()
    {
        if (texture_ != nullptr)
            SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr)
            SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr)
            SDL_DestroyWindow(window_);
    }
    BareProgram(const BareProgram &) = delete;
    BareProgram &operator=(const BareProgram &) = delete;
    bool ok() const { return texture_ != nullptr; }

    // One pass: the upload of the whole picture when upload is true, then clear, copy to the
    // centre of the output and present.
    void Pass(bool upload)
    {
        if (upload)
            SDL_UpdateTexture(texture_, nullptr, picture_.data(), w_ * 4);
        SDL_RenderClear(renderer_);
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        SDL_Rect dst = {(ow - w_) / 2, (oh - h_) / 2, w_, h_};
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
    }

  private:
    int w_, h_;
    std::vector<Uint32> picture_;
    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *texture_ = nullptr;
};

// Each iteration times one present of the screen and one pass of the bare program beside it, so
// that both see the same state of the machine. goal names the case in the GOAL lines.
void Present(benchmark::State &state, const std::string &goal, const char *font,
             bool every_cell_changes)
{
    // A changing screen's present paints glyphs the bare's ready picture already holds.
    const double max_ratio = every_cell_changes ? 1.3 : 1.1;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    fixtures::ScreenHarness screen(font);
    if (!screen.ok()) {
        state.SkipWithError((std::string("the screen did not open: ") + SDL_GetError()).c_str());
        fenlow_bench::GoalUnmeasured(goal, true, max_ratio);
        return;
    }
    BareProgram bare_program(TS_ScreenSurface()->w, TS_ScreenSurface()->h);
    if (!bare_program.ok()) {
        state.SkipWithError((std::string("the bare program failed: ") + SDL_GetError()).c_str());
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

    SDL_RendererInfo info;
    SDL_GetRendererInfo(SDL_GetRenderer(TS_HostWindow()), &info);
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name);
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

} // namespace

BENCHMARK_CAPTURE(BM_PresentAll, small, "small")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAll, normal, "normal")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAll, large, "large")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAllEveryCellChanged, small, "small")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAllEveryCellChanged, normal, "normal")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAllEveryCellChanged, large, "large")->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return fenlow_bench::RunBenchmarksAndReportGoals(argc, argv);
}
