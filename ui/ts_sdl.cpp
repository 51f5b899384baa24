// Sections: state; fonts; opening and closing (the window's title and full-screen switch
// included); presenting (palette, glyph painting, the picture's placement and filtering, mouse
// cell); input (scan-code table, translation, modifiers, waiting, key mode, raw hook); game
// controllers (devices, buttons and stick, held directions, on-screen keyboard); key names and
// strings.
#include "ui/ts_sdl.h"

#include "platform/platform.h"
#include "ui/ts_fonts.h"
#include "ui/ts_screen.h"
#include "ui/ts_term.h"
#include "ui/ts_utf8.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// --- State ---------------------------------------------------------------------------------------

static const TS_Font fonts[] = {
    {"small", TS_FONT_SMALL_DATA, 4, 8},
    {"normal", TS_FONT_NORMAL_DATA, 8, 16},
    {"large", TS_FONT_LARGE_DATA, 16, 32},
    {"normal-highdpi", nullptr, 8, 16},
};
static const TS_Font *const font_small = &fonts[0];
static const TS_Font *const font_normal = &fonts[1];
static const TS_Font *const font_large = &fonts[2];
static const TS_Font *const font_highdpi = &fonts[3];

static const SDL_Color default_palette[16] = {
    {0, 0, 0, 255},     {0, 0, 170, 255},    {0, 170, 0, 255},    {0, 170, 170, 255},
    {170, 0, 0, 255},   {170, 0, 170, 255},  {170, 85, 0, 255},   {170, 170, 170, 255},
    {85, 85, 85, 255},  {85, 85, 255, 255},  {85, 255, 85, 255},  {85, 255, 255, 255},
    {255, 85, 85, 255}, {255, 85, 255, 255}, {255, 255, 85, 255}, {255, 255, 255, 255},
};

static const TS_Font *screen_font; // the choice, after the high-DPI switch
static const TS_Font *glyph_font;  // whose glyphs are drawn (never "normal-highdpi")
static SDL_Window *window;
static SDL_Renderer *renderer;
// The 8-bit copy of the picture, made only when TS_ScreenSurface is first asked for it: nothing
// but tests and screenshots reads it, and it costs 256 KB to 1 MB.
static SDL_Surface *surface;
// The sixteen colours the picture is shown in; the surface's palette, once made, is a copy.
static SDL_Color palette[16];
// The picture the renderer shows: a streaming texture of the picture's size, made when the screen
// opens. It keeps what was written to it, so a present paints again only the rectangle around the
// cells that changed since the last one (all of it after a palette change or a renderer reset).
// A locked rectangle need not hold what it showed before, so every pixel in it is painted anew.
static SDL_Texture *texture;
// Each cell as last presented: its glyph and its colours after blinking (fg | bg << 4). The
// texture and, when asked for, the 8-bit surface are both painted from it.
static unsigned char shown[TS_SCREEN_W * TS_SCREEN_H * 2];
// The cells as the texture shows them, in painted_colours.
static unsigned char painted[TS_SCREEN_W * TS_SCREEN_H * 2];
static Uint32 painted_colours[16];
static bool texture_stale; // the whole texture must be painted again
// The filtering the texture was last given: nearest at a whole-number scale, else linear.
static SDL_ScaleMode texture_scale_mode;
// Set when the renderer lost its textures' contents (or the textures themselves).
static SDL_atomic_t textures_lost;
static bool surface_stale; // the surface (when made) lags the shown cells
// The blink phase of the last present, so that a turn since then calls for a pass.
static bool presented_blink_hidden;
static TS_KeyMode key_mode = TS_KEYS_NORMAL;
static int mouse_column, mouse_row;
static TS_RawEventHook raw_hook;
static void *raw_hook_data;
static unsigned (*test_clock)(void);

static void InitBitMasks(void);
static int TranslatePad(SDL_Event *event);
static void WatchPadFiles(void);
static bool input_watched;
static void KeepPadEventsOn(void);
static int PadRepeat(void);
static int PadRepeatDelay(void);
static void AskScreenKeyboard(void);

// Whether the code being translated, and the last one TS_NextKey returned, came from a controller.
static bool translated_from_pad;
static bool last_from_pad;
static int held_key; // the controller direction held now (0 none); see the game controllers
static bool screen_keyboard_asked; // the running text entry asked for the on-screen keyboard

static unsigned Now(void)
{
    return test_clock ? test_clock() : SDL_GetTicks();
}

// --- Fonts ---------------------------------------------------------------------------------------

const TS_Font *TS_FontByName(const char *name)
{
    if (name == nullptr)
        return nullptr;
    for (const TS_Font &f : fonts) {
        if (strcmp(f.name, name) == 0)
            return &f;
    }
    return nullptr;
}

// Whether a window of the font's 80 x 25 cells fits in the usable area (known false: it does).
static bool WindowFits(const TS_Font *font, bool known, int usable_w, int usable_h)
{
    return !known || (font->w * TS_SCREEN_W <= usable_w && font->h * TS_SCREEN_H <= usable_h);
}

const TS_Font *TS_ChooseFont(void)
{
    char *wanted = PL_GetEnvironment("RIZADUZUDI_FONT");
    const TS_Font *named = TS_FontByName(wanted);
    free(wanted);
    if (named != nullptr)
        return named;

    int w, h;
    if (!PL_DisplaySize(&w, &h))
        return font_highdpi;
    if (w < 640 || h < 480)
        return font_small;
    float dpi;
    const TS_Font *font = PL_DisplayDpi(&dpi) && dpi >= 144 ? font_large : font_highdpi;
    // A window that runs off the screen cannot be used: each font whose window would not fit
    // in the part of the display that windows get gives way to the next smaller one.
    int usable_w, usable_h;
    bool known = PL_DisplayUsableSize(&usable_w, &usable_h) != 0;
    if (font == font_large && !WindowFits(font, known, usable_w, usable_h))
        font = font_highdpi;
    if (font == font_highdpi && !WindowFits(font, known, usable_w, usable_h))
        font = font_small;
    return font;
}

const TS_Font *TS_FontForOutput(const TS_Font *font, int output_ok, int output_w, int output_h)
{
    if (font == font_highdpi && output_ok && output_w >= 1280 && output_h >= 800)
        return font_large;
    return font;
}

const TS_Font *TS_ScreenFont(void)
{
    return screen_font;
}

static void PaintSurface(void);

SDL_Surface *TS_ScreenSurface(void)
{
    if (glyph_font == nullptr)
        return nullptr;
    if (surface == nullptr) {
        surface = SDL_CreateRGBSurfaceWithFormat(
            0, glyph_font->w * TS_SCREEN_W, glyph_font->h * TS_SCREEN_H, 8, SDL_PIXELFORMAT_INDEX8);
        if (surface == nullptr)
            return nullptr;
        SDL_SetPaletteColors(surface->format->palette, palette, 0, 16);
        surface_stale = true;
    }
    if (surface_stale)
        PaintSurface();
    return surface;
}

int TS_ScreenSurfaceMadeForTest(void)
{
    return surface != nullptr;
}

void TS_SetClockForTest(unsigned (*clock)(void))
{
    test_clock = clock;
}

// --- Opening and closing -------------------------------------------------------------------------

// Notes a reset of the renderer, on whichever thread reports it, before any hook can take it.
static int SDLCALL WatchRendererResets(void *, SDL_Event *event)
{
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET)
        SDL_AtomicSet(&textures_lost, 1);
    return 0;
}

// The streaming texture of the picture's size that the window shows, filtered nearest until a
// present scales it by other than a whole number.
static SDL_Texture *MakeTexture(void)
{
    SDL_Texture *made =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          glyph_font->w * TS_SCREEN_W, glyph_font->h * TS_SCREEN_H);
    if (made != nullptr)
        SDL_SetTextureScaleMode(made, SDL_ScaleModeNearest);
    texture_scale_mode = SDL_ScaleModeNearest;
    return made;
}

static void CloseHandles(void)
{
    if (texture != nullptr)
        SDL_DestroyTexture(texture);
    texture = nullptr;
    SDL_DelEventWatch(WatchRendererResets, nullptr);
    if (surface != nullptr)
        SDL_FreeSurface(surface);
    if (renderer != nullptr)
        SDL_DestroyRenderer(renderer);
    if (window != nullptr)
        SDL_DestroyWindow(window);
    surface = nullptr;
    renderer = nullptr;
    window = nullptr;
    screen_font = glyph_font = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int TS_DriverDrawsNowhere(const char *driver)
{
    return driver != nullptr &&
           (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

// Whether SDL_VIDEODRIVER, as it stands now (a name or a comma-separated list), names driver.
static bool DriverAskedFor(const char *driver)
{
    char *wanted = PL_GetEnvironment("SDL_VIDEODRIVER");
    bool asked = false;
    for (const char *p = wanted; p != nullptr && *p != '\0' && !asked;) {
        const char *end = strchr(p, ',');
        size_t length = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        asked = length == strlen(driver) && SDL_strncasecmp(p, driver, length) == 0;
        p = end != nullptr ? end + 1 : p + length;
    }
    free(wanted);
    return asked;
}

// SDL's own reasons for refusing each driver it tries before the fallback one, joined by "; ".
// Video must be shut down: each is started and stopped in turn.
static std::string DriverReasons(const char *fallback)
{
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char *driver = SDL_GetVideoDriver(i);
        if (driver == nullptr || SDL_strcasecmp(driver, fallback) == 0)
            break;
        SDL_ClearError();
        if (SDL_VideoInit(driver) == 0) {
            SDL_VideoQuit();
            continue;
        }
        reasons += reasons.empty() ? "" : "; ";
        reasons += SDL_GetError();
    }
    return reasons;
}

// Openings still to be refused unless they ask for SDL's software renderer; see
// TS_RefuseAcceleratedScreenForTest.
static int accelerated_refusals;

static bool SoftwareRendererAsked(void)
{
    const char *driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver != nullptr && SDL_strcasecmp(driver, "software") == 0;
}

void TS_RefuseAcceleratedScreenForTest(int count)
{
    accelerated_refusals = count;
}

int TS_ScreenOpen(void)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
        return 0;
    // A launch closes the screen and may open it again: the second window must be possible.
    PL_KeepWindowClass();
    std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    if (TS_DriverDrawsNowhere(driver.c_str()) && !DriverAskedFor(driver.c_str())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::string reasons = DriverReasons(driver.c_str());
        SDL_SetError("no display could be opened (%s); SDL fell back to its \"%s\" video driver, "
                     "which shows nothing",
                     reasons.empty() ? "no other video driver" : reasons.c_str(), driver.c_str());
        return 0;
    }
    InitBitMasks();

    const TS_Font *font = TS_ChooseFont();
    Uint32 flags = font == font_highdpi ? SDL_WINDOW_ALLOW_HIGHDPI : 0;
    // The window's first size is the picture's at scale 1; it may be resized, maximised or made
    // full screen afterwards, and the picture is scaled to whatever it becomes.
    window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              font->w * TS_SCREEN_W, font->h * TS_SCREEN_H,
                              flags | SDL_WINDOW_RESIZABLE);
    if (window != nullptr && accelerated_refusals > 0 && !SoftwareRendererAsked()) {
        --accelerated_refusals;
        SDL_DestroyWindow(window);
        window = nullptr;
        SDL_SetError("Couldn't create window: refused by the test");
    }
    if (window == nullptr) {
        CloseHandles();
        return 0;
    }

    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        CloseHandles();
        return 0;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);

    if (flags & SDL_WINDOW_ALLOW_HIGHDPI) {
        int ow = 0, oh = 0;
        int ok = SDL_GetRendererOutputSize(renderer, &ow, &oh) == 0;
        font = TS_FontForOutput(font, ok, ow, oh);
    }
    screen_font = font;
    glyph_font = font->data != nullptr ? font : font_normal;

    memcpy(palette, default_palette, sizeof palette);
    texture = MakeTexture();
    if (texture == nullptr) {
        CloseHandles();
        return 0;
    }
    texture_stale = true;
    SDL_AtomicSet(&textures_lost, 0);
    SDL_AddEventWatch(WatchRendererResets, nullptr);

    // A never-presented cell is glyph 0 in black on black.
    memset(shown, 0, sizeof shown);
    surface_stale = true;
    key_mode = TS_KEYS_NORMAL;
    mouse_column = mouse_row = 0;
    TS_ScreenBufferCreate();
    return 1;
}

int TS_ScreenOpenSoftware(void)
{
    // Read when the renderer is made. Set over the SDL_RENDER_DRIVER variable too, which
    // outweighs a hint of normal priority, and put back as it was once this opening is done, so
    // that a later TS_ScreenOpen gets the accelerated renderer (or the player's) again.
    const char *before = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    std::optional<std::string> previous;
    if (before != nullptr)
        previous = before;
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    int opened = TS_ScreenOpen();
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    // The reset leaves the variable's value; a hint set in this process is set again.
    const char *after = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (previous && (after == nullptr || *previous != after))
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, previous->c_str());
    return opened;
}

int TS_ScreenOpenTerminal(void)
{
    if (!TS_TermOpen()) {
        SDL_SetError("%s", TS_TermError());
        return 0;
    }
    key_mode = TS_KEYS_NORMAL;
    TS_ScreenBufferCreate();
    return 1;
}

int TS_ScreenIsTerminal(void)
{
    return TS_TermIsOpen();
}

void TS_ScreenLend(void)
{
    TS_TermLend();
}

void TS_ScreenTakeBack(void)
{
    TS_TermTakeBack();
}

void TS_ScreenClose(void)
{
    // The controllers go with the screen: a launched game must find them free.
    TS_StopPadInput();
    TS_ScreenBufferFree();
    TS_TermClose();
    CloseHandles();
}

void TS_SetPaletteEntry(int index, int r, int g, int b)
{
    TS_TermSetPaletteEntry(index, r, g, b);
    if (renderer == nullptr || index < 0 || index > 15)
        return;
    palette[index] = {static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b), 255};
    if (surface != nullptr)
        SDL_SetPaletteColors(surface->format->palette, &palette[index], index, 1);
}

void TS_SetHostTitle(const char *title)
{
    if (window != nullptr)
        SDL_SetWindowTitle(window, title);
}

SDL_Window *TS_HostWindow(void)
{
    return window;
}

// Alt+Enter and F11 switch the setup's own window between windowed and full screen on the
// desktop's mode; the game's "fullscreen" setting is not touched. Not while a key is being
// captured (TS_KEYS_RAW): F11 may be the key a binding wants, and Alt arrives first anyway.
static bool IsFullScreenKey(const SDL_KeyboardEvent &key)
{
    if (key_mode == TS_KEYS_RAW)
        return false;
    SDL_Scancode scan = key.keysym.scancode;
    bool enter = scan == SDL_SCANCODE_RETURN || scan == SDL_SCANCODE_KP_ENTER;
    return scan == SDL_SCANCODE_F11 || (enter && (key.keysym.mod & KMOD_ALT) != 0);
}

static void ToggleFullScreen(void)
{
    if (window == nullptr)
        return;
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// --- Presenting ----------------------------------------------------------------------------------

static int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Each glyph byte as eight pixel masks (all bits set for a set bit), leftmost pixel first.
static Uint8 bit_masks[256][8];
static Uint32 bit_masks32[256][8];

static void InitBitMasks(void)
{
    for (int byte = 0; byte < 256; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            bit_masks[byte][bit] = (byte >> bit) & 1 ? 0xFF : 0x00;
            bit_masks32[byte][bit] = (byte >> bit) & 1 ? 0xFFFFFFFFu : 0u;
        }
    }
}

// Paints the shown cells of the rectangle cells into pixels, the first pixel of the rectangle's
// first cell (rows pitch bytes apart), as Pixel values, for a font GW pixels wide and gh high; set
// bits take the cell's fg colour, clear bits its bg. Eight pixels are made at a time from one
// glyph byte: a whole row of the 8-pixel font, half a row of the 16-pixel font, or two rows of
// the 4-pixel font.
template <typename Pixel, int GW>
static void PaintCellsOf(Uint8 *pixels, int pitch, const SDL_Rect &cells, int gh,
                         const unsigned char *glyphs, const Pixel (&masks)[256][8],
                         const Pixel (&colour)[16])
{
    constexpr int bytes_per_row = GW >= 8 ? GW / 8 : 1;
    constexpr int rows_per_byte = GW >= 8 ? 1 : 8 / GW;
    constexpr int pixels_per_row = GW >= 8 ? 8 : GW;
    const int bytes = GW * gh / 8;
    for (int row = 0; row < cells.h; ++row) {
        for (int column = 0; column < cells.w; ++column) {
            const unsigned char *cell =
                shown + ((cells.y + row) * TS_SCREEN_W + cells.x + column) * 2;
            const unsigned char *bits = glyphs + cell[0] * bytes;
            const Pixel bg = colour[cell[1] >> 4], flip = colour[cell[1] & 15] ^ bg;
            Uint8 *line = pixels + row * gh * pitch + column * GW * int{sizeof(Pixel)};
            for (int y = 0; y < gh; y += rows_per_byte, line += rows_per_byte * pitch) {
                for (int k = 0; k < bytes_per_row; ++k) {
                    const Pixel *mask = masks[*bits++];
                    if constexpr (sizeof(Pixel) == 4) {
                        // Four pixels at a time: both halves side by side on one row, or, for
                        // the 4-pixel font, one on each of two rows.
                        typedef Uint32 Four __attribute__((vector_size(16)));
                        Four m0, m1;
                        memcpy(&m0, mask, 16);
                        memcpy(&m1, mask + 4, 16);
                        const Four b = {bg, bg, bg, bg}, f = {flip, flip, flip, flip};
                        const Four p0 = b ^ (f & m0), p1 = b ^ (f & m1);
                        memcpy(line + k * 32, &p0, 16);
                        memcpy(line + (GW >= 8 ? k * 32 + 16 : pitch), &p1, 16);
                    } else {
                        Pixel eight[8];
                        for (int i = 0; i < 8; ++i)
                            eight[i] = static_cast<Pixel>(bg ^ (flip & mask[i]));
                        for (int part = 0; part < rows_per_byte; ++part)
                            memcpy(line + part * pitch + k * 8 * int{sizeof(Pixel)},
                                   eight + part * pixels_per_row, pixels_per_row * sizeof(Pixel));
                    }
                }
            }
        }
    }
}

template <typename Pixel>
static void PaintCells(void *pixels, int pitch, const SDL_Rect &cells, const Pixel (&masks)[256][8],
                       const Pixel (&colour)[16])
{
    Uint8 *out = static_cast<Uint8 *>(pixels);
    const int gh = glyph_font->h;
    const unsigned char *glyphs = glyph_font->data;
    switch (glyph_font->w) {
    case 4:
        PaintCellsOf<Pixel, 4>(out, pitch, cells, gh, glyphs, masks, colour);
        break;
    case 8:
        PaintCellsOf<Pixel, 8>(out, pitch, cells, gh, glyphs, masks, colour);
        break;
    default: // the large font
        PaintCellsOf<Pixel, 16>(out, pitch, cells, gh, glyphs, masks, colour);
        break;
    }
}

static const SDL_Rect all_cells = {0, 0, TS_SCREEN_W, TS_SCREEN_H};

// Brings the 8-bit surface up to the shown cells, one palette index per pixel.
static void PaintSurface(void)
{
    static const Uint8 indices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    PaintCells<Uint8>(surface->pixels, surface->pitch, all_cells, bit_masks, indices);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    surface_stale = false;
}

// The smallest rectangle of cells holding every cell where a and b differ; empty when none.
static SDL_Rect ChangedCells(const unsigned char *a, const unsigned char *b)
{
    int x0 = TS_SCREEN_W, x1 = -1, y0 = TS_SCREEN_H, y1 = -1;
    for (int row = 0; row < TS_SCREEN_H; ++row) {
        const unsigned char *pa = a + row * TS_SCREEN_W * 2, *pb = b + row * TS_SCREEN_W * 2;
        if (memcmp(pa, pb, TS_SCREEN_W * 2) == 0)
            continue;
        y0 = row < y0 ? row : y0;
        y1 = row;
        for (int column = 0; column < TS_SCREEN_W; ++column) {
            if (pa[column * 2] != pb[column * 2] || pa[column * 2 + 1] != pb[column * 2 + 1]) {
                x0 = column < x0 ? column : x0;
                x1 = column > x1 ? column : x1;
            }
        }
    }
    if (y1 < 0)
        return SDL_Rect{0, 0, 0, 0};
    return SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Brings the texture up to the shown cells in the palette's present colours, painting only the
// rectangle around the cells that changed. false when the texture could not take it.
static bool FillTexture(void)
{
    if (SDL_AtomicSet(&textures_lost, 0) != 0) {
        // A device reset may have taken the texture itself with it.
        if (texture != nullptr)
            SDL_DestroyTexture(texture);
        texture = MakeTexture();
        texture_stale = true;
    }
    if (texture == nullptr) {
        SDL_AtomicSet(&textures_lost, 1); // try again at the next present
        return false;
    }
    Uint32 colours[16];
    for (int i = 0; i < 16; ++i) {
        const SDL_Color &c = palette[i];
        colours[i] = 0xFF000000u | Uint32{c.r} << 16 | Uint32{c.g} << 8 | c.b;
    }
    if (memcmp(colours, painted_colours, sizeof colours) != 0) {
        memcpy(painted_colours, colours, sizeof colours);
        texture_stale = true;
    }
    SDL_Rect cells = texture_stale ? all_cells : ChangedCells(painted, shown);
    if (cells.w == 0)
        return true;
    const int gw = glyph_font->w, gh = glyph_font->h;
    SDL_Rect area = {cells.x * gw, cells.y * gh, cells.w * gw, cells.h * gh};
    void *pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, &area, &pixels, &pitch) != 0) {
        texture_stale = true; // paint everything at the next present
        return false;
    }
    PaintCells<Uint32>(pixels, pitch, cells, bit_masks32, colours);
    SDL_UnlockTexture(texture);
    memcpy(painted, shown, sizeof painted);
    texture_stale = false;
    return true;
}

void TS_Present(int x, int y, int w, int h)
{
    const unsigned char *cells = TS_ScreenBuffer();
    bool terminal = TS_TermIsOpen();
    if ((renderer == nullptr && !terminal) || cells == nullptr)
        return;
    int x0 = Clamp(x, 0, TS_SCREEN_W), x1 = Clamp(x + w, 0, TS_SCREEN_W);
    int y0 = Clamp(y, 0, TS_SCREEN_H), y1 = Clamp(y + h, 0, TS_SCREEN_H);
    // Blinking characters are hidden during the first 250 ms of every 500.
    bool blink_hidden = (Now() / 250) % 2 == 0;
    presented_blink_hidden = blink_hidden;

    for (int r = y0; r < y1; ++r) {
        for (int c = x0; c < x1; ++c) {
            const unsigned char *cell = cells + (r * TS_SCREEN_W + c) * 2;
            unsigned char fg = cell[1] & 15, bg = (cell[1] >> 4) & 7;
            if ((cell[1] & TS_ATTR_BLINK) && blink_hidden)
                fg = bg;
            shown[(r * TS_SCREEN_W + c) * 2] = cell[0];
            shown[(r * TS_SCREEN_W + c) * 2 + 1] = static_cast<unsigned char>(fg | bg << 4);
        }
    }
    if (terminal) {
        // The same cells after blinking, shown by the terminal backend.
        TS_TermPresent(shown, x0, y0, x1, y1);
        return;
    }
    surface_stale = true;

    bool filled = FillTexture();
    SDL_RenderClear(renderer);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    SDL_Rect dst;
    int scale = TS_PicturePlacement(ow, oh, glyph_font->w * TS_SCREEN_W,
                                    glyph_font->h * TS_SCREEN_H, &dst.x, &dst.y, &dst.w, &dst.h);
    // Whole-number scales copy each pixel into a square of pixels; only a picture shrunk to fit
    // is filtered, so that its lines do not vanish.
    SDL_ScaleMode mode = scale >= 1 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    if (filled && mode != texture_scale_mode && SDL_SetTextureScaleMode(texture, mode) == 0)
        texture_scale_mode = mode;
    if (filled && dst.w > 0 && dst.h > 0)
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
}

void TS_PresentAll(void)
{
    TS_Present(0, 0, TS_SCREEN_W, TS_SCREEN_H);
}

int TS_PicturePlacement(int output_w, int output_h, int picture_w, int picture_h, int *x, int *y,
                        int *w, int *h)
{
    int scale = 0;
    if (output_w <= 0 || output_h <= 0 || picture_w <= 0 || picture_h <= 0) {
        *w = *h = 0;
    } else {
        scale = output_w / picture_w < output_h / picture_h ? output_w / picture_w
                                                            : output_h / picture_h;
        if (scale >= 1) {
            *w = picture_w * scale;
            *h = picture_h * scale;
        } else if (static_cast<long long>(output_w) * picture_h <=
                   static_cast<long long>(output_h) * picture_w) {
            // Narrower than the picture's shape: the width limits it.
            *w = output_w;
            *h = static_cast<int>((static_cast<long long>(picture_h) * output_w * 2 + picture_w) /
                                  (picture_w * 2LL));
        } else {
            *h = output_h;
            *w = static_cast<int>((static_cast<long long>(picture_w) * output_h * 2 + picture_h) /
                                  (picture_h * 2LL));
        }
    }
    *x = (output_w - *w) / 2;
    *y = (output_h - *h) / 2;
    return scale;
}

// floor(a / b) for b > 0, so that a point left of or above the picture never rounds into it.
static int FloorDiv(long long a, long long b)
{
    return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b));
}

void TS_MouseCell(int *column, int *row)
{
    if (TS_TermIsOpen()) {
        TS_TermMouseCell(column, row);
        return;
    }
    int c = 0, r = 0;
    if (window != nullptr && renderer != nullptr) {
        int mx = 0, my = 0, ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetMouseState(&mx, &my);
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        // The mouse is reported in window units, the picture placed in output pixels; the two
        // differ on a high-DPI display.
        long long px = ww > 0 ? static_cast<long long>(mx) * ow / ww : mx;
        long long py = wh > 0 ? static_cast<long long>(my) * oh / wh : my;
        int x, y, w, h;
        TS_PicturePlacement(ow, oh, glyph_font->w * TS_SCREEN_W, glyph_font->h * TS_SCREEN_H, &x,
                            &y, &w, &h);
        if (w > 0 && h > 0) {
            c = FloorDiv((px - x) * TS_SCREEN_W, w);
            r = FloorDiv((py - y) * TS_SCREEN_H, h);
        }
    }
    *column = Clamp(c, 0, TS_SCREEN_W - 1);
    *row = Clamp(r, 0, TS_SCREEN_H - 1);
}

// --- Input ---------------------------------------------------------------------------------------

// Key codes by SDL scan code position 0-103; the modifiers are looked up separately.
// clang-format off
static const short scan_keys[104] = {
    0, 0, 0, 0,
    'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',          // 4-16
    'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z',          // 17-29
    '1', '2', '3', '4', '5', '6', '7', '8', '9', '0',                         // 30-39
    TS_KEY_ENTER, TS_KEY_ESCAPE, TS_KEY_BACKSPACE, TS_KEY_TAB, ' ',           // 40-44
    '-', '=', '[', ']', '\\', 0, ';', '\'', '`', ',', '.', '/',               // 45-56
    TS_KEY_CAPSLOCK,                                                          // 57
    TS_KEY_F1, TS_KEY_F2, TS_KEY_F3, TS_KEY_F4, TS_KEY_F5,                    // 58-62
    TS_KEY_F6, TS_KEY_F7, TS_KEY_F8, TS_KEY_F9, TS_KEY_F10,                   // 63-67
    TS_KEY_F11, TS_KEY_F12, TS_KEY_PRTSCR, TS_KEY_SCROLLLOCK, TS_KEY_PAUSE,   // 68-72
    TS_KEY_INS, TS_KEY_HOME, TS_KEY_PGUP, TS_KEY_DEL, TS_KEY_END, TS_KEY_PGDN, // 73-78
    TS_KEY_RIGHT, TS_KEY_LEFT, TS_KEY_DOWN, TS_KEY_UP, TS_KEY_NUMLOCK,        // 79-83
    '/', '*', '-', '+', TS_KEY_ENTER,                                         // 84-88 keypad
    TS_KEY_END, TS_KEY_DOWN, TS_KEY_PGDN, TS_KEY_LEFT, TS_KEY_KP5,            // 89-93 keypad 1-5
    TS_KEY_RIGHT, TS_KEY_HOME, TS_KEY_UP, TS_KEY_PGUP, TS_KEY_INS,            // 94-98 keypad 6-9, 0
    0, '\\', 0, 0, '=',                                                       // 99-103
};
// clang-format on

static int ScanKey(int scan)
{
    if (scan >= 0 && scan < 104)
        return scan_keys[scan];
    switch (scan) {
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return TS_KEY_CTRL;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return TS_KEY_SHIFT;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return TS_KEY_ALT;
    default:
        return 0;
    }
}

// The key code of one event, or -1 when the event is skipped.
static int Translate(SDL_Event *event)
{
    switch (event->type) {
    case SDL_QUIT:
        return TS_KEY_ESCAPE;

    case SDL_KEYDOWN: {
        if (IsFullScreenKey(event->key)) {
            if (event->key.repeat == 0) // a held key switches once
                ToggleFullScreen();
            return -1;
        }
        int k = ScanKey(event->key.keysym.scancode);
        int s = event->key.keysym.sym;
        // A printable position gives the layout's character, when that is one of the toolkit's
        // printable codes; keypad symbols and letters outside ASCII keep the position's code.
        int chosen = k >= 32 && k <= 126 && s >= 32 && s <= 126 ? s : k;
        if (key_mode == TS_KEYS_RAW)
            return k;
        // Only the editing keys count while text is typed. Their symbols are never printable,
        // so a printable position whose layout symbol is one of them gives that symbol.
        if (key_mode == TS_KEYS_TEXT)
            return s == 8 || s == 13 || s == 27 ? (k >= 32 && k <= 126 ? s : k) : -1;
        return chosen;
    }

    case SDL_TEXTINPUT: {
        if (key_mode != TS_KEYS_TEXT)
            return -1;
        const char *p = event->text.text;
        int c = TS_Utf8Next(&p);
        if (c == 0)
            return -1;
        return c > 127 ? c + TS_UNICODE_BASE : c;
    }

    case SDL_MOUSEMOTION: {
        int column, row;
        TS_MouseCell(&column, &row);
        if (column == mouse_column && row == mouse_row)
            return -1;
        mouse_column = column;
        mouse_row = row;
        return 0;
    }

    case SDL_MOUSEBUTTONDOWN: {
        int b = event->button.button;
        if (b > 15)
            return -1;
        if (b == SDL_BUTTON_LEFT)
            return TS_MOUSE_LEFT;
        if (b == SDL_BUTTON_MIDDLE)
            return TS_MOUSE_MIDDLE;
        if (b == SDL_BUTTON_RIGHT)
            return TS_MOUSE_RIGHT;
        return TS_MOUSE_RIGHT + b;
    }

    case SDL_MOUSEWHEEL:
        // A purely sideways turn is not a vertical one: it scrolls nothing.
        if (event->wheel.y == 0)
            return -1;
        return event->wheel.y > 0 ? TS_WHEEL_UP : TS_WHEEL_DOWN;

    default:
        return TranslatePad(event);
    }
}

int TS_NextKey(void)
{
    // Pump and take events directly rather than through SDL_PollEvent: a timed-out
    // SDL_WaitEventTimeout leaves SDL's end-of-poll marker on the queue, and SDL_PollEvent would
    // stop at that stale marker and hold back input that arrived since for one more pass.
    KeepPadEventsOn();
    if (TS_TermIsOpen()) {
        // The terminal's keys first; SDL's queue still brings the joysticks' events.
        int key = TS_TermNextKey(key_mode);
        if (key >= 0) {
            last_from_pad = false;
            return key;
        }
    }
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (raw_hook != nullptr && raw_hook(&event, raw_hook_data))
            continue;
        translated_from_pad = false;
        int key = Translate(&event);
        if (key >= 0) {
            last_from_pad = translated_from_pad;
            return key;
        }
    }
    int key = PadRepeat();
    if (key > 0)
        last_from_pad = true;
    return key;
}

int TS_ModifierHeld(int which)
{
    if (TS_TermIsOpen())
        return TS_TermModifierHeld(which);
    SDL_Keymod mods = SDL_GetModState();
    switch (which) {
    case 0:
        return (mods & KMOD_SHIFT) != 0;
    case 1:
        return (mods & KMOD_CTRL) != 0;
    case 2:
        return (mods & KMOD_ALT) != 0;
    default:
        return 0;
    }
}

static bool AnyCellBlinks(void)
{
    const unsigned char *cells = TS_ScreenBuffer();
    if (cells == nullptr)
        return false;
    for (int i = 1; i < TS_SCREEN_W * TS_SCREEN_H * 2; i += 2) {
        if (cells[i] & TS_ATTR_BLINK)
            return true;
    }
    return false;
}

static void TakeWakeUps(void);
static void StartWantedPadInput(void);
// Set by TS_WakeWait until a wait sees it: the wake-up's event may be taken by TS_NextKey before
// any wait, and the flag still ends the next one.
static SDL_atomic_t wake_requested;

void TS_WaitForEvent(int timeout_ms)
{
    StartWantedPadInput();
    if (SDL_AtomicSet(&wake_requested, 0) != 0) {
        TakeWakeUps();
        return;
    }
    int t = timeout_ms < 0 ? 0 : timeout_ms;
    if (AnyCellBlinks()) {
        int r = static_cast<int>(Now() % 250);
        if (t == 0 || t > 250 - r)
            t = 251 - r;
    }
    // A held controller direction repeats without any event.
    int repeat = PadRepeatDelay();
    if (repeat > 0 && (t == 0 || t > repeat))
        t = repeat;
    if (TS_TermIsOpen()) {
        // SDL's queue is looked at while a joystick is attached that the watch does not wake
        // for: without a watch, or while a window that owns the devices waits for any of them.
        bool sdl_polls = SDL_WasInit(SDL_INIT_JOYSTICK) != 0 && SDL_NumJoysticks() > 0 &&
                         (!input_watched || raw_hook != nullptr);
        TS_TermWait(t, sdl_polls);
        return;
    }
    // SDL's own wait sleeps in the system until input or the time-out; with no event record
    // given it leaves the event on the queue for TS_NextKey.
    if (t == 0)
        SDL_WaitEvent(nullptr);
    else
        SDL_WaitEventTimeout(nullptr, t);
    SDL_AtomicSet(&wake_requested, 0);
    TakeWakeUps();
}

// --- Wake-ups from other threads
// ------------------------------------------------------------------ A wake-up is a user event of
// this code: it ends a wait and translates to no key.
static const Sint32 WAKE_CODE = 0x66776b21;

void TS_WakeWait(void)
{
    SDL_AtomicSet(&wake_requested, 1);
    TS_TermWake(); // the terminal's wait sleeps on the terminal, not on SDL's queue
    SDL_Event event = {};
    event.type = SDL_USEREVENT;
    event.user.code = WAKE_CODE;
    SDL_PushEvent(&event);
}

static bool IsWakeUp(const SDL_Event &event)
{
    return event.type == SDL_USEREVENT && event.user.code == WAKE_CODE;
}

static int KeepAllButWakeUps(void *, SDL_Event *event)
{
    return IsWakeUp(*event) ? 0 : 1;
}

static void TakeWakeUps(void)
{
    SDL_FilterEvents(KeepAllButWakeUps, nullptr);
}

int TS_PassWanted(void)
{
    if (TS_TermInputPending())
        return 1;
    SDL_PumpEvents();
    // Wake-ups that came after the wait stay queued: they end the next wait at once.
    SDL_Event waiting[64];
    int count = SDL_PeepEvents(waiting, 64, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (int i = 0; i < count; ++i) {
        // SDL's end-of-poll marker, left by a timed-out wait, is no event of the program's.
        if (!IsWakeUp(waiting[i]) && waiting[i].type != SDL_POLLSENTINEL)
            return 1;
    }
    return AnyCellBlinks() && ((Now() / 250) % 2 == 0) != presented_blink_hidden;
}

void TS_SetKeyMode(TS_KeyMode mode)
{
    if (TS_TermIsOpen()) {
        key_mode = mode; // a terminal always reports typed text
        return;
    }
    if (mode == TS_KEYS_TEXT) {
        AskScreenKeyboard();
    } else {
        screen_keyboard_asked = false;
        if (SDL_IsTextInputActive())
            SDL_StopTextInput();
    }
    key_mode = mode;
}

TS_KeyMode TS_GetKeyMode(void)
{
    return key_mode;
}

void TS_SetRawEventHook(TS_RawEventHook hook, void *user_data)
{
    raw_hook = hook;
    raw_hook_data = hook != nullptr ? user_data : nullptr;
    // A window that owns the devices waits for any of them, plain joysticks too, which the watch
    // does not see: SDL polls them as it does without the watch.
    if (input_watched)
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, hook != nullptr ? "1" : "0");
}

// --- Game controllers ----------------------------------------------------------------------------

// A controller that drives the toolkit, and where its left stick was last seen.
struct PadDevice {
    SDL_GameController *controller; // opened here; closed when it goes or input stops
    SDL_JoystickID id;
    int stick_x, stick_y;
    int stick_key; // the arrow the stick points at, 0 in the dead zone
};

static bool pad_input; // the game-controller subsystem is held for navigation
static std::vector<PadDevice> pads;
// The direction held (held_key): by which controller, by which D-pad button (-1: the stick), and
// when it repeats next.
static SDL_JoystickID held_pad;
static int held_button;
static unsigned held_next;
static int (*test_screen_keyboard)(void);
static void (*device_listener)(void); // see TS_SetJoystickDeviceListener
// The platform's input watch (input_watched) wakes the wait for controller input, so that SDL
// need not poll the devices every millisecond while the screen rests; they are read once per
// batch instead.
static Uint32 wake_event;        // the event type of the watch's wake-ups; 0 before the first start
static SDL_atomic_t wake_posted; // a wake-up is queued and not yet taken

static PadDevice *FindPad(SDL_JoystickID id)
{
    for (PadDevice &pad : pads) {
        if (pad.id == id)
            return &pad;
    }
    return nullptr;
}

// Called by the watch's thread: queues one wake-up for the wait, unless one is queued already.
static void WakeForInput(void)
{
    if (SDL_AtomicCAS(&wake_posted, 0, 1)) {
        SDL_Event event;
        SDL_zero(event);
        event.type = wake_event;
        SDL_PushEvent(&event);
        TS_TermWake(); // the terminal's wait sleeps on the terminal, not on SDL's queue
    }
}

// Hands the watch the device files of the driving controllers (virtual ones have none).
static void WatchPadFiles(void)
{
    if (!input_watched)
        return;
    std::vector<const char *> paths;
    for (const PadDevice &pad : pads) {
        const char *path = SDL_GameControllerPath(pad.controller);
        if (path != nullptr)
            paths.push_back(path);
    }
    PL_WatchInputFiles(paths.data(), static_cast<int>(paths.size()));
}

// Opens the device at index when it is a game controller not yet driving; a plain joystick is
// left alone.
static void OpenPad(int device_index)
{
    if (!SDL_IsGameController(device_index))
        return;
    if (FindPad(SDL_JoystickGetDeviceInstanceID(device_index)) != nullptr)
        return;
    SDL_GameController *controller = SDL_GameControllerOpen(device_index);
    if (controller == nullptr)
        return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    pads.push_back(PadDevice{controller, id, 0, 0, 0});
    WatchPadFiles();
}

static void ClosePad(SDL_JoystickID id)
{
    for (size_t i = 0; i < pads.size(); ++i) {
        if (pads[i].id == id) {
            SDL_GameControllerClose(pads[i].controller);
            pads.erase(pads.begin() + static_cast<long>(i));
            WatchPadFiles();
            break;
        }
    }
    if (held_key != 0 && held_pad == id)
        held_key = 0;
}

int TS_StartPadInput(void)
{
    if (pad_input)
        return 1;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return 0;
    pad_input = true;
    if (wake_event == 0) {
        Uint32 type = SDL_RegisterEvents(1);
        wake_event = type != static_cast<Uint32>(-1) ? type : 0;
    }
    // Without a watch (Windows) SDL keeps polling the devices itself while the wait sleeps.
    if (wake_event != 0 && PL_StartInputWatch(WakeForInput)) {
        input_watched = true;
        SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    }
    // The devices already attached; those attached later announce themselves.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        OpenPad(i);
    return 1;
}

// Asked for by TS_StartPadInputSoon and not yet started.
static bool pad_wanted;

void TS_StartPadInputSoon(void)
{
    if (!pad_input)
        pad_wanted = true;
}

static void StartWantedPadInput(void)
{
    if (!pad_wanted)
        return;
    pad_wanted = false;
    // Without them the setup is still driven by keyboard and mouse.
    if (!TS_StartPadInput())
        fprintf(stderr, "Game controllers cannot drive the setup: %s\n", SDL_GetError());
}

void TS_StopPadInput(void)
{
    pad_wanted = false;
    if (!pad_input)
        return;
    if (input_watched) {
        PL_StopInputWatch();
        SDL_ResetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS);
        input_watched = false;
    }
    for (PadDevice &pad : pads)
        SDL_GameControllerClose(pad.controller);
    pads.clear();
    held_key = 0;
    pad_input = false;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void TS_SetJoystickDeviceListener(void (*listener)(void))
{
    device_listener = listener;
}

int TS_PadCount(void)
{
    return static_cast<int>(pads.size());
}

int TS_LastKeyFromPad(void)
{
    return last_from_pad ? 1 : 0;
}

// The capture, calibration and device-choice windows turn joystick (and controller) events off
// when they end, and without them SDL neither reads the devices nor reports a hot-plug. They are
// back on before every batch while no such window holds the devices; then the devices are read.
static void KeepPadEventsOn(void)
{
    if (!pad_input || raw_hook != nullptr)
        return;
    // Asked of one event each: SDL's own query answers "on" while any event of the set is, and
    // the gamepad window keeps the device arrivals on after a capture turned the rest off.
    // Controller events come from the joystick's, so those must be on too.
    if (SDL_EventState(SDL_JOYBUTTONDOWN, SDL_QUERY) != SDL_ENABLE)
        SDL_JoystickEventState(SDL_ENABLE);
    if (SDL_EventState(SDL_CONTROLLERBUTTONDOWN, SDL_QUERY) != SDL_ENABLE)
        SDL_GameControllerEventState(SDL_ENABLE);
    // With the watch, SDL reads the devices here, not in every pump. A wake-up for input that
    // arrives from now on is queued anew.
    if (input_watched) {
        SDL_AtomicSet(&wake_posted, 0);
        SDL_JoystickUpdate();
    }
}

// The code as the current mode lets a controller give it, or -1. A window that owns the devices
// (it installed a raw hook) gets nothing; a key capture gets only Escape, which cancels it; text
// entry gets only Enter and Escape, as from the keyboard.
static int PadCodeAllowed(int code)
{
    if (raw_hook != nullptr)
        return -1;
    if (key_mode == TS_KEYS_RAW)
        return code == TS_KEY_ESCAPE ? code : -1;
    if (key_mode == TS_KEYS_TEXT)
        return code == TS_KEY_ENTER || code == TS_KEY_ESCAPE ? code : -1;
    return code;
}

static int PadButtonKey(int button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return TS_KEY_ENTER;
    case SDL_CONTROLLER_BUTTON_B:
        return TS_KEY_ESCAPE;
    case SDL_CONTROLLER_BUTTON_Y:
        return TS_PAD_ACTIONS;
    case SDL_CONTROLLER_BUTTON_START:
        return TS_KEY_F10;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return TS_KEY_PGUP;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return TS_KEY_PGDN;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return TS_KEY_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return TS_KEY_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return TS_KEY_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return TS_KEY_RIGHT;
    default:
        return 0;
    }
}

// The arrow a stick position points at: along its larger axis, once past the dead zone.
static int StickKey(int x, int y)
{
    int ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
    if (ax <= TS_PAD_DEAD_ZONE && ay <= TS_PAD_DEAD_ZONE)
        return 0;
    if (ax >= ay)
        return x < 0 ? TS_KEY_LEFT : TS_KEY_RIGHT;
    return y < 0 ? TS_KEY_UP : TS_KEY_DOWN;
}

// The joystick's own event of a controller's press, which SDL queues after the controller's.
struct JoystickPress {
    SDL_JoystickID which;
    int button;
    bool dropped;
};

static int KeepAllButPress(void *user_data, SDL_Event *event)
{
    JoystickPress *press = static_cast<JoystickPress *>(user_data);
    if (press->dropped || event->type != SDL_JOYBUTTONDOWN ||
        event->jbutton.which != press->which || event->jbutton.button != press->button)
        return 1;
    press->dropped = true;
    return 0;
}

// A press that became a key is used up. A window it opens that waits for a device's press (the
// device choice, a joystick's button capture or calibration) sees the joystick's events first,
// and would otherwise take the joystick's half of that same press as its answer.
static void DropJoystickPress(const PadDevice *pad, int button)
{
    SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForButton(
        pad->controller, static_cast<SDL_GameControllerButton>(button));
    if (bind.bindType != SDL_CONTROLLER_BINDTYPE_BUTTON)
        return;
    JoystickPress press{pad->id, bind.value.button, false};
    SDL_FilterEvents(KeepAllButPress, &press);
}

static int Hold(int key, SDL_JoystickID pad, int button)
{
    held_key = key;
    held_pad = pad;
    held_button = button;
    held_next = Now() + TS_PAD_REPEAT_DELAY;
    translated_from_pad = true;
    return key;
}

static int TranslatePad(SDL_Event *event)
{
    if (wake_event != 0 && event->type == wake_event)
        return -1; // the devices were read before this batch
    switch (event->type) {
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        if (device_listener != nullptr)
            device_listener();
        return -1;

    case SDL_CONTROLLERDEVICEADDED:
        if (pad_input)
            OpenPad(event->cdevice.which);
        return -1;

    case SDL_CONTROLLERDEVICEREMOVED:
        ClosePad(event->cdevice.which);
        return -1;

    case SDL_CONTROLLERBUTTONDOWN: {
        const PadDevice *pad = FindPad(event->cbutton.which);
        if (pad == nullptr)
            return -1;
        int button = event->cbutton.button;
        int key = PadCodeAllowed(PadButtonKey(button));
        if (key <= 0)
            return -1;
        DropJoystickPress(pad, button);
        if (button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT)
            return Hold(key, event->cbutton.which, button);
        translated_from_pad = true;
        return key;
    }

    case SDL_CONTROLLERBUTTONUP:
        if (held_key != 0 && held_pad == event->cbutton.which &&
            held_button == event->cbutton.button)
            held_key = 0;
        return -1;

    case SDL_CONTROLLERAXISMOTION: {
        PadDevice *pad = FindPad(event->caxis.which);
        if (pad == nullptr)
            return -1;
        if (event->caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            pad->stick_x = event->caxis.value;
        else if (event->caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            pad->stick_y = event->caxis.value;
        else
            return -1;
        // Only a change of direction counts; a stick pushed while a window owned the devices
        // moves nothing until it points elsewhere.
        int key = StickKey(pad->stick_x, pad->stick_y);
        if (key == pad->stick_key)
            return -1;
        pad->stick_key = key;
        if (key == 0) {
            if (held_key != 0 && held_pad == pad->id && held_button == -1)
                held_key = 0;
            return -1;
        }
        if (PadCodeAllowed(key) < 0)
            return -1;
        return Hold(key, pad->id, -1);
    }

    default:
        return -1;
    }
}

// The held direction once its repeat is due, else -1. A direction the mode no longer lets
// through stops being held.
static int PadRepeat(void)
{
    if (held_key == 0)
        return -1;
    if (PadCodeAllowed(held_key) < 0) {
        held_key = 0;
        return -1;
    }
    unsigned now = Now();
    if (static_cast<int>(now - held_next) < 0)
        return -1;
    held_next = now + TS_PAD_REPEAT_PERIOD;
    return held_key;
}

// Milliseconds until the held direction repeats (at least 1), or 0 when none is held.
static int PadRepeatDelay(void)
{
    if (held_key == 0)
        return 0;
    int left = static_cast<int>(held_next - Now());
    return left < 1 ? 1 : left;
}

static int HasScreenKeyboard(void)
{
    if (test_screen_keyboard != nullptr)
        return test_screen_keyboard();
    return SDL_HasScreenKeyboardSupport() ? 1 : 0;
}

// Starts text input. SDL opens the system's on-screen keyboard with it where there is one; the
// setup wants it only when a controller started the entry, since a keyboard is there otherwise.
// SDL releases that know the hint honour it; older ones always open the keyboard they have.
static void AskScreenKeyboard(void)
{
    screen_keyboard_asked = last_from_pad && HasScreenKeyboard();
    SDL_SetHint("SDL_ENABLE_SCREEN_KEYBOARD", screen_keyboard_asked ? "1" : "0");
    if (!SDL_IsTextInputActive() || screen_keyboard_asked)
        SDL_StartTextInput();
}

int TS_ScreenKeyboardAsked(void)
{
    return screen_keyboard_asked ? 1 : 0;
}

void TS_SetScreenKeyboardForTest(int (*has_support)(void))
{
    test_screen_keyboard = has_support;
}

// --- Key names and strings -----------------------------------------------------------------------

struct KeyNameEntry {
    int key;
    const char *name;
};

// Names for keys whose layout name is missing, too long or not shown by the code page.
static const KeyNameEntry fallback_names[] = {
    {127, "BACKSP"}, {9, "TAB"},      {210, "INS"},   {211, "DEL"},   {201, "PGUP"},  {209, "PGDN"},
    {13, "ENTER"},   {27, "ESC"},     {187, "F1"},    {188, "F2"},    {189, "F3"},    {190, "F4"},
    {191, "F5"},     {192, "F6"},     {193, "F7"},    {194, "F8"},    {195, "F9"},    {196, "F10"},
    {215, "F11"},    {216, "F12"},    {199, "HOME"},  {207, "END"},   {45, "-"},      {61, "="},
    {197, "NUMLCK"}, {198, "SCRLCK"}, {255, "PAUSE"}, {217, "PRTSC"}, {173, "UP"},    {175, "DOWN"},
    {172, "LEFT"},   {174, "RIGHT"},  {184, "ALT"},   {184, "ALT"},   {182, "SHIFT"}, {186, "CAPS"},
    {157, "CTRL"},   {204, "NUM5"},   {32, "SPACE"},  {97, "A"},      {98, "B"},      {99, "C"},
    {100, "D"},      {101, "E"},      {102, "F"},     {103, "G"},     {104, "H"},     {105, "I"},
    {106, "J"},      {107, "K"},      {108, "L"},     {109, "M"},     {110, "N"},     {111, "O"},
    {112, "P"},      {113, "Q"},      {114, "R"},     {115, "S"},     {116, "T"},     {117, "U"},
    {118, "V"},      {119, "W"},      {120, "X"},     {121, "Y"},     {122, "Z"},     {48, "0"},
    {49, "1"},       {50, "2"},       {51, "3"},      {52, "4"},      {53, "5"},      {54, "6"},
    {55, "7"},       {56, "8"},       {57, "9"},      {91, "["},      {93, "]"},      {59, ";"},
    {96, "`"},       {44, ","},       {46, "."},      {47, "/"},      {92, "\\"},     {39, "'"},
};
static_assert(sizeof(fallback_names) / sizeof(fallback_names[0]) == 84);

// A layout's key name fits when it is at most 6 code points, all shown by the code page.
static bool NameFits(const char *name)
{
    int count = 0;
    const char *p = name;
    for (;;) {
        const char *before = p;
        int c = TS_Utf8Next(&p);
        if (c == 0)
            return *before == '\0' && count <= 6; // a malformed name does not fit
        if (TS_GlyphForCodePoint(c) < 0)
            return false;
        ++count;
    }
}

static int (*test_layout)(int scan);

// The symbol the current layout gives the key at a scan-code position.
static SDL_Keycode LayoutSymbol(int scan)
{
    if (test_layout != nullptr)
        return test_layout(scan);
    SDL_Keycode symbol = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scan));
    // Without SDL's video (the terminal screen) there is no key map: the position's own name.
    if (symbol == SDLK_UNKNOWN && scan != SDL_SCANCODE_UNKNOWN)
        symbol = SDL_SCANCODE_TO_KEYCODE(scan);
    return symbol;
}

void TS_SetLayoutForTest(int (*symbol_at)(int scan))
{
    test_layout = symbol_at;
}

void TS_KeyName(int key, char *buffer, size_t size)
{
    const char *name = nullptr;
    // The layout's own long name of a keypad key ("Keypad *"), in short form ("KP *").
    char keypad[16] = "";
    if (key == TS_KEY_ENTER) {
        name = "ENTER";
    } else if (key == TS_KEY_ESCAPE) {
        name = "ESC";
    } else {
        for (int scan = 0; scan < 104; ++scan) {
            if (scan_keys[scan] != key)
                continue;
            const char *layout = SDL_GetKeyName(LayoutSymbol(scan));
            if (NameFits(layout))
                name = layout;
            else if (strncmp(layout, "Keypad ", 7) == 0)
                TS_Format(keypad, sizeof(keypad), "KP %s", layout + 7);
            break;
        }
    }
    if (name == nullptr) {
        for (const KeyNameEntry &e : fallback_names) {
            if (e.key == key) {
                name = e.name;
                break;
            }
        }
    }
    // The keypad's symbol keys and printable codes that no position gives (a layout's character
    // read in normal mode) have no table entry; a binding must still show a name, never a code.
    char printable[2] = {static_cast<char>(key), '\0'};
    if (name == nullptr && keypad[0] != '\0' && NameFits(keypad))
        name = keypad;
    else if (name == nullptr && key > 32 && key < 127)
        name = printable;
    if (name == nullptr) {
        TS_Format(buffer, size, "??%i", key);
        return;
    }
    TS_CopyString(buffer, name, size);
    for (char *p = buffer; size > 0 && *p; ++p) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
}

void TS_CopyString(char *dst, const char *src, size_t size)
{
    if (size == 0)
        return;
    strncpy(dst, src, size - 1);
    dst[size - 1] = '\0';
}

int TS_FormatV(char *buffer, size_t size, const char *format, va_list args)
{
    if (size == 0)
        return 0;
    int n = vsnprintf(buffer, size, format, args);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buffer[size - 1] = '\0';
        return static_cast<int>(size - 1);
    }
    return n;
}

int TS_Format(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = TS_FormatV(buffer, size, format, args);
    va_end(args);
    return n;
}
