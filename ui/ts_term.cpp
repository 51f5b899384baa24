// Sections: state; glyphs and colours; opening and closing (signals); presenting; input.
#include "ui/ts_term.h"

#include "core/i_system.h"
#include "ui/ts_screen.h"
#include "ui/ts_utf8.h"

#include <SDL.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

// --- State ---------------------------------------------------------------------------------------

enum { MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4 };

static bool open_now;
static bool lent; // TS_TermLend gave the terminal to another program
static SCREEN *terminal_screen;
static const char *error_text = "";
static bool utf8;
// How colours are shown: none (attributes only), 8 or 16 of the terminal's own, the terminal's
// first 16 set to the palette, or direct colour.
enum ColourMode { COLOURS_NONE, COLOURS_8, COLOURS_16, COLOURS_SET, COLOURS_DIRECT };
static ColourMode colour_mode;
static int palette[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};
// The cells as last presented, for a repaint after a resize.
static unsigned char shown[TS_SCREEN_W * TS_SCREEN_H * 2];
static int origin_x, origin_y; // the terminal cell of screen cell 0, 0
static bool too_small;

// Input taken from curses and not yet handed out, with the modifiers and mouse cell of each.
struct Pending {
    int key;
    int modifiers;
    int column, row;
};
static Pending pending[64];
static int pending_count;
static int last_modifiers;
static int mouse_column, mouse_row;

// --- Glyphs and colours --------------------------------------------------------------------------

int TS_TermGlyphCharacter(int glyph, int want_utf8)
{
    glyph &= 255;
    if (glyph == 0)
        return ' ';
    if (want_utf8)
        return TS_CODE_PAGE_TABLE[glyph];
    if (glyph >= 32 && glyph <= 126)
        return glyph;
    switch (glyph) {
    case 16:
    case 26:
        return '>';
    case 17:
    case 27:
        return '<';
    case 24:
    case 30:
        return '^';
    case 25:
    case 31:
        return 'v';
    case 18:
    case 179:
    case 186:
        return '|';
    case 29:
    case 196:
        return '-';
    case 205:
        return '=';
    case 4:
    case 7:
    case 15:
        return '*';
    case 176:
    case 177:
    case 178:
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
    case 254:
        return '#';
    case 248:
        return 'o';
    case 249:
    case 250:
        return '.';
    case 255:
        return ' ';
    default:
        // The rest of the box drawing set: corners and junctions.
        if (glyph >= 180 && glyph <= 218)
            return '+';
        return '?';
    }
}

// The terminal's colour number of a palette index: the palette's order is blue-green-red in its
// three low bits, the terminal's red-green-blue.
static int AnsiColour(int index)
{
    static const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return order[index & 7] + (index & 8);
}

// Curses takes colours in thousandths, and terminals turn them back into 0-255 by truncation:
// rounded up, every value comes back as itself (170 made 666 would come back as 169).
static int ScaleTo1000(int v)
{
    return (v * 1000 + 254) / 255;
}

// Eight colours need only 64 pairs, as many as a plain terminal type has: pair 0, the
// terminal's default, is made light grey on black, and black on black takes its number.
static int Pair8(int fg, int bg)
{
    int index = (fg & 7) + bg * 8;
    return index == 7 ? 0 : (index == 0 ? 7 : index);
}

static void SetUpColours(void)
{
    if (colour_mode == COLOURS_NONE)
        return;
    if (colour_mode == COLOURS_SET) {
        for (int i = 0; i < 16; ++i)
            init_color(static_cast<short>(AnsiColour(i)),
                       static_cast<short>(ScaleTo1000(palette[i][0])),
                       static_cast<short>(ScaleTo1000(palette[i][1])),
                       static_cast<short>(ScaleTo1000(palette[i][2])));
    }
    // One pair per foreground and background: fg 0-15, bg 0-7, numbered from 1.
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            int pair = 1 + fg + bg * 16;
            if (colour_mode == COLOURS_DIRECT) {
                int f = palette[fg][0] << 16 | palette[fg][1] << 8 | palette[fg][2];
                int b = palette[bg][0] << 16 | palette[bg][1] << 8 | palette[bg][2];
                init_extended_pair(pair, f, b);
            } else if (colour_mode == COLOURS_8) {
                if (fg < 8 && Pair8(fg, bg) != 0)
                    init_pair(static_cast<short>(Pair8(fg, bg)), static_cast<short>(AnsiColour(fg)),
                              static_cast<short>(AnsiColour(bg)));
            } else {
                init_pair(static_cast<short>(pair), static_cast<short>(AnsiColour(fg)),
                          static_cast<short>(AnsiColour(bg)));
            }
        }
    }
}

static ColourMode ChooseColourMode(void)
{
    if (!has_colors() || start_color() == ERR)
        return COLOURS_NONE;
    // A terminal that takes 24-bit colour numbers says so with the RGB capability.
    if (tigetflag(const_cast<char *>("RGB")) > 0 && COLORS >= 0x1000000 && COLOR_PAIRS > 128)
        return COLOURS_DIRECT;
    if (COLORS >= 16 && COLOR_PAIRS > 128)
        return can_change_color() ? COLOURS_SET : COLOURS_16;
    if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        return COLOURS_8;
    }
    return COLOURS_NONE;
}

// --- Opening and closing -------------------------------------------------------------------------

static void PaintAll(void);

static struct termios saved_termios;
static bool termios_saved;
// What puts the terminal back from a signal handler, where curses cannot be called: the mouse
// reports off, normal attributes, colours and cursor, and the normal screen. Made at open.
static char restore_text[256];
static size_t restore_length;
static const int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};
static struct sigaction saved_actions[3];
// A signal that was ignored when the screen opened (SIGHUP under nohup, SIGINT for a program
// started in the background) stays ignored: its handler is not installed.
static bool handler_installed[3];

static void AddRestore(const char *text)
{
    if (text == nullptr || text == reinterpret_cast<char *>(-1))
        return;
    size_t n = strlen(text);
    if (restore_length + n < sizeof restore_text) {
        memcpy(restore_text + restore_length, text, n);
        restore_length += n;
    }
}

// Only calls that a signal handler may make.
static void RestoreWithoutCurses(void)
{
    if (restore_length > 0) {
        ssize_t ignored = write(STDOUT_FILENO, restore_text, restore_length);
        (void)ignored;
    }
    if (termios_saved)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
}

static void RestoreFromSignal(int sig)
{
    RestoreWithoutCurses();
    // End as the signal would have ended the program.
    for (size_t i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i) {
        if (handled_signals[i] == sig)
            sigaction(sig, &saved_actions[i], nullptr);
    }
    raise(sig);
}

static bool IsIgnored(const struct sigaction &action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

static void InstallSignals(void)
{
    for (size_t i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i) {
        handler_installed[i] = false;
        if (sigaction(handled_signals[i], nullptr, &saved_actions[i]) != 0 ||
            IsIgnored(saved_actions[i]))
            continue;
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = RestoreFromSignal;
        sigemptyset(&action.sa_mask);
        handler_installed[i] = sigaction(handled_signals[i], &action, nullptr) == 0;
    }
}

static void RemoveSignals(void)
{
    for (size_t i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i) {
        if (handler_installed[i])
            sigaction(handled_signals[i], &saved_actions[i], nullptr);
        handler_installed[i] = false;
    }
}

// The terminal went away under the program (its window closed, the connection dropped) without
// a hang-up signal that ended it: SIGHUP is ignored, or the terminal is not the controlling one.
// The program ends as a hang-up ends it, with as much of the terminal given back as is left and
// nothing saved; it must not go on waiting on a terminal that reports its end at every look.
[[noreturn]] static void EndWithLostTerminal(void)
{
    for (size_t i = 0; i < sizeof handled_signals / sizeof handled_signals[0]; ++i) {
        if (handled_signals[i] == SIGHUP && handler_installed[i])
            raise(SIGHUP); // the hang-up's own way out; it does not come back
    }
    RestoreWithoutCurses();
    _exit(128 + SIGHUP);
}

// Ends the program when a poll of the terminal's input says that the terminal is gone.
static void CheckTerminalThere(const struct pollfd &input)
{
    if (input.revents & (POLLHUP | POLLERR | POLLNVAL))
        EndWithLostTerminal();
}

// A fatal error gives the terminal back before its message is printed, and shows no window.
static int RestoreForError(void)
{
    TS_TermClose();
    return 1;
}

int TS_TermAvailable(void)
{
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

int TS_TermOpen(void)
{
    if (open_now)
        return 1;
    if (!TS_TermAvailable()) {
        error_text = "standard input and output are not both terminals";
        return 0;
    }
    // The user's character set decides between the code page's own glyphs and stand-ins; numbers
    // keep the portable form that the configuration files rely on.
    setlocale(LC_CTYPE, "");
    const char *codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && strcmp(codeset, "UTF-8") == 0;

    termios_saved = tcgetattr(STDIN_FILENO, &saved_termios) == 0;
    // Before curses starts, so that it keeps its own handlers off these signals and the program
    // ends by the signal itself, as a shell expects.
    restore_length = 0;
    InstallSignals();
    // Escape alone must act at once: a short wait tells it from the start of a key's sequence.
    set_escdelay(25);
    terminal_screen = newterm(nullptr, stdout, stdin);
    if (terminal_screen == nullptr) {
        RemoveSignals();
        error_text = "the terminal type (TERM) is unknown";
        return 0;
    }
    set_term(terminal_screen);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    curs_set(0);
    mouseinterval(0);
    mousemask(BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED | BUTTON4_PRESSED |
                  BUTTON5_PRESSED,
              nullptr);
    colour_mode = ChooseColourMode();
    SetUpColours();

    AddRestore("\033[?1000l\033[?1002l\033[?1006l");
    AddRestore(tigetstr(const_cast<char *>("sgr0")));
    AddRestore(tigetstr(const_cast<char *>("oc")));
    AddRestore(tigetstr(const_cast<char *>("op")));
    AddRestore(tigetstr(const_cast<char *>("cnorm")));
    AddRestore(tigetstr(const_cast<char *>("rmcup")));
    I_SetErrorScreenRestore(RestoreForError);

    memset(shown, 0, sizeof shown);
    lent = false;
    pending_count = 0;
    last_modifiers = 0;
    mouse_column = mouse_row = 0;
    open_now = true;
    clear();
    return 1;
}

void TS_TermClose(void)
{
    if (!open_now)
        return;
    open_now = false;
    I_SetErrorScreenRestore(nullptr);
    mousemask(0, nullptr);
    endwin();
    delscreen(terminal_screen);
    terminal_screen = nullptr;
    if (termios_saved)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    RemoveSignals();
    fflush(stdout);
}

void TS_TermLend(void)
{
    if (!open_now || lent)
        return;
    lent = true;
    // Curses's way out for a while: the normal screen, the player's settings, no mouse reports.
    endwin();
    if (termios_saved)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    fflush(stdout);
}

void TS_TermTakeBack(void)
{
    if (!open_now || !lent)
        return;
    lent = false;
    // The first refresh after endwin puts the program's settings, keypad, mouse and colours
    // back; the borrower drew on the terminal, so all is drawn afresh.
    refresh();
    clearok(curscr, TRUE);
    PaintAll();
}

int TS_TermIsOpen(void)
{
    return open_now;
}

const char *TS_TermError(void)
{
    return error_text;
}

// --- Presenting ----------------------------------------------------------------------------------

static void PlaceScreen(void)
{
    int height = LINES, width = COLS;
    too_small = height < TS_SCREEN_H || width < TS_SCREEN_W;
    origin_x = too_small ? 0 : (width - TS_SCREEN_W) / 2;
    origin_y = too_small ? 0 : (height - TS_SCREEN_H) / 2;
}

static void PaintCell(int column, int row)
{
    const unsigned char *cell = shown + (row * TS_SCREEN_W + column) * 2;
    int fg = cell[1] & 15, bg = (cell[1] >> 4) & 7;
    attr_t attrs = A_NORMAL;
    int pair = 0;
    if (colour_mode == COLOURS_NONE) {
        if (bg != 0)
            attrs |= A_REVERSE;
        if (fg & 8)
            attrs |= A_BOLD;
    } else if (colour_mode == COLOURS_8) {
        pair = Pair8(fg, bg);
        if (fg & 8)
            attrs |= A_BOLD;
    } else {
        pair = 1 + fg + bg * 16;
    }
    wchar_t text[2] = {static_cast<wchar_t>(TS_TermGlyphCharacter(cell[0], utf8)), 0};
    cchar_t shape;
    setcchar(&shape, text, attrs, static_cast<short>(pair), nullptr);
    mvadd_wch(origin_y + row, origin_x + column, &shape);
}

static void PaintAll(void)
{
    PlaceScreen();
    erase();
    if (too_small) {
        char line[96];
        snprintf(line, sizeof line, "Please make the terminal at least 80 x 25 (it is %d x %d).",
                 COLS, LINES);
        attrset(A_NORMAL);
        mvaddnstr(0, 0, line, COLS);
    } else {
        for (int r = 0; r < TS_SCREEN_H; ++r)
            for (int c = 0; c < TS_SCREEN_W; ++c)
                PaintCell(c, r);
    }
    refresh();
}

void TS_TermSetPaletteEntry(int index, int r, int g, int b)
{
    if (index < 0 || index > 15)
        return;
    palette[index][0] = r;
    palette[index][1] = g;
    palette[index][2] = b;
    if (open_now && (colour_mode == COLOURS_SET || colour_mode == COLOURS_DIRECT))
        SetUpColours();
}

void TS_TermPresent(const unsigned char *cells, int x0, int y0, int x1, int y1)
{
    if (!open_now)
        return;
    for (int r = y0; r < y1; ++r) {
        size_t at = (static_cast<size_t>(r) * TS_SCREEN_W + x0) * 2;
        memcpy(shown + at, cells + at, static_cast<size_t>(x1 - x0) * 2);
    }
    PlaceScreen();
    if (too_small) {
        PaintAll();
        return;
    }
    // Curses sends only what changed since the last refresh.
    for (int r = y0; r < y1; ++r)
        for (int c = x0; c < x1; ++c)
            PaintCell(c, r);
    refresh();
}

void TS_TermMouseCell(int *column, int *row)
{
    *column = mouse_column;
    *row = mouse_row;
}

// --- Input ---------------------------------------------------------------------------------------

// The unshifted key of a printable character on the usual layout, for a terminal reports
// characters, not keys.
static int Unshifted(int ch, int *modifiers)
{
    static const char shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    static const char plain[] = "1234567890-=[]\\;',./`";
    if (ch >= 'A' && ch <= 'Z') {
        *modifiers |= MOD_SHIFT;
        return ch - 'A' + 'a';
    }
    const char *at = strchr(shifted, ch);
    if (ch != 0 && at != nullptr) {
        *modifiers |= MOD_SHIFT;
        return plain[at - shifted];
    }
    return ch;
}

int TS_TermTranslate(int ch, int is_key, TS_KeyMode mode, int *modifiers)
{
    *modifiers = 0;
    if (!is_key) {
        switch (ch) {
        case 27:
            return TS_KEY_ESCAPE;
        case '\r':
        case '\n':
            return TS_KEY_ENTER;
        case 127:
        case 8:
            return TS_KEY_BACKSPACE;
        case '\t':
            return mode == TS_KEYS_TEXT ? -1 : TS_KEY_TAB;
        default:
            break;
        }
        if (mode == TS_KEYS_TEXT) {
            if (ch < 32 || ch == 127)
                return -1;
            return ch > 127 ? ch + TS_UNICODE_BASE : ch;
        }
        if (ch >= 1 && ch <= 26) {
            *modifiers |= MOD_CTRL;
            return 'a' + ch - 1;
        }
        if (ch >= 32 && ch <= 126)
            return Unshifted(ch, modifiers);
        return -1; // a character no key of the usual layout gives
    }

    switch (ch) {
    case KEY_ENTER:
        return TS_KEY_ENTER;
    case KEY_BACKSPACE:
        return TS_KEY_BACKSPACE;
    default:
        break;
    }
    if (mode == TS_KEYS_TEXT)
        return -1;
    switch (ch) {
    case KEY_UP:
        return TS_KEY_UP;
    case KEY_DOWN:
        return TS_KEY_DOWN;
    case KEY_LEFT:
        return TS_KEY_LEFT;
    case KEY_RIGHT:
        return TS_KEY_RIGHT;
    case KEY_SR:
        *modifiers |= MOD_SHIFT;
        return TS_KEY_UP;
    case KEY_SF:
        *modifiers |= MOD_SHIFT;
        return TS_KEY_DOWN;
    case KEY_SLEFT:
        *modifiers |= MOD_SHIFT;
        return TS_KEY_LEFT;
    case KEY_SRIGHT:
        *modifiers |= MOD_SHIFT;
        return TS_KEY_RIGHT;
    case KEY_HOME:
    case KEY_A1:
        return TS_KEY_HOME;
    case KEY_SHOME:
        *modifiers |= MOD_SHIFT;
        return TS_KEY_HOME;
    case KEY_END:
    case KEY_C1:
        return TS_KEY_END;
    case KEY_SEND:
        *modifiers |= MOD_SHIFT;
        return TS_KEY_END;
    case KEY_PPAGE:
    case KEY_A3:
        return TS_KEY_PGUP;
    case KEY_NPAGE:
    case KEY_C3:
        return TS_KEY_PGDN;
    case KEY_IC:
        return TS_KEY_INS;
    case KEY_SIC:
        *modifiers |= MOD_SHIFT;
        return TS_KEY_INS;
    case KEY_DC:
        return TS_KEY_DEL;
    case KEY_SDC:
        *modifiers |= MOD_SHIFT;
        return TS_KEY_DEL;
    case KEY_B2:
        return TS_KEY_KP5;
    case KEY_BTAB:
        *modifiers |= MOD_SHIFT;
        return TS_KEY_TAB;
    default:
        break;
    }
    // F1-F12; the terminal reports Shift with F1-F12 as F13-F24 and Ctrl as F25-F36.
    if (ch >= KEY_F(1) && ch <= KEY_F(36)) {
        int n = ch - KEY_F(1);
        if (n >= 24)
            *modifiers |= MOD_CTRL;
        else if (n >= 12)
            *modifiers |= MOD_SHIFT;
        n %= 12;
        return n < 10 ? TS_KEY_F1 + n : (n == 10 ? TS_KEY_F11 : TS_KEY_F12);
    }
    return -1;
}

static void Queue(int key, int modifiers)
{
    if (key < 0 || pending_count == static_cast<int>(sizeof pending / sizeof pending[0]))
        return;
    pending[pending_count++] = {key, modifiers, mouse_column, mouse_row};
}

static void TakeMouse(void)
{
    MEVENT event;
    if (getmouse(&event) != OK)
        return;
    int column = event.x - origin_x, row = event.y - origin_y;
    if (too_small || column < 0 || row < 0 || column >= TS_SCREEN_W || row >= TS_SCREEN_H)
        return;
    mouse_column = column;
    mouse_row = row;
    int modifiers = (event.bstate & BUTTON_SHIFT ? MOD_SHIFT : 0) |
                    (event.bstate & BUTTON_CTRL ? MOD_CTRL : 0) |
                    (event.bstate & BUTTON_ALT ? MOD_ALT : 0);
    if (event.bstate & BUTTON1_PRESSED)
        Queue(TS_MOUSE_LEFT, modifiers);
    else if (event.bstate & BUTTON2_PRESSED)
        Queue(TS_MOUSE_MIDDLE, modifiers);
    else if (event.bstate & BUTTON3_PRESSED)
        Queue(TS_MOUSE_RIGHT, modifiers);
    else if (event.bstate & BUTTON4_PRESSED)
        Queue(TS_WHEEL_UP, modifiers);
    else if (event.bstate & BUTTON5_PRESSED)
        Queue(TS_WHEEL_DOWN, modifiers);
}

enum AltKind { ALT_NONE, ALT_ENTER, ALT_KEY };

// What the report got just after an Escape makes of it (got: get_wch's result for ch). Enter,
// Tab and Backspace are Alt with that key in every mode; a printable character is Alt with its
// key except while text is typed, where an Escape ends the typing and the character stays text.
static AltKind AltForm(int ch, int got, TS_KeyMode mode)
{
    if (got == KEY_CODE_YES) {
        if (ch == KEY_ENTER)
            return ALT_ENTER;
        return ch == KEY_BACKSPACE ? ALT_KEY : ALT_NONE;
    }
    if (ch == '\r' || ch == '\n')
        return ALT_ENTER;
    if (ch == '\t' || ch == 127 || ch == 8)
        return ALT_KEY;
    return mode != TS_KEYS_TEXT && ch >= 32 && ch <= 126 ? ALT_KEY : ALT_NONE;
}

// Everything curses has read, translated, into the pending list.
static void TakeInput(TS_KeyMode mode)
{
    for (int guard = 0; guard < 256; ++guard) {
        wint_t ch;
        int got = get_wch(&ch);
        if (got == ERR)
            return;
        int is_key = got == KEY_CODE_YES;
        int modifiers = 0;
        if (!is_key && ch == 27) {
            // Escape and a key at once: the terminal's form of Alt with that key. Anything else
            // after it is taken on its own below.
            wint_t next;
            int more = get_wch(&next);
            AltKind alt = more == ERR ? ALT_NONE : AltForm(static_cast<int>(next), more, mode);
            if (alt == ALT_ENTER) {
                // The window's Alt+Enter switches full screen, which a terminal has not; only a
                // key capture takes it, as the window's does.
                if (mode == TS_KEYS_RAW)
                    Queue(TS_KEY_ENTER, MOD_ALT);
                continue;
            }
            if (alt == ALT_KEY) {
                int key = TS_TermTranslate(static_cast<int>(next), more == KEY_CODE_YES, mode,
                                           &modifiers);
                Queue(key, modifiers | MOD_ALT);
                continue;
            }
            Queue(TS_KEY_ESCAPE, 0);
            if (more == ERR)
                continue;
            ch = next;
            is_key = more == KEY_CODE_YES;
        }
        if (is_key && ch == KEY_RESIZE) {
            PaintAll();
            continue;
        }
        if (is_key && ch == KEY_MOUSE) {
            TakeMouse();
            continue;
        }
        int key = TS_TermTranslate(static_cast<int>(ch), is_key, mode, &modifiers);
        Queue(key, modifiers);
    }
}

int TS_TermNextKey(TS_KeyMode mode)
{
    if (!open_now)
        return -1;
    if (pending_count == 0)
        TakeInput(mode);
    if (pending_count == 0)
        return -1;
    Pending first = pending[0];
    memmove(pending, pending + 1, sizeof(Pending) * static_cast<size_t>(--pending_count));
    last_modifiers = first.modifiers;
    mouse_column = first.column;
    mouse_row = first.row;
    return first.key;
}

int TS_TermModifierHeld(int which)
{
    if (which < 0 || which > 2)
        return 0;
    return (last_modifiers >> which) & 1;
}

// Written by TS_TermWake, read by the wait. Made once and kept for the program's life, so that a
// thread that wakes the wait never writes to a descriptor closed under it; the game started by a
// launch does not inherit it.
static int wake_pipe[2] = {-1, -1};

void TS_TermWake(void)
{
    if (wake_pipe[1] >= 0) {
        char byte = 1;
        ssize_t ignored = write(wake_pipe[1], &byte, 1); // a full pipe already wakes the wait
        (void)ignored;
    }
}

int TS_TermInputPending(void)
{
    if (!open_now)
        return 0;
    if (pending_count > 0)
        return 1;
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return 0;
    CheckTerminalThere(input);
    return 1;
}

void TS_TermWait(int timeout_ms, int poll_sdl)
{
    if (!open_now || pending_count > 0)
        return;
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        wake_pipe[0] = wake_pipe[1] = -1;
    struct pollfd input[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    int left = timeout_ms > 0 ? timeout_ms : -1;
    for (;;) {
        int slice = poll_sdl ? (left < 0 || left > 10 ? 10 : left) : left;
        int ready = poll(input, wake_pipe[0] >= 0 ? 2 : 1, slice);
        if (ready > 0)
            CheckTerminalThere(input[0]);
        if (ready > 0 && (input[1].revents & POLLIN)) {
            char drained[64];
            while (read(wake_pipe[0], drained, sizeof drained) > 0) {
            }
        }
        if (ready != 0)
            return; // input, a wake-up, a signal (a resize) or an error: the caller looks
        if (poll_sdl) {
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
                return;
        }
        if (left >= 0) {
            left -= slice;
            if (left <= 0)
                return;
        }
    }
}
