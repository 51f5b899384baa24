// ts_inputbox: text input boxes bound to a string or an int variable. A box shows the variable's
// current value; Enter (or a click) starts editing a private buffer in the backend's text mode,
// and Enter or losing the focus commits it, Escape drops it. A string box owns the string its
// variable points to and replaces it with a new copy at every change.
#pragma once

#include "ui/ts_widget.h"

struct TS_InputBox : TS_Widget {
    char *buffer;   // the edit buffer (owned), always terminated
    int size;       // bytes of buffer: width * 4 + 1; an int box at least 12 (any "%i")
    int width;      // most code points the buffer takes while editing
    int editing;    // 1 while the buffer holds an edit not yet committed
    void *variable; // char ** for a string box, int * for an int box; belongs to the caller
};

// Ops of the two kinds; they share every slot function and tell the kinds apart by the table.
extern const TS_WidgetOps TS_StringInputOps;
extern const TS_WidgetOps TS_IntInputOps;

// A box editing *variable, which must hold a string allocated with malloc (or none): the box
// frees it and stores a new malloc'ed copy whenever it changes the value. width is the most code
// points typed; the widget is width + 1 cells wide.
TS_InputBox *TS_NewStringInput(char **variable, int width);
// A box editing an int; the typed text's leading decimal integer is stored at commit (0 when
// there is none).
TS_InputBox *TS_NewIntInput(int *variable, int width);

// The leading decimal integer of text: blanks, an optional sign, digits; 0 when no digit
// follows. Values beyond the int range stop at its ends. Int boxes and int spin controls read a
// typed number with it.
int TS_LeadingInteger(const char *text);
