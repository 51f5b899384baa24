// ts_window: framed windows (a table with a title, up to three action buttons, key and mouse
// listeners and a help page), the action widget with the standard Close, Abort and Select
// actions, and the message window. A window belongs to the desktop stack from TS_NewWindow until
// TS_CloseWindow destroys it with its actions and table contents.
#pragma once

#include "ui/ts_table.h"
#include "ui/ts_widget.h"

// Whether the anchor row is the frame's top, middle or bottom row.
enum TS_VertAlign {
    TS_ALIGN_TOP = 0,
    TS_ALIGN_MIDDLE = 1, // default
    TS_ALIGN_BOTTOM = 2,
};

// The documentation site; a help address that begins with "/" is a path on it.
constexpr const char *TS_HELP_SITE = "https://www.fenlow-engine.net";

struct TS_Window;
// Key listener: non-zero when it handled the key (the window's table then never sees it). A
// listener that closes its window must answer non-zero, since the window is gone.
typedef int (*TS_KeyListener)(TS_Window *window, int key, void *user_data);
// Mouse listener: non-zero when it handled the press at (column, row); as for keys, non-zero
// whenever it closed the window.
typedef int (*TS_MouseListener)(TS_Window *window, int column, int row, int button,
                                void *user_data);

struct TS_Window : TS_Table {
    char *title;           // own copy or none
    int valign;            // TS_VertAlign of the anchor row
    int halign;            // TS_HorizAlign of the anchor column
    int anchor_x;          // default 40
    int anchor_y;          // default 12
    TS_Widget *actions[3]; // slots 0 left, 1 centre, 2 right; owned; none when empty
    TS_KeyListener key_listener;
    void *key_listener_data;
    TS_MouseListener mouse_listener;
    void *mouse_listener_data;
    int frame_x, frame_y, frame_w, frame_h; // computed by TS_LayoutWindow
    const char *help;                       // help page address, kept by reference; none by default
};

struct TS_WindowAction : TS_Widget {
    char *label; // own copy
    int key;     // key code that presses it
};

// A new window (title copied; none for no title bar), open on top of the desktop with the focus,
// holding a blank separator row and the actions ESC=Close (left) and ENTER=Select (right). What
// a widget of the window below announces on losing the focus runs before it returns.
TS_Window *TS_NewWindow(const char *title);
// Emits "closed", takes the window off the desktop, runs what widgets announce on losing the
// focus, and destroys the window with its actions and table. Asked again for a window whose
// close is running (by one of those callbacks), it does nothing.
void TS_CloseWindow(TS_Window *window);
void TS_WindowSetPosition(TS_Window *window, int halign, int valign, int x, int y);
// Destroys the action in slot (0-2) and stores action (or none); the window becomes its parent.
void TS_WindowSetAction(TS_Window *window, int slot, TS_Widget *action);
// Install or (with none) remove a listener.
void TS_WindowOnKey(TS_Window *window, TS_KeyListener listener, void *user_data);
void TS_WindowOnMouse(TS_Window *window, TS_MouseListener listener, void *user_data);
// The page F1 opens: a path on TS_HELP_SITE ("/setup-mouse") or a full address. Kept by
// reference: the string must outlive the window.
void TS_WindowSetHelp(TS_Window *window, const char *address);
// The full address of the window's help page (path prefixed with TS_HELP_SITE), newly allocated
// for the caller to free(); none when the window has no help page.
char *TS_WindowHelpAddress(TS_Window *window);

// Most code points on one line of a message window: longer lines are wrapped.
constexpr int TS_MESSAGE_WIDTH = 72;

// A window showing the formatted text (cut at 255 bytes, lines longer than TS_MESSAGE_WIDTH
// wrapped after their last space within it, or at it) with only ESC=Close, centred.
TS_Window *TS_ShowMessage(const char *title, const char *format, ...)
    __attribute__((format(gnu_printf, 2, 3)));

// A window action: pressed by its key (letter case ignored) or the left mouse button, emitting
// "pressed". The label is copied.
TS_WindowAction *TS_NewAction(int key, const char *label);
// The widget as a window action, or none when it is another kind (or none).
TS_WindowAction *TS_AsWindowAction(TS_Widget *widget);
TS_WindowAction *TS_NewCloseAction(TS_Window *window);  // ESC "Close": closes window
TS_WindowAction *TS_NewAbortAction(TS_Window *window);  // ESC "Abort": closes window
TS_WindowAction *TS_NewSelectAction(TS_Window *window); // ENTER "Select": Enter to its table

// The window routines the desktop calls.
// Measures and places the frame, the table part and the actions.
void TS_LayoutWindow(TS_Window *window);
// Lays out and draws the window: frame, table, and the action row.
void TS_DrawWindow(TS_Window *window);
// Offers a key or mouse code to the window: listeners, table, actions; then runs what widgets
// announce on losing the focus meanwhile (TS_EmitHandedOver). 1 when handled.
int TS_WindowInput(TS_Window *window, int key);
