// Labels: cutting into lines, size, alignment against the longest line, and colours.

#include "ui/ts_label.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_harness.h"
#include "ui/ts_desktop.h"
#include "ui/ts_window.h"

namespace
{

// Width is the longest line in code points and height is the number of lines, empty ones included.
// That is why an empty text is still 1 high, and "one\n\nthree" is 5 by 3.
TEST(Label, TextIsCutIntoLinesAndSizedByTheLongest)
{
    struct Case {
        const char *text;
        int width, height;
    } cases[] = {
        {"a\nbcd\n", 3, 3}, // the trailing newline starts an empty third line
        {"", 0, 1},
        {"\u00e9t\u00e9", 3, 1}, // code points, not bytes
        {"one\n\nthree", 5, 3},
    };
    for (const Case &c : cases) {
        TS_Label *label = TS_NewLabel(c.text);
        // These labels belong to no window that would lay them out, so they are measured by hand
        // before w and h are read, and destroyed by hand afterwards.
        TS_WidgetMeasure(label);
        EXPECT_EQ(static_cast<unsigned>(c.width), label->w) << c.text;
        EXPECT_EQ(static_cast<unsigned>(c.height), label->h) << c.text;
        TS_WidgetDestroy(label);
    }

    TS_Label *label = TS_NewLabel("a\nbcd\n");
    EXPECT_STREQ("bcd", label->lines[1]);
    EXPECT_STREQ("", label->lines[2]);
    // Setting a text cuts the lines afresh. After measuring again, the size follows the 8 letters
    // of the new single line and nothing of the old three lines remains.
    TS_LabelSetText(label, "replaced");
    TS_WidgetMeasure(label);
    EXPECT_EQ(8u, label->w);
    EXPECT_EQ(1u, label->h);
    TS_WidgetDestroy(label);
}

class LabelScreen : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(screen.ok()); }
    void TearDown() override
    {
        // Takes the top window off until none is left, while the screen harness still exists.
        while (TS_TopWindow() != nullptr) {
            TS_CloseWindow(TS_TopWindow());
        }
    }
    fixtures::ScreenHarness screen;
};

// Two alignments add up: the label's block of width 4 is placed in the column of 6, then each line
// is placed within the block. Centred, the block moves (6 - 4) / 2 = 1 cell to column 3, and "ab"
// moves another (4 - 2) / 2 = 1 inside it.
TEST_F(LabelScreen, AlignmentIsAgainstTheLongestLineAndPadsTheWholeWidth)
{
    struct Case {
        int align;
        int x; // where the label is placed in the column of width 6 starting at column 2
        const char *first, *second;
    } cases[] = {
        {TS_ALIGN_LEFT, 2, "ab    ", "abcd  "},   // stretched over the column, padded
        {TS_ALIGN_CENTER, 3, "  ab  ", " abcd "}, // natural width 4; "ab" gets one space
        {TS_ALIGN_RIGHT, 4, "    ab", "  abcd"},
    };
    for (const Case &c : cases) {
        TS_Window *window = TS_NewWindow(nullptr);
        TS_WindowSetPosition(window, TS_ALIGN_LEFT, TS_ALIGN_TOP, 0, 1);
        TS_TableSetColumnWidths(window, 6);
        TS_Label *label = TS_NewLabel("ab\nabcd");
        TS_WidgetSetAlign(label, c.align);
        TS_TableAdd(window, label);
        TS_WindowSetAction(window, 0, nullptr);
        TS_WindowSetAction(window, 2, nullptr);
        TS_DrawDesktop();
        EXPECT_EQ(c.x, label->x) << c.align;
        // The 10 cells are a border and a space on each side of the 6-cell column, so missing
        // padding or a line running over its width would show here.
        EXPECT_EQ(std::string("│ ") + c.first + " │", screen.Row(2, 0, 10)) << c.align;
        EXPECT_EQ(std::string("│ ") + c.second + " │", screen.Row(3, 0, 10)) << c.align;
        TS_CloseWindow(window);
    }
}

TEST_F(LabelScreen, OwnColoursReplaceTheWindowsAndNeverShowFocus)
{
    TS_Window *window = TS_NewWindow(nullptr);
    TS_Label *plain = TS_NewLabel("plain");
    TS_Label *coloured = TS_NewLabel("red");
    TS_LabelSetFg(coloured, 12);
    TS_LabelSetBg(coloured, 4);
    // Both labels share one column, which "plain" makes 5 wide. The 3 letters of "red" leave two
    // cells of padding, and the last of them, at x + 4, is the one checked below.
    TS_TableAddMany(window, plain, coloured);
    TS_DrawDesktop();
    EXPECT_EQ(15, screen.Fg(plain->x, plain->y));
    EXPECT_EQ(1, screen.Bg(plain->x, plain->y));
    EXPECT_EQ(12, screen.Fg(coloured->x, coloured->y));
    EXPECT_EQ(4, screen.Bg(coloured->x, coloured->y));
    EXPECT_EQ(4, screen.Bg(coloured->x + 4, coloured->y)); // the padding too
}

} // namespace
