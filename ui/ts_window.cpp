// ts_window: window layout, drawing and input, the action widget and the standard actions, and
// the message window. The desktop stack itself lives in ts_desktop.

#include "ui/ts_window.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_separator.h"
#include "ui/ts_speech.h"
#include "ui/ts_utf8.h"

// Unchecked downcast: it holds only for widgets whose ops is action_ops. The slots below get such
// widgets through that table; other callers go through TS_AsWindowAction, which tests first.
static TS_WindowAction *AsAction(TS_Widget *widget)
{
    return static_cast<TS_WindowAction *>(widget);
}

static TS_Window *AsWindow(void *user_data)
{
    return static_cast<TS_Window *>(user_data);
}

// --- Actions --------------------------------------------------------------------------------

static void ActionKeyName(const TS_WindowAction *action, char *buffer)
{
    // The limit of 10 is fixed here, so every caller must pass a buffer of at least 10 bytes.
    TS_KeyName(action->key, buffer, 10);
}

static void ActionMeasure(TS_Widget *widget)
{
    TS_WindowAction *action = AsAction(widget);
    char name[10];
    ActionKeyName(action, name);
    // The 3 counts the leading blank, the "=" and the trailing blank that ActionDraw adds: a
    // 3-character key name with "Close" gives 5 + 3 + 3 = 11 cells. Change both together.
    action->w = static_cast<unsigned>(TS_Utf8Length(action->label) + TS_Utf8Length(name) + 3);
    action->h = 1;
}

static void ActionDraw(TS_Widget *widget)
{
    TS_WindowAction *action = AsAction(widget);
    char name[10];
    ActionKeyName(action, name);
    TS_WidgetHighlight(action);
    TS_DrawText(" ");
    TS_SetFg(TS_MouseOverWidget(action) ? TS_COLOUR_WHITE : TS_COLOUR_BRIGHT_GREEN);
    TS_DrawText(name);
    TS_SetFg(TS_COLOUR_BRIGHT_CYAN);
    TS_DrawText("=");
    TS_SetFg(TS_COLOUR_WHITE);
    TS_DrawText(action->label);
    TS_DrawText(" ");
}

// The C locale's lower-case mapping; codes outside the byte range have none.
static int LowerKey(int key)
{
    // tolower is defined only for unsigned char values and EOF, so larger or negative key codes
    // must bypass it.
    return key >= 0 && key <= 255 ? tolower(key) : key;
}

static int ActionKey(TS_Widget *widget, int key)
{
    if (LowerKey(key) != LowerKey(AsAction(widget)->key)) {
        return 0;
    }
    // A callback may close the window and so destroy this widget; nothing may read it after the
    // emission.
    TS_Emit(widget, "pressed");
    return 1;
}

static void ActionMouse(TS_Widget *widget, int column, int row, int button)
{
    if (button == TS_MOUSE_LEFT) {
        TS_Emit(widget, "pressed");
    }
}

static void ActionDestroy(TS_Widget *widget)
{
    free(AsAction(widget)->label);
}

// The entries follow the slot order of TS_WidgetOps. The last two are empty because an action has
// no children to place and does nothing when its focus changes.
static const TS_WidgetOps action_ops = {
    TS_FocusAlways, ActionMeasure, ActionDraw, ActionKey,
    ActionDestroy,  ActionMouse,   nullptr,    nullptr,
};

TS_WindowAction *TS_AsWindowAction(TS_Widget *widget)
{
    // The address of action_ops identifies the kind, so the cast is reached only for records made
    // by TS_NewAction.
    return widget != nullptr && widget->ops == &action_ops ? AsAction(widget) : nullptr;
}

// "Escape, Close": read with the window's actions.
static void DescribeAction(TS_Widget *widget, TS_Description *out)
{
    TS_WindowAction *action = AsAction(widget);
    char key[20];
    TS_SpeechKeyName(action->key, key, sizeof(key));
    out->name = key;
    out->role = action->label;
}

TS_WindowAction *TS_NewAction(int key, const char *label)
{
    TS_WindowAction *action = TS_AllocWidget<TS_WindowAction>();
    TS_WidgetInit(action, &action_ops);
    TS_SpeechDescribeKind(&action_ops, DescribeAction);
    action->label = TS_CopyText(label);
    action->key = key;
    return action;
}

static void CloseWindowCallback(TS_Widget *widget, void *user_data)
{
    // This destroys the very action that is emitting. The emission can still finish because
    // TS_WidgetDestroy keeps a signal table alive while it is in use.
    TS_CloseWindow(AsWindow(user_data));
}

static void SelectCallback(TS_Widget *widget, void *user_data)
{
    // Enter goes straight to the table's key slot. Through TS_WindowInput, an Enter the table
    // refuses would reach the Select action again and recurse without end.
    TS_WidgetKey(AsWindow(user_data), TS_KEY_ENTER);
}

TS_WindowAction *TS_NewCloseAction(TS_Window *window)
{
    TS_WindowAction *action = TS_NewAction(TS_KEY_ESCAPE, "Close");
    // The window is passed only as callback data; the action gets its owner and parent when it is
    // stored with TS_WindowSetAction.
    TS_Connect(action, "pressed", CloseWindowCallback, window);
    return action;
}

TS_WindowAction *TS_NewAbortAction(TS_Window *window)
{
    TS_WindowAction *action = TS_NewAction(TS_KEY_ESCAPE, "Abort");
    // Shares its callback with Close, so "closed" is emitted here too and does not tell the two
    // apart.
    TS_Connect(action, "pressed", CloseWindowCallback, window);
    return action;
}

TS_WindowAction *TS_NewSelectAction(TS_Window *window)
{
    TS_WindowAction *action = TS_NewAction(TS_KEY_ENTER, "Select");
    TS_Connect(action, "pressed", SelectCallback, window);
    return action;
}

// --- Windows --------------------------------------------------------------------------------

TS_Window *TS_NewWindow(const char *title)
{
    // The zero-filled record leaves the listeners, help and action slots empty. TS_WindowSetAction
    // depends on that, since it destroys whatever a slot already holds.
    TS_Window *window = TS_AllocWidget<TS_Window>();
    TS_TableInit(window, 1);
    window->title = title != nullptr ? TS_CopyText(title) : nullptr;
    window->anchor_x = 40;
    window->anchor_y = 12;
    window->halign = TS_ALIGN_CENTER;
    window->valign = TS_ALIGN_MIDDLE;
    // Lies on the frame line under the title (or on the top border), so it shows nothing; a
    // labelled separator added next replaces it and shows its caption on that line.
    TS_TableAdd(window, TS_NewSeparator(nullptr));
    TS_DesktopPush(window);
    TS_WindowSetAction(window, 0, TS_NewCloseAction(window));
    TS_WindowSetAction(window, 2, TS_NewSelectAction(window));
    // A widget of the window below that committed on losing the focus announces it now.
    TS_EmitHandedOver();
    return window;
}

// Windows whose TS_CloseWindow is running: a callback it runs ("closed", or what the widget that
// lost the focus announces) may ask to close the same window again, which then does nothing.
static std::vector<TS_Window *> closing;

void TS_CloseWindow(TS_Window *window)
{
    // Only the pointer value is compared, before any field of the window is used.
    if (std::find(closing.begin(), closing.end(), window) != closing.end()) {
        return;
    }
    // Entered before the first callback can run, so a nested request to close this window is
    // caught above.
    closing.push_back(window);
    // Callbacks of "closed" still find the window on the desktop with its widgets and title
    // intact.
    TS_Emit(window, "closed");
    TS_DesktopRemove(window);
    // While its widgets still exist.
    TS_EmitHandedOver();
    // Searched again because callbacks may have closed other windows and changed the vector. The
    // entry must go before the record is freed, or a new window allocated at the same address
    // would count as already closing.
    closing.erase(std::find(closing.begin(), closing.end(), window));
    free(window->title);
    window->title = nullptr;
    // The actions are held outside the table's cells, so they are destroyed here, before the
    // record that holds their slots.
    for (TS_Widget *&action : window->actions) {
        if (action != nullptr) {
            TS_WidgetDestroy(action);
            action = nullptr;
        }
    }
    TS_WidgetDestroy(window);
}

void TS_WindowSetPosition(TS_Window *window, int halign, int valign, int x, int y)
{
    window->halign = halign;
    window->valign = valign;
    window->anchor_x = x;
    window->anchor_y = y;
}

void TS_WindowSetAction(TS_Window *window, int slot, TS_Widget *action)
{
    if (slot < 0 || slot > 2) {
        return;
    }
    // The old action is destroyed before the new one is stored, so action must not be the widget
    // already in this slot.
    if (window->actions[slot] != nullptr) {
        TS_WidgetDestroy(window->actions[slot]);
    }
    window->actions[slot] = action;
    if (action != nullptr) {
        action->parent = window;
    }
}

void TS_WindowOnKey(TS_Window *window, TS_KeyListener listener, void *user_data)
{
    window->key_listener = listener;
    window->key_listener_data = user_data;
}

void TS_WindowOnMouse(TS_Window *window, TS_MouseListener listener, void *user_data)
{
    window->mouse_listener = listener;
    window->mouse_listener_data = user_data;
}

void TS_WindowSetHelp(TS_Window *window, const char *address)
{
    window->help = address;
}

char *TS_WindowHelpAddress(TS_Window *window)
{
    if (window->help == nullptr) {
        return nullptr;
    }
    const char *site = window->help[0] == '/' ? TS_HELP_SITE : "";
    size_t length = strlen(site) + strlen(window->help) + 1;
    // Used for a plain string because it ends the program when memory runs out, so the result
    // needs no test.
    char *address = static_cast<char *>(TS_AllocWidgetStorage(length));
    TS_Format(address, length, "%s%s", site, window->help);
    return address;
}

// The text with every line longer than width code points broken after its last space within
// the width, or at the width when it has none, so no message is wider than the screen.
static std::string WrapLines(const char *text, int width)
{
    std::string out;
    const char *line = text;
    while (*line != '\0') {
        const char *end = strchr(line, '\n');
        if (end == nullptr) {
            end = line + strlen(line);
        }
        std::string rest(line, static_cast<size_t>(end - line));
        while (TS_Utf8Length(rest.c_str()) > width) {
            size_t cut = static_cast<size_t>(TS_Utf8Skip(rest.c_str(), width) - rest.c_str());
            // The search includes the byte at cut itself, so a space just after a full line still
            // counts. With width 5, "hello world" has cut 5 and a space at 5, giving "hello" and
            // "world"; "abcdefgh" has no space and is split into "abcde" and "fgh".
            size_t space = rest.rfind(' ', cut);
            size_t next = cut;
            // A space at position 0 is not used, as breaking there would put out an empty line.
            if (space != std::string::npos && space > 0) {
                cut = space;
                next = space + 1;
            }
            out.append(rest, 0, cut).push_back('\n');
            rest.erase(0, next);
        }
        out += rest;
        // Only a real newline is copied to the output, so empty lines survive and none is added at
        // the end.
        if (*end == '\0') {
            break;
        }
        out.push_back('\n');
        line = end + 1;
    }
    return out;
}

TS_Window *TS_ShowMessage(const char *title, const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    TS_FormatV(text, sizeof(text), format, args);
    va_end(args);

    TS_Window *window = TS_NewWindow(title);
    TS_TableAdd(window, TS_NewLabel(WrapLines(text, TS_MESSAGE_WIDTH).c_str()));
    // Emptying slots 0 and 2 destroys the default Close and Select actions; a single Close then
    // goes in the centre.
    TS_WindowSetAction(window, 0, nullptr);
    TS_WindowSetAction(window, 2, nullptr);
    TS_WindowSetAction(window, 1, TS_NewCloseAction(window));
    return window;
}

static int Width(const TS_Widget *widget)
{
    return widget != nullptr ? static_cast<int>(widget->w) : 0;
}

void TS_LayoutWindow(TS_Window *window)
{
    // Must come first on every call: the previous layout overwrote w and h with the placed size,
    // and this restores the natural one.
    TS_WidgetMeasure(window);
    int tw = static_cast<int>(window->w), th = static_cast<int>(window->h);
    int aw = 0, ah = 0;
    for (TS_Widget *action : window->actions) {
        if (action != nullptr) {
            TS_WidgetMeasure(action);
            aw += static_cast<int>(action->w);
            if (static_cast<int>(action->h) > ah) {
                ah = static_cast<int>(action->h);
            }
        }
    }

    // cw is the width between the side borders: the table with a blank on each side, or the row of
    // actions if wider. A table of 20 with actions of 11 and 16 gives cw 27 and w 29, and the
    // table is stretched to 25.
    int cw = tw + 2 > aw ? tw + 2 : aw;
    int w = cw + 2;
    // Rows that are not the table's: the bottom border, two more above the table with a title, and
    // the dividing line plus the action row. With a title and one-row actions that is 5, so a
    // table of 6 rows makes a frame of 11.
    int chrome = (window->title != nullptr ? 3 : 1) + (ah > 0 ? ah + 1 : 0);
    // Never larger than the screen: the table gets what is left, and its cells cut their texts.
    if (w > TS_SCREEN_W) {
        w = TS_SCREEN_W;
        cw = w - 2;
    }
    if (th + chrome > TS_SCREEN_H) {
        th = TS_SCREEN_H - chrome > 0 ? TS_SCREEN_H - chrome : 0;
    }
    int h = th + chrome;

    int x = window->anchor_x;
    if (window->halign == TS_ALIGN_CENTER) {
        x -= w / 2;
    } else if (window->halign == TS_ALIGN_RIGHT) {
        // Puts the last column on the anchor: anchor 40 and w 29 give x 12, and 12 + 28 = 40.
        x += 1 - w;
    }
    int y = window->anchor_y;
    if (window->valign == TS_ALIGN_MIDDLE) {
        y -= h / 2;
    } else if (window->valign == TS_ALIGN_BOTTOM) {
        y -= h - 1;
    }
    // Moved onto the screen where its anchor would put part of it off.
    x = x + w > TS_SCREEN_W ? TS_SCREEN_W - w : x;
    x = x < 0 ? 0 : x;
    y = y + h > TS_SCREEN_H ? TS_SCREEN_H - h : y;
    // Tested after the bottom edge, so when the frame is taller than the screen its top stays
    // visible.
    y = y < 0 ? 0 : y;
    window->frame_x = x;
    window->frame_y = y;
    window->frame_w = w;
    window->frame_h = h;

    window->x = x + 2;
    // Without a title the table starts on the top border row, where its first separator lies.
    window->y = window->title != nullptr ? y + 2 : y;
    window->w = static_cast<unsigned>(cw - 2);
    window->h = static_cast<unsigned>(th);

    int left = Width(window->actions[0]), centre = Width(window->actions[1]);
    int right = Width(window->actions[2]);
    // The left and right actions touch the side borders, and the centre one is centred in the gap
    // between them, not in the frame. With w 29, left 11, centre 7 and no right action it starts
    // at x + 11 + 11 / 2 = x + 16.
    const int action_x[3] = {x + 1, x + left + (w - left - right - centre) / 2, x + w - 1 - right};
    for (int slot = 0; slot < 3; ++slot) {
        TS_Widget *action = window->actions[slot];
        if (action != nullptr) {
            action->x = action_x[slot];
            action->y = y + h - 1 - static_cast<int>(action->h);
            TS_WidgetLayout(action);
        }
    }
    // Placing the children needs the final x, y, w and h, so this follows their assignment.
    TS_WidgetLayout(window);
}

void TS_DrawWindow(TS_Window *window)
{
    // Laid out on every draw, so the frame follows changes in the contents and the frame fields
    // below are current.
    TS_LayoutWindow(window);
    int on_top = window == TS_TopWindow() && window->focused;
    TS_SetBg(on_top ? TS_COLOUR_BLUE : TS_COLOUR_BLACK, 0);
    TS_SetFg(TS_COLOUR_WHITE);
    TS_DrawFrame(window->title, window->frame_x, window->frame_y, window->frame_w, window->frame_h);
    TS_WidgetDraw(window);
    int table_end = window->y + static_cast<int>(window->h);
    // Without actions the table ends exactly at the bottom border row and this is false, so no
    // dividing line is drawn over the border.
    if (table_end < window->frame_y + window->frame_h - 1) {
        TS_DrawHorizLine(window->frame_x, table_end, window->frame_w);
        for (TS_Widget *action : window->actions) {
            if (action != nullptr) {
                TS_WidgetDraw(action);
            }
        }
    }
}

static int Inside(const TS_Widget *widget, int column, int row)
{
    // The far edges are excluded: x 10 with w 5 covers columns 10 to 14, and an empty rectangle
    // contains no cell.
    return column >= widget->x && column < widget->x + static_cast<int>(widget->w) &&
           row >= widget->y && row < widget->y + static_cast<int>(widget->h);
}

// Every handler below may close the window: after one has run, the window is not touched again.
static int WindowInput(TS_Window *window, int key)
{
    if (TS_IsMouseCode(key)) {
        // The contents may have changed since the last draw, so the rectangles are refreshed
        // before the press is tested against them.
        TS_LayoutWindow(window);
        int column, row;
        TS_MouseCell(&column, &row);
        // Asked before any rectangle test, so the listener also sees presses on the frame or
        // outside it.
        if (window->mouse_listener != nullptr &&
            window->mouse_listener(window, column, row, key, window->mouse_listener_data)) {
            return 1;
        }
        if (Inside(window, column, row)) {
            TS_WidgetMouse(window, column, row, key);
            return 1;
        }
        for (TS_Widget *action : window->actions) {
            if (action != nullptr && Inside(action, column, row)) {
                // Created before any callback can run, because the action may be destroyed by the
                // time it is asked.
                TS_WidgetWatch watch(action);
                {
                    // Losing and regaining the focus makes the selected widget commit its edit.
                    TS_HandOver hand_over;
                    // Both calls are needed, since TS_WidgetSetFocus ignores a flag that is
                    // already equal.
                    TS_WidgetSetFocus(window, 0);
                    TS_WidgetSetFocus(window, 1);
                }
                // The commit is announced before the press; when that closed the window or
                // opened another over it, the press is void.
                if (TS_EmitHandedOver() > 0 && (!watch.Alive() || TS_TopWindow() != window)) {
                    return 1;
                }
                TS_WidgetMouse(action, column, row, key);
                return 1;
            }
        }
        return 0;
    }
    if (window->key_listener != nullptr &&
        window->key_listener(window, key, window->key_listener_data)) {
        return 1;
    }
    // The table comes before the actions, so a key the table handles does not also press an action
    // bound to it.
    if (TS_WidgetKey(window, key)) {
        return 1;
    }
    for (TS_Widget *action : window->actions) {
        if (action != nullptr && TS_WidgetKey(action, key)) {
            // Returning at once matters: the press may have destroyed the window together with the
            // array being walked. If two actions share a key, the lower slot wins.
            return 1;
        }
    }
    return 0;
}

int TS_WindowInput(TS_Window *window, int key)
{
    // The answer is kept in a local because the window may be gone by now; the queue is emitted
    // without touching it.
    int handled = WindowInput(window, key);
    TS_EmitHandedOver();
    return handled;
}
