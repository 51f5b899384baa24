// Reading the setup's dialogs off the screen: the rows of a window's frame, and the check boxes
// and radio buttons inside it with their marks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/setup/widget_walk.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_desktop.h"
#include "ui/ts_window.h"

namespace dialogtest
{

// Draws the desktop and gives the rows of the window's frame, borders included.
inline std::vector<std::string> FrameRows(fixtures::ScreenHarness &screen, TS_Window *window)
{
    TS_DrawDesktop();
    std::vector<std::string> rows;
    for (int y = window->frame_y; y < window->frame_y + window->frame_h; ++y)
        rows.push_back(screen.Row(y, window->frame_x, window->frame_w));
    return rows;
}

// Every check box and radio button inside the window, in reading order, as "(•) label" or
// "( ) label": a label runs to the next mark or the frame, trailing blanks cut.
inline std::vector<std::string> Marks(fixtures::ScreenHarness &screen, TS_Window *window)
{
    const std::string empty = "( ) ", marked = "(\u2022) ";
    std::vector<std::string> marks;
    for (const std::string &row : FrameRows(screen, window)) {
        std::vector<size_t> starts;
        for (size_t at = row.find('('); at != std::string::npos; at = row.find('(', at + 1)) {
            if (row.compare(at, empty.size(), empty) == 0 ||
                row.compare(at, marked.size(), marked) == 0)
                starts.push_back(at);
        }
        size_t border = row.rfind("\u2502");
        for (size_t i = 0; i < starts.size(); ++i) {
            size_t end = i + 1 < starts.size() ? starts[i + 1] : border;
            std::string mark = row.substr(starts[i], end - starts[i]);
            mark.erase(mark.find_last_not_of(' ') + 1);
            marks.push_back(mark);
        }
    }
    return marks;
}

// Saves the screen as drawn now (shelltest::MaybeSaveScreen), for a person to look at.
inline void MaybeSave(fixtures::ScreenHarness &screen, const std::string &name)
{
    TS_DrawDesktop();
    shelltest::MaybeSaveScreen(screen, name.c_str());
}

} // namespace dialogtest
