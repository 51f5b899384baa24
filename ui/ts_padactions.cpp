#include "ui/ts_padactions.h"

#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"
#include "ui/ts_button.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"

// The button of the help page carries this in place of an action slot.
static const intptr_t HELP_ROW = -1;

static TS_Window *actions_window; // the open actions window; none when closed
static TS_Window *actions_target; // the window whose actions it lists

static void OnActionsClosed(TS_Widget *window, void *user_data)
{
    actions_window = nullptr;
    actions_target = nullptr;
}

static void OnRowPressed(TS_Widget *button, void *user_data)
{
    TS_Window *target = actions_target;
    intptr_t row = reinterpret_cast<intptr_t>(user_data);
    // The actions window goes first, so that what the action opens stands over the target.
    TS_CloseWindow(actions_window);
    if (row == HELP_ROW) {
        char *address = TS_WindowHelpAddress(target);
        if (address != nullptr) {
            // As with F1, whether the browser could be started is not reported.
            PL_OpenWithShell(address);
            free(address);
        }
        return;
    }
    if (target->actions[row] != nullptr)
        TS_Emit(target->actions[row], "pressed");
}

static void AddRow(TS_Window *window, int key, const char *label, intptr_t row)
{
    char name[10];
    TS_KeyName(key, name, sizeof(name));
    TS_TableAddMany(window, TS_NewLabel(name),
                    TS_NewButtonCb(label, OnRowPressed, reinterpret_cast<void *>(row)));
}

TS_Window *TS_OpenPadActions(TS_Window *target)
{
    if (target == nullptr)
        return nullptr;
    if (target == actions_window) {
        TS_CloseWindow(actions_window);
        return nullptr;
    }
    bool any = target->help != nullptr;
    for (TS_Widget *action : target->actions)
        any = any || TS_AsWindowAction(action) != nullptr;
    if (!any)
        return nullptr;

    TS_Window *window = TS_NewWindow("Actions");
    TS_TableSetColumnCount(window, 2);
    TS_TableSetColumnWidths(window, 7, 0);
    for (intptr_t slot = 0; slot < 3; ++slot) {
        TS_WindowAction *action = TS_AsWindowAction(target->actions[slot]);
        if (action == nullptr)
            continue;
        AddRow(window, action->key, action->label, slot);
    }
    if (target->help != nullptr)
        AddRow(window, TS_KEY_F1, "Help", HELP_ROW);
    actions_window = window;
    actions_target = target;
    TS_Connect(window, "closed", OnActionsClosed, nullptr);
    return window;
}

TS_Window *TS_PadActionsWindow(void)
{
    return actions_window;
}
