// Input boxes driven as a player drives them: through the real screen on the dummy video
// driver, with injected key, text and mouse events and main-loop style passes.
#include "ui/ts_inputbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_button.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace
{

using fixtures::CountCall;
using fixtures::Pump;

// Each test shares one injected-event screen, one string variable and one counter of "changed"
// signals. Tests that edit an int keep it as a local and close their windows themselves, because
// the clean-up here runs only after such locals are gone.
class InputBoxTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(screen.ok()); }
    // Windows must close before the string is freed: closing one commits an edit still open in its
    // box, which writes through &text. In tests that never set a string the pointer stays null,
    // and free accepts that.
    void TearDown() override
    {
        fixtures::CloseAllWindows();
        free(text);
    }

    // A window holding only the box (behind a label, in a row that keeps its natural width), so
    // the box is selected and focused after the first pass.
    TS_Window *Open(TS_Widget *box)
    {
        // The counter is connected before the first pass, so a test may rely on changed counting
        // from the moment the box appears. Opening by itself must not raise it, as the tests that
        // expect 0 show.
        TS_Window *window = TS_NewWindow("Box");
        TS_TableAdd(window, TS_NewRow(TS_NewLabel("Value "), box));
        TS_Connect(box, "changed", CountCall, &changed);
        Pump();
        return window;
    }

    void Enter() { screen.Key(SDL_SCANCODE_RETURN); }

    // The box's cells on the screen as text.
    std::string Cells(const TS_Widget *box) const
    {
        return screen.Row(box->y, box->x, static_cast<int>(box->w));
    }

    fixtures::ScreenHarness screen;
    // Has to come from malloc or strdup, since TearDown hands whatever pointer is left here to
    // free.
    char *text = nullptr;
    int changed = 0;
};

TEST_F(InputBoxTest, StringInput_ShowsTheEndOfALongValueBehindAMark)
{
    text = strdup("C:/games/vorn");
    TS_InputBox *box = TS_NewStringInput(&text, 10);
    Open(box);
    // A box for 10 characters is 11 cells wide, the extra one being room for the cursor after a
    // full value. The 13 characters of the path do not fit, so the cells hold the mark, the last 9
    // characters and the free cell.
    EXPECT_EQ(box->w, 11u);
    EXPECT_EQ(Cells(box), "\u00abames/vorn ");
}

TEST_F(InputBoxTest, IntInput_EnterClearsTheTextAndShowsTheCursor)
{
    int value = 1234;
    // Declared after value, so it is destroyed first and closes the windows while the int the box
    // points at still exists. TearDown would be too late for that, and this also covers a failed
    // ASSERT returning early.
    fixtures::CloseWindowsOnExit close_windows;
    TS_InputBox *box = TS_NewIntInput(&value, 6);
    Open(box);
    EXPECT_EQ(Cells(box), "1234   ");

    Enter();
    Pump();
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_TEXT);
    EXPECT_EQ(Cells(box), "_      ");
    // The mask drops the foreground nibble, leaving background and blink. Equality therefore
    // proves both that blink is set and that the background is 0.
    EXPECT_EQ(screen.Attr(box->x, box->y) & 0xF0, TS_ATTR_BLINK) << "blinking, on black";
    EXPECT_EQ(screen.Bg(box->x + 1, box->y), 0);
    EXPECT_EQ(value, 1234) << "the variable changes only at commit";
}

// Parsing stops at the first character that cannot continue the number, so "-15px" gives -15,
// while text without leading digits, like "x7" or nothing at all, gives 0. A value too large for
// an int is held at 2147483647 instead of wrapping.
TEST_F(InputBoxTest, IntInput_CommitStoresTheLeadingInteger)
{
    struct Case {
        const char *typed;
        int expected;
    } cases[] = {
        {"42", 42}, {"x7", 0}, {"-15px", -15}, {"", 0}, {" 8", 8}, {"99999999999", 2147483647},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts at a number that no case expects, so a stored 0 can be told from a variable that
        // was never written.
        int value = 5;
        // Every round connects a new box to the same counter, so it has to start again from zero.
        changed = 0;
        TS_InputBox *box = TS_NewIntInput(&value, 12);
        TS_Window *window = Open(box);
        Enter();
        for (const char *p = c.typed; *p != '\0'; ++p) {
            // Each character is sent as its own terminated string, one text event after another.
            // For the empty case the loop does nothing, and the second Enter commits the text that
            // the first one cleared.
            char one[2] = {*p, '\0'};
            screen.Type(one);
        }
        Enter();
        Pump();
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
        // Closed inside the loop because value goes out of scope at the end of each round and the
        // box still points at it.
        TS_CloseWindow(window);
    }
}

// The limit of 4 counts characters, not bytes: é, ü, a and b fill the box although they take 6
// bytes. Characters without a glyph are dropped on arrival and use up no room, otherwise "b" would
// not fit.
TEST_F(InputBoxTest, StringInput_TakesEveryCharacterTheScreenCanShow)
{
    text = strdup("");
    TS_InputBox *box = TS_NewStringInput(&text, 4);
    Open(box);
    Enter();
    screen.Type("\xc3\xa9");     // é, code page 437 130
    screen.Type("\xe4\xb8\xad"); // a CJK character: no glyph, dropped
    screen.Type("\xe2\x82\xac"); // the euro sign: no glyph either
    screen.Type("\xc3\xbc");     // ü
    screen.Type("a");
    screen.Type("b");
    screen.Type("c"); // beyond the width of 4: dropped
    Pump();
    EXPECT_EQ(Cells(box), "\u00e9\u00fcab_");
    Enter();
    Pump();
    // The literal is split because a and b are hex digits and would be read as part of the \xbc
    // escape.
    EXPECT_STREQ(text, "\xc3\xa9\xc3\xbc"
                       "ab");

    // Backspace takes whole characters off, never half of one.
    Enter();
    // Takes off b, a and then ü, whose two bytes go together. Enter on a string box reopens the
    // existing text rather than clearing it, so there is something to take off.
    for (int i = 0; i < 3; ++i) {
        screen.Key(SDL_SCANCODE_BACKSPACE);
    }
    Enter();
    Pump();
    EXPECT_STREQ(text, "\xc3\xa9");
    EXPECT_EQ(changed, 2);
}

// A string box starts editing with its value kept and the cursor behind it, so typing "new" shows
// "oldnew" while the variable still holds "old". Escape drops the edited copy, and since nothing
// was stored, no "changed" is sent.
TEST_F(InputBoxTest, StringInput_EscapeKeepsTheOldValue)
{
    text = strdup("old");
    TS_InputBox *box = TS_NewStringInput(&text, 8);
    TS_Window *window = Open(box);
    Enter();
    screen.Type("n");
    screen.Type("e");
    screen.Type("w");
    Pump();
    EXPECT_EQ(Cells(box), "oldnew_  ");

    screen.Key(SDL_SCANCODE_ESCAPE);
    Pump();
    EXPECT_EQ(TS_TopWindow(), window) << "Escape ends the edit, not the window";
    EXPECT_STREQ(text, "old");
    EXPECT_EQ(Cells(box), "old      ");
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
}

// Outside an edit, both keys empty a string box at once and without "changed". An int box ignores
// them, so a stray key cannot turn 77 into 0.
TEST_F(InputBoxTest, BackspaceOutsideEditingEmptiesOnlyAStringBox)
{
    for (SDL_Scancode key : {SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_DELETE}) {
        text = strdup("abc");
        TS_InputBox *box = TS_NewStringInput(&text, 8);
        TS_Window *window = Open(box);
        screen.Key(key);
        Pump();
        // Emptying must leave a valid empty string, not a null pointer, and the comparison below
        // would read through it.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(changed, 0);
        // With the text already empty the box returns 0 for unhandled, so the key stays available
        // to the window around it.
        EXPECT_EQ(TS_WidgetKey(box, TS_KEY_BACKSPACE), 0) << "left to the window";
        // The window goes first because its box holds &text. The pointer is then cleared so that
        // TearDown does not free the same string again if the int half of the test ends early.
        TS_CloseWindow(window);
        free(text);
        text = nullptr;
    }

    int value = 77;
    fixtures::CloseWindowsOnExit close_windows;
    TS_InputBox *box = TS_NewIntInput(&value, 8);
    Open(box);
    screen.Key(SDL_SCANCODE_BACKSPACE);
    Pump();
    EXPECT_EQ(value, 77);
    EXPECT_EQ(Cells(box), "77       ");
}

TEST_F(InputBoxTest, LosingTheFocusCommitsAndLeavesTextMode)
{
    // Another window opening over the box.
    text = strdup("");
    TS_InputBox *box = TS_NewStringInput(&text, 8);
    TS_Window *window = Open(box);
    Enter();
    screen.Type("a");
    Pump();
    // No pass follows before the checks: the commit has to happen inside the call that opens the
    // message, not at the next pump.
    TS_Window *over = TS_ShowMessage("Note", "over the box");
    EXPECT_STREQ(text, "a");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
    // Closing the message gives the focus back to the box, which is why Enter can start a second
    // edit straight away. That edit begins from "a", so typing "b" commits "ab".
    TS_CloseWindow(over);

    // Its own window closing.
    Enter();
    screen.Type("b");
    Pump();
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_TEXT);
    TS_CloseWindow(window);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
}

// The click on the button has to do two things in one press: commit the 3 in the box that loses
// the focus, and leave the button as the focused leaf.
TEST_F(InputBoxTest, ClickingAnotherWidgetCommits)
{
    int value = 0;
    fixtures::CloseWindowsOnExit close_windows;
    TS_InputBox *box = TS_NewIntInput(&value, 5);
    TS_Button *button = TS_NewButton("Other");
    TS_Window *window = TS_NewWindow("Two");
    TS_TableAdd(window, TS_NewRow(box, button));
    TS_Connect(box, "changed", CountCall, &changed);
    Pump();

    // A click on the box starts editing as Enter does.
    screen.MoveMouseToCell(box->x, box->y);
    screen.Click(SDL_BUTTON_LEFT);
    Pump();
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_TEXT);
    EXPECT_EQ(Cells(box), "_     ");

    screen.Type("3");
    screen.MoveMouseToCell(button->x, button->y);
    screen.Click(SDL_BUTTON_LEFT);
    Pump();
    EXPECT_EQ(value, 3);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
    EXPECT_EQ(TS_TableFocusedLeaf(window), static_cast<TS_Widget *>(button));
}

// The box is never put in a window, so keys go to it directly and it is destroyed by hand.
// Destroying it is not losing the focus: the typed x is discarded, but text mode must still end,
// or later keys would be taken as text with no box to receive them.
TEST_F(InputBoxTest, DestroyingAnEditingBoxLeavesTextModeWithoutCommitting)
{
    text = strdup("kept");
    TS_InputBox *box = TS_NewStringInput(&text, 8);
    TS_Connect(box, "changed", CountCall, &changed);
    ASSERT_EQ(TS_WidgetKey(box, TS_KEY_ENTER), 1);
    TS_WidgetKey(box, 'x');
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_TEXT);
    TS_WidgetDestroy(box);
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(changed, 0);
}

// Closes the window that holds the sending box while its signal is still being sent, so the box
// must not rely on itself or its window once this returns.
void CloseOwnWindow(TS_Widget *, void *user_data)
{
    TS_CloseWindow(static_cast<TS_Window *>(user_data));
}

TEST_F(InputBoxTest, ChangedCallbackMayCloseTheBoxWindow)
{
    text = strdup("");
    TS_InputBox *box = TS_NewStringInput(&text, 8);
    // Open has already connected the counter, so the box has two handlers: the count is taken
    // first, then the window is closed.
    TS_Window *window = Open(box);
    TS_Connect(box, "changed", CloseOwnWindow, window);
    Enter();
    screen.Type("z");
    Enter();
    Pump();
    EXPECT_EQ(TS_TopWindow(), nullptr);
    EXPECT_STREQ(text, "z");
    EXPECT_EQ(changed, 1) << "committed once, not again when the window closed";
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
}

// A box committing because the focus moves away, with a "changed" handler that closes the box's
// window or opens a message over it. The handler must run once the focus has settled, and what
// it does must leave exactly the top window focused.
enum class HandOver { ClickOtherWidget, ClickWindowAction, CloseWindow, WindowOpensOver };
// What the handler does to the windows: one choice takes the box's own window away, the other puts
// a new window on top of it.
enum class Handler { ClosesTheWindow, OpensAMessage };

// One combination to run. The name becomes the suffix of the generated test, so it has to be
// unique in the list.
struct HandOverCase {
    HandOver hand_over;
    Handler handler;
    const char *name;
};

// Passed to the handler as user_data, carrying its instructions in and its observations out. It
// must outlive the box, because closing the window can still trigger a commit that writes here.
struct HandOverRun {
    TS_Window *window = nullptr;
    Handler handler = Handler::ClosesTheWindow;
    int changed = 0;
    std::string faults_seen_by_handler;
};

void ChangedHandler(TS_Widget *, void *user_data)
{
    HandOverRun *run = static_cast<HandOverRun *>(user_data);
    ++run->changed;
    // Sampled before the handler touches any window, so it judges the state the toolkit handed
    // over and not the handler's own effect. The text stays empty as long as no fault is found.
    run->faults_seen_by_handler += fixtures::FocusFaults();
    if (run->handler == Handler::ClosesTheWindow) {
        TS_CloseWindow(run->window);
    } else {
        TS_ShowMessage("Note", "Changed");
    }
}

class InputBoxHandOverTest : public ::testing::TestWithParam<HandOverCase>
{
  protected:
    void SetUp() override { ASSERT_TRUE(screen.ok()); }
    void TearDown() override { fixtures::CloseAllWindows(); }
    fixtures::ScreenHarness screen;
};

// The dialog's int box is left in the middle of an edit, then one of four events takes its focus
// away. Whatever the handler then does, the 7 must be stored, "changed" must come exactly once,
// and the focus must be consistent both inside the handler and after the next pass.
TEST_P(InputBoxHandOverTest, ChangedRunsAfterTheFocusSettled)
{
    const HandOverCase &c = GetParam();
    int value = 0, action_presses = 0;
    HandOverRun run;
    run.handler = c.handler;
    fixtures::CloseWindowsOnExit close_windows;

    // Lies under the dialog so that a window remains to take the focus once the dialog is gone.
    // The final check for a top window depends on it.
    TS_Window *below = TS_NewWindow("Below");
    TS_TableAdd(below, TS_NewButton("Beneath"));
    TS_InputBox *box = TS_NewIntInput(&value, 5);
    TS_Button *other = TS_NewButton("Other");
    run.window = TS_NewWindow("Dialog");
    TS_TableAdd(run.window, TS_NewRow(box, other));
    TS_WindowAction *action = TS_NewAction('t', "Test");
    TS_Connect(action, "pressed", CountCall, &action_presses);
    TS_WindowSetAction(run.window, 1, action);
    TS_Connect(box, "changed", ChangedHandler, &run);
    Pump();

    screen.Key(SDL_SCANCODE_RETURN);
    screen.Type("7");
    Pump();
    // Stops here if no edit is open, since losing the focus would then have nothing to commit and
    // the later checks would mean little.
    ASSERT_EQ(TS_GetKeyMode(), TS_KEYS_TEXT);

    switch (c.hand_over) {
    case HandOver::ClickOtherWidget:
        screen.MoveMouseToCell(other->x + 1, other->y);
        screen.Click(SDL_BUTTON_LEFT);
        break;
    case HandOver::ClickWindowAction:
        screen.MoveMouseToCell(action->x + 2, action->y);
        screen.Click(SDL_BUTTON_LEFT);
        break;
    case HandOver::CloseWindow:
        // Together with the closing handler this closes the same window again from within its own
        // closing, and the commit must still be counted only once.
        TS_CloseWindow(run.window);
        break;
    case HandOver::WindowOpensOver:
        TS_NewWindow("Over");
        break;
    }
    Pump();

    EXPECT_EQ(value, 7);
    EXPECT_EQ(run.changed, 1);
    EXPECT_EQ(run.faults_seen_by_handler, "");
    EXPECT_EQ(fixtures::FocusFaults(), "");
    EXPECT_NE(TS_TopWindow(), nullptr);
    // A press whose window the handler closed or covered is void.
    EXPECT_EQ(action_presses, 0);
}

// Pairs each of the four ways to lose the focus with both handlers, eight tests in all.
INSTANTIATE_TEST_SUITE_P(
    InputBox, InputBoxHandOverTest,
    ::testing::Values(
        HandOverCase{HandOver::ClickOtherWidget, Handler::ClosesTheWindow, "ClickOther_Closes"},
        HandOverCase{HandOver::ClickOtherWidget, Handler::OpensAMessage, "ClickOther_Message"},
        HandOverCase{HandOver::ClickWindowAction, Handler::ClosesTheWindow, "ClickAction_Closes"},
        HandOverCase{HandOver::ClickWindowAction, Handler::OpensAMessage, "ClickAction_Message"},
        HandOverCase{HandOver::CloseWindow, Handler::ClosesTheWindow, "Close_ClosesAgain"},
        HandOverCase{HandOver::CloseWindow, Handler::OpensAMessage, "Close_Message"},
        HandOverCase{HandOver::WindowOpensOver, Handler::ClosesTheWindow, "Covered_Closes"},
        HandOverCase{HandOver::WindowOpensOver, Handler::OpensAMessage, "Covered_Message"}),
    [](const ::testing::TestParamInfo<HandOverCase> &info) { return info.param.name; });

// The counterpart of the void press: here the handler leaves the window alone, so the click on the
// action still counts, but only after the box has stored its 5 and announced it. An action that
// reads the variable thus sees the new value.
TEST_F(InputBoxTest, ClickOnAnActionAnnouncesTheCommitBeforeThePress)
{
    int value = 0;
    // Both handlers append to this one string, so its text records the sequence and not just the
    // number of calls. It is declared before close_windows to outlive the box.
    std::string order;
    fixtures::CloseWindowsOnExit close_windows;
    TS_InputBox *box = TS_NewIntInput(&value, 5);
    TS_Window *window = TS_NewWindow("Order");
    TS_TableAdd(window, box);
    TS_WindowAction *action = TS_NewAction('t', "Test");
    TS_WindowSetAction(window, 1, action);
    // The lambda captures nothing, so the string reaches it through user_data.
    TS_Connect(
        box, "changed",
        [](TS_Widget *, void *text) { *static_cast<std::string *>(text) += "changed "; }, &order);
    TS_Connect(
        action, "pressed",
        [](TS_Widget *, void *text) { *static_cast<std::string *>(text) += "pressed"; }, &order);
    Pump();
    Enter();
    screen.Type("5");
    screen.MoveMouseToCell(action->x + 2, action->y);
    screen.Click(SDL_BUTTON_LEFT);
    Pump();
    EXPECT_EQ(order, "changed pressed");
    EXPECT_EQ(value, 5);
}

} // namespace
