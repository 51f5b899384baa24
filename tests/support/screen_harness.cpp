/*
 * Opens the toolkit's screen, puts input into SDL's event queue and turns the resulting cell
 * buffer back into strings. The input methods only queue events or change SDL's mouse and modifier
 * state; nothing reacts until Keys or a main loop takes the events through TS_NextKey. The reading
 * methods decode the buffer as it stands, so a test must let the toolkit handle its input and draw
 * before it reads.
 */
#include "tests/support/screen_harness.h"

#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_utf8.h"
#include "tests/support/fixtures.h"

#include <cstdlib>
#include <cstring>

namespace fixtures
{

ScreenHarness::ScreenHarness(const char *font)
{
    fixtures::SetEnv("SDL_VIDEODRIVER", "dummy", false);
    // The old value is copied before SetEnv, which may invalidate the pointer getenv returned.
    // had_font_ keeps an unset variable apart from one set to an empty string.
    const char *old = getenv("RIZADUZUDI_FONT");
    had_font_ = old != nullptr;
    if (had_font_)
        old_font_ = old;
    fixtures::SetEnv("RIZADUZUDI_FONT", font);
    ok_ = TS_ScreenOpen() != 0;
    if (ok_)
        Flush(); // window events of the opening are not the test's input
}

ScreenHarness::~ScreenHarness()
{
    // Key mode, event hook and modifiers are put back while the screen is still open. The font
    // variable below is restored even when opening failed, because the constructor had changed it
    // by then.
    if (ok_) {
        TS_SetKeyMode(TS_KEYS_NORMAL);
        TS_SetRawEventHook(nullptr, nullptr);
        SDL_SetModState(KMOD_NONE);
        TS_ScreenClose();
    }
    if (had_font_)
        fixtures::SetEnv("RIZADUZUDI_FONT", old_font_.c_str());
    else
        fixtures::UnsetEnv("RIZADUZUDI_FONT");
}

int ScreenHarness::Char(int x, int y) const
{
    // A cell takes two entries, character then attribute: column 2 of row 1 is at (80 + 2) * 2 =
    // 164, its attribute at 165. The position is not checked, so it must lie on the screen.
    return TS_ScreenBuffer()[(y * TS_SCREEN_W + x) * 2];
}

int ScreenHarness::Attr(int x, int y) const
{
    return TS_ScreenBuffer()[(y * TS_SCREEN_W + x) * 2 + 1];
}

std::string ScreenHarness::Row(int y, int x, int w) const
{
    if (w < 0)
        w = TS_SCREEN_W - x;
    std::string out;
    // Too large a width stops at the screen's edge: Row(0, 78, 10) returns two characters.
    for (int c = x; c < x + w && c < TS_SCREEN_W; ++c) {
        int ch = Char(c, y);
        char bytes[4];
        char *end = TS_Utf8Put(bytes, ch == 0 ? ' ' : TS_CODE_PAGE_TABLE[ch]);
        out.append(bytes, end - bytes);
    }
    return out;
}

std::string ScreenHarness::Text() const
{
    std::string out;
    for (int y = 0; y < TS_SCREEN_H; ++y)
        out += Row(y) + "\n";
    return out;
}

std::string ScreenHarness::Colours(bool background) const
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (int y = 0; y < TS_SCREEN_H; ++y) {
        // Attribute 0x1F gives 'F' as foreground and '1' as background.
        for (int x = 0; x < TS_SCREEN_W; ++x)
            out += hex[background ? Attr(x, y) >> 4 : Attr(x, y) & 15];
        out += '\n';
    }
    return out;
}

bool ScreenHarness::Find(const std::string &utf8, int *x, int *y) const
{
    for (int r = 0; r < TS_SCREEN_H; ++r) {
        std::string row = Row(r);
        size_t at = row.find(utf8);
        // find answers in bytes, while a column is a count of characters. With one two-byte
        // character and a space before the match, at is 3 but the column is 2. When nothing
        // matches, *x and *y keep their values.
        if (at == std::string::npos)
            continue;
        *x = TS_Utf8Length(row.substr(0, at).c_str());
        *y = r;
        return true;
    }
    return false;
}

// Pushes one key event; by default the symbol is that of the position in SDL's current key map
// (US on the dummy driver).
static void PushKeyEvent(Uint32 type, SDL_Scancode scan, SDL_Keycode sym, Uint16 mod)
{
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = SDL_GetWindowID(TS_HostWindow());
    e.key.keysym.scancode = scan;
    e.key.keysym.sym = sym == SDLK_UNKNOWN ? SDL_GetKeyFromScancode(scan) : sym;
    e.key.keysym.mod = mod;
    // A pushed event does not change SDL's own keyboard state, so mod travels only inside the
    // event. Code that asks SDL for held modifiers sees those set by HoldModifiers.
    SDL_PushEvent(&e);
}

void ScreenHarness::KeyDown(SDL_Scancode scan, SDL_Keycode sym, Uint16 mod)
{
    PushKeyEvent(SDL_KEYDOWN, scan, sym, mod);
}

void ScreenHarness::Key(SDL_Scancode scan, SDL_Keycode sym, Uint16 mod)
{
    PushKeyEvent(SDL_KEYDOWN, scan, sym, mod);
    PushKeyEvent(SDL_KEYUP, scan, sym, mod);
}

void ScreenHarness::Type(const char *utf8)
{
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(TS_HostWindow());
    // The zeroed event supplies the terminator after a full copy. Longer text is cut by bytes, not
    // by characters.
    strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    SDL_PushEvent(&e);
}

void ScreenHarness::MoveMouse(int px, int py)
{
    // Warping updates SDL's own mouse state (which TS_MouseCell reads) and queues the motion.
    SDL_WarpMouseInWindow(TS_HostWindow(), px, py);
}

void ScreenHarness::MoveMouseToCell(int column, int row)
{
    // The middle of the cell where the present places the picture (the dummy driver's window
    // units are its output pixels).
    int w = 0, h = 0;
    SDL_GetWindowSize(TS_HostWindow(), &w, &h);
    const TS_Font *font = TS_ScreenFont();
    int fw = font ? font->w : 8, fh = font ? font->h : 16;
    int x0, y0, pw, ph;
    TS_PicturePlacement(w, h, fw * TS_SCREEN_W, fh * TS_SCREEN_H, &x0, &y0, &pw, &ph);
    // Doubling the units reaches the middle without fractions: in a 640-pixel-wide picture at x0 =
    // 0, column 3 gives 7 * 640 / 160 = 28, inside its pixels 24 to 31. Multiplying before
    // dividing keeps this right for scaled pictures too.
    MoveMouse(x0 + (column * 2 + 1) * pw / (TS_SCREEN_W * 2),
              y0 + (row * 2 + 1) * ph / (TS_SCREEN_H * 2));
}

void ScreenHarness::Click(int button)
{
    // The position comes from SDL's mouse state, so MoveMouse or MoveMouseToCell has to come
    // first.
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(TS_HostWindow());
    e.button.button = static_cast<Uint8>(button);
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void ScreenHarness::Wheel(int dy, int dx)
{
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(TS_HostWindow());
    e.wheel.x = dx;
    e.wheel.y = dy;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void ScreenHarness::Quit()
{
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void ScreenHarness::HoldModifiers(SDL_Keymod mods)
{
    SDL_SetModState(mods);
}

std::vector<int> ScreenHarness::Keys(int limit)
{
    std::vector<int> keys;
    for (int i = 0; i < limit; ++i) {
        int k = TS_NextKey();
        // Only -1 ends the list; a code of 0 is kept. When limit is reached first, the remaining
        // events stay queued.
        if (k == -1)
            break;
        keys.push_back(k);
    }
    return keys;
}

void ScreenHarness::Flush()
{
    // Pumping first brings waiting driver events into the queue, so that they are dropped too
    // instead of turning up later.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

bool ScreenHarness::SaveImage(const std::string &path)
{
    TS_PresentAll();
    SDL_Surface *surface = TS_ScreenSurface();
    return surface != nullptr && SDL_SaveBMP(surface, path.c_str()) == 0;
}

} // namespace fixtures
