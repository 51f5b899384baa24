// Player name and chat macros: their bindings and per-game chat keys, the start-up defaults that
// the configuration files override, the random name's draw, and the "Multiplayer Configuration"
// window.
#include "setup/identity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "setup/binding.h"
#include "setup/mainmenu.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/widget_walk.h"
#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_inputbox.h"
#include "ui/ts_separator.h"

using fixtures::ReadTextFile;
using ::testing::HasSubstr;

namespace
{

// The order of the entries matters: NameForSeed indexes this table with a remainder of 41, its
// entry count, so adding, dropping or moving a word changes the name expected for a seed.
const char *const adjectives[] = {
    "Grumpy",        "Ecstatic",  "Surly",     "Prepared",  "Crafty",     "Alert",
    "Sluggish",      "Testy",     "Reluctant", "Languid",   "Passive",    "Pacifist",
    "Aggressive",    "Hostile",   "Bubbly",    "Giggly",    "Laughing",   "Crying",
    "Frowning",      "Torpid",    "Lethargic", "Manic",     "Patient",    "Protective",
    "Philosophical", "Enquiring", "Debating",  "Furious",   "Laid-Back",  "Easy-Going",
    "Cromulent",     "Excitable", "Tired",     "Exhausted", "Ruminating", "Redundant",
    "Sporty",        "Ginger",    "Scary",     "Posh",      "Baby"};
// Holds 25 entries, matching the remainder taken for the noun. No adjective or noun contains a
// blank, which lets a drawn name be split at its first one.
const char *const nouns[] = {"Vusk",     "Cacodemon", "Arch-Vile",   "Cyberdemon", "Imp",
                             "Demon",    "Mancubus",  "Arachnotron", "Baron",      "Knight",
                             "Revenant", "Ettin",     "Maulotaur",   "Centaur",    "Afrit",
                             "Serpent",  "Disciple",  "Gargoyle",    "Golem",      "Lich",
                             "Sentinel", "Acolyte",   "Templar",     "Reaver",     "Spectre"};

// The name the draw gives for a seed: adjective first, then noun.
std::string NameForSeed(unsigned seed)
{
    // Reseeding restarts the sequence, so the same seed gives the same two numbers however often
    // rand() was called before.
    srand(seed);
    // The two draws are separate statements because their order is part of the result. Inside one
    // expression the compiler could evaluate them in either order and swap the numbers.
    int adjective = rand() % 41;
    int noun = rand() % 25;
    return std::string(adjectives[adjective]) + " " + nouns[noun];
}

TEST(RandomPlayerNameTest, DrawsAdjectiveThenNounAfterSeedingWithTheTime)
{
    // The seed is the current second, which the test can't read back. It notes the clock on both
    // sides of the call and tries each second between, so a tick during the call does no harm.
    time_t before = time(nullptr);
    char *name = MakeRandomPlayerName();
    time_t after = time(nullptr);
    bool matched = false;
    for (time_t t = before; t <= after && !matched; ++t)
        matched = NameForSeed(static_cast<unsigned>(t)) == name;
    EXPECT_TRUE(matched) << name;
    // The caller owns the returned string and releases it with free().
    free(name);
}

// A game set up by ContinueSetup beside a program in its own folder.
class IdentityTest : public ::testing::Test
{
  protected:
    void SetUp() override { shelltest::ResetShell(); }
    void TearDown() override { shelltest::ResetShell(); }
    void Start(const char *game)
    {
        // The program path lies in the temporary folder, so the directory recorded from it is
        // where the tests put and look for the configuration files. The arguments must be in place
        // before M_RecordExeDirectory and SelectGame run.
        std::string program = dir.path() + "/fenlow-setup";
        shelltest::SetArguments({program.c_str(), "-game", game});
        M_RecordExeDirectory();
        SelectGame(ContinueSetup);
    }
    std::string Text(const char *name)
    {
        // Building a std::string from a null pointer is undefined, so a variable without text
        // becomes a marker that a failed comparison can print.
        const char *text = M_VariableText(name);
        return text != nullptr ? text : "(unset)";
    }
    fixtures::TempDir dir;
};

TEST_F(IdentityTest, ContinueSetup_FilesOverrideTheDefaultsAndUnsetOnesKeepThem)
{
    // Written before Start, since the files are loaded during the set-up. It names a single macro,
    // so the other nine must come from the defaults.
    ASSERT_TRUE(fixtures::WriteFile(dir.file("default.cfg"), "chatmacro3 \"Hold the bridge\"\n"));
    Start("vorn");

    // The index is the macro's number: entry 0 is "No", entry 3 is the text from the file and
    // entry 9 is "Yes".
    const char *expected[] = {
        "No",        "I'm ready to kick butt!", "I'm OK.",    "Hold the bridge",       "Help!",
        "You suck!", "Next time, scumbag...",   "Come here!", "I'll take care of it.", "Yes"};
    for (int i = 0; i < NUM_CHAT_MACROS; ++i)
        EXPECT_EQ(Text(("chatmacro" + std::to_string(i)).c_str()), expected[i]) << i;

    // No file named the player: a drawn name of two known words.
    std::string name = Text("player_name");
    size_t blank = name.find(' ');
    ASSERT_NE(blank, std::string::npos) << name;
    // The value searched for is a std::string, so the entries are compared by their text and not
    // by their address.
    EXPECT_NE(std::find(std::begin(adjectives), std::end(adjectives), name.substr(0, blank)),
              std::end(adjectives))
        << name;
    EXPECT_NE(std::find(std::begin(nouns), std::end(nouns), name.substr(blank + 1)),
              std::end(nouns))
        << name;

    // The name is kept in the extra file, the macros in the main file.
    ASSERT_EQ(M_WriteConfigFiles(), 1);
    EXPECT_THAT(ReadTextFile(dir.file("fenlow-vorn.cfg")),
                HasSubstr("player_name                   \"" + name + "\"\n"));
    EXPECT_THAT(ReadTextFile(dir.file("default.cfg")),
                HasSubstr("chatmacro9                    \"Yes\"\n"));
}

TEST_F(IdentityTest, ContinueSetup_KeepsThePlayerNameOfTheExtraFile)
{
    // The value contains a blank, so this also shows that quoted text is read whole and that no
    // drawn name replaces it afterwards.
    ASSERT_TRUE(fixtures::WriteFile(dir.file("fenlow-quolm.cfg"), "player_name \"Kell Varo\"\n"));
    Start("quolm");
    EXPECT_EQ(Text("player_name"), "Kell Varo");
}

struct ChatKeyCase {
    int game;
    std::vector<int> keys; // defaults of key_multi_msgplayer1 onwards; the rest stay unbound
};

TEST_F(IdentityTest, BindMultiplayerSettings_BindsEachGamesChatKeysWithTheirDefaults)
{
    const ChatKeyCase cases[] = {
        {0, {'g', 'i', 'b', 'r'}},
        {1, {'g', 'y', 'r', 'b'}},
        {2, {'b', 'r', 'y', 'g', 'j', 'w', 'h', 'p'}},
        {3, {}},
    };
    for (const ChatKeyCase &c : cases) {
        SCOPED_TRACE(game_entries[c.game].name);
        // Starts each game from a reset state, so the eight chat keys bound for entry 2 can't
        // still count as bound for entry 3.
        shelltest::ResetShell();
        shelltest::ChooseGame(c.game);
        BindGameVariables();
        for (int i = 0; i < 8; ++i) {
            std::string name = "key_multi_msgplayer" + std::to_string(i + 1);
            // For entry 0, with four keys, i = 3 must be bound to 'r', while i = 4 must be unbound
            // and hold 0.
            bool bound = i < static_cast<int>(c.keys.size());
            EXPECT_EQ(M_LookupVariable(name.c_str())->bound, bound ? 1 : 0) << name;
            EXPECT_EQ(key_multi_msgplayer[i], bound ? c.keys[i] : 0) << name;
        }
        EXPECT_EQ(M_LookupVariable("key_multi_msg")->bound, c.keys.empty() ? 0 : 1);
        EXPECT_EQ(M_LookupVariable("player_name")->bound, 1);
        EXPECT_EQ(M_LookupVariable("chatmacro0")->bound, 1);
    }
}

TEST_F(IdentityTest, Dialog_EditsNameAndMacrosWithRowTenForMacroZero)
{
    fixtures::ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    Start("brevane");
    OpenMultiplayerConfigDialog(nullptr, nullptr);
    TS_Window *window = TS_TopWindow();
    ASSERT_STREQ(window->title, "Multiplayer Configuration");
    EXPECT_STREQ(window->help, "/setup-multi-config");

    auto boxes = shelltest::FindAll<TS_InputBox>(window, &TS_StringInputOps);
    ASSERT_EQ(boxes.size(), 11u);
    // Compares addresses, not texts: the box must edit the configuration variable itself for a
    // change to be saved.
    EXPECT_EQ(boxes[0]->variable, M_LookupVariable("player_name")->location);
    EXPECT_EQ(boxes[0]->width, 25);
    for (int row = 1; row <= 10; ++row) {
        // The remainder turns row 10 into macro 0 and leaves rows 1 to 9 as they are, giving the
        // order of the digit keys.
        std::string macro = "chatmacro" + std::to_string(row % 10);
        EXPECT_EQ(boxes[row]->variable, M_LookupVariable(macro.c_str())->location) << row;
        EXPECT_EQ(boxes[row]->width, 40);
    }
    auto labels = shelltest::FindAll<TS_Label>(window, shelltest::LabelOps());
    ASSERT_EQ(labels.size(), 11u);
    EXPECT_EQ(shelltest::LabelText(labels[0]), "Player name:  ");
    EXPECT_EQ(shelltest::LabelText(labels[10]), "#10 ");
    EXPECT_EQ(labels[10]->fg, 11);
    auto separators = shelltest::FindAll<TS_Separator>(window, &TS_SeparatorOps);
    ASSERT_EQ(separators.size(), 2u); // the window's own blank one first
    EXPECT_STREQ(separators[1]->label, "Chat macros");

    // Typing into row #10 changes chatmacro0 in place.
    TS_DrawDesktop();
    ASSERT_EQ(TS_TableFocusOn(window, boxes[10]), 1);
    // The first Enter starts editing and the one after the 'k' stores the text. The three
    // backspaces between them empty the box; with only two the macro would become "Yk".
    shelltest::Press(window, TS_KEY_ENTER);
    for (int i = 0; i < 3; ++i) // "Yes"
        shelltest::Press(window, TS_KEY_BACKSPACE);
    shelltest::Press(window, 'k');
    shelltest::Press(window, TS_KEY_ENTER);
    EXPECT_EQ(Text("chatmacro0"), "k");

    TS_DrawDesktop();
    int x, y;
    EXPECT_TRUE(screen.Find("Player name:  ", &x, &y));
    EXPECT_TRUE(screen.Find("#10 k", &x, &y));
    shelltest::MaybeSaveScreen(screen, "multiplayer-config");
    // The windows are closed here because the local screen is destroyed when the test body ends,
    // before TearDown runs.
    fixtures::CloseAllWindows();
}

} // namespace
