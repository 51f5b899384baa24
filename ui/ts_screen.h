// ts_screen: the 80 x 25 character-cell buffer that everything on screen is drawn into, the
// drawing cursor and colours, the writer with its wrap and scroll, the clip stack, and the
// primitives every widget uses (clipped glyphs and UTF-8 text, frames, separators, scroll bars).
// The buffer is the only screen state; ts_sdl turns it into pixels.
#pragma once

enum {
    TS_SCREEN_W = 80,
    TS_SCREEN_H = 25,
};

// The sixteen text colours (their RGB values are the backend's palette).
enum TS_Colour {
    TS_COLOUR_BLACK = 0,
    TS_COLOUR_BLUE = 1,
    TS_COLOUR_GREEN = 2,
    TS_COLOUR_CYAN = 3,
    TS_COLOUR_RED = 4,
    TS_COLOUR_MAGENTA = 5,
    TS_COLOUR_BROWN = 6,
    TS_COLOUR_GREY = 7,
    TS_COLOUR_DARK_GREY = 8,
    TS_COLOUR_BRIGHT_BLUE = 9,
    TS_COLOUR_BRIGHT_GREEN = 10,
    TS_COLOUR_BRIGHT_CYAN = 11,
    TS_COLOUR_BRIGHT_RED = 12,
    TS_COLOUR_BRIGHT_MAGENTA = 13,
    TS_COLOUR_YELLOW = 14,
    TS_COLOUR_WHITE = 15,
};

// Attribute byte of a cell: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
enum {
    TS_ATTR_BLINK = 0x80,
};

// Both colours as TS_SaveColours found them. bg is 0-15; 8-15 mean colour bg - 8 blinking.
struct TS_SavedColours {
    int bg;
    int fg;
};

// A clip rectangle: cell (c, r) is inside when x0 <= c < x1 and y0 <= r < y1. Each pushed area
// is already intersected with the one below it (next), so it may be empty.
struct TS_ClipArea {
    int x0, x1, y0, y1;
    TS_ClipArea *next;
};

// Frame glyphs: rows top, middle, separator, bottom; columns left, inner, junction, right.
extern const unsigned char TS_FRAME_GLYPHS[4][4];

// --- Buffer ------------------------------------------------------------------------------------
// The 4000-byte buffer: row-major, 160 bytes a row, per cell the code page 437 character then the
// attribute. NULL while no screen is open. Valid until TS_ScreenBufferFree (TS_ScreenClose).
unsigned char *TS_ScreenBuffer(void);
// Creates the buffer zero-filled (or clears an existing one) and puts the drawing state back to
// its start: cursor (0, 0), foreground 7, background 0, clip stack at the base area.
// TS_ScreenOpen calls it; tests of the primitives may call it without a window.
void TS_ScreenBufferCreate(void);
// Releases the buffer; drawing is then not allowed until the next create.
void TS_ScreenBufferFree(void);

// --- Cursor, colours and the character writer ---------------------------------------------------
// Sets the cursor; no range check (writes outside the screen are ignored).
void TS_MoveTo(int x, int y);
void TS_GetPos(int *x, int *y);
// Stores the foreground as given (0-15).
void TS_SetFg(int colour);
// Stores colour | 8 when blink is non-zero, else colour (colour 0-7).
void TS_SetBg(int colour, int blink);
void TS_SaveColours(TS_SavedColours *saved);
void TS_RestoreColours(const TS_SavedColours *saved);

// Writes ch (0-255, drawn as its glyph even for 0-31 and 127) in the current attribute at the
// cursor and advances; reaching column 80 starts a new line, and a new line past row 24 scrolls
// the whole buffer up one row and blanks row 24 in the current attribute.
void TS_PutGlyph(int ch);
// 8 moves one column left (not below 0), 10 starts a new line, anything else is TS_PutGlyph.
void TS_PutControl(int ch);
// Each byte through TS_PutControl, then one new line. Not clipped.
void TS_PutLine(const char *bytes);

// --- Clip areas ---------------------------------------------------------------------------------
// Creates the base area (0, 80, 0, 25) when there is none; otherwise does nothing. It does not
// pop pushed areas: pushes and pops must balance.
void TS_ClipReset(void);
// Pushes the intersection of the rectangle with the top area. Match every push with a pop.
void TS_ClipPush(int x0, int x1, int y0, int y1);
// Removes the top area unless it is the base area.
void TS_ClipPop(void);
// The top area (the base area when nothing is pushed); never NULL.
const TS_ClipArea *TS_ClipTop(void);

// --- Clipped drawing: each starts at the cursor and honours the top clip area -------------------
// Raw code page bytes, one cell each; the cursor ends at (x + byte count, y).
void TS_DrawGlyphs(const char *bytes);
// UTF-8 text, one cell per code point (unmappable ones as 168); the cursor ends at
// (x + TS_Utf8Length(text), y). A malformed sequence ends the text.
void TS_DrawText(const char *utf8);
// The first cells code points of the text (whole UTF-8 sequences; the rest is left out), then
// spaces up to cells; the cursor ends at (x + cells, y). cells <= 0 draws nothing. For a widget
// whose text may be longer than the width it was given.
void TS_DrawTextFit(const char *utf8, int cells);
// As TS_DrawTextFit, but a text longer than cells shows its first cells - 1 code points and a
// raw 175 (») in the last cell, saying that more follows: a cut number is not read as another.
void TS_DrawTextCut(const char *utf8, int cells);
// A frame with bright cyan lines, an optional title bar on its second row (blue on grey, the
// title centred and left out when wider than w) joined by a separator, and a dark grey shadow
// below and to the right. title may be NULL. Colours are kept.
void TS_DrawFrame(const char *title, int x, int y, int w, int h);
// Turns a frame's middle row into a separator: ends 179 become 195 / 180, inner spaces 196; any
// other character already there keeps its cell untouched. Colours are kept.
void TS_DrawHorizLine(int x, int y, int w);
// Scroll bars: arrows at both ends, a 177 track and a 219 knob placed by pos in 0..range
// (range <= 0 puts the knob first). Black on grey; colours are kept.
void TS_DrawHScrollBar(int x, int y, int w, int pos, int range);
void TS_DrawVScrollBar(int x, int y, int h, int pos, int range);
