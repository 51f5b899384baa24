// What the setup says through the platform's recording sink: every main-menu row's window of one
// game and the multiplayer windows with the keys that reach them, focus moves that interrupt,
// values, typing, the read-out key and the toggle, and silence while speech is off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "setup/mainmenu.h"
#include "tests/setup/multiplayer_fixture.h"
#include "tests/support/fixtures.h"
#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"
#include "ui/ts_speech.h"

namespace
{

using Heard = fixtures::HeardSpeech;
using fixtures::RecordSpeech;

class SpeechTest : public shelltest::MultiplayerTest
{
  protected:
    void SetUp() override
    {
        MultiplayerTest::SetUp();
        TS_SpeechResetForTest();
        PL_SetSpeechSinkForTest(RecordSpeech, &heard);
    }
    void TearDown() override
    {
        TS_SpeechResetForTest();
        PL_SetSpeechSinkForTest(nullptr, nullptr);
        MultiplayerTest::TearDown();
    }
    // Quolm's main menu with speech on, and what was said so far forgotten.
    void StartSpeaking()
    {
        Start("quolm", {"quolm.wad"});
        ASSERT_EQ(TS_SpeechSetEnabled(1), 1);
        TS_DrawDesktop();
        heard.clear();
    }
    // Keys as the main loop hands them on, each followed by a redraw; answers what they said.
    std::vector<std::string> Press(std::initializer_list<int> keys)
    {
        heard.clear();
        for (int key : keys) {
            TS_DesktopInput(key);
            TS_DrawDesktop();
        }
        if (keys.size() == 0)
            TS_DrawDesktop();
        return Texts();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Heard &h : heard)
            texts.push_back(h.text);
        return texts;
    }
    // The player's name as the identity module made it up for this run.
    static std::string PlayerName() { return dialogtest::StringSetting("player_name"); }
    std::vector<Heard> heard;
};

constexpr int INTERRUPT = PL_SPEAK_INTERRUPT;

TEST_F(SpeechTest, StartSaysSpeechOnThenTheMainMenuTitleAndFirstRow)
{
    Start("quolm", {"quolm.wad"});
    ASSERT_EQ(TS_SpeechSetEnabled(1), 1);
    TS_DrawDesktop();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].text, "Speech on");
    EXPECT_EQ(heard[1].text, "Main Menu");
    EXPECT_EQ(heard[2].text, "Configure Display, button");
    // "Speech on" is not cut off by the window it is followed by.
    EXPECT_EQ(heard[1].flags & INTERRUPT, 0);
    EXPECT_EQ(heard[2].flags & INTERRUPT, 0);
    EXPECT_TRUE(Press({}).empty()) << "a redraw without change says nothing";
}

// Each main-menu row's window (the launch row has its own test) and the multiplayer windows: the
// title interrupts, the window's leading text and its focused widget follow.
TEST_F(SpeechTest, EveryMenuRowsWindowSaysItsTitleThenItsFocusedWidget)
{
    struct Case {
        int downs;
        std::vector<std::string> said;
    } cases[] = {
        {0, {"Display Configuration", "Full screen, check box, checked"}},
        {1, {"Sound configuration", "Sound effects, Disabled, radio button, 1 of 2, not selected"}},
        {2, {"Keyboard configuration", "Move Forward, key, UP"}},
        {3, {"Mouse configuration", "Enable mouse, check box, checked"}},
        {4, {"Gamepad/Joystick configuration", "Controller, None set, button"}},
        {5, {"Accessibility", "Flickering Sector Lighting, check box, checked"}},
        {7, {"Start multiplayer game", "Game, Quolm", "Character class, drop-down list, Fighter"}},
        {8, {"Join multiplayer game", "Game, Quolm", "Connect to address, edit text, blank"}},
        {9, {"Multiplayer Configuration", "Player name, edit text, <name>"}},
    };
    StartSpeaking();
    TS_Window *menu = TS_TopWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said[0]);
        for (int i = 0; i < c.downs; ++i)
            TS_DesktopInput(TS_KEY_DOWN);
        Press({TS_KEY_ENTER});
        std::vector<std::string> said = c.said;
        // The player's name is made up afresh for each run.
        for (std::string &text : said)
            if (text.ends_with("<name>"))
                text.replace(text.size() - 6, 6, PlayerName());
        EXPECT_EQ(Texts(), said);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard[0].flags & INTERRUPT, INTERRUPT);
        for (size_t i = 1; i < heard.size(); ++i)
            EXPECT_EQ(heard[i].flags & INTERRUPT, 0) << heard[i].text;
        // Back to the menu, which comes to the top again at its first row.
        Press({TS_KEY_ESCAPE});
        ASSERT_EQ(TS_TopWindow(), menu);
        for (int i = 0; i < c.downs; ++i)
            TS_DesktopInput(TS_KEY_UP);
        Press({});
    }
}

TEST_F(SpeechTest, FocusMovesInterruptWithTheNewWidgetAndChangesSayTheNewValueOnly)
{
    StartSpeaking();
    EXPECT_EQ(Press({TS_KEY_DOWN}), std::vector<std::string>{"Configure Sound, button"});
    EXPECT_EQ(heard[0].flags, INTERRUPT);
    EXPECT_EQ(Press({TS_KEY_UP}), std::vector<std::string>{"Configure Display, button"});

    struct Case {
        const char *what;
        int downs;             // to the menu row
        std::vector<int> keys; // in the dialog
        std::vector<std::string> said;
    } cases[] = {
        {"a check box", 0, {' '}, {"not checked"}},
        {"a check box back", 0, {' ', ' '}, {"checked", "not checked"}},
        {"a radio button chosen", 1, {TS_KEY_ENTER}, {"1 of 2, selected"}},
        {"a radio button passed",
         1,
         {TS_KEY_DOWN},
         {"Sound effects, Digital sound effects, radio button, 2 of 2, not selected"}},
        {"a spin control",
         3,
         {TS_KEY_DOWN, TS_KEY_DOWN, TS_KEY_DOWN, TS_KEY_DOWN, TS_KEY_RIGHT},
         {"Allow vertical mouse movement, check box, not checked",
          "Grab mouse in windowed mode, check box, checked",
          "Double click acts as \"use\", check box, checked", "Speed (h/turn), spin, 5", "6"}},
    };
    TS_Window *menu = TS_TopWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.downs; ++i)
            TS_DesktopInput(TS_KEY_DOWN);
        Press({TS_KEY_ENTER});
        std::vector<std::string> said;
        for (int key : c.keys) {
            for (const std::string &text : Press({key}))
                said.push_back(text);
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard[0].flags & INTERRUPT, INTERRUPT);
        }
        EXPECT_EQ(said, c.said);
        fixtures::CloseAllWindows();
        menu = OpenMainMenu();
        Press({});
    }
    (void)menu;
}

// The binding fields of the mouse and gamepad windows say their row, their kind and what is bound.
TEST_F(SpeechTest, BindingFieldsSayTheirRowTheirKindAndTheBinding)
{
    struct Case {
        const char *what;
        int downs; // to the menu row
        int moves; // down the dialog
        std::string said;
    } cases[] = {
        {"a mouse button bound", 3, 11, "Fire/Attack, mouse button, LEFT"},
        {"a mouse button unbound", 3, 12, "Use, mouse button, (none)"},
        {"a joystick axis unbound", 4, 3, "Strafe left/right, joystick axis, (none)"},
        {"a joystick button bound", 4, 6, "Fire/Attack, joystick button, BUTTON #1"},
    };
    StartSpeaking();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.downs; ++i)
            TS_DesktopInput(TS_KEY_DOWN);
        Press({TS_KEY_ENTER});
        for (int i = 0; i < c.moves; ++i)
            Press({TS_KEY_DOWN});
        EXPECT_EQ(Texts(), std::vector<std::string>{c.said});
        fixtures::CloseAllWindows();
        OpenMainMenu();
        Press({});
    }
}

TEST_F(SpeechTest, TypedAndErasedCharactersAreSpokenOneByOneAndTheCommitSaysTheValue)
{
    StartSpeaking();
    for (int i = 0; i < 9; ++i)
        TS_DesktopInput(TS_KEY_DOWN);
    Press({TS_KEY_ENTER}); // Multiplayer Configuration, on "Player name"
    std::string name = PlayerName();
    ASSERT_GE(name.size(), 3u);
    EXPECT_EQ(Press({TS_KEY_ENTER}), std::vector<std::string>{"editing"});
    // Editing starts from the current name; erase two characters, type one.
    EXPECT_EQ(Press({TS_KEY_BACKSPACE}), std::vector<std::string>{name.substr(name.size() - 1)});
    EXPECT_EQ(heard[0].flags, INTERRUPT | PL_SPEAK_CHARACTER);
    EXPECT_EQ(Press({TS_KEY_BACKSPACE}), std::vector<std::string>{name.substr(name.size() - 2, 1)});
    EXPECT_EQ(Press({'x'}), std::vector<std::string>{"x"});
    EXPECT_EQ(heard[0].flags, INTERRUPT | PL_SPEAK_CHARACTER);
    EXPECT_EQ(Press({TS_KEY_ENTER}),
              std::vector<std::string>{name.substr(0, name.size() - 2) + "x"});
}

TEST_F(SpeechTest, MessagesPromptsCaptureAndLaunchFailureAreReadWhole)
{
    StartSpeaking();
    TS_Window *menu = TS_TopWindow();
    // The quit prompt: its text, then the focused answer.
    EXPECT_EQ(Press({TS_KEY_ESCAPE}),
              (std::vector<std::string>{"Exiting setup. Save settings?", "Yes, button"}));
    Press({TS_KEY_ESCAPE});
    ASSERT_EQ(TS_TopWindow(), menu);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Main Menu", "Configure Display, button"}))
        << "the menu comes to the top again";

    // A capture window's instruction, and the binding it changed once the key is pressed.
    Press({TS_KEY_DOWN, TS_KEY_DOWN});
    Press({TS_KEY_ENTER});
    EXPECT_EQ(Press({TS_KEY_ENTER}), std::vector<std::string>{"Press the new key..."});
    // A mark is said as a word, which a voice does not pass over.
    EXPECT_EQ(Press({','}),
              (std::vector<std::string>{"Keyboard configuration", "Move Forward, key, comma"}));
    fixtures::CloseAllWindows();

    // A message window: all of its text.
    OpenJoinGameDialog(nullptr, nullptr);
    Press({});
    EXPECT_EQ(Press({TS_KEY_F10}),
              std::vector<std::string>{"Please enter a server address to connect to."});
    fixtures::CloseAllWindows();

    // A launch that fails: the message names the game and the reason.
    OpenMainMenu();
    Press({});
    for (int i = 0; i < 6; ++i)
        TS_DesktopInput(TS_KEY_DOWN);
    Press({});
    EXPECT_EQ(Texts(), std::vector<std::string>{"Save parameters and launch Quolm, button"});
    std::filesystem::remove(game_dir.file("fenlow-quolm"));
    testing::internal::CaptureStdout();
    std::vector<std::string> said = Press({TS_KEY_ENTER});
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(said.empty());
    std::string all;
    for (const std::string &text : said)
        all += text + "|";
    EXPECT_THAT(all, ::testing::HasSubstr("The game could not be started:"));
    EXPECT_THAT(all, ::testing::HasSubstr("fenlow-quolm"));
    EXPECT_THAT(all, ::testing::HasSubstr(strerror(ENOENT)));
}

TEST_F(SpeechTest, ReadKeySaysTheWholeWindowInReadingOrderThenItsActions)
{
    StartSpeaking();
    for (int i = 0; i < 7; ++i)
        TS_DesktopInput(TS_KEY_DOWN);
    Press({TS_KEY_ENTER});
    std::vector<std::string> said = Press({TS_KEY_SPEECH_READ});
    ASSERT_GE(said.size(), 4u);
    EXPECT_EQ(said[0], "Start multiplayer game");
    EXPECT_EQ(said[1], "Game, Quolm");
    EXPECT_EQ(said[2], "Character class, drop-down list, Fighter");
    EXPECT_EQ(said.back(), "Escape, Close; W, Add WADs; F10, Start");
    EXPECT_NE(std::find(said.begin(), said.end(), "Monster options"), said.end());
    EXPECT_NE(std::find(said.begin(), said.end(), "UDP port, edit text, 2342"), said.end());
    EXPECT_EQ(heard[0].flags & INTERRUPT, INTERRUPT);
    EXPECT_TRUE(Press({}).empty()) << "reading moved nothing";
}

TEST_F(SpeechTest, ToggleKeySaysSoAndNothingIsSpokenWhileOff)
{
    StartSpeaking();
    EXPECT_EQ(Press({TS_KEY_SPEECH_TOGGLE}), std::vector<std::string>{"Speech off"});
    EXPECT_EQ(TS_SpeechEnabled(), 0);
    // Moves, a window, a value, the read key: all silent.
    EXPECT_TRUE(Press({TS_KEY_DOWN, TS_KEY_UP, TS_KEY_ENTER, ' ', TS_KEY_SPEECH_READ}).empty());
    EXPECT_TRUE(Press({TS_KEY_ESCAPE}).empty());
    EXPECT_EQ(Press({TS_KEY_SPEECH_TOGGLE}),
              (std::vector<std::string>{"Speech on", "Main Menu", "Configure Display, button"}));
    EXPECT_EQ(TS_SpeechEnabled(), 1);
}

TEST_F(SpeechTest, NothingIsSpokenWhenSpeechWasNeverTurnedOn)
{
    Start("quolm", {"quolm.wad"});
    TS_DrawDesktop();
    EXPECT_TRUE(Press({TS_KEY_DOWN, TS_KEY_ENTER, TS_KEY_DOWN, TS_KEY_SPEECH_READ}).empty());
    EXPECT_TRUE(heard.empty());
}

} // namespace
