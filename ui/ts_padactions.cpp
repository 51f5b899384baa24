#include "ui/ts_padactions.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "ui/ts_button.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"

// The buttons of the help page and of the focused widget's extra action carry these in place of
// an action slot.
static const intptr_t HELP_ROW = -1;
static const intptr_t EXTRA_ROW = -2;

// A widget kind's extra action, as declared.
struct KindAction {
    const TS_WidgetOps *kind;
    int key;
    const char *label;
};
static std::vector<KindAction> kind_actions;

static TS_Window *actions_window; // the open actions window; none when closed
static TS_Window *actions_target; // the window whose actions it lists
static int extra_key;             // the key of its extra action row; 0 when it has none

static void OnActionsClosed(TS_Widget *window, void *user_data)
{
    actions_window = nullptr;
    actions_target = nullptr;
    extra_key = 0;
}

// The extra action of the widget that has target's focus, or none.
static const KindAction *FocusedKindAction(TS_Window *target)
{
    TS_Widget *focused = TS_TableFocusedLeaf(target);
    if (focused == nullptr)
        return nullptr;
    for (const KindAction &action : kind_actions) {
        if (action.kind == focused->ops)
            return &action;
    }
    return nullptr;
}

void TS_PadActionsDeclareKind(const TS_WidgetOps *kind, int key, const char *label)
{
    for (KindAction &action : kind_actions) {
        if (action.kind == kind) {
            action.key = key;
            action.label = label;
            return;
        }
    }
    kind_actions.push_back(KindAction{kind, key, label});
}

static void OnRowPressed(TS_Widget *button, void *user_data)
{
    TS_Window *target = actions_target;
    int key = extra_key;
    intptr_t row = reinterpret_cast<intptr_t>(user_data);
    // The actions window goes first, so that what the action opens stands over the target.
    TS_CloseWindow(actions_window);
    if (row == EXTRA_ROW) {
        // The target's focus has not moved while the actions window stood over it.
        TS_WindowInput(target, key);
        return;
    }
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
    const KindAction *extra = FocusedKindAction(target);
    bool any = target->help != nullptr || extra != nullptr;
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
    if (extra != nullptr)
        AddRow(window, extra->key, extra->label, EXTRA_ROW);
    if (target->help != nullptr)
        AddRow(window, TS_KEY_F1, "Help", HELP_ROW);
    actions_window = window;
    actions_target = target;
    extra_key = extra != nullptr ? extra->key : 0;
    TS_Connect(window, "closed", OnActionsClosed, nullptr);
    return window;
}

TS_Window *TS_PadActionsWindow(void)
{
    return actions_window;
}
