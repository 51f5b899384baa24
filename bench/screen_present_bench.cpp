// One full present of the 80 x 25 cells (paint every cell into the surface, upload, copy,
// present) for each font, on SDL's software renderer. The video driver is whatever
// SDL_VIDEODRIVER names (the dummy driver when unset); run under a private X server to include
// the cost of putting the picture in a window.
#include "tests/support/screen_harness.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

static void FillScreen(void)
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

static void BM_PresentAll(benchmark::State &state, const char *font)
{
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    fixtures::ScreenHarness screen(font);
    if (!screen.ok()) {
        state.SkipWithError((std::string("the screen did not open: ") + SDL_GetError()).c_str());
        return;
    }
    FillScreen();
    for (auto _ : state)
        TS_PresentAll();
    SDL_RendererInfo info;
    SDL_GetRendererInfo(SDL_GetRenderer(TS_HostWindow()), &info);
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name);
}

BENCHMARK_CAPTURE(BM_PresentAll, small, "small")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAll, normal, "normal")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PresentAll, large, "large")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
