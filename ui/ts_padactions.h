// ts_padactions: the actions window that a game controller's Y button opens over the top window.
// It lists that window's actions (each action's key and label), then the extra action of the
// focused widget's kind, when it declared one, and the window's help page, when it has one, as
// buttons, so every action is in reach without a keyboard. One is open at most.
#pragma once

#include "ui/ts_window.h"

// Opens the actions window of target, on top of the desktop (owned by it; ESC=Close closes it).
// Pressing one of its buttons closes it and then presses that action of target, sends the focused
// widget's extra key to target as if it were pressed, or opens target's help page. Returns the new
// window; none, with nothing opened, when target has no action, extra action or help page, and
// none when target is itself the actions window, which is then closed, so that Y opens and closes
// it alike.
TS_Window *TS_OpenPadActions(TS_Window *target);
// The open actions window, or none.
TS_Window *TS_PadActionsWindow(void);
// Declares the extra action of a widget kind (its ops table): a key that its widgets take beside
// those a controller gives (a binding field's Delete, which clears it), listed by the actions
// window with label while such a widget has the focus. label is kept by reference (a string
// that lives as long as the program). Declaring a kind again replaces its action.
void TS_PadActionsDeclareKind(const TS_WidgetOps *kind, int key, const char *label);
