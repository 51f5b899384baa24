/*
 * Draws text screens into a memory grid where each cell is a glyph byte followed by a colour byte.
 * The cursor, the colours and the clip stack are file-wide state that the writers share.
 * TS_PutGlyph, TS_PutControl and TS_PutLine ignore clip areas and may scroll the grid; the TS_Draw
 * functions consult the top clip area and use the same writer with scrolling held off.
 * TS_ScreenBufferCreate must come first: with no buffer, the cursor still moves but no cell is
 * stored.
 */
#include "ui/ts_screen.h"

#include <cstring>
#include <string>

#include "ui/ts_utf8.h"

// Indexed by row kind, then column: 0 is the left edge, 1 the inside, 3 the right edge. The middle
// row's inside is a blank, so drawing a frame also clears what it encloses.
const unsigned char TS_FRAME_GLYPHS[4][4] = {
    {218, 196, 194, 191}, // top
    {179, 32, 179, 179},  // middle
    {195, 196, 197, 180}, // separator
    {192, 196, 193, 217}, // bottom
};

enum { ROW_BYTES = TS_SCREEN_W * 2 };

static unsigned char cells[TS_SCREEN_W * TS_SCREEN_H * 2];
static unsigned char *buffer; // cells while the screen is open, else NULL

static int cursor_x, cursor_y;
static int fg = 7, bg = 0;

// While a clipped primitive draws, reaching the end of row 24 must not scroll the whole buffer:
// that would move cells outside the clip area. Only the plain writer scrolls.
static bool drawing_clipped;

static TS_ClipArea base_area = {0, TS_SCREEN_W, 0, TS_SCREEN_H, nullptr};
static TS_ClipArea *clip_top;

// Background in the high four bits, foreground in the low four. Foreground 7 on background 1 gives
// 0x17; with blink, TS_SetBg makes the background 9 and the byte 0x97.
static int Attribute(void)
{
    return ((bg & 15) << 4) | (fg & 15);
}

unsigned char *TS_ScreenBuffer(void)
{
    return buffer;
}

void TS_ScreenBufferCreate(void)
{
    buffer = cells;
    memset(cells, 0, sizeof(cells));
    cursor_x = cursor_y = 0;
    fg = 7;
    bg = 0;
    drawing_clipped = false;
    TS_ClipReset();
    while (clip_top != &base_area)
        TS_ClipPop();
}

// Only detaches the static cells; a pointer from TS_ScreenBuffer still refers to existing memory,
// which is no longer drawn to.
void TS_ScreenBufferFree(void)
{
    buffer = nullptr;
}

void TS_MoveTo(int x, int y)
{
    cursor_x = x;
    cursor_y = y;
}

void TS_GetPos(int *x, int *y)
{
    *x = cursor_x;
    *y = cursor_y;
}

void TS_SetFg(int colour)
{
    fg = colour;
}

void TS_SetBg(int colour, int blink)
{
    bg = blink ? (colour | 8) : colour;
}

void TS_SaveColours(TS_SavedColours *saved)
{
    saved->bg = bg;
    saved->fg = fg;
}

void TS_RestoreColours(const TS_SavedColours *saved)
{
    bg = saved->bg;
    fg = saved->fg;
}

static bool OnScreen(int x, int y)
{
    return x >= 0 && x < TS_SCREEN_W && y >= 0 && y < TS_SCREEN_H;
}

static unsigned char *Cell(int x, int y)
{
    return buffer + y * ROW_BYTES + x * 2;
}

// On the last row the cursor stays there and the rows move up by one, the new last row being
// blanked in the current colours. During clipped drawing only the cursor moves.
static void NewLine(void)
{
    cursor_x = 0;
    if (cursor_y < TS_SCREEN_H - 1) {
        ++cursor_y;
        return;
    }
    cursor_y = TS_SCREEN_H - 1;
    if (drawing_clipped || buffer == nullptr)
        return;
    memmove(buffer, buffer + ROW_BYTES, (TS_SCREEN_H - 1) * ROW_BYTES);
    unsigned char *last = Cell(0, TS_SCREEN_H - 1);
    for (int x = 0; x < TS_SCREEN_W; ++x) {
        last[x * 2] = ' ';
        last[x * 2 + 1] = static_cast<unsigned char>(Attribute());
    }
}

void TS_PutGlyph(int ch)
{
    if (buffer != nullptr && OnScreen(cursor_x, cursor_y)) {
        unsigned char *cell = Cell(cursor_x, cursor_y);
        cell[0] = static_cast<unsigned char>(ch);
        cell[1] = static_cast<unsigned char>(Attribute());
    }
    ++cursor_x;
    // Only stepping off the last column wraps; a cursor placed further right keeps advancing and
    // stores nothing.
    if (cursor_x == TS_SCREEN_W)
        NewLine();
}

// 8 steps back without erasing and stops at column 0, 10 starts a new line, and other values are
// drawn as glyphs.
void TS_PutControl(int ch)
{
    if (ch == 8) {
        if (cursor_x > 0)
            --cursor_x;
    } else if (ch == 10) {
        NewLine();
    } else {
        TS_PutGlyph(ch);
    }
}

void TS_PutLine(const char *bytes)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes); *p; ++p)
        TS_PutControl(*p);
    NewLine();
}

// --- Clip areas -------------------------------------------------------------------------------

void TS_ClipReset(void)
{
    if (clip_top == nullptr)
        clip_top = &base_area;
}

void TS_ClipPush(int x0, int x1, int y0, int y1)
{
    TS_ClipReset();
    TS_ClipArea *area = new TS_ClipArea;
    // Intersects with the current top, so a nested area cannot grow: columns 20 to 60 pushed
    // inside 10 to 40 become 20 to 40. End bounds are exclusive, and areas that do not overlap
    // give a range no cell satisfies. Each push needs a TS_ClipPop, which frees the area.
    area->x0 = x0 > clip_top->x0 ? x0 : clip_top->x0;
    area->x1 = x1 < clip_top->x1 ? x1 : clip_top->x1;
    area->y0 = y0 > clip_top->y0 ? y0 : clip_top->y0;
    area->y1 = y1 < clip_top->y1 ? y1 : clip_top->y1;
    area->next = clip_top;
    clip_top = area;
}

void TS_ClipPop(void)
{
    TS_ClipReset();
    if (clip_top == &base_area)
        return;
    TS_ClipArea *area = clip_top;
    clip_top = area->next;
    delete area;
}

const TS_ClipArea *TS_ClipTop(void)
{
    TS_ClipReset();
    return clip_top;
}

static bool InClipColumns(int x)
{
    return x >= clip_top->x0 && x < clip_top->x1;
}
static bool InClipRows(int y)
{
    return y >= clip_top->y0 && y < clip_top->y1;
}
static bool InClip(int x, int y)
{
    return InClipColumns(x) && InClipRows(y);
}

// Marks a clipped primitive for the writer for its lifetime.
namespace
{
struct ClippedDrawing {
    // The flag found on entry, put back at the end: TS_DrawFrame calls TS_DrawText, whose own
    // instance must not allow scrolling again for the rest of the frame.
    bool outer;
    ClippedDrawing() : outer(drawing_clipped)
    {
        TS_ClipReset();
        drawing_clipped = true;
    }
    ~ClippedDrawing() { drawing_clipped = outer; }
};
} // namespace

// --- Clipped drawing ----------------------------------------------------------------------------

void TS_DrawGlyphs(const char *bytes)
{
    ClippedDrawing clipped;
    int x = cursor_x, y = cursor_y;
    int n = static_cast<int>(strlen(bytes));
    if (InClipRows(y)) {
        for (int i = 0; i < n; ++i) {
            if (!InClipColumns(x + i))
                continue;
            TS_MoveTo(x + i, y);
            TS_PutControl(static_cast<unsigned char>(bytes[i]));
        }
    }
    // The cursor ends where it would with nothing clipped, even if the writer wrapped it at the
    // right edge.
    TS_MoveTo(x + n, y);
}

void TS_DrawText(const char *utf8)
{
    ClippedDrawing clipped;
    int x = cursor_x, y = cursor_y;
    if (InClipRows(y)) {
        const char *p = utf8;
        // i counts code points, one cell each, clipped ones included, so clipping does not shift
        // the rest. A backspace or newline uses up its position without changing the cell there.
        for (int i = 0;; ++i) {
            int c = TS_Utf8Next(&p);
            if (c == 0)
                break;
            if (!InClipColumns(x + i))
                continue;
            TS_MoveTo(x + i, y);
            if (c == 8 || c == 10) {
                TS_PutControl(c);
            } else {
                int glyph = TS_GlyphForCodePoint(c);
                TS_PutGlyph(glyph < 0 ? 168 : glyph);
            }
        }
    }
    TS_MoveTo(x + TS_Utf8Length(utf8), y);
}

void TS_DrawTextFit(const char *utf8, int cells)
{
    if (cells <= 0)
        return;
    int x = cursor_x, y = cursor_y;
    const char *end = TS_Utf8Skip(utf8, cells);
    std::string shown(utf8, static_cast<size_t>(end - utf8));
    TS_DrawText(shown.c_str());
    int length = TS_Utf8Length(shown.c_str());
    // Spaces through the glyph writer's clip, a chunk at a time.
    static const char spaces[] = "                                                                "
                                 "                ";
    const int chunk = static_cast<int>(sizeof(spaces)) - 1;
    // Starting inside the array leaves just the blanks needed before its terminator: for 5 left, 5
    // before the end.
    for (int left = cells - length; left > 0; left -= chunk)
        TS_DrawGlyphs(spaces + chunk - (left < chunk ? left : chunk));
    TS_MoveTo(x + cells, y);
}

void TS_DrawTextCut(const char *utf8, int cells)
{
    // The mark takes the last cell: "abcdef" in 4 cells shows "abc" and the mark, in 1 cell the
    // mark alone.
    if (cells > 0 && TS_Utf8Length(utf8) > cells) {
        TS_DrawTextFit(utf8, cells - 1);
        TS_DrawGlyphs("\xaf");
    } else {
        TS_DrawTextFit(utf8, cells);
    }
}

void TS_DrawFrame(const char *title, int x, int y, int w, int h)
{
    ClippedDrawing clipped;
    TS_SavedColours saved;
    TS_SaveColours(&saved);
    TS_SetFg(TS_COLOUR_BRIGHT_CYAN);

    for (int r = y; r < y + h; ++r) {
        int row = 1;
        if (r == y)
            row = 0;
        else if (title != nullptr && r == y + 2)
            row = 2;
        else if (r == y + h - 1)
            row = 3;
        for (int c = x; c < x + w; ++c) {
            if (!InClip(c, r))
                continue;
            int column = c == x ? 0 : c == x + w - 1 ? 3 : 1;
            TS_MoveTo(c, r);
            TS_PutGlyph(TS_FRAME_GLYPHS[row][column]);
        }
    }

    if (title != nullptr) {
        TS_MoveTo(x + 1, y + 1);
        TS_SetBg(TS_COLOUR_GREY, 0);
        TS_SetFg(TS_COLOUR_BLUE);
        for (int i = 0; i < w - 2; ++i)
            TS_DrawText(" ");
        int length = TS_Utf8Length(title);
        // A title longer than the frame is wide is left out, while its bar stays. In a frame 20
        // wide, a title of 8 starts 6 cells from the left edge.
        if (length <= w) {
            TS_MoveTo(x + (w - length) / 2, y + 1);
            TS_DrawText(title);
        }
    }

    // The shadow changes only colour bytes, so the glyphs beneath stay. A 20 by 6 frame at (10, 5)
    // shades row 11 from column 12 to 31, and columns 30 and 31 from row 6 to 11.
    if (buffer != nullptr) {
        auto shade = [](int c, int r) {
            if (OnScreen(c, r) && InClip(c, r))
                Cell(c, r)[1] = TS_COLOUR_DARK_GREY;
        };
        for (int c = x + 2; c <= x + w + 1; ++c)
            shade(c, y + h);
        for (int r = y + 1; r <= y + h; ++r) {
            shade(x + w, r);
            shade(x + w + 1, r);
        }
    }

    TS_RestoreColours(&saved);
}

void TS_DrawHorizLine(int x, int y, int w)
{
    ClippedDrawing clipped;
    TS_SavedColours saved;
    TS_SaveColours(&saved);
    TS_SetFg(TS_COLOUR_BRIGHT_CYAN);
    if (InClipRows(y) && buffer != nullptr) {
        for (int c = x; c < x + w; ++c) {
            if (!InClipColumns(c) || !OnScreen(c, y))
                continue;
            int column = c == x ? 0 : c == x + w - 1 ? 3 : 1;
            // Only cells still holding the frame's side or a blank become the separator, so text
            // already on the row survives.
            if (Cell(c, y)[0] != TS_FRAME_GLYPHS[1][column])
                continue;
            TS_MoveTo(c, y);
            TS_PutGlyph(TS_FRAME_GLYPHS[2][column]);
        }
    }
    TS_RestoreColours(&saved);
}

// The track is offsets 1 to length - 2, and pos is expected within 0 to range. For length 10 and
// range 20, pos 0 gives 1, pos 10 gives 1 + 70 / 20 = 4 and pos 20 gives 8. With nothing to scroll
// the knob rests at 1.
static int KnobOffset(int length, int pos, int range)
{
    return range > 0 ? 1 + pos * (length - 3) / range : 1;
}

// Both bars: an arrow at each end, the track between them and the knob on it. Position i along
// the bar is cell (x + i, y) for a horizontal bar and (x, y + i) for a vertical one.
static void DrawScrollBar(int x, int y, int length, int pos, int range, bool vertical)
{
    ClippedDrawing clipped;
    if (vertical ? !InClipColumns(x) : !InClipRows(y))
        return;
    TS_SavedColours saved;
    TS_SaveColours(&saved);
    TS_SetFg(TS_COLOUR_BLACK);
    TS_SetBg(TS_COLOUR_GREY, 0);
    auto move_to = [&](int i) { TS_MoveTo(vertical ? x : x + i, vertical ? y + i : y); };
    move_to(0);
    TS_PutGlyph(vertical ? 24 : 27);
    int knob = KnobOffset(length, pos, range);
    for (int i = 1; i <= length - 2; ++i) {
        if (vertical ? !InClipRows(y + i) : !InClipColumns(x + i))
            continue;
        move_to(i);
        TS_PutGlyph(i == knob ? 219 : 177);
    }
    move_to(length - 1);
    TS_PutGlyph(vertical ? 25 : 26);
    TS_RestoreColours(&saved);
}

void TS_DrawHScrollBar(int x, int y, int w, int pos, int range)
{
    DrawScrollBar(x, y, w, pos, range, false);
}

void TS_DrawVScrollBar(int x, int y, int h, int pos, int range)
{
    DrawScrollBar(x, y, h, pos, range, true);
}
