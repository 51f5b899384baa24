// ts_speech: the describer registry, the walk of a window in reading order, the row labels and
// the focus follower that turns focus and value changes into utterances for the platform.
//
// Sections:
//   Kinds and the window's tree   the registry, wrappers, the reading-order walk, the focus
//   Descriptions                  tidy texts, utterances, row labels, rows read whole
//   Static text                   labels naming their row, rows of text, a window's leading text
//   Speaking changes              one change's utterances, typing, action keys
//   The module's routines         registration, description helpers, on/off, the follower

#include "ui/ts_speech.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "ui/ts_conditional.h"
#include "ui/ts_desktop.h"
#include "ui/ts_fileselect.h"
#include "ui/ts_scrollpane.h"
#include "ui/ts_separator.h"
#include "ui/ts_table.h"
#include "ui/ts_utf8.h"
#include "ui/ts_window.h"

namespace
{

// --- Kinds and the window's tree ------------------------------------------------------------

struct KindEntry {
    const TS_WidgetOps *kind;
    TS_Describer describer;
};
std::vector<KindEntry> kinds;

// Widgets that speak their whole row, each with a watch that tells when it is gone.
std::vector<std::pair<TS_Widget *, std::unique_ptr<TS_WidgetWatch>>> row_readers;

bool enabled = false;
// What the follower last spoke about; the watches tell whether the records still exist, so that
// a new widget at a freed one's address is never taken for it.
TS_Widget *spoken_window = nullptr;
std::unique_ptr<TS_WidgetWatch> window_watch;
TS_Widget *spoken_leaf = nullptr;
std::unique_ptr<TS_WidgetWatch> leaf_watch;
std::string spoken_state;
std::string spoken_typing;
bool spoken_editing = false;
// Set when speech was just turned on: the first utterance follows "Speech on" instead of cutting
// it off.
bool queue_next = false;

bool IsMarker(const TS_Widget *cell)
{
    return cell == nullptr || cell == TS_CELL_SPAN_RIGHT || cell == TS_CELL_SPAN_DOWN ||
           cell == TS_CELL_EMPTY || cell == TS_CELL_ROW_END;
}

bool IsTable(const TS_Widget *widget)
{
    return widget->ops == &TS_TableOps;
}

bool IsSeparator(const TS_Widget *widget)
{
    return widget->ops == &TS_SeparatorOps;
}

TS_Describer DescriberOf(const TS_Widget *widget)
{
    for (const KindEntry &entry : kinds) {
        if (entry.kind == widget->ops) {
            return entry.describer;
        }
    }
    return nullptr;
}

// The widget a wrapper stands for: a shown conditional's child, a pane's child, a file
// selector's box. Tables are walked, not unwrapped. None for a hidden conditional.
TS_Widget *Unwrap(TS_Widget *widget)
{
    while (widget != nullptr) {
        if (widget->ops == &TS_ConditionalOps) {
            auto *conditional = static_cast<TS_Conditional *>(widget);
            if (*conditional->variable != conditional->expected) {
                return nullptr;
            }
            widget = conditional->child;
        } else if (widget->ops == &TS_ScrollPaneOps) {
            widget = static_cast<TS_ScrollPane *>(widget)->child;
        } else if (widget->ops == &TS_FileSelectorOps) {
            widget = static_cast<TS_FileSelector *>(widget)->inputbox;
        } else {
            return widget;
        }
    }
    return nullptr;
}

// Calls visit with every shown widget inside root in reading order (row by row, left to right,
// tables entered), wrappers unwrapped; visit answers false to stop the walk.
template <typename Visit> bool Walk(TS_Widget *root, Visit &&visit)
{
    TS_Widget *widget = Unwrap(root);
    if (widget == nullptr || !widget->visible) {
        return true;
    }
    if (!IsTable(widget)) {
        return visit(widget);
    }
    auto *table = static_cast<TS_Table *>(widget);
    for (int i = 0; i < table->count; ++i) {
        if (!IsMarker(table->cells[i]) && !Walk(table->cells[i], visit)) {
            return false;
        }
    }
    return true;
}

// The index of child among the table's cells; -1 when it is not one of them.
int CellIndex(const TS_Table *table, const TS_Widget *child)
{
    for (int i = 0; i < table->count; ++i) {
        if (table->cells[i] == child) {
            return i;
        }
    }
    return -1;
}

// The window holding widget (the outermost container), or the widget itself.
TS_Widget *Root(TS_Widget *widget)
{
    while (widget->parent != nullptr) {
        widget = widget->parent;
    }
    return widget;
}

// The focused widget of the window: the selected cells followed down through tables and
// wrappers. None when the selection rests on nothing that can take the focus.
TS_Widget *FocusedLeaf(TS_Window *window)
{
    TS_Widget *widget = window;
    for (int depth = 0; widget != nullptr && depth < 64; ++depth) {
        if (IsTable(widget)) {
            widget = TS_TableFocusedLeaf(static_cast<TS_Table *>(widget));
            continue;
        }
        TS_Widget *inner = Unwrap(widget);
        if (inner == widget) {
            return TS_WidgetCanFocus(widget) ? widget : nullptr;
        }
        widget = inner;
    }
    return nullptr;
}

// --- Descriptions ----------------------------------------------------------------------------

// Blanks collapsed and trimmed: labels pad themselves with spaces and break lines for the eye.
std::string Tidy(const char *text)
{
    std::string out;
    if (text == nullptr) {
        return out;
    }
    bool blank = false;
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c == ' ' || *c == '\n' || *c == '\t') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) {
            out += ' ';
        }
        blank = false;
        out += *c;
    }
    return out;
}

std::string Tidy(const std::string &text)
{
    return Tidy(text.c_str());
}

void Append(std::string &out, const std::string &part)
{
    std::string tidy = Tidy(part);
    if (tidy.empty()) {
        return;
    }
    if (!out.empty()) {
        out += ", ";
    }
    out += tidy;
}

std::string Utterance(const TS_Description &d)
{
    std::string out;
    Append(out, d.context);
    Append(out, d.name);
    Append(out, d.role);
    Append(out, d.state);
    return out;
}

// The text of the static cell to the left of child in its table's row, climbing to enclosing
// rows while none is found.
bool RowLabel(TS_Widget *widget, std::string *out)
{
    for (TS_Widget *child = widget; child->parent != nullptr; child = child->parent) {
        TS_Widget *parent = child->parent;
        if (!IsTable(parent)) {
            continue;
        }
        auto *table = static_cast<TS_Table *>(parent);
        int index = CellIndex(table, child);
        if (index < 0) {
            continue;
        }
        int row_start = index - index % table->columns;
        for (int i = index - 1; i >= row_start; --i) {
            TS_Widget *cell = table->cells[i];
            if (IsMarker(cell)) {
                continue;
            }
            TS_Widget *inner = Unwrap(cell);
            if (inner == nullptr || inner->ops == &TS_SeparatorOps) {
                continue;
            }
            TS_Describer describer = DescriberOf(inner);
            if (describer == nullptr) {
                continue;
            }
            TS_Description d{};
            describer(inner, &d);
            std::string text = Tidy(d.name);
            // "Chip type:" is read as "Chip type": the colon is for the eye.
            while (!text.empty() && text.back() == ':') {
                text.pop_back();
            }
            if (d.is_text && !text.empty()) {
                *out = text;
                return true;
            }
        }
    }
    return false;
}

bool ReadsRow(TS_Widget *widget)
{
    for (auto &entry : row_readers) {
        if (entry.first == widget && entry.second->Alive()) {
            return true;
        }
    }
    return false;
}

// Every cell of widget's row, in order, the widget itself as its full description.
std::string RowUtterance(TS_Widget *widget, const std::string &own)
{
    TS_Widget *child = widget;
    while (child->parent != nullptr && !IsTable(child->parent)) {
        child = child->parent;
    }
    if (child->parent == nullptr) {
        return own;
    }
    auto *table = static_cast<TS_Table *>(child->parent);
    int index = CellIndex(table, child);
    if (index < 0) {
        return own;
    }
    std::string out;
    int row_start = index - index % table->columns;
    for (int i = row_start; i < row_start + table->columns && i < table->count; ++i) {
        if (i == index) {
            Append(out, own);
            continue;
        }
        Walk(table->cells[i], [&](TS_Widget *cell) {
            TS_Description d{};
            TS_DescribeWidget(cell, &d);
            Append(out, Utterance(d));
            return true;
        });
    }
    return out;
}

std::string FullUtterance(TS_Widget *widget, TS_Description *d)
{
    TS_DescribeWidget(widget, d);
    std::string own = Utterance(*d);
    return ReadsRow(widget) ? RowUtterance(widget, own) : own;
}

// --- Speaking changes ------------------------------------------------------------------------

// Spoken parts of one change: the first interrupts (unless speech was just turned on), the rest
// follow it.
class Speaker
{
  public:
    void Say(const std::string &text)
    {
        if (!text.empty()) {
            Send(text, 0);
        }
    }
    void Character(const std::string &character) { Send(character, PL_SPEAK_CHARACTER); }
    bool Spoke() const { return spoke_; }
    // What follows continues the last change instead of interrupting it.
    void Continue() { first_ = false; }

  private:
    void Send(const std::string &text, int flags)
    {
        if (first_ && !queue_next) {
            flags |= PL_SPEAK_INTERRUPT;
        }
        PL_Speak(text.c_str(), flags);
        first_ = false;
        spoke_ = true;
    }
    bool first_ = true;
    bool spoke_ = false;
};

// --- Static text -----------------------------------------------------------------------------

// Whether text is the label cell of a row that also holds something to read (a widget it
// names): such a label is spoken as that widget's name, not on its own.
bool LabelsItsRow(TS_Widget *text)
{
    if (text->parent == nullptr || !IsTable(text->parent)) {
        return false;
    }
    auto *table = static_cast<TS_Table *>(text->parent);
    int index = CellIndex(table, text);
    if (index < 0) {
        return false;
    }
    bool names = false;
    int row_start = index - index % table->columns;
    for (int i = index + 1; i < row_start + table->columns && i < table->count; ++i) {
        if (!IsMarker(table->cells[i])) {
            Walk(table->cells[i], [&](TS_Widget *cell) {
                TS_Description d{};
                TS_DescribeWidget(cell, &d);
                names = names || (DescriberOf(cell) != nullptr && !d.is_text);
                return !names;
            });
        }
    }
    return names;
}

// What static text says when read on its own: a row of nothing but text ("Game", "Quolm") is one
// utterance, said at its first cell; a label that names a widget in its row says nothing (the
// widget says it).
std::string TextSaid(TS_Widget *text)
{
    if (IsSeparator(text)) {
        TS_Description d{};
        TS_DescribeWidget(text, &d);
        return Tidy(d.name);
    }
    if (LabelsItsRow(text)) {
        return std::string();
    }
    TS_Description own{};
    TS_DescribeWidget(text, &own);
    if (text->parent == nullptr || !IsTable(text->parent)) {
        return Tidy(own.name);
    }
    auto *table = static_cast<TS_Table *>(text->parent);
    int index = CellIndex(table, text);
    if (index < 0) {
        return Tidy(own.name);
    }
    int row_start = index - index % table->columns;
    std::string out;
    bool only_text = true;
    bool first = true;
    for (int i = row_start; i < row_start + table->columns && i < table->count; ++i) {
        if (IsMarker(table->cells[i])) {
            continue;
        }
        Walk(table->cells[i], [&](TS_Widget *cell) {
            TS_Description d{};
            TS_DescribeWidget(cell, &d);
            if (DescriberOf(cell) != nullptr && !d.is_text) {
                only_text = false;
            } else if (!Tidy(d.name).empty()) {
                if (out.empty() && cell != text) {
                    first = false;
                }
                Append(out, d.name);
            }
            return true;
        });
    }
    if (!only_text) {
        return Tidy(own.name);
    }
    return first ? out : std::string();
}

// The labels of window in reading order (captions and row labels left out), up to stop.
std::vector<std::string> StaticText(TS_Window *window, TS_Widget *stop)
{
    std::vector<std::string> parts;
    Walk(window, [&](TS_Widget *widget) {
        if (widget == stop) {
            return false;
        }
        TS_Description d{};
        TS_DescribeWidget(widget, &d);
        if (d.is_text && !IsSeparator(widget)) {
            std::string text = TextSaid(widget);
            if (!text.empty()) {
                parts.push_back(text);
            }
        }
        return true;
    });
    return parts;
}

void ForgetState(void)
{
    spoken_window = nullptr;
    window_watch.reset();
    spoken_leaf = nullptr;
    leaf_watch.reset();
    spoken_state.clear();
    spoken_typing.clear();
    spoken_editing = false;
}

// Characters of text one by one (UTF-8 sequences kept whole).
std::vector<std::string> Characters(const std::string &text)
{
    std::vector<std::string> out;
    const char *position = text.c_str();
    while (*position != '\0') {
        const char *start = position;
        TS_Utf8Next(&position);
        if (position == start) {
            ++position;
        }
        out.emplace_back(start, position);
    }
    return out;
}

// The characters typed (appended) or erased (taken off the end) between two edit texts; any
// other change reads the new text whole.
void SpeakTyping(Speaker &speaker, const std::string &before, const std::string &after)
{
    if (after.size() > before.size() && after.compare(0, before.size(), before) == 0) {
        for (const std::string &c : Characters(after.substr(before.size()))) {
            speaker.Character(c);
        }
    } else if (after.size() < before.size() && before.compare(0, after.size(), after) == 0) {
        std::vector<std::string> erased = Characters(before.substr(after.size()));
        for (auto c = erased.rbegin(); c != erased.rend(); ++c) {
            speaker.Character(*c);
        }
    } else if (after != before) {
        speaker.Say(after.empty() ? "blank" : after);
    }
}

} // namespace

// --- The module's routines ---------------------------------------------------------------------

void TS_SpeechDescribeKind(const TS_WidgetOps *kind, TS_Describer describer)
{
    for (KindEntry &entry : kinds) {
        if (entry.kind == kind) {
            entry.describer = describer;
            return;
        }
    }
    kinds.push_back({kind, describer});
}

void TS_DescribeWidget(TS_Widget *widget, TS_Description *out)
{
    *out = TS_Description{};
    TS_Widget *inner = Unwrap(widget);
    if (inner == nullptr) {
        return;
    }
    TS_Describer describer = DescriberOf(inner);
    if (describer == nullptr) {
        return;
    }
    describer(inner, out);
    if (out->is_text) {
        return;
    }
    // A widget with a text of its own in a labelled row ("Controller: [None set]") is named by
    // the row first, as the eye reads it.
    if (Tidy(out->name).empty()) {
        RowLabel(widget, &out->name);
    } else if (Tidy(out->context).empty()) {
        RowLabel(widget, &out->context);
    }
}

void TS_SpeechGroupPosition(TS_Widget *widget, int (*same)(TS_Widget *widget, TS_Widget *other),
                            int *index, int *count)
{
    *index = 0;
    *count = 0;
    Walk(Root(widget), [&](TS_Widget *other) {
        if (other->ops == widget->ops && same(widget, other)) {
            ++*count;
            if (other == widget) {
                *index = *count;
            }
        }
        return true;
    });
}

std::string TS_SpeechHeading(TS_Widget *widget)
{
    std::string heading;
    Walk(Root(widget), [&](TS_Widget *other) {
        if (other == widget) {
            return false;
        }
        if (other->ops == &TS_SeparatorOps) {
            const char *label = static_cast<TS_Separator *>(other)->label;
            if (label != nullptr && !Tidy(label).empty()) {
                heading = Tidy(label);
            }
        }
        return true;
    });
    return heading;
}

void TS_SpeechKeyName(int key, char *buffer, int size)
{
    // Keys whose shown name is a mark that a voice would pass over in silence, and the short
    // names the screen shows for want of room.
    static const struct {
        int key;
        const char *spoken;
    } spoken_names[] = {
        {TS_KEY_ESCAPE, "Escape"},
        {TS_KEY_ENTER, "Enter"},
        {TS_KEY_BACKSPACE, "Backspace"},
        {TS_KEY_TAB, "Tab"},
        {TS_KEY_DEL, "Delete"},
        {TS_KEY_INS, "Insert"},
        {TS_KEY_PGUP, "Page Up"},
        {TS_KEY_PGDN, "Page Down"},
        {',', "comma"},
        {'.', "period"},
        {'/', "slash"},
        {'\\', "backslash"},
        {';', "semicolon"},
        {'\'', "apostrophe"},
        {'`', "grave"},
        {'-', "minus"},
        {'=', "equals"},
        {'[', "left bracket"},
        {']', "right bracket"},
        {' ', "space"},
    };
    for (const auto &entry : spoken_names) {
        if (entry.key == key) {
            snprintf(buffer, static_cast<size_t>(size), "%s", entry.spoken);
            return;
        }
    }
    TS_KeyName(key, buffer, static_cast<size_t>(size));
}

void TS_SpeechReadRow(TS_Widget *widget)
{
    // Entries of destroyed widgets are swept once the list has doubled since the last sweep, so
    // that a list filled with thousands of rows (the server browser's) costs the same per row;
    // ReadsRow passes over dead entries, and a second entry for one widget changes nothing.
    static size_t swept_size = 0;
    if (row_readers.size() >= 2 * swept_size + 16) {
        std::erase_if(row_readers, [](const auto &entry) { return !entry.second->Alive(); });
        swept_size = row_readers.size();
    }
    row_readers.emplace_back(widget, std::make_unique<TS_WidgetWatch>(widget));
}

int TS_SpeechSetEnabled(int on)
{
    // A service that failed since it was turned on has turned speech off: on starts it afresh.
    if (on && !TS_SpeechEnabled()) {
        if (!PL_SpeechOpen()) {
            return 0;
        }
        enabled = true;
        PL_Speak("Speech on", PL_SPEAK_INTERRUPT);
        ForgetState();
        // The window on top follows at the next redraw, after "Speech on".
        queue_next = true;
    } else if (!on && TS_SpeechEnabled()) {
        // The connection stays: "Speech off" must still be heard, and turning speech on again
        // then needs no new start of the service.
        PL_Speak("Speech off", PL_SPEAK_INTERRUPT);
        enabled = false;
        ForgetState();
    }
    return TS_SpeechEnabled();
}

int TS_SpeechEnabled(void)
{
    return enabled && PL_SpeechIsOpen() ? 1 : 0;
}

void TS_SpeechFollowFocus(void)
{
    if (!TS_SpeechEnabled()) {
        return;
    }
    TS_Window *top = TS_TopWindow();
    if (top == nullptr) {
        ForgetState();
        return;
    }
    TS_Widget *leaf = FocusedLeaf(top);
    bool new_window = top != spoken_window || window_watch == nullptr || !window_watch->Alive();
    bool new_leaf = new_window || leaf != spoken_leaf || (leaf != nullptr && !leaf_watch->Alive());
    Speaker speaker;
    TS_Description d{};
    std::string full = leaf != nullptr ? FullUtterance(leaf, &d) : std::string();
    std::string typing = d.typing != nullptr ? d.typing : "";
    // The selection settles on the window's first widget only at its first redraw: that widget
    // then follows what was said of the window instead of cutting it off.
    bool settling = !new_window && spoken_leaf == nullptr && leaf != nullptr;
    if (settling) {
        speaker.Continue();
    }
    if (new_window) {
        if (top->title != nullptr) {
            speaker.Say(Tidy(top->title));
        }
        for (const std::string &text : StaticText(top, leaf)) {
            speaker.Say(text);
        }
        speaker.Say(full);
    } else if (new_leaf) {
        speaker.Say(full);
    } else if (leaf != nullptr) {
        bool editing = d.typing != nullptr;
        if (editing && spoken_editing) {
            SpeakTyping(speaker, spoken_typing, typing);
        } else if (editing != spoken_editing) {
            speaker.Say(editing ? "editing" : Tidy(d.state));
        } else if (Tidy(d.state) != spoken_state) {
            speaker.Say(Tidy(d.state).empty() ? "blank" : Tidy(d.state));
        }
    }
    if (new_window) {
        spoken_window = top;
        window_watch = std::make_unique<TS_WidgetWatch>(top);
    }
    if (new_leaf) {
        spoken_leaf = leaf;
        leaf_watch = leaf != nullptr ? std::make_unique<TS_WidgetWatch>(leaf) : nullptr;
    }
    if (speaker.Spoke()) {
        queue_next = false;
    }
    spoken_state = Tidy(d.state);
    spoken_typing = typing;
    spoken_editing = d.typing != nullptr;
}

void TS_SpeechReadWindow(void)
{
    TS_Window *top = TS_TopWindow();
    if (!TS_SpeechEnabled() || top == nullptr) {
        return;
    }
    Speaker speaker;
    if (top->title != nullptr) {
        speaker.Say(Tidy(top->title));
    }
    Walk(top, [&](TS_Widget *widget) {
        TS_Description d{};
        TS_DescribeWidget(widget, &d);
        if (d.is_text) {
            speaker.Say(TextSaid(widget));
        } else {
            speaker.Say(FullUtterance(widget, &d));
        }
        return true;
    });
    // "Escape, Close; Enter, Select": each action describes itself as its key and label.
    std::string actions;
    for (TS_Widget *action : top->actions) {
        if (action != nullptr) {
            TS_Description d{};
            TS_DescribeWidget(action, &d);
            std::string said = Utterance(d);
            if (!said.empty()) {
                actions += (actions.empty() ? "" : "; ") + said;
            }
        }
    }
    speaker.Say(actions);
}

void TS_SpeechAnnounce(const char *text)
{
    if (TS_SpeechEnabled()) {
        PL_Speak(text, 0);
    }
}

void TS_SpeechResetForTest(void)
{
    enabled = false;
    queue_next = false;
    ForgetState();
}
