// ts_errorwin: lays the text out in cells, paints them with the 8 x 16 glyphs into a picture of
// the window's size, and shows it until the player dismisses the window.
#include "ui/ts_errorwin.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "ui/ts_fonts.h"
#include "ui/ts_sdl.h"
#include "ui/ts_utf8.h"

namespace
{

constexpr int GLYPH_W = 8, GLYPH_H = 16;
constexpr int MOST_COLUMNS = 72, MOST_LINES = 20;
constexpr int MARGIN = 2; // columns left and right of the text

// Text colours as the toolkit's palette has them.
constexpr Uint32 BLUE = 0x0000AA, WHITE = 0xFFFFFF, BRIGHT_GREEN = 0x55FF55, BRIGHT_CYAN = 0x55FFFF;

struct Cell {
    unsigned char glyph;
    Uint32 colour;
};
using Line = std::vector<Cell>;

// The text's code points as code page 437 glyphs ('?' for those without one), cut into lines at
// '\n' and wrapped at the last space within MOST_COLUMNS (or hard at it).
std::vector<Line> LayOut(const char *text)
{
    std::vector<Line> lines(1);
    const char *p = text;
    int c;
    while ((c = TS_Utf8Next(&p)) > 0) {
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        int glyph = TS_GlyphForCodePoint(c);
        lines.back().push_back(Cell{static_cast<unsigned char>(glyph >= 0 ? glyph : '?'), WHITE});
        if (static_cast<int>(lines.back().size()) > MOST_COLUMNS) {
            Line &full = lines.back();
            size_t cut = MOST_COLUMNS;
            for (size_t i = MOST_COLUMNS; i > 0; --i) {
                if (full[i].glyph == ' ') {
                    cut = i;
                    break;
                }
            }
            Line rest(full.begin() + static_cast<long>(cut) + (full[cut].glyph == ' ' ? 1 : 0),
                      full.end());
            full.resize(cut);
            lines.push_back(rest);
        }
    }
    if (lines.size() > MOST_LINES) {
        lines.resize(MOST_LINES);
    }
    return lines;
}

Line Text(const char *ascii, Uint32 colour)
{
    Line line;
    for (const char *p = ascii; *p != '\0'; ++p) {
        line.push_back(Cell{static_cast<unsigned char>(*p), colour});
    }
    return line;
}

// The toolkit's close action as its message windows show it: " ESC=Close ".
Line CloseHint()
{
    Line hint = Text(" ", WHITE);
    Line key = Text("ESC", BRIGHT_GREEN), equals = Text("=", BRIGHT_CYAN);
    Line label = Text("Close ", WHITE);
    hint.insert(hint.end(), key.begin(), key.end());
    hint.insert(hint.end(), equals.begin(), equals.end());
    hint.insert(hint.end(), label.begin(), label.end());
    return hint;
}

void PaintLine(SDL_Surface *picture, const Line &line, int column, int row)
{
    Uint8 *pixels = static_cast<Uint8 *>(picture->pixels);
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char *bits = TS_FONT_NORMAL_DATA + line[i].glyph * GLYPH_H;
        for (int y = 0; y < GLYPH_H; ++y) {
            Uint32 *out =
                reinterpret_cast<Uint32 *>(pixels + (row * GLYPH_H + y) * picture->pitch) +
                (column + static_cast<int>(i)) * GLYPH_W;
            for (int x = 0; x < GLYPH_W; ++x) {
                out[x] = (bits[y] >> x) & 1 ? line[i].colour : BLUE;
            }
        }
    }
}

// The whole window's picture: a blank row, the text, a blank row and the centred close hint.
SDL_Surface *Paint(const std::vector<Line> &lines)
{
    Line hint = CloseHint();
    int columns = static_cast<int>(hint.size());
    for (const Line &line : lines) {
        columns = std::max(columns, static_cast<int>(line.size()));
    }
    columns += 2 * MARGIN;
    int rows = static_cast<int>(lines.size()) + 4;
    SDL_Surface *picture = SDL_CreateRGBSurfaceWithFormat(0, columns * GLYPH_W, rows * GLYPH_H, 32,
                                                          SDL_PIXELFORMAT_XRGB8888);
    if (picture == nullptr) {
        return nullptr;
    }
    SDL_FillRect(picture, nullptr, BLUE);
    for (size_t i = 0; i < lines.size(); ++i) {
        PaintLine(picture, lines[i], MARGIN, 1 + static_cast<int>(i));
    }
    PaintLine(picture, hint, (columns - static_cast<int>(hint.size())) / 2, rows - 2);
    return picture;
}

void Show(SDL_Window *window, SDL_Surface *picture)
{
    SDL_Surface *target = SDL_GetWindowSurface(window);
    if (target != nullptr && SDL_BlitSurface(picture, nullptr, target, nullptr) == 0) {
        SDL_UpdateWindowSurface(window);
    }
}

bool Dismisses(const SDL_Event &event, Uint32 id)
{
    switch (event.type) {
    case SDL_QUIT:
        return true;
    case SDL_WINDOWEVENT:
        return event.window.windowID == id && event.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_KEYDOWN: {
        SDL_Keycode key = event.key.keysym.sym;
        return event.key.windowID == id && (key == SDLK_ESCAPE || key == SDLK_RETURN ||
                                            key == SDLK_KP_ENTER || key == SDLK_SPACE);
    }
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID == id;
    default:
        return false;
    }
}

} // namespace

int TS_ShowErrorWindow(const char *title, const char *text)
{
    bool started = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        return 0;
    }
    int shown = 0;
    SDL_Window *window = nullptr;
    SDL_Surface *picture = nullptr;
    // Nobody could see the window, let alone dismiss it.
    if (!TS_DriverDrawsNowhere(SDL_GetCurrentVideoDriver())) {
        picture = Paint(LayOut(text));
    }
    if (picture != nullptr) {
        window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, picture->w,
                                  picture->h, 0);
    }
    if (window != nullptr) {
        Uint32 id = SDL_GetWindowID(window);
        // Input meant for the screen's window must not dismiss this one.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_RaiseWindow(window);
        Show(window, picture);
        SDL_Event event;
        while (SDL_WaitEvent(&event) && !Dismisses(event, id)) {
            if (event.type == SDL_WINDOWEVENT && event.window.windowID == id) {
                Show(window, picture);
            }
        }
        SDL_DestroyWindow(window);
        shown = 1;
    }
    if (picture != nullptr) {
        SDL_FreeSurface(picture);
    }
    if (started) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return shown;
}
