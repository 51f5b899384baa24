// ts_sdl: the screen backend. Chooses a bitmap font for the display, opens the SDL window,
// paints the cell buffer of ts_screen into a picture (with blinking) and presents it scaled to
// the window, switches the window to and from full screen, turns SDL input into the toolkit's
// key codes, waits for input without spinning, names keys for display and offers the bounded
// string helpers the widgets use. Main thread only.
#pragma once

#include <cstdarg>
#include <cstddef>

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

// A bitmap font: 256 code page 437 glyphs of w x h pixels. Glyph c starts at byte c * w * h / 8
// of data; its rows of w pixels run on with no padding (two rows share a byte in the 4 x 8 font),
// and the least significant bit of a byte is the leftmost pixel. data is NULL for
// "normal-highdpi", which draws with the "normal" glyphs.
struct TS_Font {
    const char *name;
    const unsigned char *data;
    int w, h;
};

enum TS_KeyMode {
    TS_KEYS_NORMAL = 0, // printable keys give the layout's character, others position codes
    TS_KEYS_RAW = 1,    // every key gives its position code; text is ignored
    TS_KEYS_TEXT = 2,   // typed text gives code points; only Backspace, Enter and Escape as keys
};

// Key codes shared by the toolkit, the configuration store and the capture widgets. Printable
// ASCII 32-126 is itself (letters lower case). 0 is "no key" (or: the mouse entered another
// cell); -1 is "nothing pending".
enum {
    TS_KEY_TAB = 9,
    TS_KEY_ENTER = 13,
    TS_KEY_ESCAPE = 27,
    TS_KEY_BACKSPACE = 127,
    TS_KEY_CTRL = 157,
    TS_KEY_LEFT = 172,
    TS_KEY_UP = 173,
    TS_KEY_RIGHT = 174,
    TS_KEY_DOWN = 175,
    TS_KEY_SHIFT = 182,
    TS_KEY_ALT = 184,
    TS_KEY_CAPSLOCK = 186,
    TS_KEY_F1 = 187,
    TS_KEY_F2 = 188,
    TS_KEY_F3 = 189,
    TS_KEY_F4 = 190,
    TS_KEY_F5 = 191,
    TS_KEY_F6 = 192,
    TS_KEY_F7 = 193,
    TS_KEY_F8 = 194,
    TS_KEY_F9 = 195,
    TS_KEY_F10 = 196,
    TS_KEY_NUMLOCK = 197,
    TS_KEY_SCROLLLOCK = 198,
    TS_KEY_HOME = 199,
    TS_KEY_PGUP = 201,
    TS_KEY_KP5 = 204,
    TS_KEY_END = 207,
    TS_KEY_PGDN = 209,
    TS_KEY_INS = 210,
    TS_KEY_DEL = 211,
    TS_KEY_F11 = 215,
    TS_KEY_F12 = 216,
    TS_KEY_PRTSCR = 217,
    TS_KEY_PAUSE = 255,

    // Mouse buttons: 1 left, 2 middle, 3 right, 4-15 give 257 + button (261-272).
    TS_MOUSE_LEFT = 256,
    TS_MOUSE_RIGHT = 257,
    TS_MOUSE_MIDDLE = 258,
    TS_WHEEL_UP = 259,
    TS_WHEEL_DOWN = 260,

    // A game controller's Y button: asks the desktop for the top window's actions window. No
    // key gives it, so no widget or binding ever sees it as a key.
    TS_PAD_ACTIONS = 300,

    // In TS_KEYS_TEXT a typed code point c >= 128 arrives as c + TS_UNICODE_BASE.
    TS_UNICODE_BASE = 384,
};

// Codes 256-271 count as mouse codes throughout the toolkit.
inline int TS_IsMouseCode(int key)
{
    return key >= TS_MOUSE_LEFT && key <= 271;
}

// Called for every SDL event before translation; non-zero means the hook consumed it.
typedef int (*TS_RawEventHook)(SDL_Event *event, void *user_data);

// --- Screen ------------------------------------------------------------------------------------
// Starts SDL video, chooses the font (TS_ChooseFont), opens a resizable window of the picture's
// size and its renderer (vsync first, else software), switches a high-DPI window with an output
// of 1280 x 800 or more to "large", creates the texture and the cell buffer. 1 on success; 0 on
// failure, with nothing left open and SDL_GetError() saying why. A video driver that shows nothing
// ("offscreen", "dummy"), which SDL falls back to when it reaches no display, is a failure unless
// SDL_VIDEODRIVER names it when the screen opens.
int TS_ScreenOpen(void);
// As TS_ScreenOpen with SDL's software renderer, whatever SDL_RENDER_DRIVER says: for a system
// that will not open an accelerated window twice. The render-driver hint is as it was afterwards:
// a later TS_ScreenOpen chooses its renderer as before.
int TS_ScreenOpenSoftware(void);
// Tests: the next count window openings fail as on a system that refuses an accelerated window,
// unless SDL's software renderer is asked for (the render-driver hint, as SDL reads it, says
// "software"); 0 ends the refusals.
void TS_RefuseAcceleratedScreenForTest(int count);
// 1 for the video drivers that show nothing on any display ("offscreen", "dummy", any letter
// case), which SDL falls back to when it reaches none; 0 for others and for none.
int TS_DriverDrawsNowhere(const char *driver);
// Opens the screen in the terminal of standard input and output instead of a window (ts_term):
// the same cells, key codes and waits, with no window, font or surface. 1 on success; 0 on
// failure, with SDL_GetError() saying why and the terminal as it was.
int TS_ScreenOpenTerminal(void);
// 1 while the open screen is the terminal's.
int TS_ScreenIsTerminal(void);
// Lends the terminal of a terminal screen to a program run meanwhile (a game the setup waits
// for), with the terminal's settings as the player had them; TS_ScreenTakeBack shows the screen
// there again. A window stays as it is: both do nothing for it.
void TS_ScreenLend(void);
void TS_ScreenTakeBack(void);
// Frees the cell buffer and surface, destroys renderer and window, stops SDL video; gives a
// terminal screen's terminal back as it was.
void TS_ScreenClose(void);
// Replaces one of the 16 palette colours (alpha 255); seen at the next present.
void TS_SetPaletteEntry(int index, int r, int g, int b);
// Takes the cells of the rectangle (clamped to the screen) as shown and presents the whole
// picture of the shown cells, placed in the window by TS_PicturePlacement on black; cells outside
// the rectangle keep what they showed before. Blinking cells hide their character during the
// first 250 ms of every 500. A whole-number scale is drawn with nearest filtering, a picture
// shrunk to fit with linear filtering.
void TS_Present(int x, int y, int w, int h);
void TS_PresentAll(void);
// Where a picture of picture_w x picture_h pixels goes in an output of output_w x output_h: at
// the largest whole-number scale that fits, or, when even scale 1 does not, shrunk to touch two
// sides with its shape kept (each side rounded to the nearest pixel); centred either way.
// Returns that whole-number scale, or 0 when the picture is shrunk (or a size is 0 or less, when
// *w and *h are 0).
int TS_PicturePlacement(int output_w, int output_h, int picture_w, int picture_h, int *x, int *y,
                        int *w, int *h);
// The cell under the mouse, through the placement a present makes in the window as it is now
// (window units scaled to output pixels first); clamped to the screen, so a point on the black
// border gives the nearest edge cell.
void TS_MouseCell(int *column, int *row);

// --- Input -------------------------------------------------------------------------------------
// Takes SDL events until one translates: a key code, 0 when the mouse moved into another cell, or
// -1 when no event is left. The window's close button gives TS_KEY_ESCAPE. Alt+Enter and F11
// switch the window between windowed and full screen on the desktop (except in TS_KEYS_RAW, where
// they are keys like any other) and give no code.
int TS_NextKey(void);
// 0: either Shift, 1: either Ctrl, 2: either Alt. 1 when held, else 0 (also for other values).
int TS_ModifierHeld(int which);
// Returns when an event is pending (it stays queued; wake-ups of TS_WakeWait are taken off), when
// timeout_ms has passed (0: no limit), or while a cell blinks, just after the next blink phase
// change.
void TS_WaitForEvent(int timeout_ms);
// Wakes TS_WaitForEvent from any thread, as an event would; the wake-up itself is no input:
// the wait takes the wake-ups it returned for off the queue, and TS_NextKey passes over any other.
void TS_WakeWait(void);
// 1 when an event other than a wake-up waits, or a blinking cell's phase turned since the last
// present: then a main-loop pass must run and redraw. 0 otherwise.
int TS_PassWanted(void);
// TS_KEYS_TEXT starts SDL text input (unless active); other modes stop it.
void TS_SetKeyMode(TS_KeyMode mode);
TS_KeyMode TS_GetKeyMode(void);
// Installs a hook (or removes it with hook NULL). While one is installed (a capture, calibration
// or device choice owns the devices) game controllers drive nothing.
void TS_SetRawEventHook(TS_RawEventHook hook, void *user_data);

// --- Game controllers --------------------------------------------------------------------------
// While controller input runs, every SDL game controller (a device SDL has a mapping for) drives
// the toolkit as keys: D-pad and left stick the arrows (held, they repeat as keys do), A Enter,
// B Escape, Start F10, the shoulders Page Up and Page Down, Y TS_PAD_ACTIONS. In TS_KEYS_TEXT only
// A and B count, in TS_KEYS_RAW only B (Escape cancels a key capture); a plain joystick drives
// nothing. Controllers attached or removed meanwhile start or stop driving at once.

// Installs (or with none removes) the one listener of joystick arrivals and removals (plain
// joysticks too), called by TS_NextKey for each SDL_JOYDEVICEADDED or SDL_JOYDEVICEREMOVED that
// the raw hook passed on. Unlike a raw hook it leaves the controllers driving: a window that
// only follows the devices is still driven by them.
void TS_SetJoystickDeviceListener(void (*listener)(void));

// A stick position (of 32767) past which the left stick counts as pushed.
constexpr int TS_PAD_DEAD_ZONE = 16384;
// A held direction's first repeat and the period of the following ones, in milliseconds: the
// usual keyboard repeat.
constexpr int TS_PAD_REPEAT_DELAY = 500;
constexpr int TS_PAD_REPEAT_PERIOD = 33;

// Starts controller input: holds SDL's game-controller subsystem and opens every attached
// controller. 1 on success (also when already running); 0 when the subsystem does not start
// (SDL_GetError() says why), and the toolkit is then driven without controllers.
int TS_StartPadInput(void);
// TS_StartPadInput at the next TS_WaitForEvent, once the screen has shown its first picture:
// the subsystem's start searches the system's devices, which the first frame need not wait
// for. When the start fails, one line on standard error says why.
void TS_StartPadInputSoon(void);
// Closes the controllers and gives the subsystem back (a start asked for and not yet made is
// dropped); TS_ScreenClose does it too.
void TS_StopPadInput(void);
// The number of controllers driving the toolkit now.
int TS_PadCount(void);
// 1 when the last code TS_NextKey returned came from a game controller, 0 otherwise.
int TS_LastKeyFromPad(void);
// 1 when the running text entry asked the system for its on-screen keyboard: it was started by
// a controller on a system that has one (SDL_HasScreenKeyboardSupport). 0 otherwise.
int TS_ScreenKeyboardAsked(void);
// Replaces SDL_HasScreenKeyboardSupport (NULL restores it). Tests only.
void TS_SetScreenKeyboardForTest(int (*has_support)(void));

// --- Window ------------------------------------------------------------------------------------
void TS_SetHostTitle(const char *title);
// The SDL window of the open screen, NULL when none; owned by the backend.
SDL_Window *TS_HostWindow(void);

// --- Fonts -------------------------------------------------------------------------------------
// The font named exactly (case matters) "small", "normal", "large" or "normal-highdpi", or NULL.
const TS_Font *TS_FontByName(const char *name);
// The choice made before the window exists: the RIZADUZUDI_FONT environment variable when it
// names a font exactly; else "normal-highdpi" when the display mode cannot be read, "small" below
// 640 x 480, "large" at 144 dots per inch or more, "normal-highdpi" otherwise; then, when the
// usable area of the display is known (PL_DisplayUsableSize), a font whose 80 x 25 window would
// not fit in it gives way to the next smaller one ("large", "normal-highdpi", "small"), so that
// the window never runs off the screen. A font named by the variable is taken as it is.
const TS_Font *TS_ChooseFont(void);
// The font after the renderer exists: "large" when font is "normal-highdpi" and the renderer's
// output size (output_ok non-zero) is at least 1280 x 800; font itself otherwise.
const TS_Font *TS_FontForOutput(const TS_Font *font, int output_ok, int output_w, int output_h);
// The open screen's font (after any high-DPI switch), NULL when closed.
const TS_Font *TS_ScreenFont(void);
// The paletted 8-bit surface of the shown cells, the picture the window shows as palette indices
// (owned by the backend; NULL when closed or when it cannot be made). It is made at the first
// call and brought up to date here, not at each present: read its pixels through a fresh call
// after presenting. Tests and screenshots save it as an image.
SDL_Surface *TS_ScreenSurface(void);
// Whether the 8-bit surface exists now (non-zero) or not (0), without making it. Tests only.
int TS_ScreenSurfaceMadeForTest(void);
// Replaces SDL's millisecond clock for the blink phase and the wait (NULL restores it). Tests only.
void TS_SetClockForTest(unsigned (*clock)(void));

// --- Key names and strings ---------------------------------------------------------------------
// Writes the upper-case display name of key ("ENTER", "F1", the layout's name of a key where it
// is short and shown by the code page, "KP *" for a keypad key the layout names "Keypad *", a
// printable code's own character, "??%i" for other unknown codes) into buffer, cut to size - 1.
void TS_KeyName(int key, char *buffer, size_t size);
// Replaces the layout that TS_KeyName reads: symbol_at answers the SDL key symbol of a scan-code
// position (NULL restores SDL's own key map). Tests only.
void TS_SetLayoutForTest(int (*symbol_at)(int scan));
// Size 0 does nothing; otherwise copies at most size - 1 bytes, zero-fills the rest of those
// size - 1 bytes and always terminates.
void TS_CopyString(char *dst, const char *src, size_t size);
// printf into buffer. Size 0 stores nothing and returns 0; otherwise returns the characters
// stored: when the result does not fit (or formatting fails) it is cut at size - 1 bytes,
// terminated, and size - 1 is returned.
int TS_Format(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(gnu_printf, 3, 4)));
int TS_FormatV(char *buffer, size_t size, const char *format, va_list args)
    __attribute__((format(gnu_printf, 3, 0)));
