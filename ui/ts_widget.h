// ts_widget: the header that every widget record begins with, the eight-slot operation table that
// drives a widget kind, named signals with their callbacks, focus, and the hover and highlight
// colours. Owns each widget's signal table; the records themselves belong to their container.
#pragma once

#include <cstddef>
#include <type_traits>

struct TS_Widget;
struct TS_SignalTable; // private to ts_widget.cpp

// Placement of a widget inside a wider table cell (and of a window around its anchor column).
enum TS_HorizAlign {
    TS_ALIGN_LEFT = 0, // default; the widget is stretched to the cell
    TS_ALIGN_CENTER = 1,
    TS_ALIGN_RIGHT = 2,
};

// One table per widget kind, static and const; its address is the kind's identity. Callers go
// through the TS_Widget* wrappers below, which test the optional slots.
struct TS_WidgetOps {
    // Whether the widget can take the keyboard focus now. May be empty: cannot.
    int (*can_focus)(TS_Widget *widget);
    // Sets w and h to the natural size. Always present.
    void (*measure)(TS_Widget *widget);
    // Draws at the cursor, which TS_WidgetDraw has moved to x, y; colours are restored after.
    // Always present.
    void (*draw)(TS_Widget *widget);
    // A key code (ts_sdl.h) while the widget is selected: 1 handled, 0 not. May be empty: 0.
    int (*key)(TS_Widget *widget, int key);
    // Releases what the kind owns (children, strings), never the record. Always present.
    void (*destroy)(TS_Widget *widget);
    // A mouse button code (256-271) pressed on the cell column, row. May be empty: ignored.
    void (*mouse)(TS_Widget *widget, int column, int row, int button);
    // Positions children inside x, y, w, h, after measure. May be empty: nothing to place.
    void (*layout)(TS_Widget *widget);
    // The focused flag has just changed to focused. May be empty: nothing to do.
    void (*focus_changed)(TS_Widget *widget, int focused);
};

// The first part of every widget record. Kinds are plain structs deriving from it, allocated
// with TS_AllocWidget and freed by TS_WidgetDestroy.
struct TS_Widget {
    const TS_WidgetOps *ops; // the kind
    TS_SignalTable *signals; // connected callbacks
    int visible;             // 1 at creation; arrow-key navigation skips widgets holding 0
    int align;               // TS_HorizAlign inside a wider table cell
    int focused;             // 1 while the widget holds the keyboard focus
    int x, y;                // top-left cell on the screen, set by the container's layout
    unsigned int w, h;       // natural size after measure, possibly enlarged by layout
    TS_Widget *parent;       // container, wrapper or window holding it; none when free
};

// Signal callback: the emitting widget and the user data given to TS_Connect. After an earlier
// callback of the same emission destroyed the widget, the pointer is only a value: do not use it.
typedef void (*TS_Callback)(TS_Widget *widget, void *user_data);

// Shared can_focus slots.
int TS_FocusAlways(TS_Widget *widget); // 1
int TS_FocusNever(TS_Widget *widget);  // 0

// Zero-filled storage of size bytes for a widget record; ends the program through I_Error when
// memory runs out. TS_WidgetDestroy frees it.
void *TS_AllocWidgetStorage(size_t size);

// A new zero-filled record of kind T, still to be set up with TS_WidgetInit by its constructor.
template <typename T> T *TS_AllocWidget()
{
    static_assert(std::is_base_of_v<TS_Widget, T>, "widget records derive from TS_Widget");
    static_assert(std::is_trivially_destructible_v<T>, "widget records are plain structs");
    return static_cast<T *>(TS_AllocWidgetStorage(sizeof(T)));
}

// Sets ops, a new empty signal table (reference count 1), no parent, not focused, visible,
// TS_ALIGN_LEFT. Every constructor calls it first.
void TS_WidgetInit(TS_Widget *widget, const TS_WidgetOps *ops);

// Appends a connection of callback to the signal name (copied). Connections run in the order
// made; the same callback may be connected more than once.
void TS_Connect(TS_Widget *widget, const char *name, TS_Callback callback, void *user_data);
// Calls every connection whose name equals name exactly, in order. A callback may destroy the
// widget (or its window) and may connect more callbacks; connections made during the emission
// are seen by it.
void TS_Emit(TS_Widget *widget, const char *name);

// Focus hand-overs. While the focus moves (a table selecting another cell, a window opening over
// another or closing, a window action clicked) no callback may run: it could close the window
// whose table is still selecting, or open a window while two are flagged focused. A widget that
// commits because it lost the focus announces it with TS_EmitAfterHandOver, which waits while a
// hand-over runs. The queue is emitted, in order, by TS_EmitHandedOver at the points where the
// hand-over is over: after each code offered to a window, when a window closes (before its
// widgets are destroyed), after a click selected the widget it goes on to, and after each redraw.
// A queued emission whose widget is destroyed first is dropped.
struct TS_HandOver {
    TS_HandOver();
    ~TS_HandOver();
    TS_HandOver(const TS_HandOver &) = delete;
    TS_HandOver &operator=(const TS_HandOver &) = delete;
};
// TS_Emit at once when no hand-over runs; otherwise queued.
void TS_EmitAfterHandOver(TS_Widget *widget, const char *name);
// Emits the queue unless a hand-over still runs; emissions queued meanwhile are emitted too.
// Answers how many emissions ran (0 while a hand-over runs).
int TS_EmitHandedOver(void);

// Tells whether a widget still exists after a call that may destroy it (a callback, the queue
// above). Holds the widget's signal table, never the record, so it may outlive the widget.
class TS_WidgetWatch
{
  public:
    explicit TS_WidgetWatch(TS_Widget *widget);
    ~TS_WidgetWatch();
    TS_WidgetWatch(const TS_WidgetWatch &) = delete;
    TS_WidgetWatch &operator=(const TS_WidgetWatch &) = delete;
    bool Alive() const;

  private:
    TS_SignalTable *signals_;
};

// Wrappers over the slots.
void TS_WidgetMeasure(TS_Widget *widget);
// Saves the colours, moves the cursor to (x, y), draws, restores the colours.
void TS_WidgetDraw(TS_Widget *widget);
int TS_WidgetKey(TS_Widget *widget, int key); // 0 when the slot is empty
void TS_WidgetMouse(TS_Widget *widget, int column, int row, int button);
void TS_WidgetLayout(TS_Widget *widget);
// Nothing for none or when the flag already equals focused; else stores it and tells the kind.
// Runs as a hand-over (see TS_HandOver).
void TS_WidgetSetFocus(TS_Widget *widget, int focused);
void TS_WidgetSetAlign(TS_Widget *widget, int align);
int TS_WidgetCanFocus(TS_Widget *widget); // 0 when the slot is empty
// Destroys the kind's contents, releases the signal table (kept alive while an emission on it
// runs) and frees the record. The widget must no longer be held by a container.
void TS_WidgetDestroy(TS_Widget *widget);

// 1 when the widget is the top window or lies inside it; 0 otherwise (also when none is open).
int TS_InTopWindow(const TS_Widget *widget);
// 1 when the widget is in the top window (TS_InTopWindow) and the mouse cell lies inside the
// widget's rectangle; 0 otherwise (also when no window is open).
int TS_MouseOverWidget(TS_Widget *widget);
// Draws count spaces (none when count <= 0) at the cursor in the current colours, clipped.
void TS_DrawSpaces(int count);
// A string copied with malloc (the empty string for none); freed by the caller with free().
char *TS_CopyText(const char *text);

// Sets the background for a widget's highlighted part: 7 when focused, else 3 when hovered,
// else the window's background is kept. Call it after the fixed decoration, before the label.
void TS_WidgetHighlight(TS_Widget *widget);
