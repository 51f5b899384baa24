// The tests' way of seeing the screen: opens the real screen on SDL's dummy video driver, feeds
// it input events and reads the cell buffer back as text (code page 437 shown as UTF-8) and as
// colours, and saves the rendered picture for a person to look at.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace fixtures
{

// The name of the renderer drawing into window ("" when there is no window or it has none).
inline const char *RendererName(SDL_Window *window)
{
    SDL_Renderer *renderer = window != nullptr ? SDL_GetRenderer(window) : nullptr;
    SDL_RendererInfo info;
    return renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "";
}

// Opens the screen for its lifetime (TS_ScreenOpen) and closes it at the end (TS_ScreenClose).
// The font is fixed by RIZADUZUDI_FONT ("normal" unless another is given), so every test sees a
// 640 x 400 window with 8 x 16 cells. Only one harness may exist at a time.
class ScreenHarness
{
  public:
    explicit ScreenHarness(const char *font = "normal");
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness &) = delete;
    ScreenHarness &operator=(const ScreenHarness &) = delete;

    // True when the screen opened.
    bool ok() const { return ok_; }

    // --- Reading the cells ---
    // The whole screen: 25 lines of 80 characters, each ended by '\n'. A cell holding 0 (never
    // drawn) reads as a space; every other glyph as its Unicode character.
    std::string Text() const;
    // One row, w cells from column x (the rest of the row by default), trailing spaces kept.
    std::string Row(int y, int x = 0, int w = -1) const;
    // The character (code page 437 byte) and attribute of a cell.
    int Char(int x, int y) const;
    int Attr(int x, int y) const;
    int Fg(int x, int y) const { return Attr(x, y) & 15; }
    int Bg(int x, int y) const { return (Attr(x, y) >> 4) & 7; }
    // The colours: 25 lines of 80 hex digits each ended by '\n', one digit per cell:
    // the foreground, or with background true the background with blink as bit 3 (0-F).
    std::string Colours(bool background = false) const;
    // First cell (row-major) where text begins on one row; false when it is nowhere.
    bool Find(const std::string &utf8, int *x, int *y) const;

    // --- Input: events are queued; TS_NextKey (or the main loop) takes them ---
    // A key press and release at an SDL scan-code position; sym is the layout's symbol (the
    // US symbol of the position by default).
    void Key(SDL_Scancode scan, SDL_Keycode sym = SDLK_UNKNOWN, Uint16 mod = KMOD_NONE);
    void KeyDown(SDL_Scancode scan, SDL_Keycode sym = SDLK_UNKNOWN, Uint16 mod = KMOD_NONE);
    // A text-input event carrying utf8 (at most 31 bytes).
    void Type(const char *utf8);
    // Moves the mouse to a window position (one motion event), or to the middle of a cell.
    void MoveMouse(int px, int py);
    void MoveMouseToCell(int column, int row);
    // Press and release of SDL button number b at the mouse's position.
    void Click(int button);
    void Wheel(int dy, int dx = 0);
    void Quit();
    // Held modifiers as TS_ModifierHeld will see them (KMOD_NONE releases them).
    void HoldModifiers(SDL_Keymod mods);

    // Codes from TS_NextKey until it answers -1 (at most limit of them).
    std::vector<int> Keys(int limit = 100);
    // Drops every queued event.
    void Flush();

    // --- Pictures ---
    // Presents the whole screen and writes the rendered surface as a BMP file. True on success.
    bool SaveImage(const std::string &path);

  private:
    bool ok_;
    std::string old_font_;
    bool had_font_;
};

} // namespace fixtures
