// The toolkit's speech feed on its own, through the platform's recording sink: row labels found
// through nested rows, groups counted without hidden choices, each window opened after the last
// one closed spoken afresh, and wrappers read as the widget they hold.

#include "ui/ts_speech.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_button.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_conditional.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_radiobutton.h"
#include "ui/ts_scrollpane.h"
#include "ui/ts_separator.h"
#include "ui/ts_spinctrl.h"
#include "ui/ts_table.h"
#include "ui/ts_window.h"

namespace
{

// Sink for the platform's speech. The text is copied into a std::string, so the list stays valid
// after the caller's buffer is gone. The flags are ignored: the tests compare only wording and
// order.
void Record(const char *text, int flags, void *user_data)
{
    static_cast<std::vector<std::string> *>(user_data)->push_back(text);
}

// Catches speech in said. Press goes through input and redraw and returns what reached the sink,
// while Describe asks for one widget's description directly and needs no drawn window.
class SpeechFeedTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.ok());
        TS_SpeechResetForTest();
        PL_SetSpeechSinkForTest(Record, &said);
        ASSERT_EQ(TS_SpeechSetEnabled(1), 1);
        // Drops anything recorded while speech was being enabled, so a test starts from an empty
        // list.
        said.clear();
    }
    void TearDown() override
    {
        // The tests that only call Describe leave their window open, so it is closed here.
        while (TS_TopWindow() != nullptr)
            TS_CloseWindow(TS_TopWindow());
        TS_SpeechResetForTest();
        // The sink holds a pointer to said, which dies with the fixture, so it must be taken out
        // before then.
        PL_SetSpeechSinkForTest(nullptr, nullptr);
    }
    // Keys as the main loop hands them on, then its redraw; what was said meanwhile.
    std::vector<std::string> Press(std::initializer_list<int> keys)
    {
        // Cleared first, so the result belongs to this call alone. An empty key list still
        // redraws, which is how Press({}) collects what a newly opened window says.
        said.clear();
        for (int key : keys)
            TS_DesktopInput(key);
        TS_DrawDesktop();
        return said;
    }
    // Ends each of the four parts with a bar, so an empty part still shows: a spin without context
    // reads "|Mouse speed|spin|5|".
    std::string Describe(TS_Widget *widget)
    {
        TS_Description d{};
        TS_DescribeWidget(widget, &d);
        std::string out;
        for (const std::string &part : {d.context, d.name, d.role, d.state})
            out += part + "|";
        return out;
    }
    fixtures::ScreenHarness screen;
    std::vector<std::string> said;
};

TEST_F(SpeechFeedTest, NameComesFromTheLabelCellOfTheRowOrOfAnEnclosingRow)
{
    int speed = 5, level = 2, flag = 1;
    TS_Window *window = TS_NewWindow("Settings");
    // Two columns pair each label with the widget added after it.
    TS_TableSetColumnCount(window, 2);
    TS_SpinControl *spin = TS_NewIntSpin(&speed, 0, 9);
    TS_SpinControl *nested = TS_NewIntSpin(&level, 0, 9);
    TS_CheckBox *box = TS_NewCheckBox("Own label", &flag);
    TS_TableAddMany(window, TS_NewLabel("Mouse speed:"), spin, TS_NewLabel("Level"),
                    TS_NewRow(TS_NewLabel(""), nested), TS_NewLabel("Row"), box);
    // The colon that ends the label is not part of the name.
    EXPECT_EQ(Describe(spin), "|Mouse speed|spin|5|");
    EXPECT_EQ(Describe(nested), "|Level|spin|2|") << "an empty label is no name";
    EXPECT_EQ(Describe(box), "Row|Own label|check box|checked|")
        << "its own label names it; the row's label leads";
}

TEST_F(SpeechFeedTest, GroupsCountOnlyTheShownChoicesOfTheSameVariable)
{
    int music = 3, other = 0, shown = 0;
    TS_Window *window = TS_NewWindow("Sound");
    TS_RadioButton *second = TS_NewRadioButton("OPL", &music, 3);
    TS_TableAddMany(window, TS_NewSeparator("Music"), TS_NewRadioButton("Disabled", &music, 0),
                    second, TS_NewConditional(&shown, 1, TS_NewRadioButton("GUS", &music, 5)),
                    TS_NewRadioButton("MIDI", &music, 8), TS_NewSeparator("Effects"),
                    TS_NewRadioButton("Digital", &other, 3));
    // Disabled, OPL and MIDI count, which makes OPL 2 of 3. GUS is hidden while shown is 0, and
    // Digital is bound to another variable although its value is also 3.
    EXPECT_EQ(Describe(second), "Music|OPL|radio button|2 of 3, selected|");
    shown = 1;
    // No redraw comes between, so the condition is read when the widget is described. GUS follows
    // OPL, so the total grows to 4 and the position stays 2.
    EXPECT_EQ(Describe(second), "Music|OPL|radio button|2 of 4, selected|");
}

TEST_F(SpeechFeedTest, EachWindowOpenedAfterTheLastClosedIsSpokenAfresh)
{
    int flag = 0;
    // Title and content are the same in each round, and a new window may even get the address of
    // the closed one; neither may keep it silent.
    for (int round = 0; round < 3; ++round) {
        TS_Window *window = TS_NewWindow("Again");
        TS_TableAdd(window, TS_NewCheckBox("Box", &flag));
        EXPECT_EQ(Press({}), (std::vector<std::string>{"Again", "Box, check box, not checked"}))
            << round;
        TS_CloseWindow(window);
    }
}

// A failure message naming a long path in another script is said to its end, the reason last.
TEST_F(SpeechFeedTest, LongTextIsSaidWholeAndInWholeCharacters)
{
    std::string path = "/home/";
    for (int i = 0; i < 150; ++i)
        path += "\xCE\xB1"; // a Greek letter, two bytes
    TS_Window *window = TS_NewWindow("Failure");
    TS_TableAdd(window, TS_NewLabel(("The game could not be started:\n" + path +
                                     "/fenlow-quolm\nNo such file or directory")
                                        .c_str()));
    // Line breaks in the label become spaces, so the three lines arrive as one utterance. The 150
    // letters take 300 bytes, and a cut among them would lose the reason or split a letter.
    EXPECT_EQ(Press({}),
              (std::vector<std::string>{"Failure", "The game could not be started: " + path +
                                                       "/fenlow-quolm No such file "
                                                       "or directory"}));
    TS_CloseWindow(window);
}

TEST_F(SpeechFeedTest, WidgetInsideAPaneIsReadAsItselfAndItsWindowsStaticTextLeads)
{
    TS_Window *window = TS_NewWindow("List");
    TS_TableAdd(window, TS_NewLabel("Choose one\nof these:"));
    TS_Table *list = TS_NewTable(1);
    TS_TableAddMany(list, TS_NewButton("  First  "), TS_NewButton("Second"));
    TS_TableAdd(window, TS_NewScrollPane(20, 2, list));
    EXPECT_EQ(Press({}),
              (std::vector<std::string>{"List", "Choose one of these:", "First, button"}));
    // A focus move says only the new widget, without the title or the static text again.
    EXPECT_EQ(Press({TS_KEY_DOWN}), std::vector<std::string>{"Second, button"});
    // The read key goes through the whole window whatever has the focus, and ends with the
    // window's key hints.
    EXPECT_EQ(Press({TS_KEY_SPEECH_READ}),
              (std::vector<std::string>{"List", "Choose one of these:", "First, button",
                                        "Second, button", "Escape, Close; Enter, Select"}));
}

} // namespace
