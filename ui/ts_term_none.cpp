// ts_term on a system without curses (Windows): no terminal screen can be had.
#include "ui/ts_term.h"

int TS_TermAvailable(void)
{
    return 0;
}

int TS_TermOpen(void)
{
    return 0;
}

void TS_TermClose(void) {}

void TS_TermLend(void) {}

void TS_TermTakeBack(void) {}

int TS_TermIsOpen(void)
{
    return 0;
}

const char *TS_TermError(void)
{
    return "this system has no terminal screen";
}

void TS_TermSetPaletteEntry(int, int, int, int) {}

void TS_TermPresent(const unsigned char *, int, int, int, int) {}

// Both outputs are written even here, so neither pointer may be null.
void TS_TermMouseCell(int *column, int *row)
{
    *column = 0;
    *row = 0;
}

int TS_TermNextKey(TS_KeyMode)
{
    return -1;
}

int TS_TermModifierHeld(int)
{
    return 0;
}

// Returns at once, even for timeout 0, which means no limit under curses.
void TS_TermWait(int, int) {}

void TS_TermWake(void) {}

int TS_TermInputPending(void)
{
    return 0;
}

int TS_TermTranslate(int, int, TS_KeyMode, int *modifiers)
{
    *modifiers = 0;
    return -1;
}

// Ignores the UTF-8 choice: 65 gives 'A', but 0 and 196 give '?'.
int TS_TermGlyphCharacter(int glyph, int)
{
    return glyph >= 32 && glyph <= 126 ? glyph : '?';
}
