// One full present of the 80 x 25 cells (paint every cell into the streaming texture,
// copy, present) for each font, on SDL's software renderer, beside a bare SDL program's present
// of a same-size texture measured in the same run: a window of the same size, one streaming
// texture, and per pass an upload of a ready picture, a clear, a copy and a present.
//
// Counters: bare_us (the bare pass), ratio (present / bare; goal 1.1 at most) and faults (minor
// page faults per present in steady state; goal 0). The video driver is whatever SDL_VIDEODRIVER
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

void FillScreen(void)
{
    // Every cell a different character and colour, a few of them blinking.
    for (int y = 0; y < TS_SCREEN_H; ++y) {
        TS_MoveTo(0, y);
        for (int x = 0; x < TS_SCREEN_W; ++x) {
            TS_SetFg((x + y) % 16);
            TS_SetBg((x / 8) % 8, x == 40);
            char glyph[2] = {static_cast<char>(32 + (x + y * TS_SCREEN_W) % 224), 0};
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

// Seconds per pass of the bare program: its own window of w x h, a renderer asked for vertical
// sync as the screen's is, one streaming texture.
double BarePass(int w, int h, long passes)
{
    SDL_Window *window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
    SDL_Renderer *renderer =
        window != nullptr
            ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC)
            : nullptr;
    SDL_Texture *texture = renderer != nullptr
                               ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_STREAMING, w, h)
                               : nullptr;
    double seconds = 0;
    if (texture != nullptr) {
        std::vector<Uint32> picture(static_cast<size_t>(w) * h, 0xFF3366AAu);
        auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < passes; ++i) {
            SDL_UpdateTexture(texture, nullptr, picture.data(), w * 4);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
        seconds = Seconds(std::chrono::steady_clock::now() - start) / static_cast<double>(passes);
        SDL_DestroyTexture(texture);
    }
    if (renderer != nullptr)
        SDL_DestroyRenderer(renderer);
    if (window != nullptr)
        SDL_DestroyWindow(window);
    return seconds;
}

void BM_PresentAll(benchmark::State &state, const char *font)
{
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    fixtures::ScreenHarness screen(font);
    if (!screen.ok()) {
        state.SkipWithError((std::string("the screen did not open: ") + SDL_GetError()).c_str());
        return;
    }
    FillScreen();
    TS_PresentAll(); // the steady state: the texture exists
    long faults = MinorFaults();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        TS_PresentAll();
    double present = Seconds(std::chrono::steady_clock::now() - start);
    faults = MinorFaults() - faults;
    long passes = static_cast<long>(state.iterations());
    double bare = BarePass(TS_ScreenSurface()->w, TS_ScreenSurface()->h, passes);

    SDL_RendererInfo info;
    SDL_GetRendererInfo(SDL_GetRenderer(TS_HostWindow()), &info);
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name);
    state.counters["bare_us"] = bare * 1e6;
    state.counters["ratio"] = bare > 0 ? present / static_cast<double>(passes) / bare : 0;
    state.counters["faults"] = static_cast<double>(faults) / static_cast<double>(passes);
}

} // namespace

BENCHMARK_CAPTURE(BM_PresentAll, small, "small")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAll, normal, "normal")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAll, large, "large")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
