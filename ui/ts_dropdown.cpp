// ts_dropdown: the dropdown list and its selector window. The selector is an ordinary window on
// top of the dialog; a small record links it to the list and lives until the window closes.
#include "ui/ts_dropdown.h"

#include <cstdio>
#include <cstdlib>

#include "core/i_system.h"
#include "ui/ts_button.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_speech.h"
#include "ui/ts_utf8.h"
#include "ui/ts_window.h"

namespace
{

struct Selector;

// The user data of one button: which index it chooses.
struct Choice {
    Selector *selector;
    int index;
};

struct Selector {
    TS_Dropdown *dropdown;
    TS_Window *window;
    Choice *choices; // one per value
};

} // namespace

static TS_Dropdown *AsDropdown(TS_Widget *widget)
{
    return static_cast<TS_Dropdown *>(widget);
}

static bool IndexValid(const TS_Dropdown *dropdown, int index)
{
    return index >= 0 && index < dropdown->count;
}

static void SelectorClosed(TS_Widget *window, void *user_data)
{
    Selector *selector = static_cast<Selector *>(user_data);
    free(selector->choices);
    free(selector);
}

static void ChoicePressed(TS_Widget *button, void *user_data)
{
    Choice *choice = static_cast<Choice *>(user_data);
    Selector *selector = choice->selector;
    TS_Window *window = selector->window;
    TS_WidgetWatch watch(window);
    *selector->dropdown->variable = choice->index;
    TS_Emit(selector->dropdown, "changed");
    // A "changed" callback may have closed the selector already (and freed the record).
    if (watch.Alive()) {
        TS_CloseWindow(window);
    }
}

static int SelectorKey(TS_Window *window, int key, void *user_data)
{
    if (key == TS_KEY_ESCAPE) {
        TS_CloseWindow(window);
        return 1;
    }
    return 0;
}

// A press outside the list of buttons closes the selector and goes no further. The table part's
// right and bottom edges count as inside.
static int SelectorMouse(TS_Window *window, int column, int row, int button, void *user_data)
{
    int x = window->x, y = window->y;
    int w = static_cast<int>(window->w), h = static_cast<int>(window->h);
    bool inside = x <= column && column <= x + w && y <= row && row <= y + h;
    if (inside) {
        return 0;
    }
    TS_CloseWindow(window);
    return 1;
}

// Opens the selector so that, unmoved, the current value's button lies exactly over the list.
static void OpenSelector(TS_Dropdown *dropdown)
{
    TS_Window *window = TS_NewWindow(nullptr);
    for (int slot = 0; slot < 3; ++slot) {
        TS_WindowSetAction(window, slot, nullptr);
    }

    int index = *dropdown->variable;
    int above = dropdown->y - 1;
    int y = IndexValid(dropdown, index) ? above - index : above - dropdown->count / 2;
    if (y <= 0) {
        y = 1;
    }
    if (dropdown->count + y >= 23) {
        y = 22 - dropdown->count;
    }
    TS_WindowSetPosition(window, TS_ALIGN_LEFT, TS_ALIGN_TOP, dropdown->x - 2, y);

    Selector *selector = static_cast<Selector *>(I_Realloc(nullptr, sizeof(Selector)));
    selector->dropdown = dropdown;
    selector->window = window;
    size_t count = dropdown->count > 0 ? dropdown->count : 0;
    selector->choices = static_cast<Choice *>(I_Realloc(nullptr, sizeof(Choice) * (count + 1)));
    TS_Connect(window, "closed", SelectorClosed, selector);

    TS_Widget *current = nullptr;
    for (int i = 0; i < dropdown->count; ++i) {
        selector->choices[i].selector = selector;
        selector->choices[i].index = i;
        TS_Button *button =
            TS_NewButtonCb(dropdown->values[i], ChoicePressed, &selector->choices[i]);
        TS_TableAdd(window, button);
        if (i == index) {
            current = button;
        }
    }
    if (current != nullptr) {
        TS_TableFocusOn(window, current);
    }

    TS_WindowOnKey(window, SelectorKey, nullptr);
    TS_WindowOnMouse(window, SelectorMouse, nullptr);
}

static void DropdownMeasure(TS_Widget *widget)
{
    TS_Dropdown *dropdown = AsDropdown(widget);
    int widest = 0;
    for (int i = 0; i < dropdown->count; ++i) {
        int length = TS_Utf8Length(dropdown->values[i]);
        if (length > widest) {
            widest = length;
        }
    }
    widget->w = widest;
    widget->h = 1;
}

static void DropdownDraw(TS_Widget *widget)
{
    TS_Dropdown *dropdown = AsDropdown(widget);
    int index = *dropdown->variable;
    const char *text = IndexValid(dropdown, index) ? dropdown->values[index] : "???";

    TS_WidgetHighlight(widget);
    TS_DrawTextFit(text, static_cast<int>(widget->w));
}

static int DropdownKey(TS_Widget *widget, int key)
{
    if (key == TS_KEY_ENTER) {
        OpenSelector(AsDropdown(widget));
        return 1;
    }
    return 0;
}

// The labels belong to the caller.
static void DropdownDestroy(TS_Widget *widget) {}

static void DropdownMouse(TS_Widget *widget, int column, int row, int button)
{
    if (button == TS_MOUSE_LEFT) {
        OpenSelector(AsDropdown(widget));
    }
}

const TS_WidgetOps TS_DropdownOps = {
    TS_FocusAlways,  DropdownMeasure, DropdownDraw, DropdownKey,
    DropdownDestroy, DropdownMouse,   nullptr,      nullptr,
};

static void DescribeDropdown(TS_Widget *widget, TS_Description *out)
{
    TS_Dropdown *dropdown = AsDropdown(widget);
    out->role = "drop-down list";
    out->state =
        IndexValid(dropdown, *dropdown->variable) ? dropdown->values[*dropdown->variable] : "???";
}

TS_Dropdown *TS_NewDropdown(int *variable, const char *const *values, int count)
{
    TS_Dropdown *dropdown = TS_AllocWidget<TS_Dropdown>();
    TS_WidgetInit(dropdown, &TS_DropdownOps);
    TS_SpeechDescribeKind(&TS_DropdownOps, DescribeDropdown);
    dropdown->variable = variable;
    dropdown->values = values;
    dropdown->count = count;
    return dropdown;
}

void TS_DropdownSetValues(TS_Dropdown *dropdown, const char *const *values)
{
    dropdown->values = values;
}
