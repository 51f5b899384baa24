// The mouse dialogs: the motion settings' bindings, both windows' rows per game (on the screen
// and as the rows that save them), and the two button lists' duplicate clearing.
#include "setup/mouse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/setup/control_dialog.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/widget_walk.h"
#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "tests/ui/expected_screen.h"
#include "ui/ts_desktop.h"

using shelltest::DialogRows;

namespace
{

using namespace shelltest; // Game and its names

// Adds nothing to its base and only gives these tests a suite name of their own. Choose leaves the
// mouse variables bound, as the first test looks them up right after calling it.
class MouseDialogTest : public ControlDialogTest
{
};

TEST_F(MouseDialogTest, BindMouseSettings_BindsEveryMotionRowWithItsDefaultForEveryGame)
{
    // value is a double so that one column can hold both the integer and the float defaults. kind
    // also tells the loop below how to read the variable's storage.
    struct Row {
        const char *name;
        int kind;
        double value;
    } rows[] = {
        {"use_mouse", DEFAULT_INT, 1},
        {"novert", DEFAULT_INT, 1},
        {"grabmouse", DEFAULT_INT, 1},
        {"mouse_sensitivity", DEFAULT_INT, 5},
        {"mouse_threshold", DEFAULT_INT, 10},
        {"mouse_acceleration", DEFAULT_FLOAT, 2.0},
        {"mouse_sensitivity_x2", DEFAULT_INT, 5},
        {"mouse_sensitivity_y", DEFAULT_INT, 5},
        {"mouse_threshold_y", DEFAULT_INT, 0},
        {"mouse_acceleration_y", DEFAULT_FLOAT, 1.0},
        {"mouse_y_invert", DEFAULT_KEY, 0},
        {"fenlow_mouselook", DEFAULT_INT, 0},
    };
    for (Game game : {VORN, BREVANE, QUOLM, PELLOX}) {
        Choose(game);
        for (const Row &row : rows) {
            ConfigVariable *variable = M_LookupVariable(row.name);
            // An assertion rather than an expectation, because the lines below read through
            // location, which is only meaningful for a bound variable.
            ASSERT_TRUE(variable->bound) << row.name << " in game " << game;
            EXPECT_EQ(variable->kind, row.kind) << row.name;
            // The cast has to follow the kind: the bits of the float 2.0 read as an int would give
            // 1073741824. DEFAULT_KEY values are stored as int as well. Exact comparison works
            // because 2.0 and 1.0 have exact float forms.
            double value = row.kind == DEFAULT_FLOAT ? *static_cast<float *>(variable->location)
                                                     : *static_cast<int *>(variable->location);
            EXPECT_EQ(value, row.value) << row.name;
        }
    }
}

TEST_F(MouseDialogTest, BindMouseSettings_KeepsTheExtendedOptionsVariableForMouselook)
{
    shelltest::ChooseGame(VORN);
    int extended = 7;
    // Linked before BindMouseSettings runs, so that the binding meets a variable that already has
    // storage. Only the address is compared afterwards. If the binding replaced it, the extended
    // options and the mouse settings would work on different integers.
    M_LinkIntVariable("fenlow_mouselook", &extended);
    BindMouseSettings();
    EXPECT_EQ(M_LookupVariable("fenlow_mouselook")->location, &extended);
}

TEST_F(MouseDialogTest, MouseWindow_ShowsSettingsButtonsAndTheTestAction)
{
    Choose(QUOLM);
    OpenMouseDialog(nullptr, nullptr);
    // At takes column, then row. The help text is 8 columns wide and ends at column 80, and the
    // 40-column window starts at 20, which centres it. The numbers shown are the defaults of the
    // motion rows, and novert's default of 1 appears as an empty box because the label states the
    // opposite.
    EXPECT_EQ(Screen(), ExpectedScreen()
                            .At(72, 0, {"F1=Help "})
                            .At(20, 1,
                                {
                                    "┌──────────────────────────────────────┐",
                                    "│         Mouse configuration          │",
                                    "├──────────────────────────────────────┤",
                                    "│ (•) Enable mouse                     │",
                                    "│ ( ) Allow vertical mouse movement    │",
                                    "│ (•) Grab mouse in windowed mode      │",
                                    "│ (•) Double click acts as \"use\"       │",
                                    "├─ Mouse motion ───────────────────────┤",
                                    "│ Speed (h/turn)            ←      5 → │",
                                    "│ Speed (h/strafe)          ←      5 → │",
                                    "│ Acceleration (h)          ←    2.0 → │",
                                    "│ Acceleration threshold (h)←     10 → │",
                                    "│ Speed (v)                 ←      5 → │",
                                    "│ Acceleration (v)          ←    1.0 → │",
                                    "│ Acceleration threshold (v)←      0 → │",
                                    "├─ Buttons ────────────────────────────┤",
                                    "│ Fire/Attack               LEFT       │",
                                    "│ Use                       (none)     │",
                                    "│ More controls...                     │",
                                    "├──────────────────────────────────────┤",
                                    "│ ESC=Close    T=Test     ENTER=Select │",
                                    "└──────────────────────────────────────┘",
                                })
                            .Text());
    shelltest::MaybeSaveScreen(screen, "mouse");
    TS_Window *window = TS_TopWindow();
    EXPECT_STREQ(window->help, "/setup-mouse");
    // The actions are indexed in the order of the bottom line: Close, Test, Select.
    EXPECT_STREQ(static_cast<TS_WindowAction *>(window->actions[1])->label, "Test");
    std::vector<std::string> rows = DialogRows(window);
    // A superset is enough here, since the window's other rows are already pinned by the screen
    // comparison. These two entries add what the screen cannot show, namely which variable each
    // button row saves to.
    EXPECT_THAT(rows, ::testing::IsSupersetOf({"Fire/Attack: mouseb_fire", "Use: mouseb_use"}));

    // "Allow vertical mouse movement" is checked when novert is 0; "More controls..." opens the
    // other window.
    int *novert = static_cast<int *>(M_LookupVariable("novert")->location);
    *novert = 0;
    // novert was changed behind the widget's back, so the desktop has to be redrawn before the
    // screen is read. Find gives the column where the label starts; the box "(•)" and a space come
    // before it, so reading 3 columns from x - 4 yields just the box.
    int x = 0, y = 0;
    TS_DrawDesktop();
    ASSERT_TRUE(screen.Find("Allow vertical", &x, &y));
    EXPECT_EQ(screen.Row(y, x - 4, 3), "(•)");
    *novert = 1;
    ASSERT_TRUE(TS_TableFocusOn(window, shelltest::FindButton(window, "More controls...")));
    screen.Key(SDL_SCANCODE_RETURN);
    fixtures::Pump();
    EXPECT_STREQ(TS_TopWindow()->title, "Additional mouse buttons");
}

// These lines are the same for all four games, and each case's own lines go between them and
// extra_bottom. "Next weapon" and "Run" both show WHEEL UP: opening the window leaves shared
// buttons alone, and clearing is left to the callbacks that run after a change.
const char *const extra_top[] = {
    "┌───────────────────────────────────────────────────────┐",
    "│               Additional mouse buttons                │",
    "├───────────────────────────────────────────────────────┤",
    "│ Move forward    MID        Strafe left     (none)     │",
    "│ Move backward   (none)     Strafe right    (none)     │",
    "│ Previous weapon WHEEL DOWN Strafe on       RIGHT      │",
    "│ Next weapon     WHEEL UP   Run             WHEEL UP   │",
};
// The zoom rows use the same wheel turns as the weapon rows above. That is no conflict, because
// the map's buttons form a list of their own.
const char *const extra_bottom[] = {
    "├─ Automap ─────────────────────────────────────────────┤",
    "│ Zoom in         WHEEL UP   Zoom out        WHEEL DOWN │",
    "│ Max zoom out    (none)     Toggle follow   (none)     │",
    "├───────────────────────────────────────────────────────┤",
    "│ ESC=Close                                ENTER=Select │",
    "└───────────────────────────────────────────────────────┘",
};

TEST_F(MouseDialogTest, ExtraMouseWindow_ShowsEachGamesRowsTwoPerLine)
{
    // The order is that of the widgets: the left cell, then the right cell of each line, from the
    // top down.
    const std::vector<std::string> first_rows = {
        "Move forward: mouseb_forward",       "Strafe left: mouseb_strafeleft",
        "Move backward: mouseb_backward",     "Strafe right: mouseb_straferight",
        "Previous weapon: mouseb_prevweapon", "Strafe on: mouseb_strafe",
        "Next weapon: mouseb_nextweapon",     "Run: mouseb_speed",
    };
    const std::vector<std::string> map_rows = {
        "Zoom in: mouseb_mapzoomin",
        "Zoom out: mouseb_mapzoomout",
        "Max zoom out: mouseb_mapmaxzoom",
        "Toggle follow: mouseb_mapfollow",
    };
    // lines is what the screen shows and rows is what gets saved, and the two can differ
    // independently. Vorn labels mouseb_mouselook "Mouse Look [*]" where the others say
    // "Mouselook", while Pellox's "Use inventory" saves to mouseb_invuse instead of
    // mouseb_useartifact. Vorn has an odd number of extra cells, so its last line is blank on the
    // right.
    struct Case {
        Game game;
        int top;
        std::vector<const char *> lines;
        std::vector<std::string> rows;
    } cases[] = {
        {VORN,
         5,
         {"│ Quick Reverse   (none)     Mouse Look [*]  (none)     │",
          "│ Jump [*]        (none)                                │"},
         {"Quick Reverse: mouseb_reverse", "Mouse Look [*]: mouseb_mouselook",
          "Jump [*]: mouseb_jump"}},
        {BREVANE,
         4,
         {"│ Quick Reverse   (none)     Mouselook       (none)     │",
          "│ Inventory left  (none)     Inventory right (none)     │",
          "│ Use artifact    (none)                                │"},
         {"Quick Reverse: mouseb_reverse", "Mouselook: mouseb_mouselook",
          "Inventory left: mouseb_invleft", "Inventory right: mouseb_invright",
          "Use artifact: mouseb_useartifact"}},
        {QUOLM,
         4,
         {"│ Quick Reverse   (none)     Mouselook       (none)     │",
          "│ Inventory left  (none)     Inventory right (none)     │",
          "│ Use artifact    (none)     Jump            (none)     │"},
         {"Quick Reverse: mouseb_reverse", "Mouselook: mouseb_mouselook",
          "Inventory left: mouseb_invleft", "Inventory right: mouseb_invright",
          "Use artifact: mouseb_useartifact", "Jump: mouseb_jump"}},
        {PELLOX,
         4,
         {"│ Quick Reverse   (none)     Mouselook       (none)     │",
          "│ Inventory left  (none)     Inventory right (none)     │",
          "│ Use inventory   (none)     Jump            (none)     │"},
         {"Quick Reverse: mouseb_reverse", "Mouselook: mouseb_mouselook",
          "Inventory left: mouseb_invleft", "Inventory right: mouseb_invright",
          "Use inventory: mouseb_invuse", "Jump: mouseb_jump"}},
    };
    for (const Case &c : cases) {
        Choose(c.game);
        OpenExtraMouseDialog(nullptr, nullptr);
        ExpectedScreen expected;
        expected.At(72, 0, {"F1=Help "});
        // y runs on through all three loops. Vorn starts at 5 and has 7 + 2 lines before the map
        // part, the others start at 4 and have 7 + 3, so extra_bottom begins at row 14 in each
        // case.
        int y = c.top;
        for (const char *line : extra_top)
            expected.At(12, y++, {line});
        for (const char *line : c.lines)
            expected.At(12, y++, {line});
        for (const char *line : extra_bottom)
            expected.At(12, y++, {line});
        EXPECT_EQ(Screen(), expected.Text()) << "game " << c.game;
        shelltest::MaybeSaveScreen(screen, ("extra-mouse-" + std::to_string(c.game)).c_str());

        TS_Window *window = TS_TopWindow();
        EXPECT_STREQ(window->help, "/setup-mouse");
        std::vector<std::string> rows = first_rows;
        rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        rows.insert(rows.end(), map_rows.begin(), map_rows.end());
        // Compared exactly, unlike in the main window's test, so an added, dropped or reordered
        // row fails even if its label looks right.
        EXPECT_EQ(DialogRows(window), rows) << "game " << c.game;
    }
}

TEST_F(MouseDialogTest, ClearDuplicates_ClearOnlyTheirOwnList)
{
    Choose(PELLOX);
    // changed is the variable that just received a button and other is one that already holds the
    // same button. cleared tells whether both belong to the list that the callback looks after;
    // where they do not, other has to keep its value. The turn buttons have no row in the windows
    // drawn above, yet they still take part in the clearing.
    struct Case {
        const char *what;
        TS_Callback clear;
        int *changed;
        int *other;
        bool cleared;
    } cases[] = {
        {"use takes the right button from strafe on", ClearDuplicateMouseButtons, &mouseb_use,
         &mouseb_strafe, true},
        {"the first member", ClearDuplicateMouseButtons, &mouseb_turnright, &mouseb_fire, true},
        {"turn left and right", ClearDuplicateMouseButtons, &mouseb_turnleft, &mouseb_turnright,
         true},
        {"inventory use", ClearDuplicateMouseButtons, &mouseb_jump, &mouseb_invuse, true},
        {"game-play buttons leave the map's", ClearDuplicateMouseButtons, &mouseb_use,
         &mouseb_mapzoomin, false},
        {"map list", ClearDuplicateMapButtons, &mouseb_mapfollow, &mouseb_mapzoomin, true},
        {"map buttons leave game-play's", ClearDuplicateMapButtons, &mouseb_mapzoomin,
         &mouseb_nextweapon, false},
    };
    for (const Case &c : cases) {
        *c.changed = 1;
        *c.other = 1;
        // The callback identifies the winner by the address passed as its second argument, not by
        // value, since both variables hold 1 at this point. No widget is needed, so the first
        // argument can be null.
        c.clear(nullptr, c.changed);
        EXPECT_EQ(*c.changed, 1) << c.what;
        // -1 is the value for "no button", which the dialogs show as "(none)".
        EXPECT_EQ(*c.other, c.cleared ? -1 : 1) << c.what;
        *c.changed = -1;
        *c.other = -1;
    }
}

TEST_F(MouseDialogTest, CapturedButton_ClearsTheOldHolderUnlessShiftWasHeld)
{
    Choose(VORN);
    OpenExtraMouseDialog(nullptr, nullptr);
    TS_Window *window = TS_TopWindow();
    auto fields = shelltest::FindAll<MouseButtonField>(window, shelltest::MouseFieldOps());
    // Vorn's window has 8 common rows, 3 of its own and 4 for the map, 15 in all. The count also
    // guards the use of fields[0] below.
    ASSERT_EQ(fields.size(), 15u);
    // "Strafe on" holds the right button; "Zoom in" of the map list keeps the wheel.
    mouseb_strafe = 1;
    ASSERT_TRUE(TS_TableFocusOn(window, fields[0])); // "Move forward"
    TS_DrawDesktop();
    // Enter on a focused field starts the capture, and the next button or wheel event becomes its
    // value. Focus stays on "Move forward", so the later captures need only another Enter.
    screen.Key(SDL_SCANCODE_RETURN);
    screen.Click(SDL_BUTTON_RIGHT);
    fixtures::Pump();
    // The stored numbers are not SDL's own: SDL_BUTTON_RIGHT is 3 in SDL but is stored as 1, and
    // here 3 stands for the wheel turned up.
    EXPECT_EQ(mouseb_forward, 1);
    EXPECT_EQ(mouseb_strafe, -1);
    screen.Key(SDL_SCANCODE_RETURN);
    screen.Wheel(1);
    fixtures::Pump();
    EXPECT_EQ(mouseb_forward, 3);
    EXPECT_EQ(mouseb_nextweapon, -1) << "next weapon held the wheel's turn up";
    EXPECT_EQ(mouseb_mapzoomin, 3) << "another list";

    // Gives "Run" the middle button so that the next capture has a holder it could clear.
    mouseb_speed = 2;
    screen.HoldModifiers(KMOD_RSHIFT);
    screen.Key(SDL_SCANCODE_RETURN);
    // Enter has to be handled while Shift is still held, so the events are pumped before the
    // modifier is released. Shift is up again by the time of the click, which shows that its state
    // is taken when the capture starts, not when the button arrives.
    fixtures::Pump();
    screen.HoldModifiers(KMOD_NONE);
    screen.Click(SDL_BUTTON_MIDDLE);
    fixtures::Pump();
    EXPECT_EQ(mouseb_forward, 2);
    // Both now hold button 2: with Shift, the duplicate is kept, where the two captures before it
    // took the button away from its old holder.
    EXPECT_EQ(mouseb_speed, 2);
}

} // namespace
