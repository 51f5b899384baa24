// ts_spinctrl: spin controls that step an int or a float variable between bounds with Left and
// Right (or clicks on their arrow cells) and take a typed number after Enter. The variable is
// clamped to the bounds at every change and belongs to the caller; no signal is emitted.
#pragma once

#include "ui/ts_widget.h"

enum TS_SpinKind {
    TS_SPIN_INT = 0,
    TS_SPIN_FLOAT = 1,
};

// A bound, step or value of either kind.
union TS_SpinValue {
    int i;
    float f;
};

enum {
    TS_SPIN_TEXT_SIZE = 25,
};

struct TS_SpinControl : TS_Widget {
    int kind;                     // TS_SpinKind
    TS_SpinValue minimum;         // by kind
    TS_SpinValue maximum;         // by kind
    void *variable;               // int * or float *
    TS_SpinValue step;            // 1 or 0.1
    int editing;                  // 1 while typing a number
    char text[TS_SPIN_TEXT_SIZE]; // the value as last displayed, or the number being typed
    int text_size;                // TS_SPIN_TEXT_SIZE
};

extern const TS_WidgetOps TS_SpinControlOps;

// An int control stepping by 1 between minimum and maximum.
TS_SpinControl *TS_NewIntSpin(int *variable, int minimum, int maximum);
// A float control stepping by 0.1 and showing one decimal place.
TS_SpinControl *TS_NewFloatSpin(float *variable, float minimum, float maximum);
