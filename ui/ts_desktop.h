// ts_desktop: the stack of open windows (bottom first, the last on top with the focus), the
// desktop's title line and help hint, the redraw of the whole screen, the idle handler and the
// main loop that runs until the last window closes.
#pragma once

#include "ui/ts_window.h"

// Most windows open at once. A window opened beyond it is created but stays off the desktop (a
// warning is written to standard error); closing it works as usual.
constexpr int TS_MAX_WINDOWS = 128;

// Called once per main-loop pass with its user data, after a wait of at most the period, which
// runs from the handler's last return (or from when it was set).
typedef void (*TS_IdleHandler)(void *user_data);

// The top window, or none when no window is open.
TS_Window *TS_TopWindow(void);
// Number of windows on the stack.
int TS_WindowCount(void);
// The window at index (0 is the bottom one), or none outside 0 .. TS_WindowCount() - 1.
TS_Window *TS_DesktopWindow(int index);
// Keeps a copy of text for the desktop's top line and sets the host window's title.
void TS_DesktopTitle(const char *text);
// Installs (or with none removes) the idle handler; period in milliseconds (0: the handler runs
// only after input or a TS_WakeWait). A handler may call it again to change the period.
void TS_SetIdleHandler(TS_IdleHandler handler, void *user_data, int period);
// Called by the idle handler when its run changed nothing on the screen: unless input waits or a
// blink phase turned, the main loop then waits again instead of redrawing.
void TS_IdleUnchanged(void);
// Test support: runs the installed idle handler once, as a main-loop pass does after its wait.
// 1 when a handler was installed, 0 (nothing run) when none is.
int TS_RunIdleHandlerForTest(void);
// Draws the desktop and every window, bottom first, and presents the screen; then runs what
// widgets announce on losing the focus while tables repaired their selections.
void TS_DrawDesktop(void);
// One input code as the main loop hands it on: to the top window, and when that leaves it
// unhandled, to the desktop's own keys (F1 help, the speech keys of ts_speech); a controller's
// TS_PAD_ACTIONS opens the actions window (ts_padactions) instead. 1 when the window (or the
// actions window) handled it; 0 also when no window is open.
int TS_DesktopInput(int key);
// The main loop: dispatches input to the top window, redraws, waits. Returns when no window is
// open.
void TS_RunDesktop(void);

// Stack operations used by TS_NewWindow and TS_CloseWindow. Push moves the focus from the old top
// window to the new one and answers 1, or 0 when TS_MAX_WINDOWS are open. Remove takes every
// occurrence of the window off the stack and gives the focus to the new top window.
int TS_DesktopPush(TS_Window *window);
void TS_DesktopRemove(TS_Window *window);
