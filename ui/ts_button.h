// ts_button: a push button showing its label; Enter or the left mouse button emits "pressed".
#pragma once

#include "ui/ts_widget.h"

struct TS_Button : TS_Widget {
    char *label; // own copy
};

TS_Button *TS_NewButton(const char *label);
// A button with callback already connected to "pressed".
TS_Button *TS_NewButtonCb(const char *label, TS_Callback callback, void *user_data);
void TS_ButtonSetLabel(TS_Button *button, const char *label);
