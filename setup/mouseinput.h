// mouseinput: the mouse button field, the widget that shows the mouse button bound to one
// control variable and captures a new one from the next mouse press (wheel turns included) in a
// small capture window.
#pragma once

#include "ui/ts_widget.h"

struct MouseButtonField : TS_Widget {
    int *variable;       // the bound button variable (negative = none); the caller's, never owned
    int check_conflicts; // 1 when the last capture began without Shift held
};

// A new field over variable (which must outlive it). Button values: 0 left, 1 right, 2 middle,
// 3 wheel up, 4 wheel down, 5 and up the further buttons. Enter or a left click opens the
// capture window; Backspace or Delete set -1 without a signal (and are left to the containers),
// and a controller's actions window offers Delete as "Clear". After a capture begun without Shift
// has stored a button, "set" is emitted on the field.
MouseButtonField *NewMouseButtonField(int *variable);
