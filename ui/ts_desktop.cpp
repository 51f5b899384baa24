// ts_desktop: the window stack, the whole-screen redraw with the title line and help hint, and
// the main loop. Every pass redraws everything; between passes the loop sleeps in the backend's
// blink-aware wait, so an idle screen costs nothing.

#include "ui/ts_desktop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "platform/platform.h"
#include "ui/ts_padactions.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_speech.h"

static TS_Window *stack[TS_MAX_WINDOWS]; // bottom first; the last is the top window
static int stack_count;
static char *desktop_title;
static TS_IdleHandler idle_handler;
static void *idle_data;
static int idle_period;
// Set when callbacks ran after the last redraw, so that what they did is shown at once.
static bool redraw_wanted;
// Set by the idle handler's run that changed nothing on the screen.
static bool idle_unchanged;
// When the handler last returned or its period was set: the period runs from there, so that the
// time a redraw takes is not added to it.
static uint32_t idle_mark_ms;

// The hint "F1=Help" fills the top line's last nine columns; columns above 70 count as on it.
static const int HINT_COLUMN = 71;

TS_Window *TS_TopWindow(void)
{
    return stack_count > 0 ? stack[stack_count - 1] : nullptr;
}

int TS_WindowCount(void)
{
    return stack_count;
}

TS_Window *TS_DesktopWindow(int index)
{
    return index >= 0 && index < stack_count ? stack[index] : nullptr;
}

int TS_DesktopPush(TS_Window *window)
{
    if (stack_count == TS_MAX_WINDOWS) {
        fprintf(stderr, "TS_NewWindow: %i windows are open; the new one is not shown\n",
                TS_MAX_WINDOWS);
        return 0;
    }
    TS_HandOver hand_over;
    TS_WidgetSetFocus(TS_TopWindow(), 0);
    stack[stack_count++] = window;
    TS_WidgetSetFocus(window, 1);
    return 1;
}

void TS_DesktopRemove(TS_Window *window)
{
    TS_HandOver hand_over;
    TS_WidgetSetFocus(window, 0);
    int kept = 0;
    for (int i = 0; i < stack_count; ++i) {
        if (stack[i] != window) {
            stack[kept++] = stack[i];
        }
    }
    stack_count = kept;
    TS_WidgetSetFocus(TS_TopWindow(), 1);
}

void TS_DesktopTitle(const char *text)
{
    free(desktop_title);
    desktop_title = text != nullptr ? TS_CopyText(text) : nullptr;
    TS_SetHostTitle(text != nullptr ? text : "");
}

void TS_SetIdleHandler(TS_IdleHandler handler, void *user_data, int period)
{
    idle_handler = handler;
    idle_data = user_data;
    idle_period = period;
    idle_mark_ms = I_MillisecondsSinceStart();
}

// What is left of the idle period (at least 1 ms; 0, no limit, for a period of 0).
static int IdleWait(void)
{
    if (idle_period <= 0) {
        return 0;
    }
    uint32_t passed = I_MillisecondsSinceStart() - idle_mark_ms;
    return passed >= static_cast<uint32_t>(idle_period) ? 1
                                                        : idle_period - static_cast<int>(passed);
}

void TS_IdleUnchanged(void)
{
    idle_unchanged = true;
}

int TS_RunIdleHandlerForTest(void)
{
    if (idle_handler == nullptr) {
        return 0;
    }
    idle_handler(idle_data);
    return 1;
}

static int MouseOnHint(void)
{
    int column, row;
    TS_MouseCell(&column, &row);
    return row == 0 && column >= HINT_COLUMN;
}

static void DrawHelpHint(void)
{
    char name[10];
    TS_KeyName(TS_KEY_F1, name, sizeof(name));
    int hovered = MouseOnHint();
    int text = hovered ? TS_COLOUR_GREY : TS_COLOUR_BLACK;
    TS_SetBg(hovered ? TS_COLOUR_BLACK : TS_COLOUR_GREY, 0);
    TS_MoveTo(HINT_COLUMN, 0);
    TS_SetFg(text);
    TS_DrawText(" ");
    TS_SetFg(TS_COLOUR_WHITE);
    TS_DrawText(name);
    TS_SetFg(text);
    TS_DrawText("=Help ");
}

void TS_DrawDesktop(void)
{
    unsigned char *cells = TS_ScreenBuffer();
    if (cells == nullptr) {
        return;
    }
    TS_ClipReset();
    for (int row = 0; row < TS_SCREEN_H; ++row) {
        bool bar = row == 0 || row == TS_SCREEN_H - 1;
        for (int column = 0; column < TS_SCREEN_W; ++column) {
            unsigned char *cell = cells + (row * TS_SCREEN_W + column) * 2;
            cell[0] = bar ? ' ' : 177;
            cell[1] = bar ? 0x70 : 0x17;
        }
    }
    TS_MoveTo(0, 0);
    TS_SetFg(TS_COLOUR_BLACK);
    TS_SetBg(TS_COLOUR_GREY, 0);
    TS_PutGlyph(' ');
    TS_PutLine(desktop_title != nullptr ? desktop_title : "");

    TS_Window *top = TS_TopWindow();
    if (top != nullptr && top->help != nullptr) {
        DrawHelpHint();
    }
    for (int i = 0; i < stack_count; ++i) {
        TS_DrawWindow(stack[i]);
    }
    TS_PresentAll();
    // A table repairs its selection while it draws; a widget that lost the focus then announces
    // its commit here.
    redraw_wanted = TS_EmitHandedOver() > 0;
    // What the input since the last redraw changed (the window on top, the focus, a value) is said
    // once the tables have settled their selections, which they do while drawing.
    TS_SpeechFollowFocus();
}

static void OpenHelp(TS_Window *window)
{
    char *address = TS_WindowHelpAddress(window);
    if (address != nullptr) {
        // Whether the browser could be started is not reported to the user.
        PL_OpenWithShell(address);
        free(address);
    }
}

static void DesktopKey(int key)
{
    if (key == TS_KEY_F1 || (key == TS_MOUSE_LEFT && MouseOnHint())) {
        OpenHelp(TS_TopWindow());
    } else if (key == TS_KEY_SPEECH_TOGGLE) {
        TS_SpeechSetEnabled(!TS_SpeechEnabled());
    } else if (key == TS_KEY_SPEECH_READ) {
        TS_SpeechReadWindow();
    }
}

int TS_DesktopInput(int key)
{
    TS_Window *top = TS_TopWindow();
    if (top == nullptr) {
        return 0;
    }
    // A controller's request for the actions is the desktop's, never a window's key.
    if (key == TS_PAD_ACTIONS) {
        TS_OpenPadActions(top);
        return 1;
    }
    if (TS_WindowInput(top, key)) {
        return 1;
    }
    if (TS_TopWindow() != nullptr) {
        DesktopKey(key);
    }
    return 0;
}

void TS_RunDesktop(void)
{
    for (;;) {
        // 0 (the mouse entered another cell) or -1 (nothing pending) ends the batch, so that the
        // screen is redrawn. Callbacks may open or close windows between two codes.
        for (;;) {
            int key = TS_NextKey();
            if (key <= 0) {
                break;
            }
            TS_DesktopInput(key);
        }
        if (TS_TopWindow() == nullptr) {
            return;
        }
        TS_DrawDesktop();
        if (redraw_wanted) {
            continue;
        }
        if (idle_handler != nullptr) {
            // A run that changed nothing is followed by the next wait, not by a redraw, unless
            // input or a blink phase calls for a pass.
            do {
                idle_unchanged = false;
                TS_WaitForEvent(IdleWait());
                if (idle_handler == nullptr) {
                    break;
                }
                idle_handler(idle_data);
                idle_mark_ms = I_MillisecondsSinceStart();
                if (TS_EmitHandedOver() > 0) {
                    idle_unchanged = false;
                }
            } while (idle_unchanged && idle_handler != nullptr && !TS_PassWanted());
        } else {
            TS_WaitForEvent(0);
        }
    }
}
