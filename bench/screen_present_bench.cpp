// One present of the 80 x 25 cells (bring the kept picture up to the cells, upload it whole to
// the streaming texture, copy, present) for each font, on SDL's software renderer, beside a bare
// SDL program's present of a same-size texture measured in the same run: a window of the same
// size, one streaming texture, and per pass an upload of a ready picture, a clear, a copy and a
// present.
//
// Two cases: BM_PresentAll, the steady state of a screen that stands still, as the main loop
// presents it after a redraw that changed nothing, and BM_PresentAllEveryCellChanged, where each
// present shows another character in every cell, the most a present can have to paint. Only the
// presents are timed, not the drawing into the cell buffer.
//
// Counters: present_us, bare_us (the bare pass), ratio (present / bare; goal 1.1 at most) and
// faults (minor page faults per present; goal 0). The benchmark's own time also holds the bare
// pass and, for the changing screen, the drawing. The video driver is whatever SDL_VIDEODRIVER
// names (the dummy driver when unset); run under a private X server to include the cost of
// putting the picture in a window.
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
// is, one streaming texture and a ready picture.
class BareProgram
{
  public:
    BareProgram(int w, int h) : w_(w), picture_(static_cast<size_t>(w) * h, 0xFF3366AAu)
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

    // One pass: upload, clear, copy, present.
    void Pass()
    {
        SDL_UpdateTexture(texture_, nullptr, picture_.data(), w_ * 4);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

  private:
    int w_;
    std::vector<Uint32> picture_;
    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *texture_ = nullptr;
};

// Each iteration times one present of the screen and one pass of the bare program beside it, so
// that both see the same state of the machine.
void Present(benchmark::State &state, const char *font, bool every_cell_changes)
{
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    fixtures::ScreenHarness screen(font);
    if (!screen.ok()) {
        state.SkipWithError((std::string("the screen did not open: ") + SDL_GetError()).c_str());
        return;
    }
    BareProgram bare_program(TS_ScreenSurface()->w, TS_ScreenSurface()->h);
    if (!bare_program.ok()) {
        state.SkipWithError((std::string("the bare program failed: ") + SDL_GetError()).c_str());
        return;
    }
    FillScreen(0);
    TS_PresentAll(); // the steady state: the picture exists
    bare_program.Pass();
    // Only the presents are timed, not the drawing into the cell buffer between them.
    int shift = 0;
    double present = 0, bare = 0;
    long faults = 0;
    for (auto _ : state) {
        if (every_cell_changes)
            FillScreen(++shift);
        long faults_before = MinorFaults();
        auto start = std::chrono::steady_clock::now();
        TS_PresentAll();
        auto end = std::chrono::steady_clock::now();
        faults += MinorFaults() - faults_before;
        present += Seconds(end - start);
        bare_program.Pass();
        bare += Seconds(std::chrono::steady_clock::now() - end);
    }
    double passes = static_cast<double>(state.iterations());

    SDL_RendererInfo info;
    SDL_GetRendererInfo(SDL_GetRenderer(TS_HostWindow()), &info);
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name);
    state.counters["present_us"] = present / passes * 1e6;
    state.counters["bare_us"] = bare / passes * 1e6;
    state.counters["ratio"] = bare > 0 ? present / bare : 0;
    state.counters["faults"] = static_cast<double>(faults) / passes;
}

void BM_PresentAll(benchmark::State &state, const char *font)
{
    Present(state, font, false);
}

void BM_PresentAllEveryCellChanged(benchmark::State &state, const char *font)
{
    Present(state, font, true);
}

} // namespace

BENCHMARK_CAPTURE(BM_PresentAll, small, "small")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAll, normal, "normal")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAll, large, "large")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAllEveryCellChanged, small, "small")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAllEveryCellChanged, normal, "normal")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAllEveryCellChanged, large, "large")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
