// The file selector through the real screen on the dummy video driver: its symbol and path
// field, and the typed path reaching the variable with "changed" on the selector.
#include "ui/ts_fileselect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_button.h"
#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace
{

using fixtures::CountCall;
using fixtures::Pump;

class FileSelectorTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(screen.ok()); }
    void TearDown() override
    {
        fixtures::CloseAllWindows();
        free(path);
    }

    fixtures::ScreenHarness screen;
    char *path = nullptr;
};

TEST_F(FileSelectorTest, DrawsTheSymbolAndABlackPathField)
{
    path = strdup("/srv/games/music/pack");
    TS_Window *window = TS_NewWindow("Files");
    TS_Button *first = TS_NewButton("Selected first");
    TS_FileSelector *selector = TS_NewFileSelector(&path, 16, "Pick a folder", TS_DIRECTORY_ONLY);
    TS_TableAdd(window, TS_NewRow(first, selector));
    Pump();

    ASSERT_EQ(selector->w, 16u);
    // 21 characters in a 14-cell field: the mark, the last 12 and one free cell.
    EXPECT_EQ(screen.Row(selector->y, selector->x, 16), "\u2261 \u00abs/music/pack ");
    EXPECT_EQ(screen.Bg(selector->x, selector->y), 1) << "the symbol on the window's blue";
    EXPECT_EQ(screen.Bg(selector->x + 2, selector->y), 0);
    EXPECT_EQ(screen.Bg(selector->x + 15, selector->y), 0);

    // Focused, the field shows the focus bar.
    screen.Key(SDL_SCANCODE_TAB);
    Pump();
    EXPECT_EQ(TS_TableFocusedLeaf(window), static_cast<TS_Widget *>(selector));
    EXPECT_EQ(screen.Bg(selector->x + 2, selector->y), 7);
    EXPECT_STREQ(selector->prompt, "Pick a folder");
}

TEST_F(FileSelectorTest, TypedPathIsStoredAndAnnouncedByTheSelector)
{
    path = strdup("old.wad");
    TS_Window *window = TS_NewWindow("Files");
    TS_FileSelector *selector = TS_NewFileSelector(&path, 30, "Pick a file", nullptr);
    int changed = 0, inner_changed = 0;
    TS_Connect(selector, "changed", CountCall, &changed);
    TS_Connect(selector->inputbox, "changed", CountCall, &inner_changed);
    TS_TableAdd(window, selector);
    Pump();

    screen.Key(SDL_SCANCODE_RETURN);
    Pump();
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_TEXT);
    for (int i = 0; i < 7; ++i) {
        screen.Key(SDL_SCANCODE_BACKSPACE);
    }
    screen.Type("/");
    screen.Type("\xc3\xa9"); // é
    screen.Type("t");
    screen.Key(SDL_SCANCODE_RETURN);
    Pump();
    EXPECT_STREQ(path, "/\xc3\xa9t");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(inner_changed, 1);
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);

    // An edit left open is committed when the window closes.
    screen.Key(SDL_SCANCODE_RETURN);
    screen.Type("x");
    Pump();
    TS_CloseWindow(window);
    EXPECT_STREQ(path, "/\xc3\xa9tx");
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
}

} // namespace
