// The multiplayer dialogs' tests: a game set up as the program sets it up, with data files and
// the fake game in place, and the player's ways of working a dialog (choosing in a dropdown,
// typing into a box, pressing buttons and check boxes).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "setup/mainmenu.h"
#include "tests/setup/dialog_fixture.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/widget_walk.h"
#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_dropdown.h"
#include "ui/ts_fileselect.h"
#include "ui/ts_inputbox.h"

namespace shelltest
{

// A game chosen and set up by ContinueSetup beside a program in its own folder, with the named
// data files installed and the fake game in place of the game executable.
class MultiplayerTest : public dialogtest::DialogTest
{
  protected:
    void TearDown() override
    {
        fixtures::UnsetEnv("VORNWADDIR");
        DialogTest::TearDown();
    }
    void Start(const char *game, const std::vector<std::string> &data = {})
    {
        for (const std::string &name : data)
            ASSERT_TRUE(fixtures::WriteFile(data_dir.file(name), ""));
        fixtures::SetEnv("VORNWADDIR", data_dir.path().c_str());
        D_ResetSearchDirsForTest();
        program = dir.path() + "/fenlow-setup";
        shelltest::SetArguments({program.c_str(), "-game", game});
        M_RecordExeDirectory();
        SelectGame(ContinueSetup);
        shelltest::InstallFakeGame(game_dir.path());
    }
    // The response file's lines as the fake game read them.
    std::vector<std::string> ResponseLines()
    {
        std::vector<std::string> lines;
        for (const std::string &line : shelltest::RecordLines(game_dir.path()))
            if (line.rfind("line ", 0) == 0)
                lines.push_back(line.substr(5));
        return lines;
    }
    fixtures::TempDir dir, data_dir, game_dir;
    std::string program;
};

inline TS_Dropdown *DropdownStartingWith(TS_Window *window, const std::string &first_label)
{
    for (TS_Dropdown *dropdown : FindAll<TS_Dropdown>(window, &TS_DropdownOps))
        if (first_label == dropdown->values[0])
            return dropdown;
    ADD_FAILURE() << "no dropdown starting with " << first_label;
    return nullptr;
}

// Opens the dropdown's selector and presses the button labelled label in it.
inline void Choose(TS_Window *window, TS_Dropdown *dropdown, const char *label)
{
    ASSERT_NE(dropdown, nullptr);
    ASSERT_EQ(TS_TableFocusOn(window, dropdown), 1);
    Press(window, TS_KEY_ENTER);
    TS_Window *selector = TS_TopWindow();
    ASSERT_NE(selector, window);
    TS_Button *button = FindButton(selector, label);
    ASSERT_NE(button, nullptr) << label;
    TS_TableFocusOn(selector, button);
    Press(selector, TS_KEY_ENTER);
    ASSERT_EQ(TS_TopWindow(), window);
}

// Selects a box (or file selector), replaces its text by typing, and commits it with Enter.
inline void TypeInto(TS_Window *window, TS_Widget *box, const std::string &text)
{
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(TS_TableFocusOn(window, box), 1);
    Press(window, TS_KEY_ENTER);
    // The edit starts from the value: erase each of its characters.
    const TS_InputBox *edit = box->ops == &TS_FileSelectorOps
                                  ? static_cast<TS_FileSelector *>(box)->inputbox
                                  : static_cast<TS_InputBox *>(box);
    for (size_t i = strlen(edit->buffer); i > 0; --i)
        Press(window, TS_KEY_BACKSPACE);
    for (char c : text)
        Press(window, static_cast<unsigned char>(c));
    Press(window, TS_KEY_ENTER);
}

inline void Toggle(TS_Window *window, const char *label)
{
    TS_CheckBox *box = shelltest::FindCheckBox(window, label);
    ASSERT_NE(box, nullptr) << label;
    ASSERT_EQ(TS_TableFocusOn(window, box), 1);
    Press(window, ' ');
}

// Opens the window behind a button of window and answers it (the new top window).
inline TS_Window *PressButton(TS_Window *window, const char *label)
{
    TS_Button *button = FindButton(window, label);
    EXPECT_NE(button, nullptr) << label;
    if (button == nullptr)
        return window;
    // A button inside a scroll pane is selected in the pane's own table (the window's selection
    // already rests on the pane, its one focusable cell).
    TS_Table *table = window;
    if (TS_TableFocusOn(window, button) == 0) {
        for (TS_ScrollPane *pane : FindAll<TS_ScrollPane>(window, &TS_ScrollPaneOps))
            if (pane->child->ops == &TS_TableOps &&
                TS_TableFocusOn(static_cast<TS_Table *>(pane->child), button) == 1)
                table = static_cast<TS_Table *>(pane->child);
        EXPECT_NE(table, window) << label << " cannot be selected";
    }
    Press(window, TS_KEY_ENTER);
    return TS_TopWindow();
}

} // namespace shelltest
