// The dropdown list and its selector window through the real screen on the dummy video driver:
// where the selector opens, and how a choice, Escape or a click outside closes it.
#include "ui/ts_dropdown.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_button.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace
{

using fixtures::CountCall;
using fixtures::Pump;

const char *const kValues[] = {"zero", "one", "two",   "three", "four",
                               "five", "six", "seven", "eight", "nine"};

class DropdownTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(screen.ok()); }
    void TearDown() override { fixtures::CloseAllWindows(); }

    // A window without title whose top border is on row - 1, so that the list (behind a label)
    // lies on the given row.
    TS_Dropdown *Open(int row, int count, int *index)
    {
        dialog = TS_NewWindow(nullptr);
        TS_WindowSetPosition(dialog, TS_ALIGN_CENTER, TS_ALIGN_TOP, 40, row - 1);
        TS_Dropdown *list = TS_NewDropdown(index, kValues, count);
        TS_Connect(list, "changed", CountCall, &changed);
        TS_TableAdd(dialog, TS_NewRow(TS_NewLabel("Choice: "), list));
        Pump();
        EXPECT_EQ(list->y, row);
        return list;
    }

    std::string Cells(const TS_Widget *widget) const
    {
        return screen.Row(widget->y, widget->x, static_cast<int>(widget->w));
    }

    fixtures::ScreenHarness screen;
    TS_Window *dialog = nullptr;
    int changed = 0;
};

TEST_F(DropdownTest, SelectorOpensOverTheListAndStaysOnTheScreen)
{
    struct Case {
        int row, count, index;
        int top;         // the selector's top border
        int current_row; // where the current value's button lies, -1 when none is current
    } cases[] = {
        {12, 5, 2, 9, 12},  // unmoved: the current button lies over the list
        {5, 10, 2, 2, 5},   // the third button on the list's row
        {5, 10, 8, 1, 10},  // would start at row -4
        {20, 5, 0, 17, 18}, // would reach row 24: the bottom border moves up to row 23
        {12, 4, 7, 9, -1},  // no current value: centred on the list's row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " index " << c.index);
        int index = c.index;
        TS_Dropdown *list = Open(c.row, c.count, &index);
        screen.Key(SDL_SCANCODE_RETURN);
        Pump();
        TS_Window *selector = TS_TopWindow();
        ASSERT_NE(selector, dialog);
        EXPECT_EQ(selector->frame_y, c.top);
        EXPECT_LE(selector->frame_y + selector->frame_h - 1, 23);
        EXPECT_EQ(selector->frame_x, list->x - 2);
        EXPECT_EQ(selector->actions[0], nullptr);
        EXPECT_EQ(selector->actions[2], nullptr);
        if (c.current_row >= 0) {
            TS_Widget *current = TS_TableFocusedLeaf(selector);
            EXPECT_EQ(current->y, c.current_row);
            EXPECT_EQ(current->x, list->x) << "the texts line up";
            EXPECT_EQ(Cells(current).substr(0, strlen(kValues[c.index])), kValues[c.index]);
        }
        TS_CloseWindow(selector);
        TS_CloseWindow(dialog);
    }
}

TEST_F(DropdownTest, ChoosingAButtonStoresItsIndex)
{
    int index = 1;
    fixtures::CloseWindowsOnExit close_windows;
    TS_Dropdown *list = Open(10, 4, &index);
    EXPECT_EQ(Cells(list), "one  ");
    screen.Key(SDL_SCANCODE_RETURN);
    screen.Key(SDL_SCANCODE_DOWN);
    screen.Key(SDL_SCANCODE_DOWN);
    screen.Key(SDL_SCANCODE_RETURN);
    Pump();
    EXPECT_EQ(index, 3);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(TS_TopWindow(), dialog);
    EXPECT_EQ(Cells(list), "three");

    // By mouse: the click opens the selector, a click on a button chooses it.
    screen.MoveMouseToCell(list->x, list->y);
    screen.Click(SDL_BUTTON_LEFT);
    Pump();
    ASSERT_NE(TS_TopWindow(), dialog);
    screen.MoveMouseToCell(list->x + 1, list->y - 3);
    screen.Click(SDL_BUTTON_LEFT);
    Pump();
    EXPECT_EQ(index, 0);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(TS_TopWindow(), dialog);
}

TEST_F(DropdownTest, EscapeOrAClickOutsideClosesWithoutAChange)
{
    int index = 2, pressed = 0;
    fixtures::CloseWindowsOnExit close_windows;
    TS_Dropdown *list = Open(10, 4, &index);
    TS_Button *below = TS_NewButtonCb("Below the selector", CountCall, &pressed);
    TS_TableAdd(dialog, below);

    screen.Key(SDL_SCANCODE_RETURN);
    screen.Key(SDL_SCANCODE_DOWN);
    screen.Key(SDL_SCANCODE_ESCAPE);
    Pump();
    EXPECT_EQ(TS_TopWindow(), dialog);
    EXPECT_EQ(index, 2);

    // The click on the dialog's button closes the selector and goes no further.
    screen.Key(SDL_SCANCODE_RETURN);
    Pump();
    ASSERT_NE(TS_TopWindow(), dialog);
    Pump();
    screen.MoveMouseToCell(below->x + 1, below->y);
    screen.Click(SDL_BUTTON_LEFT);
    Pump();
    EXPECT_EQ(TS_TopWindow(), dialog);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(Cells(list), "two  ");
}

TEST_F(DropdownTest, ChangedCallbackMayCloseTheSelectorOrTheDialog)
{
    // The choice's own close of the selector must then leave the freed window alone.
    struct Case {
        const char *name;
        bool closes_dialog; // else the top window, the selector itself
    } cases[] = {{"closes the selector", false}, {"closes the dialog", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int index = 0;
        TS_Dropdown *list = Open(10, 4, &index);
        TS_Connect(list, "changed",
                   c.closes_dialog ? static_cast<TS_Callback>([](TS_Widget *, void *window) {
                       TS_CloseWindow(static_cast<TS_Window *>(window));
                   })
                                   : static_cast<TS_Callback>([](TS_Widget *, void *) {
                                         TS_CloseWindow(TS_TopWindow());
                                     }),
                   dialog);
        screen.Key(SDL_SCANCODE_RETURN);
        Pump();
        ASSERT_NE(TS_TopWindow(), dialog);
        screen.Key(SDL_SCANCODE_DOWN);
        screen.Key(SDL_SCANCODE_RETURN);
        Pump();
        EXPECT_EQ(index, 1);
        EXPECT_EQ(changed, 1) << "announced once";
        EXPECT_EQ(TS_TopWindow(), c.closes_dialog ? nullptr : dialog);
        EXPECT_EQ(fixtures::FocusFaults(), "");
        fixtures::CloseAllWindows();
        changed = 0;
    }
}

TEST_F(DropdownTest, ShowsQuestionMarksOutsideTheListAndNewLabelsAfterSetValues)
{
    int index = 6;
    fixtures::CloseWindowsOnExit close_windows;
    TS_Dropdown *list = Open(10, 3, &index);
    EXPECT_EQ(Cells(list), "??? ");

    const char *const names[] = {"small", "normal", "large"};
    TS_DropdownSetValues(list, names);
    index = 2;
    Pump();
    EXPECT_EQ(Cells(list).substr(0, 5), "large");
    EXPECT_EQ(list->count, 3);
    screen.Key(SDL_SCANCODE_RETURN);
    Pump();
    int x, y;
    EXPECT_TRUE(screen.Find("normal", &x, &y));
    EXPECT_FALSE(screen.Find("zero", &x, &y));
}

} // namespace
