// i_system: the program's one way to give up (I_Error), reallocation that gives up through it,
// and the millisecond clock. Also installs the handler that turns a failed operator new into
// a fatal error, so no caller ever tests an allocation.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the message and a blank line to standard error, shows it in a message box titled
// "Fenlow Vorn 7.0.0" (at most 511 bytes of it) unless "-nogui" is on the command line, shuts SDL
// down and ends the program with status -1. A second call while the first is reporting prints
// "Warning: recursive call to I_Error detected." and ends at once. Never returns.
[[noreturn]] void I_Error(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));

// A window of the program's own that shows a fatal error's title and text and returns once the
// player has dismissed it: 1, or 0 when it could not be shown. I_Error calls it when the system's
// message box could not be shown (SDL's box on X11 needs core fonts of the X server or a helper
// program, which many desktops lack). The toolkit installs one; none by default.
typedef int (*I_ErrorWindow)(const char *title, const char *text);
void I_SetErrorWindow(I_ErrorWindow window);

// A screen that must be given back before a fatal error's message is printed (a terminal in
// curses mode would hide the message and stay unusable). I_Error calls it first; a non-zero
// result means the screen was the terminal, and neither the message box nor the error window is
// shown: the message goes to standard error alone. None (the default) removes it.
typedef int (*I_ErrorScreenRestore)(void);
void I_SetErrorScreenRestore(I_ErrorScreenRestore restore);

// As realloc; when size is non-zero and no block can be had, a fatal error. Size 0 returns what
// the library returns, without error.
void *I_Realloc(void *block, size_t size);

// Milliseconds since the first call (which returns 0); unsigned arithmetic survives the wrap.
uint32_t I_MillisecondsSinceStart(void);
