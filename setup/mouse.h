// mouse: the mouse dialogs ("Mouse configuration" and "Additional mouse buttons"), the two lists
// of button variables inside which a button is bound to one action only, and the mouse motion
// settings this dialog binds. Fields and boxes edit their variables in place.
#pragma once

#include "ui/ts_widget.h"

struct TS_Table;

// Binds, for every game, "use_mouse", "novert", "grabmouse", the speed, threshold and
// acceleration rows of both axes, "mouse_y_invert" and "fenlow_mouselook" (the latter kept on the
// extended options' variable when those have bound it already). Called once by
// BindGameVariables, before the configuration files are read.
void BindMouseSettings(void);

// The main menu's "Configure Mouse" button, and the main window's "More controls..." button.
// Arguments are ignored.
void OpenMouseDialog(TS_Widget *widget, void *user_data);
void OpenExtraMouseDialog(TS_Widget *widget, void *user_data);

// "set" callbacks: variable (an int *) has just been bound; every other member of the game-play
// (respectively automap) button list holding the same button is set to -1.
void ClearDuplicateMouseButtons(TS_Widget *field, void *variable);
void ClearDuplicateMapButtons(TS_Widget *field, void *variable);

// Appends a label and a mouse button field over variable whose "set" runs callback with the
// variable as user data.
void AddMouseRow(TS_Table *table, const char *label, int *variable, TS_Callback callback);
