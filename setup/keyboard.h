// keyboard: the keyboard dialogs ("Keyboard configuration" with its "Other keys" and "Extra
// keyboard controls" windows), the four key groups inside which a key is bound to one action
// only, and the two keyboard options this dialog binds. Every key row edits its control variable
// (config/m_controls.h) in place; nothing is undone when a window closes.
#pragma once

struct TS_Table;
struct TS_Widget;

// Binds "vanilla_keyboard_mapping" (default 1) and, for Pellox, "runcentering" (default 1).
// Called once by BindGameVariables, before the configuration files are read.
void BindKeyboardSettings(void);

// The main menu's "Configure Keyboard" button: opens "Keyboard configuration". Both arguments
// are ignored.
void OpenKeyboardDialog(TS_Widget *widget, void *user_data);
// Button callbacks of the main window: each opening builds a new window on top. Arguments are
// ignored.
void OpenOtherKeysDialog(TS_Widget *widget, void *user_data);
void OpenExtraKeysDialog(TS_Widget *widget, void *user_data);

// The "set" callback of every key field: variable (an int *) has just been bound. When it is a
// member of a key group, every other member of that group holding the same key is set to 0.
// Variables in no group are never cleared and clear nothing.
void ClearDuplicateKeys(TS_Widget *field, void *variable);

// Appends a label and a key field over variable whose "set" runs ClearDuplicateKeys.
void AddKeyRow(TS_Table *table, const char *label, int *variable);
// Appends " - title - " on a row of its own; with gap non-zero, after one blank row.
void AddKeySectionHeading(TS_Table *table, const char *title, int gap);
