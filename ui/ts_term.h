// ts_term: the terminal screen backend. Shows the 80 x 25 cells of ts_screen centred in the
// terminal of standard input and output (through curses), the code page's glyphs as their Unicode
// characters in a UTF-8 locale and as ASCII stand-ins otherwise, the 16 colours on the terminal's
// own, or exactly where the terminal can set its colours or takes direct colour; turns the
// terminal's key and mouse reports into the toolkit's key codes. ts_sdl hands its screen and
// input calls here while the terminal screen is open. The terminal is given back as it was on
// every way out: a close, a fatal error, SIGINT, SIGTERM, SIGHUP (a signal ignored at the open
// stays ignored) and the terminal's own end. Main thread only. On a system without curses every
// call reports that no terminal screen can be had.
#pragma once

#include "ui/ts_sdl.h"

// 1 when standard input and standard output are both terminals.
int TS_TermAvailable(void);
// Opens the terminal screen: 1 on success; 0 when no terminal screen can be had here (not both
// terminals, an unknown terminal type, or no curses), with the reason in TS_TermError and the
// terminal untouched.
int TS_TermOpen(void);
// Gives the terminal back as it was before TS_TermOpen. Nothing when it is not open.
void TS_TermClose(void);
// Lends the terminal to a program that the setup runs and waits for: its settings and normal
// screen as before TS_TermOpen, the cells kept. TS_TermTakeBack takes it back and draws the
// cells again. Nothing when the terminal screen is not open (or, for TS_TermTakeBack, not lent).
void TS_TermLend(void);
void TS_TermTakeBack(void);
int TS_TermIsOpen(void);
// Why the last TS_TermOpen failed; static text.
const char *TS_TermError(void);

// As ts_sdl's calls of the same names, for the terminal.
void TS_TermSetPaletteEntry(int index, int r, int g, int b);
// cells are the 80 x 25 cells after blinking (glyph, fg | bg << 4); the rectangle is clamped.
void TS_TermPresent(const unsigned char *cells, int x0, int y0, int x1, int y1);
void TS_TermMouseCell(int *column, int *row);
// The next key code of the terminal's input, 0 when the mouse moved into another cell, or -1
// when nothing is pending.
int TS_TermNextKey(TS_KeyMode mode);
int TS_TermModifierHeld(int which);
// Returns when terminal input is pending, when timeout_ms has passed (0: no limit), when a
// signal (a resize) interrupted the wait, or at a TS_TermWake. poll_sdl non-zero: SDL's queue,
// which has no descriptor to wait on, is looked at every 10 ms as well and ends the wait when it
// holds an event (joysticks that SDL itself must poll).
// Here and in TS_TermInputPending, a terminal that has gone away (hung up while SIGHUP is
// ignored, or not the controlling terminal) ends the program as a hang-up does: the terminal
// given back as far as it still can be, nothing saved, status 128 + SIGHUP.
void TS_TermWait(int timeout_ms, int poll_sdl);
// Ends the wait in progress, or the next one. Any thread may call it (a device watch).
void TS_TermWake(void);
// 1 when the terminal has input that TS_TermNextKey has not handed out yet; never waits.
int TS_TermInputPending(void);

// The key code of one report of the terminal: ch is a character (is_key 0) or a curses key code
// (is_key 1). Sets *modifiers (bit 0 Shift, 1 Ctrl, 2 Alt) as far as the report tells; -1 when
// the report gives no key in mode. Pure; the tests read the translation through it.
int TS_TermTranslate(int ch, int is_key, TS_KeyMode mode, int *modifiers);
// The character shown for a code page glyph: its Unicode code point when utf8 is non-zero, else
// an ASCII stand-in. Pure.
int TS_TermGlyphCharacter(int glyph, int utf8);
