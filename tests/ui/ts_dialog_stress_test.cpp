// Random dialogs driven by random input: nested tables, scroll panes, conditionals, value widgets
// and dropdowns whose callbacks close, open, rebuild and refill windows, fed random keys, typing,
// clicks and wheel turns. After every input the focus must be sound (fixtures::FocusFaults);
// the sanitizer run catches any use of a widget or window after it was destroyed. Seeds and
// counts are fixed, so a failure repeats exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <string>

#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_button.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_conditional.h"
#include "ui/ts_desktop.h"
#include "ui/ts_dropdown.h"
#include "ui/ts_fileselect.h"
#include "ui/ts_inputbox.h"
#include "ui/ts_label.h"
#include "ui/ts_scrollpane.h"
#include "ui/ts_sdl.h"
#include "ui/ts_separator.h"
#include "ui/ts_spinctrl.h"
#include "ui/ts_table.h"
#include "ui/ts_window.h"

namespace
{

// Builds dialogs from a seeded generator and feeds them random input, checking the focus after
// each one. A Stress object owns the values the widgets edit and the records their callbacks
// receive, while the toolkit owns the windows. Input sends an event and pumps the loop; a widget's
// signal then reaches Run through React, and Run may close, open or refill windows while that
// signal is still being delivered. Callbacks therefore name their window by id, and Forget removes
// the id when the window closes. The storage has to outlive the windows, so these are closed
// before it is released.
constexpr int SEEDS = 10;
constexpr int INPUTS_PER_SEED = 200;
// OpenDialog and the Message act check this limit. A dropdown's selector window opens without the
// check, so the stack can grow past it.
constexpr int MOST_WINDOWS = 10;

// Count must stay last: it is 8 here, so Random(Count) yields 0 to 7, one of the real acts.
enum class Act { Nothing, CloseOwn, CloseTop, OpenDialog, Rebuild, Message, Toggle, Refill, Count };

const char *const dropdown_values[] = {"Low", "Middle", "High"};

class Stress;

// A window's registration: its "closed" callback forgets it.
struct WindowId {
    Stress *stress;
    int id;
};

// What a callback does, and to which window; the window is looked up by id when it runs, since
// it may have closed since the widget was made.
struct Reaction {
    Stress *stress;
    int window_id;
    Act act;
};

class Stress
{
  public:
    explicit Stress(unsigned seed) : rng_(seed) {}
    ~Stress()
    {
        // The order matters: reactions are silenced first so that closing cannot open new dialogs,
        // and the strings are freed only once no widget points at them. This also cleans up when a
        // failed ASSERT leaves the test before its own CloseAllWindows.
        quiet_ = true;
        fixtures::CloseAllWindows();
        for (char *&text : strings_) {
            free(text);
        }
    }

    // Returns 0 to n - 1. n must be positive, since a remainder by zero is undefined.
    int Random(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    // A dialog of random widgets, registered under a new id until it closes.
    void OpenDialog()
    {
        if (TS_WindowCount() >= MOST_WINDOWS) {
            return;
        }
        // Ids are not reused within a seed, so a reaction left from a closed window finds no entry
        // instead of a newer dialog.
        int id = ++last_id_;
        char title[24];
        snprintf(title, sizeof(title), "Dialog %d", id);
        TS_Window *window = TS_NewWindow(title);
        windows_[id] = window;
        ids_.push_back(WindowId{this, id});
        TS_Connect(window, "closed", Forget, &ids_.back());
        if (Random(3) == 0) {
            TS_TableSetColumnCount(window, 2);
        }
        // Gives 2 to 5 widgets, plus any separators Fill adds. Depth 0 allows nested containers.
        Fill(window, id, 2 + Random(4), 0);
        if (Random(3) == 0) {
            // The hotkey matches SDL_SCANCODE_T in Input's key list, so the action can be reached
            // by key as well as by click.
            TS_WindowSetAction(window, 1, Connected(TS_NewAction('t', "Test"), "pressed", id));
        }
    }

    // The reaction stays valid throughout, although OpenDialog and Fill append to reactions_,
    // because appending to a deque does not move its elements. The widget may be destroyed by any
    // closing act, so only Refill reads it, and only before clearing the table.
    void Run(TS_Widget *widget, const Reaction &reaction)
    {
        if (quiet_) {
            return;
        }
        auto found = windows_.find(reaction.window_id);
        TS_Window *own = found != windows_.end() ? found->second : nullptr;
        switch (reaction.act) {
        case Act::CloseOwn:
            if (own != nullptr) {
                TS_CloseWindow(own);
            }
            break;
        case Act::CloseTop:
            if (TS_TopWindow() != nullptr) {
                TS_CloseWindow(TS_TopWindow());
            }
            break;
        case Act::OpenDialog:
            OpenDialog();
            break;
        // Closing first frees a place under MOST_WINDOWS: with 10 windows open, the count drops to
        // 9 and OpenDialog can go ahead. If the window is already gone, this only opens a dialog.
        case Act::Rebuild:
            if (own != nullptr) {
                TS_CloseWindow(own);
            }
            OpenDialog();
            break;
        case Act::Message:
            if (TS_WindowCount() < MOST_WINDOWS) {
                TS_ShowMessage("Note", "Something happened");
            }
            break;
        // All conditionals of this seed watch this one flag, so a toggle hides those waiting for
        // the old value and shows those waiting for the new one.
        case Act::Toggle:
            flag_ = !flag_;
            break;
        // Only a table nested in the window is refilled, not the window's own table. Comparing ops
        // shows that the parent really is a table before the cast; a scroll pane or conditional
        // parent is left alone. Depth 2 keeps the new contents to simple widgets.
        case Act::Refill:
            // The emitting widget itself may be among those destroyed.
            if (own != nullptr && widget->parent != nullptr && widget->parent != own &&
                widget->parent->ops == &TS_TableOps) {
                TS_Table *table = static_cast<TS_Table *>(widget->parent);
                TS_TableClear(table);
                Fill(table, reaction.window_id, 1 + Random(3), 2);
            }
            break;
        default:
            break;
        }
    }

    // One random input, then a main-loop pass. Most clicks land inside the top window's frame,
    // where they meet widgets and actions.
    void Input(fixtures::ScreenHarness &screen)
    {
        // Repeated entries raise the odds: Return is 3 of the 14 and Tab 2 of the 14.
        static const SDL_Scancode keys[] = {
            SDL_SCANCODE_TAB,    SDL_SCANCODE_TAB,   SDL_SCANCODE_UP,       SDL_SCANCODE_DOWN,
            SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN,   SDL_SCANCODE_RETURN,
            SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_BACKSPACE,
            SDL_SCANCODE_ESCAPE, SDL_SCANCODE_T,
        };
        // Of ten values, 0 to 4 press a key, 5 types a character, 6 to 8 click and 9 turns the
        // wheel.
        int kind = Random(10);
        if (kind < 5) {
            bool shift = Random(4) == 0;
            if (shift) {
                screen.HoldModifiers(KMOD_LSHIFT);
            }
            screen.Key(keys[Random(static_cast<int>(sizeof(keys) / sizeof(keys[0])))]);
            fixtures::Pump();
            // Shift is let go only after the pass, so the key is handled with it held and the next
            // input starts without it.
            if (shift) {
                screen.HoldModifiers(KMOD_NONE);
            }
            return;
        }
        if (kind < 6) {
            screen.Type(Random(2) == 0 ? "4" : "x");
            fixtures::Pump();
            return;
        }
        int column = Random(80), row = Random(25);
        const TS_Window *top = TS_TopWindow();
        // The width test also keeps Random from being called with 0. In four of five cases the
        // point falls inside the frame: with frame_x 20 and frame_w 30, the column is 20 to 49.
        if (top != nullptr && top->frame_w > 0 && Random(5) != 0) {
            column = top->frame_x + Random(top->frame_w);
            row = top->frame_y + Random(top->frame_h > 0 ? top->frame_h : 1);
        }
        screen.MoveMouseToCell(column, row);
        if (kind < 9) {
            screen.Click(Random(5) == 0 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT);
        } else {
            screen.Wheel(Random(2) == 0 ? 1 : -1);
        }
        fixtures::Pump();
    }

  private:
    static void Forget(TS_Widget *, void *user_data)
    {
        // The registration lives in ids_, which outlives every window.
        const WindowId *window = static_cast<const WindowId *>(user_data);
        window->stress->windows_.erase(window->id);
    }

    static void React(TS_Widget *widget, void *user_data)
    {
        const Reaction *reaction = static_cast<const Reaction *>(user_data);
        reaction->stress->Run(widget, *reaction);
    }

    // The act is drawn once, when the widget is made, so each later signal from it repeats the
    // same act. Returning the widget with its own type lets the call wrap a constructor.
    template <typename W> W *Connected(W *widget, const char *signal, int window_id)
    {
        Act act = static_cast<Act>(Random(static_cast<int>(Act::Count)));
        reactions_.push_back(Reaction{this, window_id, act});
        TS_Connect(widget, signal, React, &reactions_.back());
        return widget;
    }

    TS_Widget *NewWidget(int window_id, int depth)
    {
        // Cases 8 and up are drawn only below depth 2, which ends the recursion: a table in a
        // dialog fills at depth 1, a table inside that one at depth 2, and there only cases 0 to 7
        // remain.
        switch (Random(depth < 2 ? 12 : 8)) {
        case 0:
            return TS_NewLabel("Text");
        case 1:
        case 2:
            return Connected(TS_NewButton("Button"), "pressed", window_id);
        case 3:
            ints_.push_back(Random(50));
            return Connected(TS_NewIntInput(&ints_.back(), 5), "changed", window_id);
        case 4:
            // The slot starts null and the widget gets its address. Whatever it holds at the end
            // is freed by the destructor.
            strings_.push_back(nullptr);
            return Connected(TS_NewStringInput(&strings_.back(), 8), "changed", window_id);
        case 5:
            ints_.push_back(Random(2));
            return Connected(TS_NewCheckBox("Check", &ints_.back()), "changed", window_id);
        case 6:
            ints_.push_back(Random(3));
            return Connected(TS_NewDropdown(&ints_.back(), dropdown_values, 3), "changed",
                             window_id);
        case 7:
            ints_.push_back(Random(10));
            return TS_NewIntSpin(&ints_.back(), 0, 9);
        case 8:
            // The child is built whether or not it is shown at first, so a later Toggle can reveal
            // it.
            return TS_NewConditional(&flag_, Random(2), NewWidget(window_id, depth + 1));
        case 9: {
            TS_Table *table = TS_NewTable(1 + Random(3));
            Fill(table, window_id, 1 + Random(4), depth + 1);
            return table;
        }
        case 10: {
            TS_Table *table = TS_NewTable(1 + Random(2));
            Fill(table, window_id, 3 + Random(8), depth + 1);
            return TS_NewScrollPane(Random(2) == 0 ? 0 : 6 + Random(10), 2 + Random(4), table);
        }
        default:
            strings_.push_back(nullptr);
            return Connected(TS_NewFileSelector(&strings_.back(), 10, "Path", TS_DIRECTORY_ONLY),
                             "changed", window_id);
        }
    }

    // Separators come on top of count, before about one widget in eight.
    void Fill(TS_Table *table, int window_id, int count, int depth)
    {
        for (int i = 0; i < count; ++i) {
            if (Random(8) == 0) {
                TS_TableAdd(table, TS_NewSeparator(Random(2) == 0 ? "Part" : nullptr));
            }
            TS_TableAdd(table, NewWidget(window_id, depth));
        }
    }

    std::mt19937 rng_;
    bool quiet_ = false; // set while the windows are closed at the end
    int flag_ = 0;
    int last_id_ = 0;
    std::map<int, TS_Window *> windows_;
    // Deques keep their elements in place, so widgets may point into them.
    std::deque<WindowId> ids_;
    std::deque<int> ints_;
    std::deque<char *> strings_;
    std::deque<Reaction> reactions_;
};

TEST(DialogStressTest, RandomInputKeepsTheFocusSoundInRandomDialogs)
{
    // Declared outside the loop, so it outlives each Stress, whose destructor still closes
    // windows.
    fixtures::ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Stress stress(seed);
        stress.OpenDialog();
        fixtures::Pump();
        for (int input = 0; input < INPUTS_PER_SEED; ++input) {
            // Escape or a reaction may have closed the last window. The extra pass lets the new
            // dialog be laid out before input is aimed at its frame.
            if (TS_TopWindow() == nullptr) {
                stress.OpenDialog();
                fixtures::Pump();
            }
            stress.Input(screen);
            std::string faults = fixtures::FocusFaults();
            ASSERT_EQ(faults, "") << "after input " << input;
        }
        fixtures::CloseAllWindows();
        // With no window left, no widget has the focus, so a key mode set for one must have been
        // given back.
        EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
    }
}

} // namespace
