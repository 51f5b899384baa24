/*
 * Drives the toolkit without its main loop and checks that its focus flags agree with each other.
 * Pump hands queued input to the top window and redraws until SDL's queue is empty, after which
 * FocusFaults can inspect the settled desktop. That check walks from each window down through its
 * nested widgets and returns one line per disagreement, so an empty string means that none was
 * found. All of it works on the toolkit's global desktop, so a screen must be open before Pump.
 */
#include "tests/support/toolkit_passes.h"

#include <SDL.h>

#include <cstdio>

#include "ui/ts_conditional.h"
#include "ui/ts_desktop.h"
#include "ui/ts_fileselect.h"
#include "ui/ts_inputbox.h"
#include "ui/ts_padactions.h"
#include "ui/ts_scrollpane.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace fixtures
{

void Pump()
{
    // Both loops are bounded, so input that keeps producing more input ends after at most 20 * 500
    // = 10000 keys instead of hanging the test.
    for (int pass = 0; pass < 20; ++pass) {
        for (int i = 0; i < 500; ++i) {
            int key = TS_NextKey();
            if (key <= 0) {
                break;
            }
            // A controller's request for the actions goes to the desktop, as in the main loop.
            if (key == TS_PAD_ACTIONS) {
                TS_OpenPadActions(TS_TopWindow());
            } else if (TS_TopWindow() != nullptr) {
                // The top window is looked up again for each key, since the key before may have
                // opened or closed one.
                TS_WindowInput(TS_TopWindow(), key);
            }
        }
        if (TS_TopWindow() != nullptr) {
            TS_DrawDesktop();
        }
        // Handling keys or drawing can queue new events, which need another pass. The test comes
        // after the drawing, so an open desktop is drawn at least once even without input.
        if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            break;
        }
    }
}

void CloseAllWindows()
{
    while (TS_TopWindow() != nullptr) {
        TS_CloseWindow(TS_TopWindow());
    }
}

namespace
{

struct FocusCheck {
    std::string faults;
    int editing = 0;

    void Fault(const char *what, const TS_Widget *widget)
    {
        char line[160];
        snprintf(line, sizeof(line), "%s (widget at %d,%d, focused %d)\n", what, widget->x,
                 widget->y, widget->focused);
        faults += line;
    }

    void Expect(const TS_Widget *child, int focused, const char *what)
    {
        if (child->focused != focused) {
            Fault(what, child);
        }
    }

    // The ops pointer tells the widget's real type, which makes each cast below valid. Kinds not
    // listed are passed over as leaves, so a new container type needs its own branch or its
    // children go unchecked.
    void Walk(const TS_Widget *widget)
    {
        if (widget->ops == &TS_TableOps) {
            const TS_Table *table = static_cast<const TS_Table *>(widget);
            int selected = table->selected_row * table->columns + table->selected_column;
            for (int i = 0; i < table->count; ++i) {
                const TS_Widget *cell = table->cells[i];
                // The span markers are special pointer values, not widgets, and must be skipped
                // before anything reads through them.
                if (cell == nullptr || cell == TS_CELL_SPAN_RIGHT || cell == TS_CELL_SPAN_DOWN) {
                    continue;
                }
                // Without the column test, a selected column past the end would point into the
                // next row: with 3 columns, row 0 and column 3 give index 3, which is row 1,
                // column 0.
                bool chosen = table->selected_column < table->columns && i == selected;
                // Each child is measured against its parent's actual flag, so in an unfocused
                // table even the selected cell must be unfocused.
                Expect(cell, table->focused && chosen, "table cell focus differs from selection");
                Walk(cell);
            }
        } else if (widget->ops == &TS_ScrollPaneOps) {
            const TS_Widget *child = static_cast<const TS_ScrollPane *>(widget)->child;
            Expect(child, widget->focused, "scroll pane child focus differs from the pane's");
            Walk(child);
        } else if (widget->ops == &TS_ConditionalOps) {
            const TS_Widget *child = static_cast<const TS_Conditional *>(widget)->child;
            Expect(child, widget->focused, "conditional child focus differs from its wrapper's");
            Walk(child);
        } else if (widget->ops == &TS_FileSelectorOps) {
            const TS_Widget *child = static_cast<const TS_FileSelector *>(widget)->inputbox;
            Expect(child, widget->focused, "file selector's box focus differs from the selector's");
            Walk(child);
        } else if (widget->ops == &TS_StringInputOps || widget->ops == &TS_IntInputOps) {
            if (static_cast<const TS_InputBox *>(widget)->editing) {
                ++editing;
                Expect(widget, 1, "an input box edits without the focus");
            }
        }
    }
};

} // namespace

std::string FocusFaults()
{
    FocusCheck check;
    int count = TS_WindowCount();
    for (int i = 0; i < count; ++i) {
        const TS_Window *window = TS_DesktopWindow(i);
        // The last index is the top window: of three windows only number 2 may have the focus.
        check.Expect(window, i == count - 1, "window focus differs from being on top");
        for (const TS_Widget *action : window->actions) {
            if (action != nullptr) {
                check.Expect(action, 0, "a window action holds the focus");
            }
        }
        check.Walk(window);
    }
    // This catches both directions: text mode left on with no box editing, and a box editing in
    // another mode. Boxes in covered windows count as well.
    if ((TS_GetKeyMode() == TS_KEYS_TEXT) != (check.editing > 0)) {
        check.faults += "text key mode differs from an input box editing\n";
    }
    return check.faults;
}

void CountCall(TS_Widget *, void *user_data)
{
    // user_data must point to an int that outlives the widget's use of this callback.
    ++*static_cast<int *>(user_data);
}

} // namespace fixtures
