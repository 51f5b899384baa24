/*
 * Checks the SDL text screen from font choice to key names. The screen tests open a window, draw
 * characters and colours into an 80 x 25 cell buffer, present it, and compare the 8-bit surface or
 * the window's own pixels with what the font's bits and the palette predict. The input tests push
 * SDL events and compare the codes that come out. Display answers, the clock, the key mode and the
 * event hook outlive a single call, so a test that replaces one has to put it back before the next
 * test or table row relies on it.
 */
#include "ui/ts_sdl.h"

#include "config/m_config.h"
#include "platform/platform.h"
#include "tests/support/fixtures.h"
#include "tests/support/key_layouts.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_button.h"
#include "ui/ts_desktop.h"
#include "ui/ts_screen.h"
#include "ui/ts_table.h"
#include "ui/ts_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using fixtures::ScopedEnv;
using fixtures::ScreenHarness;

namespace
{

// A null font becomes a printable name, so a failed choice shows up as a mismatch in the test
// output instead of a null dereference.
std::string FontName(const TS_Font *font)
{
    return font ? font->name : "(none)";
}

// Display answers for the font choice, undone at the end of the scope.
struct DisplayOverride {
    // Fixes the display mode and the dots per inch but not the usable area; a test that needs that
    // sets it itself after building this object.
    DisplayOverride(int size_ok, int w, int h, int dpi_ok, float dpi)
    {
        PL_SetDisplaySizeForTest(size_ok, w, h);
        PL_SetDisplayDpiForTest(dpi_ok, dpi);
    }
    // Resets the usable area too, although the constructor does not set it: a row that fixed it
    // inside the scope would otherwise pass its value on to the next row.
    ~DisplayOverride()
    {
        PL_ResetDisplaySizeForTest();
        PL_ResetDisplayUsableSizeForTest();
        PL_ResetDisplayDpiForTest();
    }
};

// Milliseconds that FixedClock reports. Set it before presenting to pick the blink phase: 0 hides
// the characters of blinking cells, 250 shows them.
unsigned fixed_ticks;
unsigned FixedClock(void)
{
    return fixed_ticks;
}

// Pushes an event from another thread after a delay, so that a wait that fails to return on
// its own still ends and the test reports the fault instead of hanging.
class WakeUpLater
{
  public:
    // The thread starts in the initialiser list and reads stop_ at once, so stop_ has to be
    // initialised already.
    explicit WakeUpLater(int ms)
        : thread_([this, ms] {
              // Sleeps in steps of 10 ms rather than in one go, so that the destructor does not
              // have to sit out the whole delay: 3000 ms become 300 steps with a look at stop_
              // before each.
              for (int i = 0; i < ms / 10 && !stop_; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              // The test has finished in time, so no event is pushed that a later reader of the
              // queue would find.
              if (stop_)
                  return;
              SDL_Event e;
              memset(&e, 0, sizeof(e));
              e.type = SDL_USEREVENT;
              SDL_PushEvent(&e);
          })
    {
    }
    // The flag has to be set before the join, or the join would last the full delay. Leaving out
    // the join would end the program, because a std::thread must not be destroyed while joinable.
    ~WakeUpLater()
    {
        stop_ = true;
        thread_.join();
    }

  private:
    // Must stay declared above thread_: members are initialised in the order of declaration.
    // Atomic because the test's thread writes it while the other one reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Runs one wait and returns its length in whole milliseconds, cut down. The steady clock keeps a
// change of the system time out of the result.
long long MillisecondsOf(void (*wait)(int), int timeout)
{
    auto start = std::chrono::steady_clock::now();
    wait(timeout);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

} // namespace

// --- Font choice ---------------------------------------------------------------------------------

TEST(FontChoice, FollowsVariableThenDisplayModeThenDpi)
{
    // The rows go down the order of precedence. An accepted name wins even at 800 x 479, where the
    // display alone would give small; an unknown or wrongly cased name counts as unset. Then a
    // mode narrower than 640 or lower than 480 gives small, and after that 144 dpi or more gives
    // large, so 143.9 stays at normal-highdpi. An unreadable mode gives normal-highdpi even at 200
    // dpi.
    struct Case {
        const char *variable; // nullptr: unset
        int size_ok, w, h, dpi_ok;
        float dpi;
        const char *font;
    } cases[] = {
        {"large", 1, 800, 479, 1, 96, "large"},
        {"small", 0, 0, 0, 0, 0, "small"},
        {"normal-highdpi", 1, 320, 200, 1, 200, "normal-highdpi"},
        {"Large", 1, 800, 479, 1, 96, "small"}, // case matters: ignored
        {"huge", 1, 1024, 768, 1, 96, "normal-highdpi"},
        {nullptr, 0, 0, 0, 1, 200, "normal-highdpi"}, // mode unreadable
        {nullptr, 1, 800, 480, 1, 96, "normal-highdpi"},
        {nullptr, 1, 800, 479, 1, 96, "small"},
        {nullptr, 1, 639, 1080, 1, 200, "small"},
        {nullptr, 1, 1024, 768, 1, 96, "normal-highdpi"},
        {nullptr, 1, 1920, 1080, 1, 144, "large"},
        {nullptr, 1, 1920, 1080, 1, 143.9f, "normal-highdpi"},
        {nullptr, 1, 1920, 1080, 0, 200, "normal-highdpi"}, // dpi unreadable
    };
    for (const Case &c : cases) {
        ScopedEnv env("RIZADUZUDI_FONT", c.variable);
        // Built anew for each row, so its destructor clears the answers before the next row sets
        // its own.
        DisplayOverride display(c.size_ok, c.w, c.h, c.dpi_ok, c.dpi);
        EXPECT_EQ(FontName(TS_ChooseFont()), c.font)
            << (c.variable ? c.variable : "unset") << " " << c.w << "x" << c.h << " " << c.dpi;
    }
}

// Dots per inch pick the first candidate, then its window of 80 x 25 cells has to fit: 1280 x 800
// for large, 640 x 400 for normal-highdpi. With 144 dpi and 1280 x 760 usable, large is 40 pixels
// too high and normal-highdpi is taken; with 800 x 399 that is one pixel too high as well, and
// small is left. A font named in the variable skips the fitting.
TEST(FontChoice, PassesOverEachFontWhoseWindowWouldNotFitTheUsableArea)
{
    struct Case {
        const char *variable;  // nullptr: unset
        int w, h;              // the display mode
        int usable_ok, uw, uh; // the part windows may use (ok -1: not fixed, the mode's own)
        float dpi;
        const char *font;
    } cases[] = {
        {nullptr, 1024, 768, -1, 0, 0, 144, "normal-highdpi"},     // 1280 x 800 would run off
        {nullptr, 1280, 800, -1, 0, 0, 144, "large"},              // fits exactly
        {nullptr, 1280, 800, 1, 1280, 760, 144, "normal-highdpi"}, // less the taskbar
        {nullptr, 1366, 768, 1, 1366, 728, 120, "normal-highdpi"},
        {nullptr, 1920, 1080, 1, 1920, 1040, 144, "large"},
        {nullptr, 2560, 1600, 1, 1279, 1600, 192, "normal-highdpi"}, // one pixel too narrow
        {nullptr, 3840, 2160, 1, 3840, 2100, 288, "large"},
        {nullptr, 800, 600, 1, 800, 399, 96, "small"}, // not even 640 x 400
        {nullptr, 800, 600, 1, 639, 600, 144, "small"},
        {nullptr, 640, 480, 1, 640, 400, 96, "normal-highdpi"},
        {nullptr, 1024, 768, 0, 0, 0, 144, "large"},      // usable area unknown: nothing to fit
        {"large", 1024, 768, 1, 1024, 728, 144, "large"}, // the player's own choice stands
        {"normal", 800, 600, 1, 320, 200, 96, "normal"},
    };
    for (const Case &c : cases) {
        ScopedEnv env("RIZADUZUDI_FONT", c.variable);
        DisplayOverride display(1, c.w, c.h, 1, c.dpi);
        // The value -1 leaves the usable area alone, which differs from 0: that one fixes the
        // answer "unreadable" and switches the fitting off.
        if (c.usable_ok >= 0)
            PL_SetDisplayUsableSizeForTest(c.usable_ok, c.uw, c.uh);
        EXPECT_EQ(FontName(TS_ChooseFont()), c.font)
            << (c.variable ? c.variable : "unset") << " " << c.w << "x" << c.h << " usable " << c.uw
            << "x" << c.uh << " " << c.dpi << " dpi";
    }
}

// The same fitting seen from a real opening: 144 dpi ask for large, but its 1280 x 800 window is
// bigger than the 1024 x 768 mode.
TEST(FontChoice, OpenedWindowFitsTheUsableAreaOfAHighDpiDisplay)
{
    ScopedEnv env("RIZADUZUDI_FONT", nullptr);
    DisplayOverride display(1, 1024, 768, 1, 144);
    ASSERT_EQ(TS_ScreenOpen(), 1);
    int w = 0, h = 0;
    SDL_GetWindowSize(TS_HostWindow(), &w, &h);
    // The size has been read by now; after the close there is no host window left to ask.
    TS_ScreenClose();
    EXPECT_LE(w, 1024);
    EXPECT_LE(h, 768);
    EXPECT_EQ(w, 640) << "the next smaller font, normal-highdpi";
}

// The switch needs both sides of the output to reach 1280 x 800, so 1279 x 800 and 1280 x 799 each
// miss it by one pixel. An unreadable output keeps the font, and so does plain normal at any size
// listed here.
TEST(FontChoice, HighDpiWindowWithLargeOutputSwitchesToLargeGlyphs)
{
    const TS_Font *highdpi = TS_FontByName("normal-highdpi");
    const TS_Font *normal = TS_FontByName("normal");
    struct Case {
        const TS_Font *font;
        int ok, w, h;
        const char *result;
    } cases[] = {
        {highdpi, 1, 1280, 800, "large"},           {highdpi, 1, 2560, 1600, "large"},
        {highdpi, 1, 1279, 800, "normal-highdpi"},  {highdpi, 1, 1280, 799, "normal-highdpi"},
        {highdpi, 0, 2560, 1600, "normal-highdpi"}, {normal, 1, 2560, 1600, "normal"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FontName(TS_FontForOutput(c.font, c.ok, c.w, c.h)), c.result) << c.w;
}

// The entry normal-highdpi has the cell size of normal but no glyph bits of its own, which is why
// the tests that read glyph data go through small, normal and large.
TEST(FontChoice, FontsHaveTheirCellSizesAndData)
{
    struct Case {
        const char *name;
        int w, h;
        bool data;
    } cases[] = {{"small", 4, 8, true},
                 {"normal", 8, 16, true},
                 {"large", 16, 32, true},
                 {"normal-highdpi", 8, 16, false}};
    for (const Case &c : cases) {
        const TS_Font *f = TS_FontByName(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->w, c.w);
        EXPECT_EQ(f->h, c.h);
        EXPECT_EQ(f->data != nullptr, c.data);
    }
    // Names are compared with regard to case, so this lookup finds nothing and gives null.
    EXPECT_EQ(TS_FontByName("Normal"), nullptr);
}

namespace
{

// Pixel (x, y) of glyph ch in a font, read in the documented bit layout.
int GlyphPixel(const TS_Font *f, int ch, int x, int y)
{
    // Bits run row by row with the lowest bit of a byte first, and rows are not padded to whole
    // bytes. In the 8 x 16 font pixel (3, 2) is bit 2 * 8 + 3 = 19, so bit 3 of the glyph's byte
    // 2; glyph 65 starts at byte 65 * 128 / 8 = 1040. In the 4 x 8 font two rows share a byte. The
    // font must have data and ch must lie in 0 to 255.
    int bit = y * f->w + x;
    return (f->data[ch * f->w * f->h / 8 + bit / 8] >> (bit % 8)) & 1;
}

} // namespace

// The solid shapes fix the layout, the line glyphs fix the joins, and the comparison of pictures
// finds glyphs that are missing or doubled.
TEST(FontData, GlyphsFollowTheBitLayoutAndJoinAtCellEdges)
{
    for (const char *name : {"small", "normal", "large"}) {
        const TS_Font *f = TS_FontByName(name);
        ASSERT_NE(f, nullptr);
        const int w = f->w, h = f->h;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                EXPECT_EQ(GlyphPixel(f, 219, x, y), 1) << name;                 // full block
                // A full block looks the same in any bit order. The half blocks do not: with the
                // bits of a row reversed the left half would appear on the right.
                EXPECT_EQ(GlyphPixel(f, 221, x, y), x < w / 2 ? 1 : 0) << name; // left half
                EXPECT_EQ(GlyphPixel(f, 223, x, y), y < h / 2 ? 1 : 0) << name; // upper half
                for (int blank : {0, 32, 255})
                    EXPECT_EQ(GlyphPixel(f, blank, x, y), 0) << name << " " << blank;
            }
        }
        // Lines of the frame glyphs run to the cell's edges, so neighbouring cells join.
        auto has_full_row = [&](int ch) {
            // A row counts when its set pixels number the whole cell width, which means that the
            // line touches both side edges without a gap.
            for (int y = 0; y < h; ++y) {
                int n = 0;
                for (int x = 0; x < w; ++x)
                    n += GlyphPixel(f, ch, x, y);
                if (n == w)
                    return true;
            }
            return false;
        };
        auto has_full_column = [&](int ch) {
            // The same count down a column, against the cell height, for lines that have to reach
            // the cell above and the cell below.
            for (int x = 0; x < w; ++x) {
                int n = 0;
                for (int y = 0; y < h; ++y)
                    n += GlyphPixel(f, ch, x, y);
                if (n == h)
                    return true;
            }
            return false;
        };
        // Horizontal lines: single, crossing, both tees, double, and the crossing with a double
        // horizontal. The crossing 197 is in the next list too, as it has to reach all four edges.
        for (int ch : {196, 197, 194, 193, 205, 216})
            EXPECT_TRUE(has_full_row(ch)) << name << " " << ch;
        for (int ch : {179, 197, 195, 180, 186, 215})
            EXPECT_TRUE(has_full_column(ch)) << name << " " << ch;
        // Apart from the three blank positions, every glyph has ink and a picture of its own.
        // In the 4 x 8 cell a single line meeting a double pair from the left runs along the
        // pair's outer line, so ╢ cannot differ from ║.
        std::map<std::vector<int>, std::vector<int>> pictures;
        for (int ch = 0; ch < 256; ++ch) {
            // The pixels serve as the map key, so glyphs that look alike gather in one list. Codes
            // are visited upwards, which leaves each list sorted.
            std::vector<int> px;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    px.push_back(GlyphPixel(f, ch, x, y));
            }
            if (ch != 0 && ch != 32 && ch != 255) {
                EXPECT_NE(std::count(px.begin(), px.end(), 1), 0) << name << " " << ch;
            }
            pictures[px].push_back(ch);
        }
        std::vector<std::vector<int>> shared, expected = {{0, 32, 255}};
        if (std::string(name) == "small")
            expected.push_back({182, 186});
        for (const auto &entry : pictures) {
            if (entry.second.size() > 1)
                shared.push_back(entry.second);
        }
        // The map is ordered by pixels, not by codes, so the groups come out in an order that
        // depends on the drawings. Sorting makes them comparable with the expected list.
        std::sort(shared.begin(), shared.end());
        EXPECT_EQ(shared, expected) << name;
    }
}

// The window measures 80 x 25 cells of the font: large gives 80 * 16 = 1280 by 25 * 32 = 800,
// small gives 80 * 4 = 320 by 25 * 8 = 200.
TEST(ScreenOpen, WindowAndSurfaceFollowTheFont)
{
    struct Case {
        const char *variable;
        int window_w, window_h, surface_w, surface_h;
        const char *font;
        bool highdpi;
    } cases[] = {
        {"large", 1280, 800, 1280, 800, "large", false},
        {"small", 320, 200, 320, 200, "small", false},
        {"normal", 640, 400, 640, 400, "normal", false},
        // The dummy display answers no dots per inch: a high-DPI-aware 640 x 400 window.
        {nullptr, 640, 400, 640, 400, "normal-highdpi", true},
    };
    for (const Case &c : cases) {
        ScopedEnv env("RIZADUZUDI_FONT", c.variable);
        // The mode is smaller than the window of the first row: large was named in the variable,
        // so it opens at 1280 x 800 all the same.
        DisplayOverride display(1, 1024, 768, 1, 96);
        ASSERT_EQ(TS_ScreenOpen(), 1);
        int w = 0, h = 0;
        SDL_GetWindowSize(TS_HostWindow(), &w, &h);
        EXPECT_EQ(w, c.window_w);
        EXPECT_EQ(h, c.window_h);
        EXPECT_EQ(TS_ScreenSurface()->w, c.surface_w);
        EXPECT_EQ(TS_ScreenSurface()->h, c.surface_h);
        // One byte per pixel, holding a palette index. CellPixels and the other readers below step
        // through the surface on that assumption.
        EXPECT_EQ(TS_ScreenSurface()->format->BitsPerPixel, 8);
        EXPECT_EQ(FontName(TS_ScreenFont()), c.font);
        EXPECT_EQ((SDL_GetWindowFlags(TS_HostWindow()) & SDL_WINDOW_ALLOW_HIGHDPI) != 0, c.highdpi);
        // It may be resized, maximised or made full screen: the picture is scaled to it.
        EXPECT_NE(SDL_GetWindowFlags(TS_HostWindow()) & SDL_WINDOW_RESIZABLE, 0u);
        ASSERT_NE(TS_ScreenBuffer(), nullptr);
        // The buffer starts zeroed, so a cell nobody has drawn is glyph 0, black on black.
        EXPECT_EQ(TS_ScreenBuffer()[0], 0);
        // The title is empty at this point in each pass, although the pass before had set one on
        // its own window.
        EXPECT_STREQ(SDL_GetWindowTitle(TS_HostWindow()), "");
        TS_SetHostTitle("Fenlow Brevane Setup");
        EXPECT_STREQ(SDL_GetWindowTitle(TS_HostWindow()), "Fenlow Brevane Setup");
        TS_ScreenClose();
        // Both pointers go back to null at the close, so a caller can tell a closed screen from an
        // open one.
        EXPECT_EQ(TS_HostWindow(), nullptr);
        EXPECT_EQ(TS_ScreenBuffer(), nullptr);
    }
}

// A failed opening returns 0 and leaves neither a window nor a buffer behind, the same state as
// after a close.
TEST(ScreenOpen, FailsWithoutAVideoDriver)
{
    ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    EXPECT_EQ(TS_ScreenOpen(), 0);
    EXPECT_EQ(TS_HostWindow(), nullptr);
    EXPECT_EQ(TS_ScreenBuffer(), nullptr);
}

TEST(ScreenOpen, RefusesADriverThatShowsNothingUnlessItWasAskedFor)
{
#if FENLOW_TESTS_POSIX
    // No display to reach: SDL falls back to a driver that draws nowhere. (Windows always has its
    // own video driver; there is nothing to fall back from.)
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
    {
        ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
        EXPECT_EQ(TS_ScreenOpen(), 0);
        EXPECT_EQ(TS_HostWindow(), nullptr);
        EXPECT_EQ(TS_ScreenBuffer(), nullptr);
        // Taken straight after the refusal, because SDL keeps one current message per thread and a
        // later failure would replace it.
        std::string reason = SDL_GetError();
        EXPECT_NE(reason.find("no display could be opened (x11 not available"), std::string::npos)
            << reason;
        EXPECT_NE(reason.find("\"offscreen\" video driver"), std::string::npos) << reason;
        // The refusal also has to shut the video subsystem that SDL had started with the fallback
        // driver.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
#endif
    // Named when the screen opens, alone or in a list, in any letter case.
    for (const char *asked : {"offscreen", "dummy", "x11,OffScreen"}) {
        ScopedEnv driver("SDL_VIDEODRIVER", asked);
        EXPECT_EQ(TS_ScreenOpen(), 1) << asked;
        TS_ScreenClose();
    }
}

// --- Presenting ----------------------------------------------------------------------------------

namespace
{

// The surface pixels of one cell, one palette index per pixel.
std::vector<int> CellPixels(int column, int row)
{
    // Asking for the surface makes it if it does not exist yet, so a test about when it is made
    // must not read cells too early.
    SDL_Surface *s = TS_ScreenSurface();
    const TS_Font *f = TS_ScreenFont();
    std::vector<int> px;
    for (int y = 0; y < f->h; ++y) {
        const Uint8 *line = static_cast<const Uint8 *>(s->pixels) + (row * f->h + y) * s->pitch;
        for (int x = 0; x < f->w; ++x)
            px.push_back(line[column * f->w + x]);
    }
    return px;
}

// The same cell as the font's bits say it should look.
std::vector<int> ExpectedPixels(int ch, int fg, int bg)
{
    // Walks the glyph's bits in one run. That is the same order, row by row from the left, in
    // which CellPixels collects, so the two vectors compare directly. The open font must have
    // glyph data.
    const TS_Font *f = TS_ScreenFont();
    std::vector<int> px;
    for (int bit = 0; bit < f->w * f->h; ++bit) {
        int on = (f->data[ch * f->w * f->h / 8 + bit / 8] >> (bit % 8)) & 1;
        px.push_back(on ? fg : bg);
    }
    return px;
}

// How many of the window's pixels differ from the 8-bit surface seen through its palette; -1
// when the window cannot be read.
int PixelsUnlikeTheSurface()
{
    // Needs a window whose output has the surface's size: the read takes the whole output, and the
    // buffer holds just s->w by s->h pixels. The answer -1 keeps an unreadable window from passing
    // as 0 differences.
    SDL_Renderer *renderer = SDL_GetRenderer(TS_HostWindow());
    SDL_Surface *s = TS_ScreenSurface();
    if (renderer == nullptr || s == nullptr)
        return -1;
    std::vector<Uint32> shown(static_cast<size_t>(s->w) * s->h);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), s->w * 4) !=
        0)
        return -1;
    int wrong = 0;
    for (int y = 0; y < s->h; ++y) {
        const Uint8 *line = static_cast<const Uint8 *>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            const SDL_Color &c = s->format->palette->colors[line[x]];
            Uint32 expect = Uint32{c.r} << 16 | Uint32{c.g} << 8 | c.b;
            // The mask drops the alpha byte, so only red, green and blue are compared. The
            // comparison adds 1 for a differing pixel and 0 for a matching one.
            wrong += (shown[static_cast<size_t>(y) * s->w + x] & 0xFFFFFF) != expect;
        }
    }
    return wrong;
}

} // namespace

// Each font goes through the presents with the surface flag watched, then a second opening checks
// that a close has cleared the flag.
TEST(Present, OpeningAndPresentingMakeNo8BitSurfaceUntilItIsAskedFor)
{
    for (const char *font : {"small", "normal", "large"}) {
        SCOPED_TRACE(font);
        {
            // Lives in an inner block so that this screen is closed before the second one is
            // opened.
            ScreenHarness screen(font);
            ASSERT_TRUE(screen.ok());
            EXPECT_FALSE(TS_ScreenSurfaceMadeForTest()) << "made at the opening";
            // Every kind of present: whole, a rectangle, both blink phases, a palette change,
            // scaled up in a larger window, and a wait that a blinking cell ends.
            fixed_ticks = 0;
            TS_SetClockForTest(FixedClock);
            TS_MoveTo(3, 4);
            // The 1 makes the text blink, which the two fixed times and the wait further down
            // depend on.
            TS_SetBg(TS_COLOUR_BLUE, 1);
            TS_DrawText("blink");
            TS_PresentAll();
            TS_Present(2, 3, 10, 2);
            fixed_ticks = 250;
            TS_PresentAll();
            TS_SetPaletteEntry(1, 10, 20, 30);
            TS_PresentAll();
            // Twice the picture's size in both directions, so the next present has to scale by 2.
            SDL_SetWindowSize(TS_HostWindow(), 2 * TS_ScreenFont()->w * TS_SCREEN_W,
                              2 * TS_ScreenFont()->h * TS_SCREEN_H);
            TS_PresentAll();
            // The real clock has to run again for the wait: under the fixed one the blink phase
            // would stand still. A phase lasts 250 ms, so a change falls within the 300 ms.
            TS_SetClockForTest(nullptr);
            TS_WaitForEvent(300);
            TS_PresentAll();
            EXPECT_FALSE(TS_ScreenSurfaceMadeForTest()) << "made by a present";
            // Asking for the surface turns the flag on, which shows that the earlier answers of
            // false were not just a flag stuck at false.
            ASSERT_NE(TS_ScreenSurface(), nullptr);
            EXPECT_TRUE(TS_ScreenSurfaceMadeForTest());
        }
        // Closing frees it, and the next opening does not make it again.
        ScreenHarness again(font);
        ASSERT_TRUE(again.ok());
        TS_PresentAll();
        EXPECT_FALSE(TS_ScreenSurfaceMadeForTest()) << "made again at a later opening";
    }
}

// The cells and the palette are changed before the first request, so a surface made late has to be
// filled from what was presented, not from what is drawn afterwards.
TEST(Present, MakesThe8BitSurfaceOnlyWhenFirstAskedFor)
{
    ScreenHarness screen("large"); // a 1 MB surface
    ASSERT_TRUE(screen.ok());
    TS_SetFg(15);
    TS_MoveTo(5, 5);
    // Glyph 219 is the full block, so the cell's 16 * 32 = 512 pixels should all have the
    // foreground index 15.
    TS_DrawGlyphs("\xdb");
    TS_SetPaletteEntry(15, 1, 2, 3); // before the surface exists
    TS_PresentAll();
    // SDL counts the allocations it holds: the first request makes the surface, a second reuses it.
    int before = SDL_GetNumAllocations();
    SDL_Surface *made = TS_ScreenSurface();
    int after_first = SDL_GetNumAllocations();
    ASSERT_NE(made, nullptr);
    EXPECT_GT(after_first, before);
    EXPECT_EQ(TS_ScreenSurface(), made);
    EXPECT_EQ(SDL_GetNumAllocations(), after_first);
    // Made late, it still shows the cells presented before, in the palette as it stands.
    EXPECT_EQ(CellPixels(5, 5), std::vector<int>(16 * 32, 15));
    // The entry was replaced when no surface existed, so its value must have been kept apart from
    // the surface's palette. Entry 14 still has its starting red of 255.
    EXPECT_EQ(made->format->palette->colors[15].r, 1);
    EXPECT_EQ(made->format->palette->colors[15].b, 3);
    EXPECT_EQ(made->format->palette->colors[14].r, 255);
}

// One letter, one symbol and one full block in each font, compared with the font's own bits.
TEST(Present, PaintsGlyphBitsInCellColoursForEachFont)
{
    for (const char *font : {"small", "normal", "large"}) {
        ScreenHarness screen(font);
        ASSERT_TRUE(screen.ok());
        TS_SetFg(14);
        TS_SetBg(1, 0);
        // The last cell of the screen, where a wrong cell size or row pitch would be off by the
        // most.
        TS_MoveTo(79, 24);
        TS_DrawText("A");
        TS_MoveTo(3, 2);
        // TS_DrawGlyphs takes bytes as glyph numbers, here 1 and 219, whereas TS_DrawText reads
        // UTF-8. The two glyphs land in columns 3 and 4.
        TS_DrawGlyphs("\x01\xdb");
        TS_PresentAll();
        EXPECT_EQ(CellPixels(79, 24), ExpectedPixels('A', 14, 1)) << font;
        EXPECT_EQ(CellPixels(3, 2), ExpectedPixels(1, 14, 1)) << font;
        EXPECT_EQ(CellPixels(4, 2), std::vector<int>(CellPixels(4, 2).size(), 14)) << font;
        // A never-drawn cell: glyph 0 in black on black.
        EXPECT_EQ(CellPixels(0, 0), std::vector<int>(CellPixels(0, 0).size(), 0)) << font;
    }
}

TEST(Present, OnlyTheClampedRectangleIsRepainted)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    TS_SetFg(15);
    // Fills the whole buffer with white blocks, so any cell that shows 0 later was left out of the
    // present and not merely left undrawn.
    for (int y = 0; y < 25; ++y) {
        TS_MoveTo(0, y);
        TS_SetBg(0, 0);
        for (int x = 0; x < 80; ++x)
            TS_DrawGlyphs("\xdb");
    }
    // Columns -5 to 4 and rows 20 to 119 are asked for and get cut to the screen.
    TS_Present(-5, 20, 10, 100); // columns 0-4 of rows 20-24
    EXPECT_EQ(CellPixels(4, 24)[0], 15);
    EXPECT_EQ(CellPixels(0, 20)[0], 15);
    // The neighbours just right of and just above the rectangle. They are white in the buffer but
    // were not presented, so the surface must still hold 0 there.
    EXPECT_EQ(CellPixels(5, 24)[0], 0);
    EXPECT_EQ(CellPixels(0, 19)[0], 0);
}

// The phase is ticks / 250 in whole numbers, and the character shows when that is odd: 249 gives 0
// and hides it, 250 gives 1 and shows it, 500 gives 2, 1250 gives 5.
TEST(Present, BlinkingCellHidesItsCharacterInTheFirstQuarterSecondOfEachHalf)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    TS_SetClockForTest(FixedClock);
    TS_SetFg(15);
    TS_SetBg(4, 1);
    TS_MoveTo(10, 10);
    TS_DrawText("X");
    // In the hidden phase the cell is plain background: 8 * 16 pixels of index 4.
    const std::vector<int> hidden(8 * 16, 4);
    struct Case {
        unsigned ticks;
        bool visible;
    } cases[] = {{0, false}, {249, false}, {250, true}, {499, true}, {500, false}, {1250, true}};
    for (const Case &c : cases) {
        fixed_ticks = c.ticks;
        TS_PresentAll();
        if (c.visible)
            EXPECT_EQ(CellPixels(10, 10), ExpectedPixels('X', 15, 4)) << c.ticks;
        else
            EXPECT_EQ(CellPixels(10, 10), hidden) << c.ticks;
    }
    // The clock is shared by the whole program, and the next test would otherwise find time
    // standing still.
    TS_SetClockForTest(nullptr);
}

TEST(Present, PaletteHasSixteenColoursAndEntriesCanBeReplaced)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    const SDL_Palette *p = TS_ScreenSurface()->format->palette;
    ASSERT_GE(p->ncolors, 16);
    // The usual sixteen PC text colours. Entry 6 breaks the pattern: its green is 85 and not 170,
    // which makes it brown.
    const int expect[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                               {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                               {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                               {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(p->colors[i].r, expect[i][0]) << i;
        EXPECT_EQ(p->colors[i].g, expect[i][1]) << i;
        EXPECT_EQ(p->colors[i].b, expect[i][2]) << i;
        EXPECT_EQ(p->colors[i].a, 255) << i;
    }
    // Checked through the palette pointer taken at the start, so the change has to reach the
    // palette that the surface already uses. Entry 4 shows that its neighbour stays as it was.
    TS_SetPaletteEntry(3, 1, 2, 3);
    EXPECT_EQ(p->colors[3].r, 1);
    EXPECT_EQ(p->colors[3].g, 2);
    EXPECT_EQ(p->colors[3].b, 3);
    EXPECT_EQ(p->colors[4].r, 170);
}

// Two comparisons work together: the window against the surface, then the surface against the
// font. Without the second, a mistake made alike in both would go unseen.
TEST(Present, WindowShowsTheSurfaceInThePaletteColoursForEachFont)
{
    for (const char *font : {"small", "normal", "large"}) {
        ScreenHarness screen(font);
        ASSERT_TRUE(screen.ok());
        TS_SetClockForTest(FixedClock);
        fixed_ticks = 0; // blinking cells hidden
        for (int y = 0; y < 25; ++y) {
            TS_MoveTo(0, y);
            for (int x = 0; x < 80; ++x) {
                TS_SetFg((x + y) % 16);
                TS_SetBg((x / 3 + y) % 8, x % 7 == 0);
                // Glyph numbers run from 1 to 255. Glyph 0 is left out because a zero byte would
                // end the string.
                char glyph[2] = {static_cast<char>(1 + (x + y * 80) % 255), 0};
                TS_DrawGlyphs(glyph);
            }
        }
        TS_PresentAll();
        // Cells outside a later rectangle keep what was shown; a replaced colour shows everywhere.
        TS_SetFg(15);
        TS_SetBg(2, 0);
        TS_MoveTo(0, 0);
        TS_DrawText("changed beyond the rectangle");
        TS_MoveTo(70, 24);
        TS_DrawText("in it");
        TS_SetPaletteEntry(5, 12, 34, 56);
        // Covers columns 70 to 79 of the last row. The text in row 0 is in the buffer by now but
        // must not appear yet.
        TS_Present(70, 24, 10, 1);

        EXPECT_EQ(PixelsUnlikeTheSurface(), 0) << font;
        // Cell (1, 0) still shows the first pattern: glyph 1 + 1 = 2, foreground 1, background 0,
        // not the "h" drawn over it since.
        EXPECT_EQ(CellPixels(1, 0), ExpectedPixels(2, 1, 0)) << font;
        EXPECT_EQ(CellPixels(70, 24), ExpectedPixels('i', 15, 2)) << font;
        TS_SetClockForTest(nullptr);
    }
}

// Only changed cells are painted again at a present: the window must still follow every change
// across many presents, whether it is a glyph, a colour, a blink phase, a palette entry or a
// renderer reset.
TEST(Present, WindowFollowsEveryChangeAcrossManyPresents)
{
    for (const char *font : {"small", "normal", "large"}) {
        ScreenHarness screen(font);
        ASSERT_TRUE(screen.ok());
        TS_SetClockForTest(FixedClock);
        fixed_ticks = 0;
        // A fixed seed makes a run repeatable, so a failure reported for one frame comes back in
        // the same frame.
        unsigned seed = 12345;
        // Returns a number from 0 to n - 1. The unsigned arithmetic wraps by definition, and the
        // upper bits are used because the low bits of such a generator repeat quickly.
        auto next = [&seed](unsigned n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        for (int frame = 0; frame < 12; ++frame) {
            for (int change = 0; change < 40; ++change) {
                TS_MoveTo(static_cast<int>(next(80)), static_cast<int>(next(25)));
                TS_SetFg(static_cast<int>(next(16)));
                TS_SetBg(static_cast<int>(next(8)), next(4) == 0);
                // Stays within 1 to 255, as a zero byte would give an empty string and no change.
                char glyph[2] = {static_cast<char>(1 + next(255)), 0};
                TS_DrawGlyphs(glyph);
            }
            // Frames 3, 7 and 11 replace a palette entry, which recolours cells that were not
            // drawn again in that frame.
            if (frame % 4 == 3) {
                TS_SetPaletteEntry(static_cast<int>(next(16)), static_cast<int>(next(256)),
                                   static_cast<int>(next(256)), static_cast<int>(next(256)));
            }
            if (frame == 6) {
                // A renderer that lost its textures: the next present makes and paints anew.
                SDL_Event reset;
                memset(&reset, 0, sizeof reset);
                reset.type = SDL_RENDER_DEVICE_RESET;
                SDL_PushEvent(&reset);
            }
            fixed_ticks = frame * 250u; // blinking cells change phase every frame
            // Frames 1, 4, 7 and 10 present just a part. It starts at column 39 and row 11 at the
            // latest, so its 40 x 12 cells stay on the screen. Changes outside it have to wait and
            // still appear in a later present.
            if (frame % 3 == 1)
                TS_Present(static_cast<int>(next(40)), static_cast<int>(next(12)), 40, 12);
            else
                TS_PresentAll();
            // Stops at the first bad frame, since the following ones build on the same window
            // contents and would mostly repeat the report.
            ASSERT_EQ(PixelsUnlikeTheSurface(), 0) << font << ", frame " << frame;
        }
        TS_SetClockForTest(nullptr);
    }
}

TEST(Present, LargerWindowShowsPictureCentredAndMouseStillMapsToCells)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    // Too small for scale 2, so the picture keeps its 640 x 400 pixels with (800 - 640) / 2 = 80
    // to the left and (600 - 400) / 2 = 100 above.
    SDL_SetWindowSize(TS_HostWindow(), 800, 600);
    TS_SetFg(15);
    TS_MoveTo(0, 0);
    TS_DrawGlyphs("\xdb");
    TS_PresentAll();
    SDL_Renderer *renderer = SDL_GetRenderer(TS_HostWindow());
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    ASSERT_EQ(ow, 800);
    ASSERT_EQ(oh, 600);
    // Reads a single output pixel without its alpha byte.
    auto pixel = [&](int x, int y) {
        Uint32 v = 0;
        SDL_Rect r = {x, y, 1, 1};
        SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &v, 4);
        return v & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(80, 100), 0xFFFFFFu); // the picture's top-left corner
    // The last pixel of cell (0, 0): 80 + 7 and 100 + 15. The two checks after it lie one pixel
    // outside the picture and must be black.
    EXPECT_EQ(pixel(87, 115), 0xFFFFFFu);
    EXPECT_EQ(pixel(79, 100), 0u);
    EXPECT_EQ(pixel(80, 99), 0u);

    // Pixels map to cells after the margins are taken off: the second row is the last pixel of
    // cell (10, 5), and 719, 499 is the last pixel of the picture. The two points on the border
    // give the nearest corner cell.
    struct Case {
        int px, py, column, row;
    } cases[] = {{80, 100, 0, 0},
                 {80 + 8 * 10 + 7, 100 + 16 * 5 + 15, 10, 5},
                 {719, 499, 79, 24},
                 {10, 10, 0, 0},
                 {799, 599, 79, 24}};
    for (const Case &c : cases) {
        screen.MoveMouse(c.px, c.py);
        // Values that no cell has, so outputs left unwritten would fail the comparison.
        int column = -1, row = -1;
        TS_MouseCell(&column, &row);
        EXPECT_EQ(column, c.column) << c.px << "," << c.py;
        EXPECT_EQ(row, c.row) << c.px << "," << c.py;
    }
}

// The scale is the smaller of the two whole quotients: 1920 x 1080 over 320 x 200 gives 6 and 5,
// so 5, with margins of 160 and 40. Below scale 1 the answer is 0 and the tighter side decides:
// 560 x 330 for 640 x 400 gives 330 high and 330 * 640 / 400 = 528 wide, leaving 16 at the left.
// Results round to the nearest pixel, and a side below zero counts as zero.
TEST(Present, PicturePlacementTakesTheLargestWholeScaleElseShrinksKeepingTheShape)
{
    struct Case {
        int ow, oh, pw, ph;
        int scale, x, y, w, h;
    } cases[] = {
        {640, 400, 640, 400, 1, 0, 0, 640, 400},
        {800, 600, 640, 400, 1, 80, 100, 640, 400},
        {1279, 800, 640, 400, 1, 319, 200, 640, 400}, // one pixel short of scale 2
        {1280, 800, 640, 400, 2, 0, 0, 1280, 800},
        {1920, 1080, 640, 400, 2, 320, 140, 1280, 800},
        {1920, 1080, 320, 200, 5, 160, 40, 1600, 1000},
        {3840, 2160, 1280, 800, 2, 640, 280, 2560, 1600},
        {3840, 2160, 320, 200, 10, 320, 80, 3200, 2000},
        {639, 400, 640, 400, 0, 0, 0, 639, 399},   // 399.4 rounds to 399
        {320, 400, 640, 400, 0, 0, 100, 320, 200}, // the width limits it
        {640, 300, 640, 400, 0, 80, 0, 480, 300},  // the height limits it
        {560, 330, 640, 400, 0, 16, 0, 528, 330},
        {1, 1, 640, 400, 0, 0, 0, 1, 1},
        {0, 400, 640, 400, 0, 0, 200, 0, 0}, // a window with no area shows nothing
        {640, -1, 640, 400, 0, 320, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Start values that occur in no row, so an output the call leaves alone is noticed.
        int x = -9, y = -9, w = -9, h = -9;
        EXPECT_EQ(TS_PicturePlacement(c.ow, c.oh, c.pw, c.ph, &x, &y, &w, &h), c.scale)
            << c.ow << "x" << c.oh;
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{c.x, c.y, c.w, c.h}))
            << c.ow << "x" << c.oh << " for " << c.pw << "x" << c.ph;
    }
}

namespace
{

// Every cell a full block in its own colour (neighbours differ), or with glyphs true a different
// glyph and colours in every cell.
void DrawCellPattern(bool glyphs)
{
    for (int y = 0; y < 25; ++y) {
        TS_MoveTo(0, y);
        for (int x = 0; x < 80; ++x) {
            // The plain colours stay within 1 to 15 and so differ from the black border. One step
            // right adds 7 and one step down adds 3, neither a multiple of 15, so adjacent cells
            // get different colours.
            TS_SetFg(glyphs ? (x + y) % 16 : 1 + (x * 7 + y * 3) % 15);
            TS_SetBg((x / 3 + y) % 8, 0);
            char glyph[2] = {static_cast<char>(glyphs ? 1 + (x + y * 80) % 255 : 219), 0};
            TS_DrawGlyphs(glyph);
        }
    }
}

// The whole renderer output as 0xRRGGBB, row by row; empty when it cannot be read.
std::vector<Uint32> ReadOutput(int *ow, int *oh)
{
    // Sets both sizes to 0 first, so that a caller sees an empty output if there is no renderer to
    // ask.
    SDL_Renderer *renderer = SDL_GetRenderer(TS_HostWindow());
    *ow = *oh = 0;
    if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, ow, oh) != 0)
        return {};
    std::vector<Uint32> out(static_cast<size_t>(*ow) * *oh);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), *ow * 4) != 0)
        return {};
    // Alpha is cleared so the values compare directly with those of SurfaceColour.
    for (Uint32 &v : out)
        v &= 0xFFFFFF;
    return out;
}

// Goes from the pixel's index through the surface's palette to 0xRRGGBB. The point must lie on the
// surface, as nothing here checks it.
Uint32 SurfaceColour(SDL_Surface *s, int x, int y)
{
    Uint8 index = static_cast<const Uint8 *>(s->pixels)[y * s->pitch + x];
    const SDL_Color &c = s->format->palette->colors[index];
    return Uint32{c.r} << 16 | Uint32{c.g} << 8 | c.b;
}

// A window size and the rectangle the picture should fill in it. The rectangles are written out as
// numbers and not taken from TS_PicturePlacement, so they check it independently: large in 1000 x
// 700 is 1000 wide, 1000 * 800 / 1280 = 625 high and (700 - 625) / 2 = 37 down.
struct Placement {
    const char *font;
    int ow, oh;
    int scale; // 0: shrunk to fit
    int x, y, w, h;
};

// The windows the picture is checked in: whole-number scales, centred or not, and shrunk ones.
const Placement placements[] = {
    {"normal", 640, 400, 1, 0, 0, 640, 400},       {"normal", 1000, 700, 1, 180, 150, 640, 400},
    {"normal", 1280, 800, 2, 0, 0, 1280, 800},     {"normal", 1920, 1080, 2, 320, 140, 1280, 800},
    {"small", 1920, 1080, 5, 160, 40, 1600, 1000}, {"large", 1920, 1080, 1, 320, 140, 1280, 800},
    {"normal", 560, 330, 0, 16, 0, 528, 330},      {"large", 1000, 700, 0, 0, 37, 1000, 625},
};

} // namespace

// Read back from the window: at a whole-number scale every output pixel is the surface pixel it
// covers, unblended, and black outside the picture; shrunk, every pixel of a cell away from its
// edges is that cell's colour, and the cells' edges are blended.
TEST(Present, WindowShowsEveryCellWhereItBelongsAtEachScale)
{
    for (const Placement &p : placements) {
        ScreenHarness screen(p.font);
        ASSERT_TRUE(screen.ok());
        SDL_SetWindowSize(TS_HostWindow(), p.ow, p.oh);
        // Whole scales get detailed glyphs, as every pixel can be predicted. Shrunk pictures get
        // full blocks, so that a cell's inside has one colour whatever the filter does.
        DrawCellPattern(p.scale != 0);
        TS_PresentAll();
        int ow = 0, oh = 0;
        std::vector<Uint32> out = ReadOutput(&ow, &oh);
        ASSERT_EQ(ow, p.ow) << p.font;
        ASSERT_EQ(oh, p.oh) << p.font;
        ASSERT_FALSE(out.empty());
        SDL_Surface *s = TS_ScreenSurface();
        ASSERT_NE(s, nullptr);
        const int gw = TS_ScreenFont()->w, gh = TS_ScreenFont()->h;
        std::string where =
            std::string(p.font) + " in " + std::to_string(p.ow) + "x" + std::to_string(p.oh);

        int wrong = 0, blended = 0;
        std::vector<int> pure_pixels(80 * 25, 0);
        for (int y = 0; y < oh; ++y) {
            for (int x = 0; x < ow; ++x) {
                Uint32 seen = out[static_cast<size_t>(y) * ow + x];
                // Right and bottom edges are exclusive: at x 16 with width 528, column 543 is the
                // last one inside.
                bool inside = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
                if (!inside) {
                    wrong += seen != 0;
                } else if (p.scale != 0) {
                    // Whole division sends each block of scale by scale pixels back to one surface
                    // pixel: with scale 2 at x 320, output columns 320 and 321 both give surface
                    // column 0.
                    wrong += seen != SurfaceColour(s, (x - p.x) / p.scale, (y - p.y) / p.scale);
                } else {
                    // The surface point under this pixel's centre, and a texel either way.
                    double u = (x - p.x + 0.5) * s->w / p.w, v = (y - p.y + 0.5) * s->h / p.h;
                    // The cell that holds the sampled point: first the surface pixel, then that
                    // divided by the cell size.
                    int column = static_cast<int>(u) / gw, row = static_cast<int>(v) / gh;
                    // A pixel is pure when the points one texel to the left, right, above and
                    // below lie in the same cell, so the filter has no other colour to mix in. The
                    // tests for 1 guard the top and left edges: u = 0.6 gives u - 1 = -0.4, which
                    // the cast turns into 0 and would pass as column 0.
                    bool pure = static_cast<int>(u - 1) / gw == column &&
                                static_cast<int>(u + 1) / gw == column &&
                                static_cast<int>(v - 1) / gh == row &&
                                static_cast<int>(v + 1) / gh == row && u >= 1 && v >= 1;
                    // A cell is one full block here, so its top-left pixel stands for the whole
                    // cell.
                    Uint32 cell = SurfaceColour(s, column * gw, row * gh);
                    if (pure) {
                        wrong += seen != cell;
                        ++pure_pixels[row * 80 + column];
                    } else {
                        // Near a cell's edge the exact mix is not predicted; it is enough to count
                        // the pixels that are neither the cell's colour nor black.
                        blended += seen != cell && seen != 0;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << where;
        if (p.scale == 0) {
            // The smallest count over the 2000 cells must be above 0. A cell without a pure pixel
            // would have escaped the colour check altogether.
            EXPECT_EQ(*std::min_element(pure_pixels.begin(), pure_pixels.end()) > 0, true)
                << where << ": a cell has no pixel of its own colour";
            EXPECT_GT(blended, 0) << where << ": a shrunk picture is filtered";
        }
    }
}

namespace
{

// Numbers of the buttons pressed, in order. It stands outside the test because the callback is a
// plain function that cannot capture a local.
std::vector<int> pressed_buttons;
void RecordButton(TS_Widget *, void *number)
{
    // The pointer carries the button's number itself and points to nothing, so it is converted
    // back and must not be dereferenced.
    pressed_buttons.push_back(static_cast<int>(reinterpret_cast<intptr_t>(number)));
}

} // namespace

// The mouse maps back through the picture's placement: the first and last pixel rows of a
// button's cells, scaled and shrunk, select and press that button and no other.
TEST(Present, ClickOnACellSelectsItsWidgetScaledAndShrunk)
{
    for (const Placement &p : placements) {
        if (std::string(p.font) != "normal")
            continue;
        ScreenHarness screen(p.font);
        ASSERT_TRUE(screen.ok());
        SDL_SetWindowSize(TS_HostWindow(), p.ow, p.oh);
        TS_Window *window = TS_NewWindow("Buttons");
        TS_Button *buttons[6];
        for (int i = 0; i < 6; ++i) {
            std::string label = "Button number " + std::to_string(i);
            // The loop index travels inside the callback's data pointer, widened through intptr_t
            // so that it comes back unchanged.
            buttons[i] = TS_NewButtonCb(label.c_str(), RecordButton,
                                        reinterpret_cast<void *>(static_cast<intptr_t>(i)));
            TS_TableAdd(window, buttons[i]);
        }
        TS_DrawDesktop();
        screen.Flush();
        // Drops the presses of the previous window size, which would spoil the comparison at the
        // end of this pass.
        pressed_buttons.clear();
        std::vector<int> expected;
        // Runs from the last button to the first, so moving on to a new button means that the
        // click has to take the focus away from the one before.
        for (int i = 5; i >= 0; --i) {
            const TS_Button *b = buttons[i];
            // The cells' pixels, independently of the code under test: cell c covers output
            // columns from x + ceil(c * w / 80) to x + ceil((c + 1) * w / 80) - 1.
            int column = b->x + 2;
            // Adding 79 before dividing by 80 rounds up. With w 528 at x 16, column 10 starts at
            // 16 + (5280 + 79) / 80 = 82, and half a cell of 6 pixels moves the point to 85, away
            // from the cell's sides.
            int px = p.x + (column * p.w + 79) / 80 + (p.w / 80) / 2;
            // The first row of this cell and the one just before the next cell. With h 330 at y 0,
            // row 5 runs from (1650 + 24) / 25 = 66 to (1980 + 24) / 25 - 1 = 79.
            int first = p.y + (b->y * p.h + 24) / 25, last = p.y + ((b->y + 1) * p.h + 24) / 25 - 1;
            for (int py : {first, last}) {
                screen.MoveMouse(px, py);
                screen.Click(SDL_BUTTON_LEFT);
                for (int key : screen.Keys()) {
                    // Entering another cell is reported as 0, which is no key, so just the real
                    // codes are handed to the window.
                    if (key > 0)
                        TS_WindowInput(window, key);
                }
                // Noted once per click, so each button's number is expected twice in a row.
                expected.push_back(i);
                EXPECT_EQ(TS_TableFocusedLeaf(window), buttons[i])
                    << "button " << i << " at " << px << "," << py << " in " << p.ow << "x" << p.oh;
            }
        }
        EXPECT_EQ(pressed_buttons, expected) << p.ow << "x" << p.oh;
        // The window is closed while its screen is still open; the harness goes at the end of the
        // pass.
        TS_CloseWindow(window);
    }
}

TEST(Present, MouseOnTheBlackBorderGivesTheNearestEdgeCell)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    SDL_SetWindowSize(TS_HostWindow(), 1920, 1080); // scale 2 at 320, 140
    // At scale 2 a cell covers 16 x 32 output pixels, so 335, 171 is the last pixel of cell (0, 0)
    // and 336, 172 the first of (1, 1). On the border just the coordinate that lies outside is
    // pulled in: x 1000 gives (1000 - 320) / 16 = 42 while y 10 gives row 0.
    struct Case {
        int px, py, column, row;
    } cases[] = {{0, 0, 0, 0},         {319, 139, 0, 0},  {320, 140, 0, 0},
                 {335, 171, 0, 0},     {336, 172, 1, 1},  {1599, 939, 79, 24},
                 {1919, 1079, 79, 24}, {1000, 10, 42, 0}, {10, 600, 0, 14}};
    for (const Case &c : cases) {
        screen.MoveMouse(c.px, c.py);
        int column = -1, row = -1;
        TS_MouseCell(&column, &row);
        EXPECT_EQ((std::vector<int>{column, row}), (std::vector<int>{c.column, c.row}))
            << c.px << "," << c.py;
    }
}

// The setup's own window goes full screen on the desktop and back; the keys give no code, a
// held key switches once. (What size a full-screen window then gets is the video driver's
// business: a driver that shows nothing need not change it, and the picture's scaling to any
// size is checked above.)
TEST(Window, AltEnterAndF11SwitchBetweenWindowAndFullScreen)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    // The desktop flag consists of two bits, one of them shared with ordinary full screen, so the
    // whole mask has to match and not merely be non-zero.
    auto full = [] {
        return (SDL_GetWindowFlags(TS_HostWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
               SDL_WINDOW_FULLSCREEN_DESKTOP;
    };
    struct Case {
        TS_KeyMode mode;
        SDL_Scancode scan;
        SDL_Keycode sym;
        Uint16 mod;
    } cases[] = {
        {TS_KEYS_NORMAL, SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE},
        {TS_KEYS_NORMAL, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT},
        {TS_KEYS_TEXT, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT},
        {TS_KEYS_TEXT, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT},
    };
    for (const Case &c : cases) {
        TS_SetKeyMode(c.mode);
        // Each combination is pressed twice, there and back, which leaves a normal window for the
        // next row.
        for (bool to_full : {true, false}) {
            screen.Key(c.scan, c.sym, c.mod);
            // The keys are read before the window state is looked at, so the press has left the
            // queue by then. An empty list means that the switch gave no code, not even 0.
            EXPECT_EQ(screen.Keys(), std::vector<int>{}) << SDL_GetScancodeName(c.scan);
            EXPECT_EQ(full(), to_full) << SDL_GetScancodeName(c.scan) << " mode " << c.mode;
        }
    }
    TS_SetKeyMode(TS_KEYS_NORMAL);

    // A held key repeats: only its first press counts.
    screen.KeyDown(SDL_SCANCODE_F11, SDLK_F11);
    // Built by hand because the repeat mark has to be set. Clearing it first leaves the modifiers
    // at none.
    SDL_Event repeat;
    memset(&repeat, 0, sizeof repeat);
    repeat.type = SDL_KEYDOWN;
    repeat.key.windowID = SDL_GetWindowID(TS_HostWindow());
    repeat.key.keysym.scancode = SDL_SCANCODE_F11;
    repeat.key.keysym.sym = SDLK_F11;
    repeat.key.repeat = 1;
    SDL_PushEvent(&repeat);
    SDL_PushEvent(&repeat);
    EXPECT_EQ(screen.Keys(), std::vector<int>{});
    EXPECT_TRUE(full());

    // Enter alone is still Enter.
    screen.Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_EQ(screen.Keys(), std::vector<int>{13});
    EXPECT_TRUE(full());
}

// --- Event translation ---------------------------------------------------------------------------

TEST(NextKey, NormalModeGivesLayoutCharactersAndPositionCodes)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    // An empty queue gives -1, which keeps it apart from 0, the answer for an event without a
    // translation.
    EXPECT_EQ(TS_NextKey(), -1);
    // A printable ASCII symbol from the layout wins; failing that, the position decides. So q on
    // the A position gives 113, while 0xF6 on the semicolon position gives ';'. The keypad digits
    // give cursor codes whatever the symbol.
    struct Case {
        SDL_Scancode scan;
        SDL_Keycode sym; // SDLK_UNKNOWN: the US symbol
        Uint16 mod;
        int code;
    } cases[] = {
        {SDL_SCANCODE_A, 'q', 0, 113}, // a layout with q on the A position
        {SDL_SCANCODE_Z, 'y', 0, 'y'},
        {SDL_SCANCODE_SEMICOLON, 0xF6, 0, ';'}, // a letter outside ASCII: the position's code
        {SDL_SCANCODE_Q, 0x0439, 0, 'q'},
        {SDL_SCANCODE_1, SDLK_UNKNOWN, KMOD_LSHIFT, 49}, // Shift does not change the code
        {SDL_SCANCODE_F5, SDLK_UNKNOWN, 0, 191},
        {SDL_SCANCODE_F12, SDLK_UNKNOWN, 0, 216},
        {SDL_SCANCODE_KP_8, SDLK_UNKNOWN, 0, 173},
        {SDL_SCANCODE_KP_5, SDLK_UNKNOWN, 0, 204},
        {SDL_SCANCODE_KP_0, SDLK_UNKNOWN, 0, 210},
        {SDL_SCANCODE_KP_ENTER, SDLK_UNKNOWN, 0, 13},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_UNKNOWN, 0, 42},
        {SDL_SCANCODE_KP_EQUALS, SDLK_UNKNOWN, 0, 61},
        {SDL_SCANCODE_NONUSBACKSLASH, '<', 0, '<'},
        {SDL_SCANCODE_BACKSPACE, SDLK_UNKNOWN, 0, 127},
        {SDL_SCANCODE_ESCAPE, SDLK_UNKNOWN, 0, 27},
        {SDL_SCANCODE_PAUSE, SDLK_UNKNOWN, 0, 255},
        {SDL_SCANCODE_RCTRL, SDLK_UNKNOWN, 0, 157},
        {SDL_SCANCODE_LSHIFT, SDLK_UNKNOWN, 0, 182},
        {SDL_SCANCODE_RALT, SDLK_UNKNOWN, 0, 184},
        {SDL_SCANCODE_APPLICATION, SDLK_UNKNOWN, 0, 0}, // no translation
        {SDL_SCANCODE_F13, SDLK_UNKNOWN, 0, 0},
    };
    for (const Case &c : cases) {
        screen.Key(c.scan, c.sym, c.mod);
        screen.Type("x"); // text is not a key in this mode
        EXPECT_EQ(screen.Keys(), std::vector<int>{c.code}) << SDL_GetScancodeName(c.scan);
    }
    // Closing the window reads as 27, the code of Escape, so callers can leave through the same
    // path.
    screen.Quit();
    EXPECT_EQ(screen.Keys(), std::vector<int>{27});
}

// The layout's symbols are passed in but must not count: A with the symbol q gives 97, and the
// semicolon position with 0xF6 gives 59.
TEST(NextKey, RawModeGivesPositionCodesOnly)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    TS_SetKeyMode(TS_KEYS_RAW);
    screen.Key(SDL_SCANCODE_A, 'q');
    screen.Key(SDL_SCANCODE_SEMICOLON, 0xF6);
    screen.Key(SDL_SCANCODE_KP_4);
    screen.Key(SDL_SCANCODE_LCTRL);
    screen.Type("x");
    screen.Key(SDL_SCANCODE_INTERNATIONAL1);
    // The full-screen keys are keys like any other while one is captured.
    screen.Key(SDL_SCANCODE_F11);
    screen.Key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    // The typed text adds nothing, the left Ctrl gives the same 157 as the right one, the
    // untranslated key gives 0, and F11 and Alt+Enter come through as 215 and 13 without switching
    // the window.
    EXPECT_EQ(screen.Keys(), (std::vector<int>{97, 59, 172, 157, 0, 215, 13}));
    EXPECT_EQ(SDL_GetWindowFlags(TS_HostWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
}

// Entering text mode starts SDL's text input and leaving it stops it; characters come from text
// events and not from key presses.
TEST(NextKey, TextModeGivesCodePointsAndOnlyEditingKeys)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    TS_SetKeyMode(TS_KEYS_TEXT);
    EXPECT_TRUE(SDL_IsTextInputActive());
    screen.Type("\xC3\xA9"); // é
    screen.Type("a");
    screen.Type("\xE2\x82\xAC!"); // only the first code point counts
    screen.Key(SDL_SCANCODE_LEFT);
    screen.Key(SDL_SCANCODE_A);
    screen.Key(SDL_SCANCODE_KP_ENTER); // its symbol is not 13
    screen.Key(SDL_SCANCODE_BACKSPACE);
    screen.Key(SDL_SCANCODE_RETURN);
    screen.Key(SDL_SCANCODE_ESCAPE);
    // A layout may put an editing key on a printable position, or on another special key.
    screen.Key(SDL_SCANCODE_A, SDLK_BACKSPACE);
    screen.Key(SDL_SCANCODE_SEMICOLON, SDLK_RETURN);
    screen.Key(SDL_SCANCODE_CAPSLOCK, SDLK_BACKSPACE);
    // Code points beyond ASCII are moved up by 384: é is 233 and gives 617, clear of the key codes
    // below 256 and the mouse codes from 256 on. Left, the plain A key and keypad Enter give
    // nothing. Backspace gives 127 from its own position but 8 when the layout puts it on A, and
    // Caps Lock keeps its position code 186.
    EXPECT_EQ(screen.Keys(), (std::vector<int>{617, 97, 0x20AC + 384, 127, 13, 27, 8, 13, 186}));
    TS_SetKeyMode(TS_KEYS_NORMAL);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
}

// SDL numbers the middle button 2 and the right one 3, while the codes put the right one first:
// 256 left, 257 right, 258 middle. The wheel takes 259 and 260, so the further buttons start at
// 257 + 4 = 261. Button 16 gives no code.
TEST(NextKey, MouseButtonsAndWheel)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    std::vector<int> expect;
    for (int b = 1; b <= 16; ++b) {
        screen.Click(b);
        if (b <= 15)
            expect.push_back(b == 1 ? 256 : b == 2 ? 258 : b == 3 ? 257 : 257 + b);
    }
    EXPECT_EQ(expect[3], 261);  // the fourth button
    EXPECT_EQ(expect[14], 272); // the fifteenth
    EXPECT_EQ(screen.Keys(), expect);
    screen.Wheel(1);
    screen.Wheel(-2);   // towards the user
    screen.Wheel(0, 3); // sideways only
    // One code for each wheel event whatever its distance, so -2 gives a single 260, and the
    // sideways turn gives none.
    EXPECT_EQ(screen.Keys(), (std::vector<int>{259, 260}));
    for (int code = 256; code <= 271; ++code)
        EXPECT_TRUE(TS_IsMouseCode(code));
    EXPECT_FALSE(TS_IsMouseCode(255));
    EXPECT_FALSE(TS_IsMouseCode(272));
}

// Movement is reported as code 0, which wakes a caller without being a key. Moving within a cell
// gives nothing at all, not even that 0.
TEST(NextKey, MouseMoveReportsOnlyEnteringAnotherCell)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    screen.MoveMouse(8 * 10 + 1, 16 * 3 + 1); // into cell (10, 3)
    EXPECT_EQ(screen.Keys(), std::vector<int>{0});
    screen.MoveMouse(8 * 10 + 6, 16 * 3 + 14); // same cell
    EXPECT_EQ(screen.Keys(), std::vector<int>{});
    // Pixel 88 is the first of column 11, so one step over the boundary is enough.
    screen.MoveMouse(8 * 11, 16 * 3 + 14); // next cell
    EXPECT_EQ(screen.Keys(), std::vector<int>{0});
    int column, row;
    TS_MouseCell(&column, &row);
    EXPECT_EQ(column, 11);
    EXPECT_EQ(row, 3);
}

TEST(NextKey, RawEventHookSeesEventsFirstAndMayConsumeThem)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    struct Seen {
        std::vector<int> types;
        bool consume_keys;
    } seen{{}, true};
    // The lambda captures nothing, so that it can serve as a plain function pointer; its state
    // arrives through the data argument.
    TS_SetRawEventHook(
        [](SDL_Event *e, void *data) {
            Seen *s = static_cast<Seen *>(data);
            s->types.push_back(e->type);
            // Returning 1 swallows the event before it is translated, 0 lets it pass.
            return s->consume_keys && e->type == SDL_KEYDOWN ? 1 : 0;
        },
        &seen);
    screen.Key(SDL_SCANCODE_B);
    screen.Click(1);
    // The key press was swallowed, so just the click remains, yet the hook still saw all four
    // events, releases included.
    EXPECT_EQ(screen.Keys(), std::vector<int>{256});
    EXPECT_EQ(seen.types,
              (std::vector<int>{SDL_KEYDOWN, SDL_KEYUP, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}));
    seen.consume_keys = false;
    screen.Key(SDL_SCANCODE_B);
    EXPECT_EQ(screen.Keys(), std::vector<int>{'b'});
    // The hook holds a pointer to a local variable, so it has to be taken out before this test
    // returns.
    TS_SetRawEventHook(nullptr, &seen);
    seen.types.clear();
    screen.Key(SDL_SCANCODE_C);
    EXPECT_EQ(screen.Keys(), std::vector<int>{'c'});
    EXPECT_TRUE(seen.types.empty());
}

TEST(ModifierHeld, AnswersForEitherSideOfEachModifier)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    // Index 0 asks for Shift, 1 for Ctrl and 2 for Alt, on either side of the keyboard; index 3 is
    // no modifier and gives 0. The last row holds two at once, so the answers have to be
    // independent.
    struct Case {
        SDL_Keymod mods;
        int shift, ctrl, alt;
    } cases[] = {{KMOD_NONE, 0, 0, 0},   {KMOD_LSHIFT, 1, 0, 0},
                 {KMOD_RSHIFT, 1, 0, 0}, {KMOD_RCTRL, 0, 1, 0},
                 {KMOD_LALT, 0, 0, 1},   {SDL_Keymod(KMOD_RALT | KMOD_LCTRL), 0, 1, 1}};
    for (const Case &c : cases) {
        screen.HoldModifiers(c.mods);
        EXPECT_EQ(TS_ModifierHeld(0), c.shift) << c.mods;
        EXPECT_EQ(TS_ModifierHeld(1), c.ctrl) << c.mods;
        EXPECT_EQ(TS_ModifierHeld(2), c.alt) << c.mods;
        EXPECT_EQ(TS_ModifierHeld(3), 0);
    }
}

// --- Waiting -------------------------------------------------------------------------------------

TEST(WaitForEvent, ReturnsAtOnceForPendingEventAndLeavesItQueued)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    // If the wait hangs, this ends it after about 3 s. That is over the limit of 1000 ms, so the
    // test fails instead of blocking the run.
    WakeUpLater safety(3000);
    screen.Key(SDL_SCANCODE_X);
    // A timeout of 0 means no time limit, so a quick return can be due to nothing but the waiting
    // event.
    EXPECT_LT(MillisecondsOf(TS_WaitForEvent, 0), 1000);
    // The wait must leave the event in the queue: the key is still there to be read.
    EXPECT_EQ(screen.Keys(), std::vector<int>{'x'});
}

TEST(WaitForEvent, EndsAtTimeoutWithoutInput)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    WakeUpLater safety(3000);
    // Just an upper bound is checked, with a wide margin over the 20 ms so that a busy machine
    // does not fail the test.
    EXPECT_LT(MillisecondsOf(TS_WaitForEvent, 20), 1000);
    EXPECT_EQ(screen.Keys(), std::vector<int>{});
}

TEST(WaitForEvent, InputArrivingAfterATimedOutWaitIsReadInTheNextBatch)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    WakeUpLater safety(3000);
    // Several rounds, since a timed-out wait that left something behind would show in the key read
    // after it or in the next round.
    for (int round = 0; round < 3; ++round) {
        TS_WaitForEvent(10);
        screen.Key(SDL_SCANCODE_Y);
        EXPECT_EQ(screen.Keys(), std::vector<int>{'y'}) << "round " << round;
    }
}

TEST(WaitForEvent, BlinkingCellEndsAnEndlessWaitAtThePhaseChange)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    TS_SetBg(0, 1);
    TS_MoveTo(1, 1);
    TS_DrawText("*");
    TS_SetClockForTest(FixedClock);
    fixed_ticks = 1000 + 245; // the phase changes in 5 ms
    WakeUpLater safety(3000);
    EXPECT_LT(MillisecondsOf(TS_WaitForEvent, 0), 1000);
    // A long timeout has to be shortened to the phase change as well. The fixed clock does not
    // advance, so the same 5 ms are left as in the first wait.
    EXPECT_LT(MillisecondsOf(TS_WaitForEvent, 60000), 1000);
    TS_SetClockForTest(nullptr);
    EXPECT_EQ(screen.Keys(), std::vector<int>{}); // nothing but the time woke it
}

// --- Key names and strings -----------------------------------------------------------------------

TEST(KeyName, UsesShortLayoutNamesElseTheFallbackTable)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    // Code 0 has an empty name, and codes without one show their number after two question marks.
    // The backslash in the last such name keeps the characters from being read as a trigraph.
    struct Case {
        int key;
        const char *name;
    } cases[] = {
        {187, "F1"},   {216, "F12"},  {157, "CTRL"}, {182, "SHIFT"}, {184, "ALT"},
        {13, "ENTER"}, {27, "ESC"},   {0, ""},       {300, "??300"}, {'a', "A"},
        {'0', "0"},    {'/', "/"},    {172, "LEFT"}, {207, "END"},   {127, "BACKSP"},
        {204, "NUM5"}, {32, "SPACE"}, {42, "KP *"},  {'\\', "\\"},   {-7, "?\?-7"},
        {43, "KP +"},  {61, "="},     {35, "#"},     {'<', "<"},     {126, "~"},
    };
    for (const Case &c : cases) {
        char buffer[20];
        // Filled with x so that a missing terminator would show up in the string comparison.
        memset(buffer, 'x', sizeof(buffer));
        TS_KeyName(c.key, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.name) << c.key;
    }
    // Room for two characters and the terminator, so BACKSP is cut to BA.
    char small[3];
    TS_KeyName(127, small, sizeof(small));
    EXPECT_STREQ(small, "BA");
    TS_KeyName(300, small, sizeof(small));
    EXPECT_STREQ(small, "??");
}

TEST(KeyName, NamesThePositionAfterTheGermanLayout)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    fixtures::ScopedGermanLayout german;
    // A code stands for a position, and the name is what the German layout prints there: 'y' is
    // named Z. Keypad, function keys and letters in the same place keep their names.
    struct Case {
        int key;
        const char *name;
    } cases[] = {
        {'y', "Z"},   {'z', "Y"},   {'-', "\xC3\x9F"}, {'[', "\xC3\xBC"},
        {']', "+"},   {'\\', "#"},  {';', "\xC3\xB6"}, {'/', "-"},
        {'`', "^"},   {'=', "="}, // the acute accent has no glyph
        {42, "KP *"}, {43, "KP +"}, {'a', "A"},        {TS_KEY_F5, "F5"},
    };
    for (const Case &c : cases) {
        char buffer[20];
        TS_KeyName(c.key, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.name) << c.key;
    }
}

// Every key code a key press can give on the US and the German layout, in either key mode, and
// every code a configuration file can hold, has a name: never empty, never a number.
TEST(KeyName, EveryKeyOfBothLayoutsHasAName)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    for (bool german : {false, true}) {
        std::map<int, std::string> codes; // code -> where it came from
        // Goes through all SDL positions and presses those that have a symbol in the layout, so
        // the codes come from the real translation and not from a list.
        for (int scan = 0; scan < SDL_NUM_SCANCODES; ++scan) {
            auto position = static_cast<SDL_Scancode>(scan);
            SDL_Keycode sym =
                german ? fixtures::GermanSymbol(position) : SDL_GetKeyFromScancode(position);
            if (sym == SDLK_UNKNOWN)
                continue;
            for (TS_KeyMode mode : {TS_KEYS_RAW, TS_KEYS_NORMAL}) {
                TS_SetKeyMode(mode);
                screen.Key(position, sym);
                for (int code : screen.Keys())
                    codes.emplace(code, SDL_GetScancodeName(position));
            }
        }
        TS_SetKeyMode(TS_KEYS_NORMAL);
        // Adds the codes reachable through the scan code table, which a configuration may hold
        // even if neither layout produces them.
        for (int scan = 0; scan < 128; ++scan)
            codes.emplace(scan_to_key[scan], "scan code " + std::to_string(scan));
        codes.erase(0);               // no key
        EXPECT_GT(codes.size(), 80u); // the loop saw the keyboard

        // Held by a pointer because the layout is installed in just one of the two passes. It goes
        // in after the codes are collected and is taken out at the end of the pass.
        std::unique_ptr<fixtures::ScopedGermanLayout> layout;
        if (german)
            layout = std::make_unique<fixtures::ScopedGermanLayout>();
        for (const auto &[code, from] : codes) {
            char buffer[20];
            TS_KeyName(code, buffer, sizeof(buffer));
            EXPECT_NE(buffer[0], '\0') << code << " from " << from;
            EXPECT_EQ(strstr(buffer, "??"), nullptr)
                << buffer << " for " << code << " from " << from << (german ? " (German)" : "");
        }
    }
}

TEST(CopyString, CutsZeroFillsAndTerminates)
{
    char dst[6];
    memset(dst, 'x', sizeof(dst));
    // Size 0 leaves no room even for the terminator, so nothing may be written.
    TS_CopyString(dst, "abc", 0);
    EXPECT_EQ(dst[0], 'x');
    TS_CopyString(dst, "abcdefgh", sizeof(dst));
    EXPECT_STREQ(dst, "abcde");
    memset(dst, 'x', sizeof(dst));
    TS_CopyString(dst, "ab", sizeof(dst));
    // Compares all six bytes, zeros included. The lengths are given because a string built from
    // the plain characters would end at the first zero.
    EXPECT_EQ(std::string(dst, sizeof(dst)), std::string("ab\0\0\0\0", 6));
    TS_CopyString(dst, "zz", 1);
    EXPECT_EQ(dst[0], '\0');
}

// The result is the number of characters stored, unlike snprintf, which gives the length that
// would have been needed: 12345 in four bytes returns 3, not 5.
TEST(Format, CutsAtSizeMinusOneAndReportsWhatWasStored)
{
    char buffer[4];
    EXPECT_EQ(TS_Format(buffer, sizeof(buffer), "%i", 12345), 3);
    EXPECT_STREQ(buffer, "123");
    EXPECT_EQ(TS_Format(buffer, sizeof(buffer), "%s", "ab"), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(TS_Format(buffer, sizeof(buffer), "%s", "abc"), 3);
    EXPECT_STREQ(buffer, "abc");
    buffer[0] = 'q';
    // With size 0 the buffer is untouched and the result is 0; with size 1 the result is 0 as
    // well, but the terminator is written.
    EXPECT_EQ(TS_Format(buffer, 0, "%i", 1), 0);
    EXPECT_EQ(buffer[0], 'q');
    EXPECT_EQ(TS_Format(buffer, 1, "%i", 1), 0);
    EXPECT_EQ(buffer[0], '\0');
}

// --- The harness's own views ---------------------------------------------------------------------

TEST(ScreenHarness, ReadsCellsAsUnicodeTextAndColours)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    TS_SetBg(1, 0);
    TS_DrawFrame("Né", 0, 0, 6, 4);
    EXPECT_EQ(screen.Row(0, 0, 6), "┌────┐");
    EXPECT_EQ(screen.Row(1, 0, 6), "│ Né │");
    EXPECT_EQ(screen.Row(2, 0, 7), "├────┤ ");
    std::string text = screen.Text();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    // Box characters take three bytes each in UTF-8, so the length of a row is asked for and not
    // assumed to be 80.
    EXPECT_EQ(text.substr(0, screen.Row(0).size() + 1), screen.Row(0) + "\n");
    EXPECT_EQ(screen.Colours().substr(0, 8), "BBBBBB00");
    // A row of colours has 80 digits and a line break, so offset 81 is the start of row 1: the
    // bright frame, the title in blue, and two shadow cells in dark grey.
    EXPECT_EQ(screen.Colours().substr(81, 8), "B1111B88"); // then the shadow
    // The same cells as backgrounds: blue frame, grey title bar, black shadow.
    EXPECT_EQ(screen.Colours(true).substr(81, 8), "17777100");
    int x = -1, y = -1;
    ASSERT_TRUE(screen.Find("Né", &x, &y));
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
    EXPECT_FALSE(screen.Find("absent", &x, &y));
}

TEST(ScreenHarness, SavesRenderedSurfaceAsImage)
{
    ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    fixtures::TempDir dir;
    TS_DrawFrame("Picture", 10, 5, 30, 10);
    ASSERT_TRUE(screen.SaveImage(dir.file("screen.bmp")));
    std::string bytes = fixtures::ReadFile(dir.file("screen.bmp"));
    // The picture has 640 * 400 pixels of at least one byte, so a shorter file cannot hold it.
    ASSERT_GT(bytes.size(), 640u * 400u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
}

namespace
{

// A screen with the parts a person checks by eye: a patterned desktop, a framed window with title
// bar, separator and shadow, text in several colours, a blinking cell and both scroll bars.
void DrawTestScreen(void)
{
    // Drops any clipping still in force, which would cut off parts of the picture.
    TS_ClipReset();
    TS_SetFg(TS_COLOUR_GREY);
    TS_SetBg(TS_COLOUR_BLUE, 0);
    // The pattern goes down first, as the frames and their shadows are drawn over it. Row 0 is
    // left for the title line.
    for (int y = 1; y < 25; ++y) {
        TS_MoveTo(0, y);
        for (int x = 0; x < 80; ++x)
            TS_DrawGlyphs("\xb1");
    }
    TS_MoveTo(0, 0);
    TS_SetFg(TS_COLOUR_BLACK);
    TS_SetBg(TS_COLOUR_GREY, 0);
    TS_PutLine(" Fenlow Vorn Setup                                                              ");

    TS_SetBg(TS_COLOUR_BLUE, 0);
    // Covers columns 8 to 51 and rows 3 to 16, so the shadow below it falls on row 17.
    TS_DrawFrame("Display configuration", 8, 3, 44, 14);
    for (int y = 6; y < 16; ++y) { // below the title bar and its separator
        TS_MoveTo(9, y);
        TS_SetFg(TS_COLOUR_GREY);
        TS_DrawText("                                          ");
    }
    TS_SetFg(TS_COLOUR_WHITE);
    TS_MoveTo(10, 7);
    TS_DrawText("Window size: 640x480  \xc3\xa9\xc3\xa0\xc3\xbc\xc3\xb1 \xc2\xbf? \xe2\x82\xac");
    TS_SetFg(TS_COLOUR_BRIGHT_GREEN);
    TS_MoveTo(10, 8);
    TS_DrawText("(\xe2\x80\xa2) Fullscreen   ( ) Windowed");
    // Starts on the left border and spans the frame's full width, so that the line joins the frame
    // on both sides.
    TS_DrawHorizLine(8, 10, 44);
    TS_MoveTo(10, 11);
    TS_SetFg(TS_COLOUR_YELLOW);
    TS_SetBg(TS_COLOUR_RED, 1);
    // The leading space puts the B in column 11, the cell in which the test checks both blink
    // phases.
    TS_DrawText(" BLINK ");
    // Turns blinking off again; the text drawn after this would otherwise blink as well.
    TS_SetBg(TS_COLOUR_BLUE, 0);
    TS_SetFg(TS_COLOUR_BRIGHT_CYAN);
    TS_MoveTo(10, 12);
    TS_DrawGlyphs("\x01\x02\x03\x04\x05\x06\x07\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"
                  "\x1a\x1b\x1c\x1d\x1e\x1f\x7f\xb0\xb1\xb2\xdb\xdc\xdd\xde\xdf\xc9\xcd\xcb\xbb");
    TS_DrawVScrollBar(50, 6, 8, 3, 10);
    TS_DrawHScrollBar(10, 14, 38, 7, 10);

    TS_SetBg(TS_COLOUR_CYAN, 0);
    // Without a title the frame has no title bar, so its contents may start higher up.
    TS_DrawFrame(nullptr, 56, 14, 20, 7);
    TS_SetFg(TS_COLOUR_BLACK);
    TS_MoveTo(58, 16);
    TS_DrawText("No title, shadow");
}

} // namespace

TEST(Present, TestScreenRendersInEveryFontAndIsSavedForAPerson)
{
    // FENLOW_IMAGE_DIR keeps the pictures; otherwise they go to a folder removed afterwards.
    fixtures::TempDir temp;
    const char *keep = getenv("FENLOW_IMAGE_DIR");
    std::string dir = keep ? keep : temp.path();
    TS_SetClockForTest(FixedClock);
    for (const char *font : {"small", "normal", "large"}) {
        ScreenHarness screen(font);
        ASSERT_TRUE(screen.ok());
        DrawTestScreen();
        EXPECT_EQ(screen.Row(3, 8, 3), "┌──");
        EXPECT_EQ(screen.Row(10, 8, 3), "├──");
        EXPECT_EQ(screen.Attr(11, 17), 8); // shadow row below the window

        fixed_ticks = 250; // blinking cells visible
        std::string path = dir + "/test_screen_" + font + ".bmp";
        // No present is called between setting the time and reading the cells, so saving has to
        // bring the surface up to date itself.
        ASSERT_TRUE(screen.SaveImage(path)) << SDL_GetError();
        // The B in yellow, index 14, on red, index 4: at 250 the blinking text is in its visible
        // phase.
        EXPECT_EQ(CellPixels(11, 11), ExpectedPixels('B', 14, 4));
        // The shadowed cell keeps its character, drawn dark grey on black.
        EXPECT_EQ(CellPixels(11, 17), ExpectedPixels(177, 8, 0));
        fixed_ticks = 0; // hidden
        TS_PresentAll();
        // The same cell after the phase has changed: nothing but the red background is left.
        EXPECT_EQ(CellPixels(11, 11), std::vector<int>(CellPixels(11, 11).size(), 4));
        EXPECT_EQ(fixtures::ReadFile(path).substr(0, 2), "BM");
    }
    TS_SetClockForTest(nullptr);
}
