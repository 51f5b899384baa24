// Helpers for toolkit tests that drive windows the way the main loop does, without its wait.
#pragma once

#include <string>

struct TS_Widget;

namespace fixtures
{

// One main-loop pass without the wait: the queued codes go to the top window (a controller's
// TS_PAD_ACTIONS to the desktop, which opens the actions window), then the desktop
// is redrawn. Repeated while events remain (a mouse move into a new cell ends a batch), a
// bounded number of times.
void Pump();

// Closes every open window, top first.
void CloseAllWindows();

// Closes every open window when it goes out of scope. Declared after the variables that a test
// binds to widgets, it closes the windows (which moves the focus and commits values) while those
// variables still exist.
struct CloseWindowsOnExit {
    CloseWindowsOnExit() = default;
    CloseWindowsOnExit(const CloseWindowsOnExit &) = delete;
    CloseWindowsOnExit &operator=(const CloseWindowsOnExit &) = delete;
    ~CloseWindowsOnExit() { CloseAllWindows(); }
};

// What is wrong with the focus on the desktop, one line per fault; empty when it is sound:
// exactly the top window is focused, every container's focused child is its selected one (a
// table's selected cell, a pane's, wrapper's or file selector's only child) and only while the
// container is focused, no action is focused, an editing input box is focused, and the key mode
// is text exactly while a box edits.
std::string FocusFaults();

// A signal callback that adds one to the int its user data points at.
void CountCall(TS_Widget *widget, void *user_data);

} // namespace fixtures
