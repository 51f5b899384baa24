// ts_speech: the toolkit's speech feed. Follows the desktop's focus and the focused widget's
// value after every input code and every redraw, and says what changed through the platform's
// speech service, so that every window speaks without code of its own. Each widget kind gives
// its description through a describer it registers here; the feed adds the table row's label,
// the window's title and its static text. Owns the on/off state (never stored in a file).
#pragma once

#include <string>

#include "ui/ts_sdl.h"
#include "ui/ts_widget.h"

// The keys speech adds. They reach the desktop only when the top window leaves them unhandled,
// so a binding capture window can still take them as a game key.
constexpr int TS_KEY_SPEECH_TOGGLE = TS_KEY_F12; // speech on or off, said aloud
constexpr int TS_KEY_SPEECH_READ = TS_KEY_F5;    // the window's whole text, then its actions

// What a screen reader says of one widget, part by part; an empty part is left out. The parts
// hold the whole texts, however long (a failure message naming a long path is said to its end).
struct TS_Description {
    std::string context; // the group a choice belongs to ("Music")
    std::string name;    // the widget's own label; filled from the row's label cell when empty
    std::string role;    // "check box", "radio button", "edit text", "spin", "button"...
    std::string state;   // "checked", "2 of 5, selected", the value
    // While the widget edits typed text: that text (the widget's own buffer, valid until the
    // next input), so that characters are spoken as they are typed and erased. None otherwise.
    const char *typing = nullptr;
    int is_text = 0; // 1 for static text (labels, captions): read with the window, never focused
};

// Fills out (empty, as TS_Description{} makes it) from the widget's record.
typedef void (*TS_Describer)(TS_Widget *widget, TS_Description *out);

// Registers the describer of a kind (its ops table); the kind's constructor calls it, and a
// second call for the same kind replaces the first. A kind without one is read as nothing.
void TS_SpeechDescribeKind(const TS_WidgetOps *kind, TS_Describer describer);

// The whole description of widget: the kind's parts, with the name taken from the label cell to
// its left in its table row (or in an enclosing row) when the kind gives none, and that label
// as the context of a widget that has a name of its own but no context. Empty parts for a widget
// of an unregistered kind.
void TS_DescribeWidget(TS_Widget *widget, TS_Description *out);
// Helpers for describers. Position of widget among the widgets of its window, in reading order,
// for which same(widget, other) is non-zero (widget itself included): index from 1 and count.
// Widgets hidden by a wrapper or their visible flag are not counted.
void TS_SpeechGroupPosition(TS_Widget *widget, int (*same)(TS_Widget *widget, TS_Widget *other),
                            int *index, int *count);
// The caption of the nearest captioned separator above widget in its window ("" when none).
std::string TS_SpeechHeading(TS_Widget *widget);

// The name a key is spoken by ("Escape", "Enter", "F10", "comma": a mark is said as a word),
// into buffer.
void TS_SpeechKeyName(int key, char *buffer, int size);

// Makes widget (a focusable cell of a table row, such as a list entry) speak its whole row, every
// cell in order, when it is focused. Forgotten when the widget is destroyed.
void TS_SpeechReadRow(TS_Widget *widget);

// Turns speech on (starting the platform's service, which may fail and then leaves it off) or
// off, saying "Speech on" / "Speech off". Turning it on speaks the top window afresh after that.
// 1 when speech is on afterwards.
int TS_SpeechSetEnabled(int on);
int TS_SpeechEnabled(void);

// The feed: says what changed since the last call (a new top window: its title, its static text
// before the focused widget, or all of its text when nothing can take the focus, then the focused
// widget; a new focused widget: its description; a changed value: the new value; typed or erased
// characters). Focus moves interrupt what is being said. The desktop calls it after each input
// code and each redraw; nothing while speech is off.
void TS_SpeechFollowFocus(void);
// The top window's whole text in reading order, then its actions ("Escape, Close; Enter, Select").
void TS_SpeechReadWindow(void);
// Speaks a message of the program's own ("3 servers found"), after what is being said.
void TS_SpeechAnnounce(const char *text);

// Test support: speech off and the followed focus forgotten (the platform's sink is the test's).
void TS_SpeechResetForTest(void);
