// The accessibility dialog per game, its spin control's range, and the seven settings bound and
// saved for every game.
#include "setup/accessibility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/setup/dialog_fixture.h"
#include "tests/setup/shell_fixture.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_window.h"

using dialogtest::FrameRows;
using dialogtest::IntSetting;
using dialogtest::Marks;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{

// Drives the accessibility dialog with key presses and compares both its drawn text and the
// settings behind it. Open starts from a reset shell, chooses the game, binds the settings and
// only then opens the dialog, whose window it returns; the game must be known first because the
// boxes differ by game. The tests read the screen through Marks or FrameRows and the variables
// through IntSetting. The last test opens no window and instead passes settings text through a
// read and a save for each game.
class AccessibilityTest : public dialogtest::DialogTest
{
  protected:
    TS_Window *Open(int game)
    {
        shelltest::ResetShell();
        shelltest::ChooseGame(game);
        BindAccessibilitySettings();
        OpenAccessibilityDialog(nullptr, nullptr);
        return TS_TopWindow();
    }
};

TEST_F(AccessibilityTest, Window_HoldsEachGamesOwnBoxes)
{
    // The game number indexes game_entries, and the boxes are listed in drawing order because the
    // vectors are compared element by element.
    struct Case {
        int game;
        std::vector<std::string> boxes;
    } cases[] = {
        {0,
         {"(•) Flickering Sector Lighting", "(•) Weapon Flash Lighting", "(•) Weapon Flash Sprite",
          "(•) Palette Changes", "(•) Invulnerability Colormap"}},
        {1,
         {"(•) Flickering Sector Lighting", "(•) Gauntlet & Torch Flash", "(•) Weapon Flash Sprite",
          "(•) Palette Changes", "(•) Invulnerability Colormap"}},
        {2,
         {"(•) Flickering Sector Lighting", "(•) Torch Flash", "(•) Weapon Flash Sprite",
          "(•) Palette Changes", "(•) Ultimate Weapon Palette"}},
        {3, {"(•) Flickering Sector Lighting"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(game_entries[c.game].name);
        TS_Window *window = Open(c.game);
        EXPECT_STREQ(window->title, "Accessibility");
        EXPECT_STREQ(window->help, "/setup-a11y");
        EXPECT_EQ(Marks(screen, window), c.boxes);
        dialogtest::MaybeSave(screen, std::string("a11y-") + game_entries[c.game].pattern);
    }
}

TEST_F(AccessibilityTest, Window_EndsWithTheExtraLightingSpinExceptForPellox)
{
    // Comparing complete frames also pins the width and the row order. The frame shrinks from 12
    // rows here to 7 for game 3, which lacks four of the boxes and the spin control.
    EXPECT_THAT(
        FrameRows(screen, Open(2)),
        ElementsAre("┌─────────────────────────────────┐", "│          Accessibility          │",
                    "├─────────────────────────────────┤", "│ (•) Flickering Sector Lighting  │",
                    "│ (•) Torch Flash                 │", "│ (•) Weapon Flash Sprite         │",
                    "│ (•) Palette Changes             │", "│ (•) Ultimate Weapon Palette     │",
                    "│ Extra Lighting           ←  0 → │", "├─────────────────────────────────┤",
                    "│ ESC=Close          ENTER=Select │", "└─────────────────────────────────┘"));
    EXPECT_THAT(
        FrameRows(screen, Open(3)),
        ElementsAre("┌─────────────────────────────────┐", "│          Accessibility          │",
                    "├─────────────────────────────────┤", "│ (•) Flickering Sector Lighting  │",
                    "├─────────────────────────────────┤", "│ ESC=Close          ENTER=Select │",
                    "└─────────────────────────────────┘"));
}

TEST_F(AccessibilityTest, Boxes_ToggleTheirOwnSettings)
{
    TS_Window *window = Open(1);
    // The first box has the focus when the dialog opens, so one step down reaches the second.
    shelltest::Press(window, TS_KEY_DOWN); // "Gauntlet & Torch Flash"
    shelltest::Press(window, TS_KEY_ENTER);
    EXPECT_EQ(IntSetting("a11y_weapon_flash"), 0);
    // The neighbouring setting must keep its 1, which shows that the key press reached only the
    // focused box.
    EXPECT_EQ(IntSetting("a11y_sector_lighting"), 1);
    EXPECT_EQ(Marks(screen, window)[1], "( ) Gauntlet & Torch Flash");
}

TEST_F(AccessibilityTest, ExtraLighting_StaysWithin0To8)
{
    TS_Window *window = Open(0);
    // A reference taken after Open has bound the settings, so the checks below see each change
    // without another lookup.
    int &extra = IntSetting("a11y_extra_lighting");
    // Game 0 has five boxes above the spin control, so five steps lead from the first box to it.
    for (int i = 0; i < 5; ++i)
        shelltest::Press(window, TS_KEY_DOWN); // to the spin control's row
    // The value already stands at the lower limit, so this press must leave it at 0 and not go to
    // -1.
    shelltest::Press(window, TS_KEY_LEFT);
    EXPECT_EQ(extra, 0);
    // Ten steps from 0 would reach 10; the upper limit holds the value at 8.
    for (int i = 0; i < 10; ++i)
        shelltest::Press(window, TS_KEY_RIGHT);
    EXPECT_EQ(extra, 8);
    // A typed value beyond the range is brought back into it; the field takes one digit.
    shelltest::Press(window, TS_KEY_ENTER);
    shelltest::Press(window, '9');
    shelltest::Press(window, '7');
    shelltest::Press(window, TS_KEY_ENTER);
    EXPECT_EQ(extra, 8);
    shelltest::Press(window, TS_KEY_ENTER);
    // A minus sign without digits is accepted as 0, so the value falls from 8 to 0 instead of
    // staying as it was.
    shelltest::Press(window, '-');
    shelltest::Press(window, TS_KEY_ENTER);
    EXPECT_EQ(extra, 0);
}

TEST(AccessibilitySettingsTest, EveryGameSavesAllSevenSettings)
{
    for (int game = 0; game < NUM_GAME_ENTRIES; ++game) {
        SCOPED_TRACE(game_entries[game].name);
        // The two rows read differ from their defaults, 5 instead of 0 and 0 instead of 1, so they
        // prove that read values survive; the other five settings show their default of 1. Pellox
        // saves all seven as well, although its dialog offers a single box.
        EXPECT_EQ(dialogtest::ReadAndSave(game, BindAccessibilitySettings, "",
                                          "a11y_extra_lighting 5\na11y_invul_colormap 0\n")
                      .extra_file,
                  "autoload_path                 \"\"\n"
                  "a11y_sector_lighting          1\n"
                  "a11y_extra_lighting           5\n"
                  "a11y_weapon_flash             1\n"
                  "a11y_weapon_palette           1\n"
                  "a11y_weapon_pspr              1\n"
                  "a11y_palette_changes          1\n"
                  "a11y_invul_colormap           0\n");
    }
}

} // namespace
