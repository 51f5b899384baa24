// keyinput: the key binding field, the widget that shows the key bound to one control variable
// and captures a new one from the next key press. While its small capture window is open the
// toolkit is in raw key mode, so the stored code is the key's position whatever the layout.
// Also the drawing shared with the other binding fields.
#pragma once

#include "ui/ts_widget.h"

struct KeyBindingField : TS_Widget {
    int *variable;       // the bound key variable (0 = no key); the caller's, never owned
    int check_conflicts; // 1 when the last capture began without Shift held
};

// A new field over variable (which must outlive it). Enter or a left click opens the capture
// window; Backspace or Delete clear the binding to 0 without a signal (and are left to the
// containers); a controller's actions window offers Delete as "Clear". After a capture begun
// without Shift has stored a key, "set" is emitted on the field while the variable already holds
// the new key.
KeyBindingField *NewKeyBindingField(int *variable);

// Opens the capture window "Press the new key..." for the field, on top of the desktop. Escape
// (or the window's "Close") cancels; any other key with a code is stored and closes the window.
// Normal key mode is restored however the window closes.
void StartKeyCapture(KeyBindingField *field);

// Draws text at the cursor in bright white on the widget's highlight colour, padded with blanks
// to width cells (a longer text is drawn whole).
void DrawBindingText(TS_Widget *widget, const char *text, int width);
