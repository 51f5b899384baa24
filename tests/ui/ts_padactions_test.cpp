// The actions window: what it lists for a window's actions and help page, pressing one of its
// rows, closing it, and opening it on itself or on a window with nothing to list.
#include "ui/ts_padactions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"

namespace
{

class PadActionsTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(screen.ok()); }
    void TearDown() override { fixtures::CloseAllWindows(); }

    // A window with the default actions, a launch action on F10 in the centre and a help page.
    TS_Window *Target()
    {
        TS_Window *window = TS_NewWindow("Target");
        TS_TableAdd(window, TS_NewLabel("Some settings"));
        TS_WindowAction *launch = TS_NewAction(TS_KEY_F10, "Launch");
        TS_Connect(launch, "pressed", fixtures::CountCall, &launched);
        TS_WindowSetAction(window, 1, launch);
        TS_WindowSetHelp(window, "/setup-target");
        return window;
    }
    // The row on which text begins, or -1.
    int RowOf(const char *text)
    {
        int x, y;
        return screen.Find(text, &x, &y) ? y : -1;
    }

    fixtures::ScreenHarness screen;
    int launched = 0;
};

TEST_F(PadActionsTest, ListsEachActionsKeyAndLabelInSlotOrderThenTheHelpPage)
{
    TS_Window *target = Target();
    TS_Window *actions = TS_OpenPadActions(target);
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(TS_TopWindow(), actions);
    EXPECT_EQ(TS_PadActionsWindow(), actions);
    TS_DrawDesktop();
    // For a person to look at, when FENLOW_SAVE_SCREENS names a folder.
    if (const char *dir = getenv("FENLOW_SAVE_SCREENS")) {
        EXPECT_TRUE(screen.SaveImage(std::string(dir) + "/pad_actions.bmp"));
    }
    int close = RowOf("ESC    Close"), launch = RowOf("F10    Launch");
    int select = RowOf("ENTER  Select"), help = RowOf("F1     Help");
    EXPECT_GT(close, 0) << screen.Text();
    EXPECT_EQ(launch, close + 1) << screen.Text();
    EXPECT_EQ(select, close + 2) << screen.Text();
    EXPECT_EQ(help, close + 3) << screen.Text();
    EXPECT_GT(RowOf("Actions"), 0) << "the title";
}

TEST_F(PadActionsTest, PressingARowClosesTheListAndPressesThatActionOnce)
{
    TS_Window *target = Target();
    TS_OpenPadActions(target);
    TS_DrawDesktop(); // the player sees the list first
    screen.Key(SDL_SCANCODE_DOWN);
    screen.Key(SDL_SCANCODE_RETURN);
    fixtures::Pump();
    EXPECT_EQ(launched, 1);
    EXPECT_EQ(TS_TopWindow(), target);
    EXPECT_EQ(TS_PadActionsWindow(), nullptr);

    // The first row is the target's own "Close".
    TS_OpenPadActions(target);
    TS_DrawDesktop();
    screen.Key(SDL_SCANCODE_RETURN);
    fixtures::Pump();
    EXPECT_EQ(TS_WindowCount(), 0);
    EXPECT_EQ(launched, 1);
}

TEST_F(PadActionsTest, EscapeClosesOnlyTheList)
{
    TS_Window *target = Target();
    TS_OpenPadActions(target);
    screen.Key(SDL_SCANCODE_ESCAPE);
    fixtures::Pump();
    EXPECT_EQ(TS_TopWindow(), target);
    EXPECT_EQ(TS_PadActionsWindow(), nullptr);
    EXPECT_EQ(launched, 0);
}

TEST_F(PadActionsTest, OpenedOnItselfItClosesAndOnNothingToListItOpensNothing)
{
    TS_Window *target = Target();
    TS_Window *actions = TS_OpenPadActions(target);
    EXPECT_EQ(TS_OpenPadActions(actions), nullptr);
    EXPECT_EQ(TS_TopWindow(), target);

    TS_Window *bare = TS_NewWindow("Bare");
    for (int slot = 0; slot < 3; ++slot)
        TS_WindowSetAction(bare, slot, nullptr);
    EXPECT_EQ(TS_OpenPadActions(bare), nullptr);
    EXPECT_EQ(TS_TopWindow(), bare);
    EXPECT_EQ(TS_OpenPadActions(nullptr), nullptr);
}

} // namespace
