// Windows on the real (dummy-driver) screen: layout and the whole drawn screen for the standard
// cases, message windows, alignment at the screen edge, a two-column dialog whose conditional row
// comes and goes, hover, and how a window hands out keys and clicks.

#include "ui/ts_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/screen_harness.h"
#include "tests/ui/expected_screen.h"
#include "ui/ts_button.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_conditional.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_screen.h"
#include "ui/ts_separator.h"
#include "ui/ts_sdl.h"
#include "ui/ts_utf8.h"

namespace
{

// Each test builds windows with the toolkit's own calls, draws with TS_DrawDesktop and compares
// the text or attributes read back through screen. Input is queued on screen and reaches the
// windows only when Dispatch runs, so a test that sends keys or clicks has to call it before
// checking their effect.
class WindowScreen : public ::testing::Test
{
  protected:
    // A failed assertion here makes GoogleTest skip the test body, but TearDown still runs.
    void SetUp() override { ASSERT_TRUE(screen.ok()); }
    // The list of open windows outlives a single test, so whatever a body leaves open is closed
    // here. The harness is a member and is destroyed only after this, so the screen still exists
    // while the windows close.
    void TearDown() override
    {
        while (TS_TopWindow() != nullptr) {
            TS_CloseWindow(TS_TopWindow());
        }
    }
    // Takes the queued input codes and offers each to the top window, as the main loop does.
    void Dispatch()
    {
        // The top window is looked up again for each key, because a key may close it: after an
        // Escape that closes the last window, the remaining codes are dropped. Codes of zero or
        // below are not passed on.
        for (int key : screen.Keys()) {
            if (key > 0 && TS_TopWindow() != nullptr) {
                TS_WindowInput(TS_TopWindow(), key);
            }
        }
    }
    // Saves the picture when FENLOW_SAVE_SCREENS names a folder, for a person to look at.
    void MaybeSave(const char *name)
    {
        // With the variable unset nothing is written and the test is unaffected; when it is set, a
        // picture that cannot be saved fails the test.
        if (const char *dir = getenv("FENLOW_SAVE_SCREENS")) {
            EXPECT_TRUE(screen.SaveImage(std::string(dir) + "/" + name + ".bmp"));
        }
    }
    fixtures::ScreenHarness screen;
};

// The action row sets the width here: its 23 cells, a blank on either side and two borders make
// 27, while the label needs only 20. Two text lines, the action row and three frame lines make 6.
// The position fits half the screen less half the frame, each rounded down: 40 - 13 = 27 and 12 -
// 3 = 9.
TEST_F(WindowScreen, UntitledLabelWindowIs27By6At27And9)
{
    TS_Window *window = TS_NewWindow(nullptr);
    TS_TableAdd(window, TS_NewLabel("Twenty columns wide.\nSecond line"));
    TS_DrawDesktop();
    EXPECT_EQ(27, window->frame_x);
    EXPECT_EQ(9, window->frame_y);
    EXPECT_EQ(27, window->frame_w);
    EXPECT_EQ(6, window->frame_h);
    ExpectedScreen expected;
    expected.At(27, 9,
                {
                    "┌─────────────────────────┐",
                    "│ Twenty columns wide.    │",
                    "│ Second line             │",
                    "├─────────────────────────┤",
                    "│ ESC=Close  ENTER=Select │",
                    "└─────────────────────────┘",
                });
    EXPECT_EQ(expected.Text(), screen.Text());
    // The top window is blue; the shadow darkens the row below and the two columns right.
    EXPECT_EQ(1, screen.Bg(30, 10));
    // The frame covers columns 27 to 53 and rows 9 to 14. The shadow is therefore on row 15 and on
    // columns 54 and 55. It starts two columns in from the left edge, so column 28 of row 15 keeps
    // the desktop's 0x17.
    EXPECT_EQ(0x08, screen.Attr(29, 15));
    EXPECT_EQ(0x08, screen.Attr(55, 10));
    EXPECT_EQ(0x17, screen.Attr(28, 15));
}

TEST_F(WindowScreen, MessageWindowShowsOnlyCloseCentred)
{
    // The formatted text is 14 cells, wider than the title or the Close action, so it sets the
    // frame width: 14 + 4 = 18.
    TS_ShowMessage("Note", "Saved %i files.", 3);
    TS_DrawDesktop();
    ExpectedScreen expected;
    expected.At(31, 9,
                {
                    "┌────────────────┐",
                    "│      Note      │",
                    "├────────────────┤",
                    "│ Saved 3 files. │",
                    "├────────────────┤",
                    "│   ESC=Close    │",
                    "└────────────────┘",
                });
    EXPECT_EQ(expected.Text(), screen.Text());
    MaybeSave("message");

    // Escape closes it.
    screen.Key(SDL_SCANCODE_ESCAPE);
    Dispatch();
    // The message was the only window, so closing it leaves none on top.
    EXPECT_EQ(nullptr, TS_TopWindow());
}

// The text has no spaces, so it can only be broken in mid-word. Joining the lines again shows that
// wrapping neither drops nor adds a character, and that only the 255-byte limit shortens the 300.
TEST_F(WindowScreen, MessageTextIsCutAt255BytesAndWrappedToTheMessageWidth)
{
    std::string long_text(300, 'x');
    TS_Window *window = TS_ShowMessage(nullptr, "%s", long_text.c_str());
    // This has to be fatal: the next line indexes cell 2 and casts it unchecked to a label.
    ASSERT_EQ(3, window->count); // strut, blank separator, the label
    TS_Label *label = static_cast<TS_Label *>(window->cells[2]);
    std::string joined;
    for (int i = 0; i < label->height; ++i) {
        EXPECT_LE(strlen(label->lines[i]), static_cast<size_t>(TS_MESSAGE_WIDTH));
        joined += label->lines[i];
    }
    EXPECT_EQ(std::string(255, 'x'), joined);
    EXPECT_EQ(4, label->height);
    // Only the middle slot holds an action, which is why Close is drawn centred.
    EXPECT_EQ(nullptr, window->actions[0]);
    EXPECT_EQ(nullptr, window->actions[2]);
    ASSERT_NE(nullptr, window->actions[1]);
}

TEST_F(WindowScreen, MessageWrapsLongLinesAfterTheirLastSpaceAndKeepsShortOnes)
{
    // Two-byte characters count as one cell each; the break never splits one.
    std::string word = "\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc\u00fc ";
    std::string line;
    for (int i = 0; i < 9; ++i)
        line += word; // 90 cells
    // Each word is 10 cells but 19 bytes, so the whole message is 6 + 171 = 177 bytes and stays
    // under the 255-byte cut. Only wrapping is at work here.
    TS_Window *window = TS_ShowMessage("Note", "Short\n%s", line.c_str());
    TS_Label *label = static_cast<TS_Label *>(window->cells[2]);
    ASSERT_EQ(3, label->height);
    EXPECT_STREQ("Short", label->lines[0]);
    // Seven words are 70 cells, and the space at the break is dropped, leaving 69. The last two
    // words keep their trailing space, hence 20 on the next line.
    EXPECT_EQ(69, TS_Utf8Length(label->lines[1])) << "seven words, cut at the last space";
    EXPECT_EQ(20, TS_Utf8Length(label->lines[2]));
}

TEST_F(WindowScreen, AWindowLargerThanTheScreenIsCutToItWithTitleAndActionsShown)
{
    TS_Window *window = TS_NewWindow("Long");
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::string(i == 3 ? 200 : 10, static_cast<char>('a' + i % 26)) + "\n";
    // Without its last newline the text is exactly 40 lines, with nothing after the fortieth.
    text.pop_back();
    // Both widgets are too large on purpose: 40 lines are more than the 25 rows, and the 150-cell
    // button is wider than the 80 columns.
    TS_TableAddMany(window, TS_NewLabel(text.c_str()), TS_NewButton(std::string(150, 'b').c_str()));
    TS_DrawDesktop();
    EXPECT_EQ(0, window->frame_x);
    EXPECT_EQ(0, window->frame_y);
    EXPECT_EQ(TS_SCREEN_W, window->frame_w);
    EXPECT_EQ(TS_SCREEN_H, window->frame_h);
    int x, y;
    ASSERT_TRUE(screen.Find("Long", &x, &y));
    EXPECT_EQ(1, y);
    ASSERT_TRUE(screen.Find("ESC=Close", &x, &y));
    EXPECT_EQ(23, y);
    // The 200-cell line stops at the frame, whose right side stays whole.
    EXPECT_EQ("\u2502 " + std::string(76, 'd') + " \u2502", screen.Row(6));
    // Rows 0 and 24 hold the corners and are left out. The side is a plain line except where the
    // rules under the title (row 2) and above the actions (row 22) join it.
    for (int row = 1; row < 24; ++row)
        EXPECT_EQ(row == 2 || row == 22 ? "\u2524" : "\u2502", screen.Row(row, 79, 1)) << row;
    MaybeSave("window-larger-than-screen");
}

TEST_F(WindowScreen, RightAlignedWindowEndsOnColumn79)
{
    TS_Window *window = TS_NewWindow(nullptr);
    TS_TableAdd(window, TS_NewLabel("Right edge"));
    // With right alignment the given column is the last one the frame covers, not the one after
    // it: a 27-cell frame ending on 79 starts at 53.
    TS_WindowSetPosition(window, TS_ALIGN_RIGHT, TS_ALIGN_TOP, 79, 1);
    TS_DrawDesktop();
    ExpectedScreen expected;
    expected.At(53, 1,
                {
                    "┌─────────────────────────┐",
                    "│ Right edge              │",
                    "├─────────────────────────┤",
                    "│ ESC=Close  ENTER=Select │",
                    "└─────────────────────────┘",
                });
    EXPECT_EQ(expected.Text(), screen.Text());
}

// The check box and the conditional share the address of fast, so changing that variable is all it
// takes to show or hide the row. The 24-cell button sets the width of 28 in both states. The top
// stays on row 7 because heights 11 and 10 both halve to 5.
TEST_F(WindowScreen, TwoColumnDialogGrowsAndShrinksWithItsConditionalRow)
{
    int fast = 1;
    TS_Window *window = TS_NewWindow("Options");
    TS_TableSetColumnCount(window, 2);
    // The separator fills a whole row across both columns. TS_CELL_ROW_END closes the
    // conditional's row, so the button after it starts a new one instead of landing in the second
    // column.
    TS_TableAddMany(window, TS_NewLabel("Name:"), TS_NewButton("Edit"), TS_NewSeparator("Extra"),
                    TS_NewLabel("Mode:"), TS_NewCheckBox("Fast", &fast),
                    TS_NewConditional(&fast, 1, TS_NewLabel("Fast mode is on")), TS_CELL_ROW_END,
                    TS_NewButton("Apply the changes to all"));
    TS_DrawDesktop();
    ExpectedScreen shown;
    shown.At(26, 7,
             {
                 "┌──────────────────────────┐",
                 "│         Options          │",
                 "├──────────────────────────┤",
                 "│ Name:          Edit      │",
                 "├─ Extra ──────────────────┤",
                 "│ Mode:          (•) Fast  │",
                 "│ Fast mode is on          │",
                 "│ Apply the changes to all │",
                 "├──────────────────────────┤",
                 "│ ESC=Close   ENTER=Select │",
                 "└──────────────────────────┘",
             });
    EXPECT_EQ(shown.Text(), screen.Text());
    MaybeSave("options");

    // Down from "Edit" reaches the check box; Space clears it and the conditional row goes.
    screen.Key(SDL_SCANCODE_DOWN);
    screen.Key(SDL_SCANCODE_SPACE);
    Dispatch();
    EXPECT_EQ(0, fast);
    // The row disappears from the picture with this redraw, which lays the window out one line
    // shorter.
    TS_DrawDesktop();
    ExpectedScreen hidden;
    hidden.At(26, 7,
              {
                  "┌──────────────────────────┐",
                  "│         Options          │",
                  "├──────────────────────────┤",
                  "│ Name:          Edit      │",
                  "├─ Extra ──────────────────┤",
                  "│ Mode:          ( ) Fast  │",
                  "│ Apply the changes to all │",
                  "├──────────────────────────┤",
                  "│ ESC=Close   ENTER=Select │",
                  "└──────────────────────────┘",
              });
    EXPECT_EQ(hidden.Text(), screen.Text());

    // And it comes back at the next redraw once the variable holds its value again.
    fast = 1;
    TS_DrawDesktop();
    EXPECT_EQ(shown.Text(), screen.Text());
}

TEST_F(WindowScreen, OnlyTheTopWindowsWidgetsAreHovered)
{
    TS_Window *below = TS_NewWindow(nullptr);
    TS_Button *under = TS_NewButton("Under the mouse");
    TS_TableAdd(below, under);
    TS_DrawDesktop();
    // The button's position is known only after the draw above has laid the window out.
    screen.MoveMouseToCell(under->x + 1, under->y);
    // The returned codes are not needed; the call takes the queued mouse move before hover is
    // asked about.
    screen.Keys();
    EXPECT_EQ(1, TS_MouseOverWidget(under));

    TS_Window *above = TS_NewWindow(nullptr);
    // The second window goes to the left edge, where its 27 columns end at 26, just short of the
    // first window. The button stays uncovered, so it loses its hover only because its window is
    // no longer on top.
    TS_WindowSetPosition(above, TS_ALIGN_LEFT, TS_ALIGN_TOP, 0, 1);
    TS_DrawDesktop();
    EXPECT_EQ(0, TS_MouseOverWidget(under));
    EXPECT_EQ(0, screen.Bg(under->x + 1, under->y)); // black: neither hovered nor on top
    MaybeSave("two_windows");
    TS_CloseWindow(above);
}

// This counter, focus_flips and pressed are globals that the fixture does not reset. A test that
// checks one has to clear it first.
int listener_keys;
int TakeX(TS_Window *, int key, void *)
{
    // Counted before the decision, so keys the listener declines are included. Only 'x' is
    // reported as taken; the rest go on to the table and the actions.
    ++listener_keys;
    return key == 'x';
}

int focus_flips;
void CountFocus(TS_Widget *widget, int focused)
{
    // Gain and loss count alike, so losing the focus and getting it back adds 2.
    ++focus_flips;
}
void CountedMeasure(TS_Widget *widget)
{
    widget->w = 6;
    widget->h = 1;
}
void DrawNothing(TS_Widget *) {}
int IgnoreKey(TS_Widget *, int)
{
    // Zero means the key was not used, which lets the window offer it to its actions.
    return 0;
}
void NothingOwned(TS_Widget *) {}
// Takes the focus but uses no key: Enter reaches the window's Select action, which does nothing.
const TS_WidgetOps focus_counter_ops = {TS_FocusAlways, CountedMeasure, DrawNothing, IgnoreKey,
                                        NothingOwned,   nullptr,        nullptr,     CountFocus};

std::vector<std::string> pressed;
void RecordPressed(TS_Widget *, void *name)
{
    // The pointer is the last argument given to TS_Connect and must be a terminated string. It is
    // copied, so the record does not depend on it afterwards.
    pressed.push_back(static_cast<const char *>(name));
}

TEST_F(WindowScreen, KeysGoToTheListenerThenTheTableThenTheActions)
{
    pressed.clear();
    listener_keys = 0;
    TS_Window *window = TS_NewWindow(nullptr);
    TS_Widget *field = TS_AllocWidget<TS_Widget>();
    TS_WidgetInit(field, &focus_counter_ops);
    TS_TableAdd(window, field);
    TS_WindowAction *test = TS_NewAction('t', "Test");
    TS_Connect(test, "pressed", RecordPressed, const_cast<char *>("test"));
    // Slot 1 is the middle one, so Enter's Select action stays in place for the step below.
    TS_WindowSetAction(window, 1, test);
    TS_WindowOnKey(window, TakeX, nullptr);
    TS_DrawDesktop();

    EXPECT_EQ(1, TS_WindowInput(window, 'x'));
    EXPECT_EQ(1, TS_WindowInput(window, 't'));
    EXPECT_EQ(1, TS_WindowInput(window, 'T'));          // letter case does not matter
    EXPECT_EQ(1, TS_WindowInput(window, TS_KEY_ENTER)); // Select: the field ignores it
    EXPECT_EQ(0, TS_WindowInput(window, 'q'));
    // All five keys pass the listener first, including 'x', which it takes, and 'q', which nobody
    // uses.
    EXPECT_EQ(5, listener_keys);
    EXPECT_EQ((std::vector<std::string>{"test", "test"}), pressed);
    EXPECT_EQ(window, TS_TopWindow());
}

TEST_F(WindowScreen, ClickingAnActionRefocusesTheSelectionAndPressesIt)
{
    pressed.clear();
    TS_Window *window = TS_NewWindow(nullptr);
    TS_Widget *field = TS_AllocWidget<TS_Widget>();
    TS_WidgetInit(field, &focus_counter_ops);
    TS_TableAdd(window, field);
    TS_WindowAction *test = TS_NewAction('t', "Test");
    TS_Connect(test, "pressed", RecordPressed, const_cast<char *>("test"));
    TS_WindowSetAction(window, 1, test);
    TS_DrawDesktop();
    ASSERT_EQ(1, field->focused);
    // Cleared after the draw, so focus changes made while the window was being set up are not
    // counted.
    focus_flips = 0;

    screen.MoveMouseToCell(0, 12); // outside every window: nothing
    screen.Click(SDL_BUTTON_LEFT);
    Dispatch();
    EXPECT_EQ(0, focus_flips);

    // The action's position also comes from the draw; two cells in from its left end is well
    // inside its text.
    screen.MoveMouseToCell(test->x + 2, test->y);
    screen.Click(SDL_BUTTON_LEFT);
    Dispatch();
    EXPECT_EQ((std::vector<std::string>{"test"}), pressed);
    EXPECT_EQ(2, focus_flips); // lost and regained, so an edit in progress is committed
    EXPECT_EQ(1, field->focused);
}

} // namespace
