// ts_padactions: the actions window that a game controller's Y button opens over the top window.
// It lists that window's actions (each action's key and label) and its help page, when it has
// one, as buttons, so every action is in reach without a keyboard. One is open at most.
#pragma once

#include "ui/ts_window.h"

// Opens the actions window of target, on top of the desktop (owned by it; ESC=Close closes it).
// Pressing one of its buttons closes it and then presses that action of target (or opens target's
// help page). Returns the new window; none, with nothing opened, when target has neither actions
// nor a help page, and none when target is itself the actions window, which is then closed, so
// that Y opens and closes it alike.
TS_Window *TS_OpenPadActions(TS_Window *target);
// The open actions window, or none.
TS_Window *TS_PadActionsWindow(void);
