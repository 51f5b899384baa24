// ts_widget: widget header set-up, the slot wrappers, signal tables and the hover and highlight
// colours.

#include "ui/ts_widget.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "ui/ts_desktop.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"

namespace
{

struct Connection {
    // A copy, so the caller's string need not outlive TS_Connect.
    std::string name;
    TS_Callback callback;
    void *user_data;
};

} // namespace

// Shared by the widget, every emission running on it, queued emissions and watches, so that a
// callback may destroy the widget while they go on; alive is cleared when the widget is.
struct TS_SignalTable {
    // One for the widget itself, plus one for each running emission, queued emission and watch.
    int references;
    int alive;
    std::vector<Connection> connections;
};

namespace
{

struct QueuedEmission {
    // May point to freed memory by the time its turn comes, so it is followed only while
    // signals->alive is set.
    TS_Widget *widget;
    TS_SignalTable *signals; // one reference held while queued
    std::string name;
};

// Hand-overs running now, and the emissions waiting for their end.
int hand_overs = 0;
std::deque<QueuedEmission> queued;

} // namespace

// Gives up one reference; the caller must not use the table afterwards, as this may have been the
// last.
static void ReleaseSignals(TS_SignalTable *signals)
{
    if (--signals->references == 0) {
        delete signals;
    }
}

int TS_FocusAlways(TS_Widget *widget)
{
    return 1;
}

int TS_FocusNever(TS_Widget *widget)
{
    return 0;
}

void *TS_AllocWidgetStorage(size_t size)
{
    // Zeroed storage matters because TS_WidgetInit leaves fields such as x, y, w and h as they
    // are.
    void *storage = calloc(1, size);
    if (storage == nullptr) {
        I_Error("TS_AllocWidget: failed on allocation of %zu bytes", size);
    }
    return storage;
}

void TS_WidgetInit(TS_Widget *widget, const TS_WidgetOps *ops)
{
    widget->ops = ops;
    // The first reference is the widget's own and is given back in TS_WidgetDestroy.
    widget->signals = new TS_SignalTable{1, 1, {}};
    widget->visible = 1;
    widget->align = TS_ALIGN_LEFT;
    widget->focused = 0;
    widget->parent = nullptr;
}

void TS_Connect(TS_Widget *widget, const char *name, TS_Callback callback, void *user_data)
{
    // Duplicates are not filtered: connecting the same callback twice makes it run twice for each
    // emission.
    widget->signals->connections.push_back(Connection{name, callback, user_data});
}

void TS_Emit(TS_Widget *widget, const char *name)
{
    TS_SignalTable *signals = widget->signals;
    // Keeps the table in existence while the loop runs, even if a callback destroys the widget.
    ++signals->references;
    // The length is read again after every call: callbacks may connect more.
    for (size_t i = 0; i < signals->connections.size(); ++i) {
        const Connection &connection = signals->connections[i];
        if (connection.name == name) {
            TS_Callback callback = connection.callback;
            // A callback that connects may make the vector reallocate, so the connection reference
            // must not be used after this call.
            callback(widget, connection.user_data);
        }
    }
    ReleaseSignals(signals);
}

TS_HandOver::TS_HandOver()
{
    // A count rather than a flag, because hand-overs nest: Select opens one and TS_WidgetSetFocus
    // another inside it.
    ++hand_overs;
}

TS_HandOver::~TS_HandOver()
{
    --hand_overs;
}

void TS_EmitAfterHandOver(TS_Widget *widget, const char *name)
{
    if (hand_overs == 0) {
        TS_Emit(widget, name);
        return;
    }
    // Keeps the alive flag readable should the widget be destroyed before its turn.
    ++widget->signals->references;
    queued.push_back(QueuedEmission{widget, widget->signals, name});
}

int TS_EmitHandedOver(void)
{
    int emitted = 0;
    // Taken from the front one at a time: a callback may queue more (or emit the queue itself).
    while (hand_overs == 0 && !queued.empty()) {
        // Moved out and popped before any callback runs, since a callback may change the queue.
        QueuedEmission emission = std::move(queued.front());
        queued.pop_front();
        // An emission whose widget has been destroyed is dropped and not counted, so the result
        // tells how many really ran.
        if (emission.signals->alive) {
            TS_Emit(emission.widget, emission.name.c_str());
            ++emitted;
        }
        ReleaseSignals(emission.signals);
    }
    return emitted;
}

// Holds the signal table rather than the widget, so Alive can be asked after the widget's memory
// is gone.
TS_WidgetWatch::TS_WidgetWatch(TS_Widget *widget) : signals_(widget->signals)
{
    ++signals_->references;
}

TS_WidgetWatch::~TS_WidgetWatch()
{
    ReleaseSignals(signals_);
}

bool TS_WidgetWatch::Alive() const
{
    return signals_->alive != 0;
}

void TS_WidgetMeasure(TS_Widget *widget)
{
    // The measure, draw and destroy slots are called without a null test and must be filled; the
    // other slots may be null.
    widget->ops->measure(widget);
}

void TS_WidgetDraw(TS_Widget *widget)
{
    TS_SavedColours saved;
    // Saved and restored around the slot so that the colours one widget sets do not carry over to
    // the next.
    TS_SaveColours(&saved);
    TS_MoveTo(widget->x, widget->y);
    widget->ops->draw(widget);
    TS_RestoreColours(&saved);
}

int TS_WidgetKey(TS_Widget *widget, int key)
{
    if (widget->ops->key == nullptr) {
        return 0;
    }
    return widget->ops->key(widget, key);
}

void TS_WidgetMouse(TS_Widget *widget, int column, int row, int button)
{
    if (widget->ops->mouse != nullptr) {
        widget->ops->mouse(widget, column, row, button);
    }
}

void TS_WidgetLayout(TS_Widget *widget)
{
    if (widget->ops->layout != nullptr) {
        widget->ops->layout(widget);
    }
}

void TS_WidgetSetFocus(TS_Widget *widget, int focused)
{
    // An unchanged state returns early, so focus_changed runs just on real changes. The comparison
    // is exact, so focused should be 0 or 1.
    if (widget == nullptr || widget->focused == focused) {
        return;
    }
    TS_HandOver hand_over;
    widget->focused = focused;
    if (widget->ops->focus_changed != nullptr) {
        widget->ops->focus_changed(widget, focused);
    }
}

void TS_WidgetSetAlign(TS_Widget *widget, int align)
{
    widget->align = align;
}

int TS_WidgetCanFocus(TS_Widget *widget)
{
    if (widget->ops->can_focus == nullptr) {
        return 0;
    }
    return widget->ops->can_focus(widget);
}

void TS_WidgetDestroy(TS_Widget *widget)
{
    // Cleared first, so watches and queued emissions see the widget as dead even while its destroy
    // slot runs. The table itself lives on until their references are released.
    widget->signals->alive = 0;
    widget->ops->destroy(widget);
    ReleaseSignals(widget->signals);
    free(widget);
}

int TS_InTopWindow(const TS_Widget *widget)
{
    TS_Window *top = TS_TopWindow();
    if (top == nullptr) {
        return 0;
    }
    const TS_Widget *ancestor = widget;
    // Climbs the parents until the top window or a widget without a parent is reached.
    while (ancestor != nullptr && ancestor != top) {
        ancestor = ancestor->parent;
    }
    return ancestor != nullptr;
}

int TS_MouseOverWidget(TS_Widget *widget)
{
    // Widgets of covered windows do not react to the mouse, even when the pointer is within their
    // rectangle.
    if (!TS_InTopWindow(widget)) {
        return 0;
    }
    int column, row;
    TS_MouseCell(&column, &row);
    return column >= widget->x && column < widget->x + static_cast<int>(widget->w) &&
           row >= widget->y && row < widget->y + static_cast<int>(widget->h);
}

void TS_WidgetHighlight(TS_Widget *widget)
{
    // Focus wins over hovering; with neither, the background stays as the caller set it.
    if (widget->focused) {
        TS_SetBg(TS_COLOUR_GREY, 0);
    } else if (TS_MouseOverWidget(widget)) {
        TS_SetBg(TS_COLOUR_CYAN, 0);
    }
}

void TS_DrawSpaces(int count)
{
    static const char spaces[] = "                                                                "
                                 "                ";
    const int chunk = static_cast<int>(sizeof(spaces)) - 1;
    while (count > 0) {
        int n = count < chunk ? count : chunk;
        // Starting n characters before the terminator leaves a string of exactly n spaces: for 5
        // it begins at chunk - 5. Longer runs take several rounds.
        TS_DrawGlyphs(spaces + chunk - n);
        count -= n;
    }
}

char *TS_CopyText(const char *text)
{
    if (text == nullptr) {
        text = "";
    }
    size_t length = strlen(text) + 1;
    // The copy comes from calloc and belongs to the caller; null text gives an empty string.
    char *copy = static_cast<char *>(TS_AllocWidgetStorage(length));
    memcpy(copy, text, length);
    return copy;
}
