// The keyboard dialogs: each window's rows per game (on the screen and as the rows that save
// them), the key groups' duplicate clearing, the "Always run" box over joyb_speed, the keyboard
// options, and bindings changed through the dialogs reaching both files on quit.
#include "setup/keyboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/mainmenu.h"
#include "setup/mouse.h"
#include "tests/setup/control_dialog.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/widget_walk.h"
#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "tests/ui/expected_screen.h"
#include "ui/ts_desktop.h"

using fixtures::ReadTextFile;
using shelltest::DialogRows;
using ::testing::HasSubstr;

namespace
{

using namespace shelltest; // Game and its names

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class KeyboardDialogTest : public ControlDialogTest
{
};

// --- "Keyboard configuration" --------------------------------------------------------------------

const char *const keyboard_top[] = {
    "┌──────────────────────────────────────────────────┐",
    "│              Keyboard configuration              │",
    "├─ Movement ───────────────────────────────────────┤",
    "│ Move Forward   UP        Strafe Left    ,        │",
    "│ Move Backward  DOWN      Strafe Right   .        │",
    "│ Turn Left      LEFT      Run            SHIFT    │",
    "│ Turn Right     RIGHT     Strafe On      ALT      │",
};
// Ends with the "Always run" row because the row that only Pellox has comes directly after it,
// ahead of the native mapping row that opens keyboard_bottom.
const char *const keyboard_action[] = {
    "├─ Action ─────────────────────────────────────────┤",
    "│ Fire/Attack    CTRL      Use            SPACE    │",
    "│ More controls...         Other keys...           │",
    "├─ Misc. ──────────────────────────────────────────┤",
    "│ ( ) Always run                                   │",
};
const char *const keyboard_bottom[] = {
    "│ ( ) Use native keyboard mapping                  │",
    "├──────────────────────────────────────────────────┤",
    "│ ESC=Close          T=Test           ENTER=Select │",
    "└──────────────────────────────────────────────────┘",
};

// The window's lines: the fixed parts around the rows that differ by game.
std::string KeyboardScreen(int y, const char *jump_row, const char *pellox_row)
{
    // The argument y is the window's top row and then serves as a running position. Since the
    // lambda captures it by reference, each block starts on the row after the previous one, and a
    // left-out row moves the rest up.
    ExpectedScreen expected;
    expected.At(72, 0, {"F1=Help "});
    auto block = [&](const char *const *lines, int count) {
        for (int i = 0; i < count; ++i)
            expected.At(14, y++, {lines[i]});
    };
    // The counts passed to block must match the array lengths: 7, 5 and 4 lines, 16 in all, plus
    // one for each optional row.
    block(keyboard_top, 7);
    // A null row means the game has no such line. Taking the parameter's address turns the single
    // string into an array of one, which block can walk.
    if (jump_row != nullptr)
        block(&jump_row, 1);
    block(keyboard_action, 5);
    if (pellox_row != nullptr)
        block(&pellox_row, 1);
    block(keyboard_bottom, 4);
    return expected.Text();
}

TEST_F(KeyboardDialogTest, KeyboardWindow_ShowsEachGamesRows)
{
    // The top row depends on the height. Pellox has both optional rows and so 18 lines, starting
    // at row 3; the windows of 16 and 17 lines start at row 4.
    struct Case {
        Game game;
        int top;
        const char *jump_row;
        const char *pellox_row;
    } cases[] = {
        {VORN, 4, "│ Jump [*]       /                                 │", nullptr},
        {BREVANE, 4, nullptr, nullptr}, // no jump row
        {QUOLM, 4, "│ Jump           /                                 │", nullptr},
        {PELLOX, 3, "│ Jump           A                                 │",
         "│ (•) Run centers view                             │"},
    };
    for (const Case &c : cases) {
        Choose(c.game);
        OpenKeyboardDialog(nullptr, nullptr);
        // The whole screen is compared, so a row too many fails as well as a missing one. This is
        // what proves that Brevane has no jump row, as the check further down is skipped for it.
        EXPECT_EQ(Screen(), KeyboardScreen(c.top, c.jump_row, c.pellox_row)) << "game " << c.game;
        shelltest::MaybeSaveScreen(screen, ("keyboard-" + std::to_string(c.game)).c_str());

        TS_Window *window = TS_TopWindow();
        EXPECT_STREQ(window->help, "/setup-keyboard");
        // The cast isn't checked at run time, so the pointer is tested before its members are
        // read. The key is the lower-case letter although the window shows "T=Test".
        auto *test = static_cast<TS_WindowAction *>(window->actions[1]);
        ASSERT_NE(test, nullptr);
        EXPECT_STREQ(test->label, "Test");
        EXPECT_EQ(test->key, 't');
        // The key rows save to the game's own rows.
        std::vector<std::string> rows = DialogRows(window);
        // DialogRows gives each row as its label, a colon and the variable's name. Only a sample
        // is listed here, because the labels' places were compared on the screen already; the loop
        // below then checks that no row lacks a saved variable.
        EXPECT_THAT(rows, ::testing::IsSupersetOf({"Move Forward: key_up", "Strafe On: key_strafe",
                                                   "Fire/Attack: key_fire", "Use: key_use"}));
        for (const std::string &row : rows)
            EXPECT_THAT(row, ::testing::Not(HasSubstr("(not saved)")));
        if (c.jump_row != nullptr) {
            // Only the ending is matched, because Vorn labels this row "Jump [*]" and the other
            // games that have it "Jump".
            EXPECT_THAT(rows, ::testing::Contains(::testing::EndsWith(": key_jump")));
        }
        shelltest::ResetShell();
    }
}

TEST_F(KeyboardDialogTest, AlwaysRun_ShowsJoybSpeedAboveNineteenAndStoresTwoOrTwentyNine)
{
    Choose(VORN);
    *Variable("joyb_speed") = 25;
    // Opened after the variable is set to 25, so the box has to derive its first state from a
    // value that it would not store itself.
    OpenKeyboardDialog(nullptr, nullptr);
    TS_DrawDesktop();
    int x = 0, y = 0;
    ASSERT_TRUE(screen.Find("Always run", &x, &y));
    // Find gives the cell where the label starts. The box and its blank take the four cells before
    // it, so 14 cells hold those and the ten letters of "Always run".
    EXPECT_EQ(screen.Row(y, x - 4, 14), "(•) Always run");

    screen.MoveMouseToCell(x, y);
    screen.Click(SDL_BUTTON_LEFT);
    fixtures::Pump();
    // The box was checked at 25, so the first click unchecks it and stores 2. The second click
    // checks it again and stores 29, which shows that the earlier value isn't remembered.
    EXPECT_EQ(joyb_speed, 2);
    EXPECT_EQ(screen.Row(y, x - 4, 14), "( ) Always run");
    screen.Click(SDL_BUTTON_LEFT);
    fixtures::Pump();
    EXPECT_EQ(joyb_speed, 29) << "not the 25 it held before";
    EXPECT_EQ(screen.Row(y, x - 4, 14), "(•) Always run");

    // Reopened with joyb_speed 19 the box shows unchecked.
    shelltest::ResetShell();
    Choose(VORN);
    // The highest value that still counts as not running: 19 shows an empty box, 20 and above a
    // checked one.
    joyb_speed = 19;
    OpenKeyboardDialog(nullptr, nullptr);
    TS_DrawDesktop();
    // The position found before the reset still holds, because the same game's window opens in the
    // same place.
    EXPECT_EQ(screen.Row(y, x - 4, 14), "( ) Always run");
}

TEST_F(KeyboardDialogTest, NativeMapping_IsCheckedOnlyForZeroAndRunCenteringIsPelloxsOwn)
{
    for (Game game : {VORN, PELLOX}) {
        Choose(game);
        // Checked for a game without the variable and for the one with it, since the row on the
        // screen alone would not show whether the value is saved.
        EXPECT_EQ(M_LookupVariable("runcentering")->bound, game == PELLOX ? 1 : 0);
        int *native = Variable("vanilla_keyboard_mapping");
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(*native, 1) << "the default";
        // The box is checked when the variable is 0, the reverse of a usual flag. The value 2 is
        // tried as well as 1 to show that whatever isn't 0, and not just the default, leaves it
        // empty.
        for (int value : {0, 1, 2}) {
            *native = value;
            OpenKeyboardDialog(nullptr, nullptr);
            TS_DrawDesktop();
            int x = 0, y = 0;
            ASSERT_TRUE(screen.Find("Use native keyboard mapping", &x, &y));
            EXPECT_EQ(screen.Row(y, x - 4, 3), value == 0 ? "(•)" : "( )") << value;
            // The window is closed for each value, so that the next one is read by a newly opened
            // box and not by one already on the screen.
            TS_CloseWindow(TS_TopWindow());
        }
        *native = 1;
    }
}

// --- "Other keys" --------------------------------------------------------------------------------

const std::vector<std::string> other_rows = {
    " - Menu navigation - ",
    "Activate menu: key_menu_activate",
    "Move cursor up: key_menu_up",
    "Move cursor down: key_menu_down",
    "Move slider left: key_menu_left",
    "Move slider right: key_menu_right",
    "Go to previous menu: key_menu_back",
    "Activate menu item: key_menu_forward",
    "Confirm action: key_menu_confirm",
    "Cancel action: key_menu_abort",
    "Delete savegame: key_menu_del",
    "",
    " - Shortcut keys - ",
    "Pause game: key_pause",
    "Help screen: key_menu_help",
    "Save game: key_menu_save",
    "Load game: key_menu_load",
    "Sound volume: key_menu_volume",
    "Toggle detail: key_menu_detail",
    "Quick save: key_menu_qsave",
    "End game: key_menu_endgame",
    "Toggle messages: key_menu_messages",
    "Quick load: key_menu_qload",
    "Quit game: key_menu_quit",
    "Toggle gamma: key_menu_gamma",
    "Multiplayer spy: key_spy",
    "Go to next level: key_menu_nextlevel",
    "Restart level/demo: key_menu_reloadlevel",
    "Increase screen size: key_menu_incscreen",
    "Decrease screen size: key_menu_decscreen",
    "Save a screenshot: key_menu_screenshot",
    "Save a clean screenshot: key_menu_cleanscreenshot",
    "Display last message: key_message_refresh",
    "Finish recording demo: key_demo_quit",
    "Fast-forward demo: key_demospeed",
    "",
    " - Map - ",
    "Toggle map: key_map_toggle",
    "Zoom in: key_map_zoomin",
    "Zoom out: key_map_zoomout",
    "Maximum zoom out: key_map_maxzoom",
    "Follow mode: key_map_follow",
    "Pan north: key_map_north",
    "Pan south: key_map_south",
    "Pan east: key_map_east",
    "Pan west: key_map_west",
    "Toggle grid: key_map_grid",
    "Mark location: key_map_mark",
    "Clear all marks: key_map_clearmark",
    "Overlay mode: key_map_overlay",
    "Rotate mode: key_map_rotate",
};

// The leading blank line and the heading belong to the section, so a game without chat keys shows
// neither. The order lets a prefix of the list describe a game with fewer players.
const std::vector<std::string> multiplayer_rows = {
    "",
    " - Multiplayer - ",
    "Send message: key_multi_msg",
    "- to player 1: key_multi_msgplayer1",
    "- to player 2: key_multi_msgplayer2",
    "- to player 3: key_multi_msgplayer3",
    "- to player 4: key_multi_msgplayer4",
    "- to player 5: key_multi_msgplayer5",
    "- to player 6: key_multi_msgplayer6",
    "- to player 7: key_multi_msgplayer7",
    "- to player 8: key_multi_msgplayer8",
};

// Takes the first list by value, so the shared table it is called with stays unchanged. The count
// must not exceed the length of b, or the end iterator would lie outside it.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string> &b,
                                size_t count)
{
    a.insert(a.end(), b.begin(), b.begin() + static_cast<long>(count));
    return a;
}

TEST_F(KeyboardDialogTest, OtherKeys_ListsEverySectionAndOnlyChatKeysTheGameSaves)
{
    struct Case {
        Game game;
        // Counts the blank line, the heading and "Send message" before the players: 7 lines leave
        // four players, 11 leave eight, and 0 drops the section altogether.
        size_t multiplayer_lines; // of multiplayer_rows
    } cases[] = {{VORN, 7}, {BREVANE, 7}, {QUOLM, 11}, {PELLOX, 0}};
    for (const Case &c : cases) {
        Choose(c.game);
        OpenOtherKeysDialog(nullptr, nullptr);
        TS_Window *window = TS_TopWindow();
        EXPECT_STREQ(window->title, "Other keys");
        EXPECT_STREQ(window->help, "/setup-keyboard");
        // The lists are compared whole and in order, so a missing, extra or moved row fails,
        // including rows that the pane doesn't show without scrolling.
        EXPECT_EQ(DialogRows(window), Joined(other_rows, multiplayer_rows, c.multiplayer_lines))
            << "game " << c.game;
        TS_CloseWindow(window);
    }
}

TEST_F(KeyboardDialogTest, OtherKeys_ShowsThirteenRowsAndScrollsToTheLastSection)
{
    Choose(QUOLM);
    OpenOtherKeysDialog(nullptr, nullptr);
    // The pane shows 13 of the 62 lines that Quolm's list has, 51 common ones and 11 for
    // multiplayer, which is why the scroll bar's block stands at the top.
    EXPECT_EQ(Screen(), ExpectedScreen()
                            .At(72, 0, {"F1=Help "})
                            .At(21, 3,
                                {
                                    "┌─────────────────────────────────────┐",
                                    "│             Other keys              │",
                                    "├─────────────────────────────────────┤",
                                    "│  - Menu navigation -              ↑ │",
                                    "│ Activate menu            ESC      █ │",
                                    "│ Move cursor up           UP       ▒ │",
                                    "│ Move cursor down         DOWN     ▒ │",
                                    "│ Move slider left         LEFT     ▒ │",
                                    "│ Move slider right        RIGHT    ▒ │",
                                    "│ Go to previous menu      BACKSP   ▒ │",
                                    "│ Activate menu item       ENTER    ▒ │",
                                    "│ Confirm action           Y        ▒ │",
                                    "│ Cancel action            N        ▒ │",
                                    "│ Delete savegame          DELETE   ▒ │",
                                    "│                                   ▒ │",
                                    "│  - Shortcut keys -                ↓ │",
                                    "├─────────────────────────────────────┤",
                                    "│ ESC=Close              ENTER=Select │",
                                    "└─────────────────────────────────────┘",
                                })
                            .Text());
    shelltest::MaybeSaveScreen(screen, "other-keys-quolm");
    // More presses than the list has lines, so the selection surely reaches the end. The presses
    // left over must leave it there, as wrapping round would bring other rows into view.
    for (int i = 0; i < 80; ++i)
        screen.Key(SDL_SCANCODE_DOWN);
    fixtures::Pump();
    // The last row at the pane's bottom.
    EXPECT_EQ(Lines(6, 13, 22, 34), (std::vector<std::string>{
                                        " Overlay mode             O       ",
                                        " Rotate mode              R       ",
                                        "                                  ",
                                        "  - Multiplayer -                 ",
                                        " Send message             T       ",
                                        " - to player 1            B       ",
                                        " - to player 2            R       ",
                                        " - to player 3            Y       ",
                                        " - to player 4            G       ",
                                        " - to player 5            J       ",
                                        " - to player 6            W       ",
                                        " - to player 7            H       ",
                                        " - to player 8            P       ",
                                    }));
}

// --- "Extra keyboard controls" -------------------------------------------------------------------

const std::vector<std::string> view_rows = {
    " - View - ",
    "Look up: key_lookup",
    "Look down: key_lookdown",
    "Center view: key_lookcenter",
};
// Used for all four games, so a change here alters each expected list. It has no leading blank
// line, since the section follows the view rows directly.
const std::vector<std::string> movement_rows = {
    " - Movement - ",
    "Move Forward (alt.): key_alt_up",
    "Move Backward (alt.): key_alt_down",
    "Strafe Left (alt.): key_alt_strafeleft",
    "Strafe Right (alt.): key_alt_straferight",
    "Toggle always run: key_toggleautorun",
    "Toggle vert. mouse: key_togglenovert",
    "Quick Reverse: key_reverse",
};
// Brings its own leading blank line, so the games that leave the section out need no further
// change to their lists.
const std::vector<std::string> flying_rows = {
    "", " - Flying - ", "Fly up: key_flyup", "Fly down: key_flydown", "Fly center: key_flycenter",
};
// Starts without a blank line because Vorn's list has none before this heading. The other three
// games put one in through the separate blank list.
const std::vector<std::string> weapon_rows = {
    " - Weapons - ",
    "Weapon 1: key_weapon1",
    "Weapon 2: key_weapon2",
    "Weapon 3: key_weapon3",
    "Weapon 4: key_weapon4",
    "Weapon 5: key_weapon5",
    "Weapon 6: key_weapon6",
    "Weapon 7: key_weapon7",
    "Weapon 8: key_weapon8",
    "Previous weapon: key_prevweapon",
    "Next weapon: key_nextweapon",
};

// Copies the parts in the order given into one list, leaving the shared tables as they are. An
// empty part would add nothing.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(KeyboardDialogTest, ExtraKeys_ListsEachGamesSections)
{
    const std::vector<std::string> blank = {""};
    // Spells out its own view rows instead of using view_rows, as the labels carry "[*]" here
    // while the variables are the same.
    const std::vector<std::string> vorn = Concat({
        {" - View - ", "Look up [*]: key_lookup", "Look down [*]: key_lookdown",
         "Center view [*]: key_lookcenter"},
        movement_rows,
        weapon_rows, // directly after the movement rows
    });
    const std::vector<std::string> brevane = Concat({
        view_rows,
        movement_rows,
        flying_rows,
        {"", " - Inventory - ", "Inventory left: key_invleft", "Inventory right: key_invright",
         "Use artifact: key_useartifact"},
        {"", " - Artifacts - ", "Quartz Flask: key_arti_quartz", "Mystic Urn: key_arti_urn",
         "Timebomb: key_arti_bomb", "Tome of Power: key_arti_tome",
         "Ring of Invincibility : key_arti_ring", "Chaos Device: key_arti_chaosdevice",
         "Shadowsphere: key_arti_shadowsphere", "Wings of Wrath: key_arti_wings",
         "Torch: key_arti_torch", "Morph Ovum: key_arti_morph"},
        blank,
        weapon_rows,
    });
    // Labels shared with Brevane can save to other variables: "Quartz Flask" is key_arti_health
    // here and key_arti_quartz there, and "Chaos Device" is key_arti_teleport instead of
    // key_arti_chaosdevice.
    const std::vector<std::string> quolm = Concat({
        view_rows,
        movement_rows,
        flying_rows,
        {"", " - Inventory - ", "Inventory left: key_invleft", "Inventory right: key_invright",
         "Use artifact: key_useartifact"},
        {"", " - Artifacts - ", "One of each: key_arti_all", "Quartz Flask: key_arti_health",
         "Flechette: key_arti_poisonbag", "Disc of Repulsion: key_arti_blastradius",
         "Chaos Device: key_arti_teleport", "Banishment Device: key_arti_teleportother",
         "Porkalator: key_arti_egg", "Icon of the Defender: key_arti_invulnerability"},
        blank,
        weapon_rows,
    });
    // Pellox saves the inventory keys under its own spellings.
    const std::vector<std::string> pellox = Concat({
        view_rows,
        movement_rows,
        {"", " - Inventory - ", "Inventory left: key_invLeft", "Inventory right: key_invRight",
         "Home: key_invHome", "End: key_invEnd", "Query: key_invquery", "Drop: key_invDrop",
         "Show weapons: key_invPop", "Show mission: key_mission", "Show keys: key_invKey",
         "Use: key_invUse", "Use health: key_useHealth"},
        blank,
        weapon_rows,
    });
    // Indexed by the Game value, so the lists must stand in the order of that enumeration.
    const std::vector<std::string> *expected[] = {&vorn, &brevane, &quolm, &pellox};
    for (Game game : {VORN, BREVANE, QUOLM, PELLOX}) {
        Choose(game);
        OpenExtraKeysDialog(nullptr, nullptr);
        TS_Window *window = TS_TopWindow();
        EXPECT_STREQ(window->title, "Extra keyboard controls");
        EXPECT_STREQ(window->help, "/setup-keyboard");
        EXPECT_EQ(DialogRows(window), *expected[game]) << "game " << game;
        TS_CloseWindow(window);
    }
}

TEST_F(KeyboardDialogTest, ExtraKeys_FirstPageOfVornAndOfPellox)
{
    Choose(VORN);
    OpenExtraKeysDialog(nullptr, nullptr);
    const char *const frame_top[] = {
        "┌─────────────────────────────────┐",
        "│     Extra keyboard controls     │",
        "├─────────────────────────────────┤",
        "│  - View -                     ↑ │",
    };
    const char *const frame_bottom[] = {
        "│  - Weapons -                  ↓ │",
        "├─────────────────────────────────┤",
        "│ ESC=Close          ENTER=Select │",
        "└─────────────────────────────────┘",
    };
    // The window is put together from three pieces that must join without a gap: four lines from
    // row 3, eleven from row 7 and four from row 18. A line added to one piece moves the start of
    // those below.
    ExpectedScreen vorn;
    vorn.At(72, 0, {"F1=Help "})
        .At(23, 3, {frame_top[0], frame_top[1], frame_top[2], frame_top[3]})
        .At(23, 7,
            {
                "│ Look up [*]          PGDN     █ │",
                "│ Look down [*]        DELETE   ▒ │",
                "│ Center view [*]      END      ▒ │",
                "│  - Movement -                 ▒ │",
                "│ Move Forward (alt.)  W        ▒ │",
                "│ Move Backward (alt.) S        ▒ │",
                "│ Strafe Left (alt.)   A        ▒ │",
                "│ Strafe Right (alt.)  D        ▒ │",
                "│ Toggle always run    CAPS     ▒ │",
                "│ Toggle vert. mouse   (none)   ▒ │",
                "│ Quick Reverse        (none)   ▒ │",
            })
        .At(23, 18, {frame_bottom[0], frame_bottom[1], frame_bottom[2], frame_bottom[3]});
    EXPECT_EQ(Screen(), vorn.Text());
    shelltest::MaybeSaveScreen(screen, "extra-keys-vorn");

    // Pellox's own defaults: no alternative movement keys, no look-centre key.
    Choose(PELLOX);
    OpenExtraKeysDialog(nullptr, nullptr);
    // Leaves out the frame and the heading on row 6, and compares the eleven rows after it from
    // column 24, just inside the border.
    EXPECT_EQ(Lines(7, 11, 24, 31), (std::vector<std::string>{
                                        " Look up              PAGEUP   ",
                                        " Look down            PGDN     ",
                                        " Center view          (none)   ",
                                        "  - Movement -                 ",
                                        " Move Forward (alt.)  (none)   ",
                                        " Move Backward (alt.) (none)   ",
                                        " Strafe Left (alt.)   (none)   ",
                                        " Strafe Right (alt.)  (none)   ",
                                        " Toggle always run    CAPS     ",
                                        " Toggle vert. mouse   (none)   ",
                                        " Quick Reverse        (none)   ",
                                    }));
    shelltest::MaybeSaveScreen(screen, "extra-keys-pellox");
}

// --- Key groups ----------------------------------------------------------------------------------

TEST_F(KeyboardDialogTest, ClearDuplicateKeys_ClearsOnlyTheChangedKeysOwnGroup)
{
    // Quolm is used because it binds all eight chat keys as well as the artifact keys, so the
    // cases can reach into each of these sets.
    Choose(QUOLM);
    // Both variables get the same key before the call. The last member tells whether the second
    // one loses it, which happens when the two share a group.
    struct Case {
        const char *what;
        int *changed;
        int *other;
        bool cleared;
    } cases[] = {
        {"game-play: strafe left loses W to forward", &key_up, &key_strafeleft, true},
        {"game-play: weapons and artifacts", &key_weapon3, &key_arti_egg, true},
        {"game-play: the first member is walked too", &key_demospeed, &key_left, true},
        {"menu navigation", &key_menu_del, &key_menu_activate, true},
        {"shortcuts: chat keys of players 1-4", &key_multi_msgplayer[3], &key_menu_help, true},
        {"map", &key_map_rotate, &key_map_north, true},
        {"map and game-play are different groups", &key_map_zoomin, &key_fire, false},
        {"game-play and map", &key_fire, &key_map_zoomin, false},
        {"menu navigation and shortcuts", &key_menu_up, &key_menu_save, false},
        {"confirm is in no group", &key_menu_confirm, &key_menu_activate, false},
        {"no group clears confirm", &key_menu_activate, &key_menu_confirm, false},
        {"abort", &key_menu_abort, &key_menu_up, false},
        {"finish recording demo", &key_demo_quit, &key_pause, false},
        {"chat key of player 5", &key_multi_msgplayer[4], &key_multi_msg, false},
        {"nothing clears player 8", &key_multi_msg, &key_multi_msgplayer[7], false},
    };
    // Both variables go back to 0 at the end of each round, so that a 'k' left by one case can't
    // be found by a later one.
    for (const Case &c : cases) {
        *c.changed = 'k';
        *c.other = 'k';
        // Called directly, without a widget, and with the address of the variable that has just
        // changed. That address, not the key's value, decides which group is walked.
        ClearDuplicateKeys(nullptr, c.changed);
        // The changed variable is a member of the walked group too and holds the same key, so the
        // walk has to pass over it or the new binding would be lost at once.
        EXPECT_EQ(*c.changed, 'k') << c.what;
        EXPECT_EQ(*c.other, c.cleared ? 0 : 'k') << c.what;
        *c.changed = 0;
        *c.other = 0;
    }
}

TEST_F(KeyboardDialogTest, ClearDuplicateKeys_CoversBothNamesOfAPelloxKey)
{
    Choose(PELLOX);
    // key_lookUp and key_lookup are one variable; binding the jump key to it clears the row.
    int *look_up = Variable("key_lookUp");
    // The two names must lead to one address. Otherwise a key cleared under one name would stay
    // bound under the other.
    ASSERT_EQ(look_up, Variable("key_lookup"));
    ASSERT_EQ(Variable("key_invLeft"), &key_invleft);
    *look_up = 'e';
    key_jump = 'e';
    // The jump key and the look-up key both hold 'e', so announcing the jump key as changed
    // empties the other.
    ClearDuplicateKeys(nullptr, &key_jump);
    EXPECT_EQ(*look_up, 0);
    key_invleft = 'e';
    // Now the inventory key takes 'e', which the jump key still holds from the step before, so
    // this time the jump key is the one that is emptied.
    ClearDuplicateKeys(nullptr, &key_invleft);
    EXPECT_EQ(key_jump, 0);
}

TEST_F(KeyboardDialogTest, CapturedKey_ClearsTheOldHolderUnlessShiftWasHeld)
{
    Choose(VORN);
    OpenKeyboardDialog(nullptr, nullptr);
    // Set behind the dialog's back, after it was opened, and so followed by a redraw. Together
    // with Vorn's default for the alternative forward key, W now has two holders that the capture
    // must clear.
    key_strafeleft = 'w';
    TS_DrawDesktop();
    // The selection starts on "Move Forward": Enter, then W.
    screen.Key(SDL_SCANCODE_RETURN);
    screen.Key(SDL_SCANCODE_W);
    fixtures::Pump();
    EXPECT_EQ(key_up, 'w');
    EXPECT_EQ(key_strafeleft, 0);
    EXPECT_EQ(key_alt_up, 0) << "the alternative forward key held W as well";
    int x = 0, y = 0;
    ASSERT_TRUE(screen.Find("Strafe Left", &x, &y));
    // Shows that the row on the screen follows the cleared variable, although the key was captured
    // in a different row.
    EXPECT_EQ(screen.Row(y, x, 23), "Strafe Left    (none)  ");

    // With Shift held at Enter, S stays on "Move Backward (alt.)" too.
    key_alt_down = 's';
    // Shift is held only while Enter is handled and is released before S is pressed. The events
    // are pumped in between, so the capture has to go by the state at Enter and not at the
    // captured key.
    screen.HoldModifiers(KMOD_LSHIFT);
    screen.Key(SDL_SCANCODE_RETURN);
    fixtures::Pump();
    screen.HoldModifiers(KMOD_NONE);
    screen.Key(SDL_SCANCODE_S);
    fixtures::Pump();
    EXPECT_EQ(key_up, 's');
    // Both variables hold 's' at the end, whereas the earlier capture without Shift left W with a
    // single holder.
    EXPECT_EQ(key_alt_down, 's');
}

// --- Saving --------------------------------------------------------------------------------------

TEST_F(KeyboardDialogTest, DialogsThenQuitWithSave_WriteTheNewBindingsInBothFiles)
{
    // A folder of its own, named by the program path below, keeps the files written on quitting
    // apart from other tests and lets them be read back at the end.
    fixtures::TempDir dir;
    std::string program = dir.path() + "/fenlow-setup";
    shelltest::SetArguments({program.c_str(), "-game", "vorn"});
    M_RecordExeDirectory();
    SelectGame(ContinueSetup);
    // Kept so that the later steps can check that closing the dialogs leads back to this same
    // window, and not to a new menu.
    TS_Window *menu = TS_TopWindow();
    ASSERT_NE(menu, nullptr);

    // Main menu, "Configure Keyboard": "Move Forward" gets W (taken from the alternative key).
    ASSERT_TRUE(TS_TableFocusOn(menu, shelltest::FindButton(menu, "Configure Keyboard")));
    TS_DrawDesktop();
    screen.Key(SDL_SCANCODE_RETURN);
    fixtures::Pump();
    ASSERT_STREQ(TS_TopWindow()->title, "Keyboard configuration");
    // No focus is set first, because the selection starts on "Move Forward". Enter begins the
    // capture and W completes it.
    screen.Key(SDL_SCANCODE_RETURN);
    screen.Key(SDL_SCANCODE_W);
    fixtures::Pump();
    // "Other keys...", whose first row "Activate menu" (extra file) gets I.
    TS_Window *keyboard = TS_TopWindow();
    // The button is focused by its label, so the test doesn't depend on how many rows lie above
    // it.
    ASSERT_TRUE(TS_TableFocusOn(keyboard, shelltest::FindButton(keyboard, "Other keys...")));
    screen.Key(SDL_SCANCODE_RETURN);
    fixtures::Pump();
    ASSERT_STREQ(TS_TopWindow()->title, "Other keys");
    screen.Key(SDL_SCANCODE_RETURN);
    screen.Key(SDL_SCANCODE_I);
    screen.Key(SDL_SCANCODE_ESCAPE); // closes "Other keys"
    screen.Key(SDL_SCANCODE_ESCAPE); // and "Keyboard configuration"
    fixtures::Pump();
    // Fails if one of the two Escape presses was taken as a key binding or closed a window too few
    // or too many.
    ASSERT_EQ(TS_TopWindow(), menu);

    // "Configure Mouse": "Use" (extra file) gets the middle button, taken from "Move forward".
    ASSERT_TRUE(TS_TableFocusOn(menu, shelltest::FindButton(menu, "Configure Mouse")));
    screen.Key(SDL_SCANCODE_RETURN);
    fixtures::Pump();
    TS_Window *mouse = TS_TopWindow();
    ASSERT_STREQ(mouse->title, "Mouse configuration");
    auto fields = shelltest::FindAll<MouseButtonField>(mouse, shelltest::MouseFieldOps());
    ASSERT_EQ(fields.size(), 2u);
    // The second of the two fields is the one for "Use", as the check of mouseb_use after the
    // click confirms.
    ASSERT_TRUE(TS_TableFocusOn(mouse, fields[1]));
    screen.Key(SDL_SCANCODE_RETURN);
    screen.Click(SDL_BUTTON_MIDDLE);
    fixtures::Pump();
    EXPECT_EQ(mouseb_use, 2);
    // An unassigned mouse button is stored as -1, whereas an unbound key is 0. The middle button,
    // 2, had belonged to this variable and moves to the new one.
    EXPECT_EQ(mouseb_forward, -1);

    // Back to the main menu; quit, "  Yes  ".
    screen.Key(SDL_SCANCODE_ESCAPE);
    fixtures::Pump();
    ASSERT_EQ(TS_TopWindow(), menu);
    ASSERT_EQ(shelltest::Press(menu, TS_KEY_ESCAPE), 1);
    // EXPECT_EXIT runs the key press in a child process, since confirming ends the program. The
    // parent goes on with its own memory unchanged, so the saving can be checked only through the
    // files that the child leaves on disk.
    EXPECT_EXIT(shelltest::Press(TS_TopWindow(), TS_KEY_ENTER), ::testing::ExitedWithCode(0), "");

    std::string main_file = ReadTextFile(dir.file("default.cfg"));
    std::string extra_file = ReadTextFile(dir.file("fenlow-vorn.cfg"));
    // Keys are written as keyboard scan codes and not as the characters held in memory: W is 17 in
    // the file, although key_up holds 'w', which is 119.
    EXPECT_THAT(main_file, HasSubstr("key_up                        17\n"));
    // The key that lost W is written as 0, so the cleared binding is stored as well and the
    // default doesn't come back at the next start.
    EXPECT_THAT(main_file, HasSubstr("key_alt_up                    0\n"));
    EXPECT_THAT(main_file, HasSubstr("mouseb_forward                -1\n"));
    // The scan code of I, which was captured in the first row of "Other keys". The mouse button on
    // the next line is written as its plain number.
    EXPECT_THAT(extra_file, HasSubstr("key_menu_activate             23\n"));
    EXPECT_THAT(extra_file, HasSubstr("mouseb_use                    2\n"));
}

} // namespace
