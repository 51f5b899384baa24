// The start, warp and join dialogs: the data file choice, the warp button and the "Select level"
// window, the skill labels, and the argument lines each launch gives the (fake) game.
#include "setup/multiplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "setup/mainmenu.h"
#include "tests/setup/multiplayer_fixture.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_dropdown.h"
#include "ui/ts_fileselect.h"
#include "ui/ts_inputbox.h"

using shelltest::Choose;
using shelltest::DropdownStartingWith;
using shelltest::FindAll;
using shelltest::FindButton;
using shelltest::MultiplayerTest;
using shelltest::Press;
using shelltest::PressButton;
using shelltest::Toggle;
using shelltest::TypeInto;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{

// Finds a number box by its width, since the boxes hold no label to search for: in the start
// dialog 2 is the time limit and 5 the UDP port. The first match wins, and a null result is caught
// by the assertion in TypeInto.
TS_InputBox *IntBoxOfWidth(TS_Window *window, int width)
{
    for (TS_InputBox *box : FindAll<TS_InputBox>(window, &TS_IntInputOps))
        if (box->width == width)
            return box;
    return nullptr;
}

// --- Launches ------------------------------------------------------------------------------

struct LaunchCase {
    // One launch: the game and data to start with, the dialog to open, what the player changes in
    // it, and what the game must then receive.
    const char *label;
    const char *game;
    std::vector<std::string> data;        // installed data files
    TS_Callback open;                     // the dialog
    // It must close every window it opens, because the loop checks that the dialog is on top again
    // before F10 is pressed.
    std::function<void(TS_Window *)> set; // what the player does in it before F10
    std::vector<std::string> lines;       // the response file, own arguments at the end
};

// The lists are compared whole and in order, so an extra argument, a missing one or a swapped pair
// fails the case.
TEST_F(MultiplayerTest, Launch_WritesTheDialogsArgumentLinesInOrder)
{
    const LaunchCase cases[] = {
        {"Vorn start defaults: the stand-in registered file, episode warp",
         "vorn",
         {},
         OpenStartGameDialog,
         [](TS_Window *) {},
         {"-iwad vorn.wad", "-skill 3", "-warp 1 1", "-server", "-port 2342", "-game", "vorn"}},
        {"a time limit of 10, deathmatch 3.0, private, other port, monsters",
         "vorn",
         {"vorn.wad"},
         OpenStartGameDialog,
         [](TS_Window *w) {
             // The widths 2 and 5 pick the time limit and the port, which come out as "-timer 10"
             // and "-port 2400".
             TypeInto(w, IntBoxOfWidth(w, 2), "10");
             TypeInto(w, IntBoxOfWidth(w, 5), "2400");
             Choose(w, DropdownStartingWith(w, "Co-operative"), "Deathmatch 3.0");
             Choose(w, DropdownStartingWith(w, "I'm too young to die."), "NIGHTMARE!");
             // Toggle flips a box and does not set it. Registration and monsters start switched
             // on, so flipping them yields "-privateserver" and "-nomonsters"; the fast and
             // respawning monsters start off, so flipping those yields "-fast" and "-respawn".
             Toggle(w, "Register with master server");
             Toggle(w, "Monsters enabled");
             Toggle(w, "Fast monsters");
             Toggle(w, "Respawning monsters");
         },
         {"-iwad vorn.wad", "-skill 5", "-nomonsters", "-fast", "-respawn", "-warp 1 1", "-server",
          "-port 2400", "-dm3", "-timer 10", "-privateserver", "-game", "vorn"}},
        {"Pellox normal deathmatch gives no game type",
         "pellox",
         {},
         OpenStartGameDialog,
         [](TS_Window *) {},
         {"-iwad pellox1.wad", "-skill 3", "-warp 1", "-server", "-port 2342", "-game", "pellox"}},
        {"Pellox items respawn",
         "pellox",
         {"pellox1.wad"},
         OpenStartGameDialog,
         [](TS_Window *w) {
             // The first entry, normal deathmatch, adds no line of its own, as the case before
             // shows; this one adds "-altdeath" after the port.
             Choose(w, DropdownStartingWith(w, "Normal deathmatch"), "Items respawn");
         },
         {"-iwad pellox1.wad", "-skill 3", "-warp 1", "-server", "-port 2342", "-altdeath", "-game",
          "pellox"}},
        {"Brevane deathmatch",
         "brevane",
         {},
         OpenStartGameDialog,
         [](TS_Window *w) { Choose(w, DropdownStartingWith(w, "Co-operative"), "Deathmatch"); },
         {"-iwad brevane.wad", "-skill 3", "-warp 1 1", "-server", "-port 2342", "-deathmatch",
          "-game", "brevane"}},
        {"Quolm warp: class, no server lines",
         "quolm",
         {},
         OpenWarpDialog,
         [](TS_Window *w) { Choose(w, DropdownStartingWith(w, "Fighter"), "Mage"); },
         {"-iwad quolm.wad", "-skill 3", "-class 2", "-warp 1", "-game", "quolm"}},
        {"extra parameters first, added files last with -merge, empty slots skipped",
         "vorn",
         {},
         OpenWarpDialog,
         [](TS_Window *w) {
             TS_Window *params = PressButton(w, "Add extra parameters...");
             auto boxes = FindAll<TS_InputBox>(params, &TS_StringInputOps);
             // An ASSERT inside the lambda returns from the lambda only. If that leaves a window
             // open, the check for the dialog on top in the loop below stops the test.
             ASSERT_EQ(boxes.size(), 10u);
             // Slots 1 and 9 are filled and the ones around them stay empty, yet the two
             // parameters come out on neighbouring lines. "-turbo 120" stays on a single line, as
             // typed, and is not quoted.
             TypeInto(params, boxes[1], "-nosound");
             TypeInto(params, boxes[9], "-turbo 120");
             Press(params, TS_KEY_ESCAPE);
             ASSERT_EQ(TS_TopWindow(), w);
             Press(w, 'w');
             TS_Window *wads = TS_TopWindow();
             ASSERT_STREQ(wads->title, "Add WADs");
             auto selectors = FindAll<TS_FileSelector>(wads, &TS_FileSelectorOps);
             ASSERT_EQ(selectors.size(), 10u);
             // Again with gaps: slots 2 and 6 follow "-merge" directly. File names are quoted,
             // which keeps the space in "My Maps" from splitting the path.
             TypeInto(wads, selectors[2], "/maps/My Maps/keep.wad");
             TypeInto(wads, selectors[6], "fix.deh");
             Press(wads, TS_KEY_ESCAPE);
         },
         {"-nosound", "-turbo 120", "-iwad vorn.wad", "-skill 3", "-warp 1 1", "-merge",
          "\"/maps/My Maps/keep.wad\"", "\"fix.deh\"", "-game", "vorn"}},
        {"join with Quolm's class: no skill, warp or server lines; the class before the extra "
         "parameters, the data file after them",
         "quolm",
         {"quolm.wad"},
         OpenJoinGameDialog,
         [](TS_Window *w) {
             // The class is passed as its position in the dropdown: Fighter is 0, Cleric 1 and
             // Mage 2.
             Choose(w, DropdownStartingWith(w, "Fighter"), "Cleric");
             // The server address is the first text box of the join dialog.
             TypeInto(w, FindAll<TS_InputBox>(w, &TS_StringInputOps)[0], "127.0.0.1:2342");
             TS_Window *params = PressButton(w, "Add extra parameters...");
             TypeInto(params, FindAll<TS_InputBox>(params, &TS_StringInputOps)[0], "-nosound");
             Press(params, TS_KEY_ESCAPE);
             Press(w, 'w');
             TS_Window *wads = TS_TopWindow();
             ASSERT_STREQ(wads->title, "Add WADs");
             TypeInto(wads, FindAll<TS_FileSelector>(wads, &TS_FileSelectorOps)[0], "fix.deh");
             Press(wads, TS_KEY_ESCAPE);
         },
         {"-connect 127.0.0.1:2342", "-class 1", "-nosound", "-iwad quolm.wad", "-merge",
          "\"fix.deh\"", "-game", "quolm"}},
    };
    for (const LaunchCase &c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one fixture, so the windows of the previous case are closed and the
        // shell reset before Start chooses a game again.
        fixtures::CloseAllWindows();
        shelltest::ResetShell();
        // The fake game's record outlives a case. Without this, a launch that never reached the
        // game could be judged by the lines of the one before.
        std::filesystem::remove(game_dir.file("record.txt"));
        Start(c.game, c.data);
        c.open(nullptr, nullptr);
        TS_Window *dialog = TS_TopWindow();
        c.set(dialog);
        ASSERT_EQ(TS_TopWindow(), dialog);
        // A successful launch ends the program with the game's exit code, so F10 is pressed in a
        // child process. The parent keeps its dialog open and learns the result from the record
        // the child left on disk.
        EXPECT_EXIT(Press(dialog, TS_KEY_F10), ::testing::ExitedWithCode(0), "");
        EXPECT_THAT(ResponseLines(), ElementsAreArray(c.lines));
        // Data files of this case must not count as installed for the next one, where they could
        // change which file is offered.
        for (const std::string &name : c.data)
            std::filesystem::remove(data_dir.file(name));
    }
}

TEST_F(MultiplayerTest, Launch_SavesTheConfigurationBeforeTheGameRuns)
{
    Start("vorn");
    // Changed in memory only; the test never saves it, so finding it in the file proves that the
    // launch did.
    key_up = 'w';
    OpenWarpDialog(nullptr, nullptr);
    EXPECT_EXIT(Press(TS_TopWindow(), TS_KEY_F10), ::testing::ExitedWithCode(0), "");
    // The key is stored as its keyboard scan code: 'w' is written as 17, not as its character
    // value 119. The file was written by the child process, so it has to be read from disk.
    EXPECT_THAT(fixtures::ReadTextFile(dir.file("default.cfg")),
                ::testing::HasSubstr("key_up                        17\n"));
}

TEST_F(MultiplayerTest, Join_WithoutAddressAsksForOneAndStays)
{
    Start("vorn");
    OpenJoinGameDialog(nullptr, nullptr);
    TS_Window *dialog = TS_TopWindow();
    shelltest::KeepRunning guard;
    // No child process is needed here: without an address the launch stops before any game is
    // started, and the key press returns.
    Press(dialog, TS_KEY_F10);
    TS_Window *message = TS_TopWindow();
    ASSERT_NE(message, dialog);
    EXPECT_EQ(message->title, nullptr);
    EXPECT_EQ(shelltest::FirstLabelText(message), "Please enter a server address\nto connect to.");
    Press(message, TS_KEY_ESCAPE);
    EXPECT_EQ(TS_TopWindow(), dialog);
}

TEST_F(MultiplayerTest, Launch_WithoutResponseFileSaysSoAndKeepsEverything)
{
    Start("vorn");
    key_up = 'w';
    // A folder with the response file's name makes opening that file for writing fail on every
    // platform, whatever rights the user has.
    std::filesystem::create_directory(shelltest::TempFile("tallowin.rsp")); // in the way
    OpenStartGameDialog(nullptr, nullptr);
    TS_Window *dialog = TS_TopWindow();
    shelltest::KeepRunning guard;
    testing::internal::CaptureStderr();
    Press(dialog, TS_KEY_F10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error opening response file\n");
    // Removed before the first ASSERT that could leave the test early, since the folder would
    // block the launches of later tests too.
    std::filesystem::remove(shelltest::TempFile("tallowin.rsp"));
    TS_Window *message = TS_TopWindow();
    ASSERT_NE(message, dialog);
    EXPECT_STREQ(message->title, "Launch failed");
    EXPECT_THAT(shelltest::FirstLabelText(message), ::testing::HasSubstr("tallowin.rsp"));
    // The response file comes first in a launch. When it cannot be written, the configuration is
    // not saved and the game is not run, so neither of their files may exist.
    EXPECT_FALSE(fixtures::FileExists(dir.file("default.cfg"))) << "nothing saved, nothing run";
    EXPECT_FALSE(fixtures::FileExists(game_dir.file("record.txt")));
    EXPECT_EQ(key_up, 'w');
}

TEST_F(MultiplayerTest, Launch_ThatCannotSaveOrStartTheGameSaysWhyAndStaysInTheDialog)
{
    const std::string game = game_dir.file(std::string("fenlow-vorn") + PL_ExeSuffix());
    // The first round fails while saving, with the game in place; the second saves normally and
    // fails because the executable is gone. Start installs the fake game anew each round, so it is
    // removed only after that call.
    for (bool save_fails : {true, false}) {
        SCOPED_TRACE(save_fails ? "a failed save" : "a missing game");
        shelltest::ResetShell();
        Start("vorn");
        key_up = 'w';
        if (save_fails)
            M_SetReplaceFailureForTest(1);
        else
            std::filesystem::remove(game);
        OpenWarpDialog(nullptr, nullptr);
        TS_Window *dialog = TS_TopWindow();
        testing::internal::CaptureStderr();
        {
            // The guard covers the key press alone and ends with this block, before the results
            // are checked.
            shelltest::KeepRunning guard;
            Press(dialog, TS_KEY_F10);
        }
        // The captured text is dropped on purpose: this test judges the message window, not what
        // goes to the error stream.
        testing::internal::GetCapturedStderr();
        // Switched off before the assertions, because a failing ASSERT would leave the test with
        // every later save still set to fail.
        M_SetReplaceFailureForTest(0);

        TS_Window *message = TS_TopWindow();
        ASSERT_NE(message, dialog);
        std::string text = shelltest::FirstLabelText(message);
        if (save_fails) {
            EXPECT_THAT(text, ::testing::HasSubstr("could not be saved"));
            EXPECT_THAT(text, ::testing::HasSubstr(dir.file("default.cfg")));
        } else {
            EXPECT_THAT(text, ::testing::HasSubstr(game));
            // The system's own wording for a missing file is looked up at run time, as it differs
            // between platforms.
            EXPECT_THAT(text, ::testing::HasSubstr(strerror(ENOENT)));
        }
        EXPECT_FALSE(fixtures::FileExists(game_dir.file("record.txt")));
        // In both rounds the response file had already been written when the launch failed, so its
        // absence shows that it was cleaned up.
        EXPECT_FALSE(fixtures::FileExists(shelltest::TempFile("tallowin.rsp")));
        Press(message, TS_KEY_ESCAPE);
        EXPECT_EQ(TS_TopWindow(), dialog) << "back in the dialog";
        EXPECT_EQ(key_up, 'w');
    }
}

// A file that the response file could not carry to the game whole is refused as it is picked,
// saying why, and the slot keeps what it held; what the slot holds reaches the game as one
// argument.
TEST_F(MultiplayerTest, AddWads_RefusesAPickTheResponseFileWouldSplitAndKeepsTheSlot)
{
    // Each odd character here is allowed: the space, the apostrophe, the semicolon, the dollar
    // sign and an "@" that is not in front. The last is the counterpart of "@maps.wad" below,
    // which is refused for starting with one.
    const std::string good = "/maps/My Maps/it's;$HOME a@b.wad";
    const struct {
        // A double quote is refused wherever it stands, in the middle or in front. The other two
        // names are refused for how they begin, and "-Response" shows that capitals make no
        // difference.
        const char *name, *reason;
    } refused[] = {
        {"/maps/sp \"q.wad", "a double quote or a line break does not survive"},
        {"\"/maps/lead.wad", "a double quote or a line break does not survive"},
        {"@maps.wad", "would read it as the name of another response file"},
        {"-Response", "would read it as the name of another response file"},
    };
    Start("vorn");
    OpenWarpDialog(nullptr, nullptr);
    TS_Window *dialog = TS_TopWindow();
    Press(dialog, 'w');
    TS_Window *wads = TS_TopWindow();
    ASSERT_STREQ(wads->title, "Add WADs");
    auto selectors = FindAll<TS_FileSelector>(wads, &TS_FileSelectorOps);
    ASSERT_EQ(selectors.size(), 10u);
    TypeInto(wads, selectors[0], good);
    ASSERT_EQ(TS_TopWindow(), wads) << "a good name is taken without a word";
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        // Slot 0 holds the good name and slot 3 is empty, so every refusal is tried against both:
        // the old name has to come back, and an empty slot has to stay empty.
        for (TS_FileSelector *slot : {selectors[0], selectors[3]}) {
            TypeInto(wads, slot, c.name);
            TS_Window *message = TS_TopWindow();
            ASSERT_NE(message, wads) << "the refusal is shown";
            EXPECT_STREQ(message->title, "File not added");
            std::string text = shelltest::FirstLabelText(message);
            std::string flat; // the message as one line, unwrapped
            // Line breaks are dropped with nothing put in their place, so a name that the window
            // wrapped in the middle is whole again and can be searched for.
            for (char ch : text)
                if (ch != '\n')
                    flat += ch;
            EXPECT_THAT(flat, ::testing::HasSubstr("The name '" + std::string(c.name) +
                                                   "' cannot be passed on to the game"));
            EXPECT_THAT(flat, ::testing::HasSubstr(c.reason));
            // The comparison is of pointers, not of text, which is enough to recognise the first
            // row; the picture is thus saved for a single refusal.
            if (c.name == refused[0].name && slot == selectors[0])
                dialogtest::MaybeSave(screen, "add-wads-refused");
            Press(message, TS_KEY_ESCAPE);
            ASSERT_EQ(TS_TopWindow(), wads);
        }
        // Reads the text the slot's variable points to, not the edit buffer, because the variable
        // is what a launch uses.
        EXPECT_STREQ(*static_cast<char **>(selectors[0]->inputbox->variable), good.c_str());
        EXPECT_STREQ(*static_cast<char **>(selectors[3]->inputbox->variable), "");
    }
    // A slot emptied with Backspace keeps its emptiness when the next pick is refused.
    ASSERT_EQ(TS_TableFocusOn(wads, selectors[0]), 1);
    // Backspace is pressed on the selected slot without opening it for editing, and that clears
    // it. The refused name typed next must then not bring the earlier good name back.
    Press(wads, TS_KEY_BACKSPACE);
    TypeInto(wads, selectors[0], refused[0].name);
    ASSERT_NE(TS_TopWindow(), wads);
    Press(TS_TopWindow(), TS_KEY_ESCAPE);
    EXPECT_STREQ(*static_cast<char **>(selectors[0]->inputbox->variable), "");

    TypeInto(wads, selectors[0], good);
    TypeInto(wads, selectors[3], "fix.deh");
    Press(wads, TS_KEY_ESCAPE);
    ASSERT_EQ(TS_TopWindow(), dialog);

    EXPECT_EXIT(Press(dialog, TS_KEY_F10), ::testing::ExitedWithCode(0), "");
    std::vector<std::string> lines = ResponseLines();
    // This comparison ignores order and looks only at the raw lines, with their quotes. The order
    // is checked below, on the arguments read back from them.
    EXPECT_THAT(lines, ::testing::IsSupersetOf(
                           std::vector<std::string>{"-merge", "\"" + good + "\"", "\"fix.deh\""}));
    // Reading the lines back the way a game would shows that the quotes are gone and that the good
    // name, spaces and all, is a single argument.
    std::vector<std::string> arguments = shelltest::ReadBackResponseLines(lines);
    auto merge = std::find(arguments.begin(), arguments.end(), "-merge");
    // Must hold before the range below is built, which would otherwise be empty and hide the real
    // cause.
    ASSERT_NE(merge, arguments.end());
    EXPECT_THAT(std::vector<std::string>(merge, arguments.end()),
                ElementsAre("-merge", good, "fix.deh", "-game", "vorn"));
}

// --- The game row, the warp button and the skill labels ------------------------------------

TEST_F(MultiplayerTest, GameRow_IsALabelForOneFileAndADropdownForTwo)
{
    // With a single file there is nothing to choose, so the row shows plain text; the one dropdown
    // left in the dialog is the skill.
    Start("vorn", {"vorn.wad"});
    OpenWarpDialog(nullptr, nullptr);
    TS_Window *dialog = TS_TopWindow();
    EXPECT_TRUE(FindAll<TS_Dropdown>(dialog, &TS_DropdownOps).size() == 1u) << "only the skill";
    // Label 0 is the row's caption, so label 1 is the game's name beside it.
    EXPECT_EQ(shelltest::LabelTexts(dialog)[1], "Vorn");
    fixtures::CloseAllWindows();
    shelltest::ResetShell();

    // Two files, the index still -1 from the start: the first row is taken.
    Start("vorn", {"vorn2.wad", "vorn.wad"});
    OpenWarpDialog(nullptr, nullptr);
    dialog = TS_TopWindow();
    TS_Dropdown *game = DropdownStartingWith(dialog, "Vorn II");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->count, 2);
    // Opening the dialog replaces the -1 with a valid row, so the variable can be used as an index
    // from then on.
    EXPECT_EQ(*game->variable, 0);
    EXPECT_STREQ(game->values[1], "Vorn");
}

TEST_F(MultiplayerTest, ChangingTheDataFileSwitchesTheWarpFormAndResetsTheLevel)
{
    Start("vorn", {"vorn2.wad", "vorn.wad"});
    OpenWarpDialog(nullptr, nullptr);
    TS_Window *dialog = TS_TopWindow();
    // The pointer is kept through the whole test: changing the data file relabels this button and
    // does not replace it.
    TS_Button *warp = FindButton(dialog, "MAP01");
    ASSERT_NE(warp, nullptr) << "Vorn II: warp by map";

    TS_Window *select = PressButton(dialog, "MAP01");
    ASSERT_STREQ(select->title, "Select level");
    // Labels in the level window have a space on either side, while the dialog's own button shows
    // the bare name.
    PressButton(select, " MAP07 ");
    ASSERT_EQ(TS_TopWindow(), dialog) << "a level button closes the window";
    EXPECT_STREQ(warp->label, "MAP07");

    // Vorn warps by episode and map, so the form changes from MAPxx to ExMy and MAP07 is not
    // carried over; the level starts again at E1M1.
    Choose(dialog, DropdownStartingWith(dialog, "Vorn II"), "Vorn");
    EXPECT_STREQ(warp->label, "E1M1");
    select = PressButton(dialog, "E1M1");
    PressButton(select, " E3M5 ");
    EXPECT_STREQ(warp->label, "E3M5");
    // The dropdown is still found by "Vorn II" although "Vorn" is chosen, because the search looks
    // at the first entry of the list and not at the current one.
    Choose(dialog, DropdownStartingWith(dialog, "Vorn II"), "Vorn II");
    EXPECT_STREQ(warp->label, "MAP01");
    Choose(dialog, DropdownStartingWith(dialog, "Vorn II"), "Vorn");
    // Neither direction remembers a level: E3M5, chosen before the switch to Vorn II, is gone as
    // well.
    EXPECT_STREQ(warp->label, "E1M1") << "switching back resets again";
}

TEST_F(MultiplayerTest, SkillLabelsFollowClassAndConversionAndKeepTheIndex)
{
    Start("quolm");
    OpenStartGameDialog(nullptr, nullptr);
    TS_Window *dialog = TS_TopWindow();
    // The same dropdown is watched throughout; a change of class swaps the labels it shows and
    // leaves its variable alone.
    TS_Dropdown *skill = DropdownStartingWith(dialog, "Squire");
    ASSERT_NE(skill, nullptr);
    Choose(dialog, skill, "Titan");
    Choose(dialog, DropdownStartingWith(dialog, "Fighter"), "Cleric");
    EXPECT_STREQ(skill->values[0], "Altar boy");
    // Titan was the fifth label, index 4. The cleric's labels are different, but the index that
    // goes to the game is still 4.
    EXPECT_EQ(*skill->variable, 4);
    Choose(dialog, DropdownStartingWith(dialog, "Fighter"), "Mage");
    // Index 4 again, now under the mage's name for it.
    EXPECT_STREQ(skill->values[4], "Archimage");
    fixtures::CloseAllWindows();
    shelltest::ResetShell();

    const struct {
        const char *game;
        std::vector<std::string> data;
        // The first label is enough to tell the sets apart. The last row runs the same game as the
        // first, so its different label can only come from brinehold.wad.
        const char *first;
    } cases[] = {
        {"vorn", {}, "I'm too young to die."},
        {"brevane", {}, "Thou needeth a wet-nurse"},
        {"pellox", {}, "Training"},
        {"vorn", {"brinehold.wad"}, "Easy does it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        Start(c.game, c.data);
        OpenWarpDialog(nullptr, nullptr);
        EXPECT_NE(DropdownStartingWith(TS_TopWindow(), c.first), nullptr);
        fixtures::CloseAllWindows();
        shelltest::ResetShell();
        // Removed so that a data file does not stay installed for a following round.
        for (const std::string &name : c.data)
            std::filesystem::remove(data_dir.file(name));
    }
}

// --- The "Select level" window ---------------------------------------------------------------

// The select window's cells after its struts and blank separator row, one string per cell: the
// button's label, or "" for an empty cell.
std::vector<std::string> LevelCells(TS_Window *select)
{
    std::vector<std::string> cells;
    // Two full rows come before the level buttons, the struts and the separator, so with six
    // columns the first button is cell 12.
    for (int i = 2 * select->columns; i < select->count; ++i) {
        TS_Widget *cell = select->cells[i];
        // A cell may hold something other than a real widget, so that is ruled out before its ops
        // are read.
        cells.push_back(shelltest::IsWidget(cell) && cell->ops == shelltest::ButtonOps()
                            ? static_cast<TS_Button *>(cell)->label
                            : "");
    }
    return cells;
}

TEST_F(MultiplayerTest, SelectLevel_MapModeHasSixColumnsOfTenWithInvalidMapsEmpty)
{
    // Both games warp by map but differ in how many they have, so the same grid is checked once
    // full and once partly empty.
    for (const char *game : {"quolm", "pellox"}) {
        SCOPED_TRACE(game);
        Start(game);
        OpenWarpDialog(nullptr, nullptr);
        TS_Window *select = PressButton(TS_TopWindow(), "MAP01");
        ASSERT_STREQ(select->title, "Select level");
        EXPECT_EQ(select->columns, 6);
        std::vector<std::string> cells = LevelCells(select);
        ASSERT_EQ(cells.size(), 60u);
        // The number of the game's last map: Quolm fills all 60 cells, Pellox stops at 34.
        int last = std::string(game) == "quolm" ? 60 : 34;
        for (int i = 0; i < 60; ++i) {
            // For cell 7 this gives 7 / 6 = 1 and 7 % 6 = 1, so 1 + 10 + 1 = map 12, the second
            // row of the second column.
            int map = i / 6 + (i % 6) * 10 + 1; // row by row: 1, 11, 21, ... then 2, 12, ...
            std::string label = (map < 10 ? " MAP0" : " MAP") + std::to_string(map) + " ";
            // A map past the last one keeps its place as an empty cell, so the columns stay
            // aligned. For Pellox, cell 21 is map 34 and has a button, while cell 27 would be map
            // 35 and is empty.
            EXPECT_EQ(cells[i], map <= last ? label : "") << "cell " << i;
        }
        // The window opens with the level currently set in the dialog selected, which is still the
        // starting one.
        EXPECT_STREQ(static_cast<TS_Button *>(TS_TableFocusedLeaf(select))->label, " MAP01 ");
        if (std::string(game) == "pellox") {
            TS_DrawDesktop();
            shelltest::MaybeSaveScreen(screen, "select-level-maps");
        }
        fixtures::CloseAllWindows();
        shelltest::ResetShell();
    }
}

TEST_F(MultiplayerTest, SelectLevel_EpisodeModeOffersOnlyTheConversionsFiveMaps)
{
    Start("vorn", {"brinehold.wad"});
    OpenWarpDialog(nullptr, nullptr);
    // The conversion runs under Vorn and warps by episode, but has one episode, hence a single
    // column.
    TS_Window *select = PressButton(TS_TopWindow(), "E1M1");
    EXPECT_EQ(select->columns, 1);
    EXPECT_THAT(LevelCells(select), ElementsAre(" E1M1 ", " E1M2 ", " E1M3 ", " E1M4 ", " E1M5 "));
    fixtures::CloseAllWindows();
    shelltest::ResetShell();
    // Start only adds files and never removes any, so the conversion would still be installed for
    // the second half.
    std::filesystem::remove(data_dir.file("brinehold.wad"));

    // A four-episode file: maps down, episodes across, the current warp focused.
    Start("vorn", {"vorn.wad"});
    OpenWarpDialog(nullptr, nullptr);
    TS_Window *dialog = TS_TopWindow();
    // The inner call opens the level window and the outer one presses a button in it, which closes
    // it and leaves the dialog on top.
    PressButton(PressButton(dialog, "E1M1"), " E2M3 ");
    select = PressButton(dialog, "E2M3");
    EXPECT_EQ(select->columns, 4);
    std::vector<std::string> cells = LevelCells(select);
    // Four episodes of nine maps, stored row by row: cell 3 ends the first row with E4M1, and cell
    // 35 = 8 * 4 + 3 is the last map of the last episode.
    ASSERT_EQ(cells.size(), 36u);
    EXPECT_EQ(cells[0], " E1M1 ");
    EXPECT_EQ(cells[3], " E4M1 ");
    EXPECT_EQ(cells[35], " E4M9 ");
    EXPECT_STREQ(static_cast<TS_Button *>(TS_TableFocusedLeaf(select))->label, " E2M3 ");
    TS_DrawDesktop();
    shelltest::MaybeSaveScreen(screen, "select-level-episodes");
}

// --- What the windows look like ----------------------------------------------------------------

TEST_F(MultiplayerTest, Dialogs_HaveTheirRowsActionsAndHelpPages)
{
    Start("quolm");
    OpenStartGameDialog(nullptr, nullptr);
    TS_Window *start = TS_TopWindow();
    EXPECT_STREQ(start->title, "Start multiplayer game");
    EXPECT_STREQ(start->help, "/setup-multi-start");
    // The list must match in full, so it also shows which rows the dialog has for Quolm: the class
    // row appears between the game and the skill.
    EXPECT_THAT(shelltest::LabelTexts(start),
                ElementsAre("Game", "Quolm", "Character class ", "Skill", "Level warp", "Game type",
                            "Time limit", "minutes", "UDP port"));
    // Slots 1 and 2 of the window's actions are checked by key as well as label, since the
    // launches above press 'w' and F10 directly.
    auto *add_wads = static_cast<TS_WindowAction *>(start->actions[1]);
    auto *go = static_cast<TS_WindowAction *>(start->actions[2]);
    EXPECT_EQ(add_wads->key, 'w');
    EXPECT_STREQ(add_wads->label, "Add WADs");
    EXPECT_EQ(go->key, TS_KEY_F10);
    EXPECT_STREQ(go->label, "Start");
    TS_DrawDesktop();
    shelltest::MaybeSaveScreen(screen, "start-game");

    // The two windows of added files and parameters: ten slots each.
    Press(start, 'w');
    TS_Window *wads = TS_TopWindow();
    EXPECT_STREQ(wads->title, "Add WADs");
    auto selectors = FindAll<TS_FileSelector>(wads, &TS_FileSelectorOps);
    ASSERT_EQ(selectors.size(), 10u);
    EXPECT_EQ(selectors[9]->width, 60);
    EXPECT_STREQ(selectors[0]->prompt, "Select a WAD file");
    // Patches are offered next to data files, which is why the launches can add "fix.deh" through
    // the same slots.
    EXPECT_STREQ(selectors[0]->extensions[2], "deh");
    TS_DrawDesktop();
    shelltest::MaybeSaveScreen(screen, "add-wads");
    Press(wads, TS_KEY_ESCAPE);
    TS_Window *params = PressButton(start, "Add extra parameters...");
    EXPECT_STREQ(params->title, "Extra command line parameters");
    auto boxes = FindAll<TS_InputBox>(params, &TS_StringInputOps);
    ASSERT_EQ(boxes.size(), 10u);
    EXPECT_EQ(boxes[0]->width, 70);
    TS_DrawDesktop();
    shelltest::MaybeSaveScreen(screen, "extra-params");
    Press(params, TS_KEY_ESCAPE);
    // Closed before the next dialog opens, so that only one of the three is on the screen and in
    // the saved picture.
    TS_CloseWindow(start);

    OpenWarpDialog(nullptr, nullptr);
    TS_Window *warp = TS_TopWindow();
    EXPECT_STREQ(warp->help, "/setup-level-warp");
    // Warping starts a local game, so there is nothing to register, but the monster options still
    // apply.
    EXPECT_EQ(shelltest::FindCheckBox(warp, "Register with master server"), nullptr);
    EXPECT_NE(shelltest::FindCheckBox(warp, "Fast monsters"), nullptr);
    TS_DrawDesktop();
    shelltest::MaybeSaveScreen(screen, "level-warp");
    TS_CloseWindow(warp);

    OpenJoinGameDialog(nullptr, nullptr);
    TS_Window *join = TS_TopWindow();
    EXPECT_STREQ(join->title, "Join multiplayer game");
    EXPECT_STREQ(join->help, "/setup-multi-join");
    EXPECT_EQ(TS_TableFocusedLeaf(join), FindAll<TS_InputBox>(join, &TS_StringInputOps)[0])
        << "the address box has the focus";
    // Again the complete list: a client chooses no level, so there is no warp button here.
    EXPECT_THAT(shelltest::ButtonTexts(join),
                ElementsAre("Find server on Internet...", "Find server on local network...",
                            "Add extra parameters..."));
    // The launch action sits in the same slot as in the start dialog and differs only in its
    // label.
    EXPECT_STREQ(static_cast<TS_WindowAction *>(join->actions[2])->label, "Connect");
    TS_DrawDesktop();
    shelltest::MaybeSaveScreen(screen, "join-game");
}

} // namespace
