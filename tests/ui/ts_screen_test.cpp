/*
 * Draws into an in-memory 80 x 25 text screen and reads the cells back to check characters,
 * attributes and the cursor. The calls under test share the buffer, the current colours, the
 * cursor and a stack of clip areas, so a test sets the position and colours it depends on before
 * it draws. The checks run from single glyphs, wrapping and scrolling through clipping and UTF-8
 * text to frames, lines and scroll bars. Several tests create the buffer again halfway, so that
 * cells left by an earlier drawing cannot satisfy a later check.
 */
#include "ui/ts_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{

// Each test starts from a fresh, zero-filled buffer without opening a window.
class Screen : public ::testing::Test
{
  protected:
    void SetUp() override { TS_ScreenBufferCreate(); }
    void TearDown() override { TS_ScreenBufferFree(); }

    // A cell is two bytes, character then attribute, and a row is 160 bytes: cell (5, 5) has its
    // character at 5 * 160 + 10 = 810 and its attribute at 811. The coordinates are not checked,
    // so x must be 0-79 and y 0-24.
    static int Ch(int x, int y) { return TS_ScreenBuffer()[y * 160 + x * 2]; }
    static int Attr(int x, int y) { return TS_ScreenBuffer()[y * 160 + x * 2 + 1]; }
    // Characters of one row as bytes, with 0 shown as '.'.
    static std::string Row(int y, int x0 = 0, int x1 = 80)
    {
        // Column x1 is left out. Showing 0 as '.' tells a cell that was not drawn from one that
        // was drawn as a space.
        std::string s;
        for (int x = x0; x < x1; ++x)
            s += Ch(x, y) == 0 ? '.' : static_cast<char>(Ch(x, y));
        return s;
    }
    // Moves before every glyph, so the wrap after column 79 has no effect. Row 24 cannot be filled
    // this way, as a glyph in its last cell scrolls the screen.
    static void Fill(int y, char ch)
    {
        for (int x = 0; x < 80; ++x) {
            TS_MoveTo(x, y);
            TS_PutGlyph(ch);
        }
    }
    static std::pair<int, int> Pos()
    {
        int x, y;
        TS_GetPos(&x, &y);
        return {x, y};
    }
};

} // namespace

TEST_F(Screen, FreshBufferIsZeroFilledWithStartState)
{
    // 80 columns * 25 rows * 2 bytes = 4000.
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(TS_ScreenBuffer()[i], 0);
    TS_SavedColours saved;
    TS_SaveColours(&saved);
    EXPECT_EQ(saved.fg, 7);
    EXPECT_EQ(saved.bg, 0);
    EXPECT_EQ(Pos(), std::make_pair(0, 0));
}

TEST_F(Screen, AttributeCombinesColoursAndBlink)
{
    TS_SetFg(14);
    TS_SetBg(1, 1);
    TS_MoveTo(5, 5);
    TS_PutGlyph('x');
    EXPECT_EQ(Ch(5, 5), 'x');
    // Blink is bit 7, the background 1 sits in bits 4-6 and the foreground 14 in the low four
    // bits: 0x80 + 0x10 + 0x0E = 0x9E.
    EXPECT_EQ(Attr(5, 5), 0x80 | 0x10 | 14);
    TS_SavedColours saved;
    TS_SaveColours(&saved);
    // The saved background carries blink as 8 on top of the colour: 8 + 1 = 9. Restoring it must
    // therefore bring blink back too, which the 0x9E of 'y' shows.
    EXPECT_EQ(saved.bg, 9);
    TS_SetFg(2);
    TS_SetBg(3, 0);
    TS_RestoreColours(&saved);
    TS_PutGlyph('y');
    EXPECT_EQ(Attr(6, 5), 0x9E);
}

TEST_F(Screen, GlyphAtLastColumnWrapsToNextRow)
{
    TS_MoveTo(79, 3);
    TS_PutGlyph('A');
    EXPECT_EQ(Ch(79, 3), 'A');
    EXPECT_EQ(Pos(), std::make_pair(0, 4));
}

TEST_F(Screen, GlyphAtBottomRightScrollsWholeScreen)
{
    // Row r holds letter 'a' + r; row 24 all but its last cell.
    for (int y = 0; y < 24; ++y)
        Fill(y, 'a' + y);
    // Stops at column 78, because a glyph at column 79 would scroll before the colours below are
    // set.
    for (int x = 0; x < 79; ++x) {
        TS_MoveTo(x, 24);
        TS_PutGlyph('z');
    }
    TS_SetFg(4);
    TS_SetBg(2, 0);
    TS_MoveTo(79, 24);
    TS_PutGlyph('Z');
    EXPECT_EQ(Pos(), std::make_pair(0, 24));
    // Row 0 with its 'a' is lost and the others move up by one: 'b' from row 1 to row 0, 'x' from
    // row 23 to row 22.
    EXPECT_EQ(Row(0), std::string(80, 'b'));
    EXPECT_EQ(Row(22), std::string(80, 'x'));
    EXPECT_EQ(Row(23), std::string(79, 'z') + "Z");
    // The row that comes in holds spaces rather than zeros, in the current colours: background 2
    // and foreground 4 make 0x24.
    EXPECT_EQ(Row(24), std::string(80, ' '));
    EXPECT_EQ(Attr(0, 24), 0x24);
    EXPECT_EQ(Attr(79, 24), 0x24);
}

TEST_F(Screen, ControlCharactersMoveTheCursor)
{
    TS_MoveTo(0, 2);
    TS_PutControl(8);
    // Backspace at column 0 stays there and does not go back to the row above.
    EXPECT_EQ(Pos(), std::make_pair(0, 2));
    TS_MoveTo(10, 2);
    TS_PutControl(8);
    EXPECT_EQ(Pos(), std::make_pair(9, 2));
    TS_PutControl(10);
    EXPECT_EQ(Pos(), std::make_pair(0, 3));
    // A code without a cursor movement of its own is drawn as a glyph.
    TS_PutControl(1);
    EXPECT_EQ(Ch(0, 3), 1);
    // Backspace moved over row 2 without writing to it; an erasing one would have left a space
    // here.
    EXPECT_EQ(Row(2, 0, 12), "............");
}

TEST_F(Screen, PutLineEndsWithNewLineAndScrollsOnLastRow)
{
    TS_MoveTo(0, 0);
    // The backspace puts the cursor on 'b' and 'c' overwrites it, giving "ac". After 'd' on row 1
    // the closing new line leads to row 2.
    TS_PutLine("ab\bc\nd");
    EXPECT_EQ(Row(0, 0, 3), "ac.");
    EXPECT_EQ(Row(1, 0, 2), "d.");
    EXPECT_EQ(Pos(), std::make_pair(0, 2));
    TS_MoveTo(0, 24);
    // The closing new line on row 24 scrolls, so "last" ends on row 23 and the "d" of row 1 on row
    // 0.
    TS_PutLine("last");
    EXPECT_EQ(Row(23, 0, 5), "last."); // row 24 was still zero-filled
    EXPECT_EQ(Row(0, 0, 2), "d.");
    EXPECT_EQ(Pos(), std::make_pair(0, 24));
}

TEST_F(Screen, WritesOutsideTheScreenAreIgnored)
{
    // Column 80 of row 0 would have the same buffer offset as column 0 of row 1, and row 25 starts
    // just past the end, so x and y have to be checked separately, not just the offset.
    const int positions[][2] = {{-1, 0}, {80, 0}, {0, -1}, {0, 25}, {200, 200}};
    for (const auto &p : positions) {
        TS_MoveTo(p[0], p[1]);
        TS_PutGlyph('#');
    }
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(TS_ScreenBuffer()[i], 0) << i;
}

TEST_F(Screen, ClipPushIntersectsAndPopStopsAtBase)
{
    TS_ClipReset();
    TS_ClipPush(10, 20, 5, 8);
    TS_ClipPush(0, 15, 0, 25);
    const TS_ClipArea *top = TS_ClipTop();
    // Areas are half-open, x0 to x1 - 1. Columns 10-20 and 0-15 meet in 10-15, rows 5-8 and 0-25
    // in 5-8.
    EXPECT_EQ((std::array<int, 4>{top->x0, top->x1, top->y0, top->y1}),
              (std::array<int, 4>{10, 15, 5, 8}));
    TS_ClipPop();
    TS_ClipPop();
    top = TS_ClipTop();
    EXPECT_EQ((std::array<int, 4>{top->x0, top->x1, top->y0, top->y1}),
              (std::array<int, 4>{0, 80, 0, 25}));
    // One pop more than there were pushes leaves the base area in place, the same object with
    // nothing below it.
    TS_ClipPop();
    EXPECT_EQ(TS_ClipTop(), top);
    EXPECT_EQ(top->next, nullptr);
}

TEST_F(Screen, EmptyClipAreaSuppressesDrawing)
{
    TS_ClipPush(10, 20, 5, 8);
    TS_ClipPush(30, 40, 0, 25); // no overlap
    TS_MoveTo(0, 6);
    TS_DrawText("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    // The frame covers columns 0-49 and so crosses both areas; drawing that honoured just one of
    // them would leave marks.
    TS_DrawFrame("T", 0, 0, 50, 20);
    TS_ClipPop();
    TS_ClipPop();
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(TS_ScreenBuffer()[i], 0) << i;
}

TEST_F(Screen, DrawTextAtRowEndClipsAfterWrap)
{
    TS_MoveTo(78, 3);
    TS_DrawText("Tab");
    EXPECT_EQ(Ch(78, 3), 'T');
    EXPECT_EQ(Ch(79, 3), 'a');
    EXPECT_EQ(Row(4, 0, 3), "...");
    // Unlike TS_PutGlyph, the text does not wrap at column 79: 'b' falls on column 80, is dropped,
    // and the cursor still counts it, 78 + 3 = 81.
    EXPECT_EQ(Pos(), std::make_pair(81, 3));
}

TEST_F(Screen, ClippedStringsHonourColumnsAndRowsAndMoveCursorAnyway)
{
    TS_ClipPush(5, 8, 2, 3);
    TS_MoveTo(3, 2);
    TS_DrawGlyphs("abcdefg");
    // 'a' starts at column 3, so columns 5-7 receive 'c', 'd' and 'e'. The cursor moves by the
    // full seven characters to 10.
    EXPECT_EQ(Row(2, 0, 10), ".....cde..");
    EXPECT_EQ(Pos(), std::make_pair(10, 2));
    TS_MoveTo(3, 4); // row outside the area
    TS_DrawText("\xC3\xA9tude");
    EXPECT_EQ(Row(4), std::string(80, '.'));
    // Five code points in six bytes: the cursor moves by code points, 3 + 5 = 8.
    EXPECT_EQ(Pos(), std::make_pair(8, 4));
    TS_ClipPop();
}

TEST_F(Screen, DrawTextMapsCodePointsAndStopsAtMalformedBytes)
{
    TS_MoveTo(0, 1);
    TS_DrawText("\xC3\xA9\xE2\x94\x80\xE2\x98\xBA\xE2\x82\xAC!");
    EXPECT_EQ(Ch(0, 1), 130);
    EXPECT_EQ(Ch(1, 1), 196);
    EXPECT_EQ(Ch(2, 1), 1);
    EXPECT_EQ(Ch(3, 1), 168); // the euro sign has no glyph
    EXPECT_EQ(Ch(4, 1), '!');
    TS_MoveTo(0, 2);
    // The literal is split because the hex escape would otherwise swallow 'b' and 'c' as digits.
    // 0xC3 needs a continuation byte, 'b' is none, and the text ends after 'a'.
    TS_DrawText("a\xC3"
                "bc");
    EXPECT_EQ(Row(2, 0, 3), "a..");
    EXPECT_EQ(Pos(), std::make_pair(1, 2));
}

TEST_F(Screen, DrawTextFitCutsAtWholeCodePointsAndPadsToItsCells)
{
    struct Case {
        const char *text;
        int cells;
        const char *row;  // the cells from column 2 as code page bytes, '.' never drawn
        bool cut = false; // drawn by TS_DrawTextCut, which marks a cut text
    };
    // Widths count code points, not bytes: four cells of the first text take six bytes. A cut text
    // gives its last cell to the mark, so "abcdef" in four cells keeps three letters, while "abcd"
    // keeps all four.
    const Case cases[] = {
        {"ab\u00fc\u00e9cd", 4, "ab\x81\x82.."}, // cut after the second two-byte letter
        {"ab", 4, "ab  .."},                     // padded with spaces
        {"abc", 0, "......"},                    // no cells, nothing drawn
        {"abc", -3, "......"},
        {"\u00fc\xff\xfe", 4, "\x81   .."}, // a malformed sequence ends the text
        {"abcdef", 4, "abc\xaf..", true},   // the last cell says that more follows
        {"ab\u00fc\u00e9cd", 3, "ab\xaf...", true},
        {"abcd", 4, "abcd..", true}, // a text that fits is not marked
        {"ab", 4, "ab  ..", true},
        {"abc", 0, "......", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TS_ScreenBufferCreate();
        TS_MoveTo(2, 3);
        if (c.cut)
            TS_DrawTextCut(c.text, c.cells);
        else
            TS_DrawTextFit(c.text, c.cells);
        EXPECT_EQ(Row(3, 2, 8), c.row);
        // The cursor ends after the full width even when the text is shorter, and a negative width
        // counts as 0.
        EXPECT_EQ(Pos(), std::make_pair(2 + (c.cells > 0 ? c.cells : 0), 3));
        EXPECT_EQ(Row(3, 0, 2), "..");
    }
}

TEST_F(Screen, DrawGlyphsWritesRawBytesAndControls)
{
    TS_MoveTo(0, 0);
    TS_DrawGlyphs("\x1b\x07\xdb");
    // Bytes that are control codes elsewhere are drawn as glyphs here, without being decoded as
    // UTF-8.
    EXPECT_EQ(Ch(0, 0), 27);
    EXPECT_EQ(Ch(1, 0), 7);
    EXPECT_EQ(Ch(2, 0), 219);
}

TEST_F(Screen, FrameWithTitleHasBarSeparatorAndShadow)
{
    TS_SetFg(15);
    TS_SetBg(1, 0);
    // Columns 2-9, rows 1-6. The title starts at 2 + (8 - 2) / 2 = column 5.
    TS_DrawFrame("Hi", 2, 1, 8, 6);
    // Rows 1-6: top, title bar, separator, middle, middle, bottom.
    EXPECT_EQ(Row(1, 2, 10), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(Row(2, 2, 10), "\xB3  Hi  \xB3"); // centred on the whole width
    EXPECT_EQ(Row(3, 2, 10), "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xB4");
    EXPECT_EQ(Row(4, 2, 10), "\xB3      \xB3");
    EXPECT_EQ(Row(6, 2, 10), "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
    EXPECT_EQ(Attr(2, 1), 0x1B); // bright cyan on the caller's blue
    EXPECT_EQ(Attr(3, 2), 0x71); // title bar: blue on grey
    EXPECT_EQ(Attr(8, 2), 0x71);
    EXPECT_EQ(Attr(9, 2), 0x1B);
    // Shadow: row 7 from column 4 to 11, columns 10-11 from row 2 to 7; characters kept.
    for (int x = 0; x < 14; ++x)
        EXPECT_EQ(Attr(x, 7), x >= 4 && x <= 11 ? 8 : 0) << x;
    for (int y = 0; y < 9; ++y) {
        EXPECT_EQ(Attr(10, y), y >= 2 && y <= 7 ? 8 : 0) << y;
        EXPECT_EQ(Attr(11, y), y >= 2 && y <= 7 ? 8 : 0) << y;
        EXPECT_EQ(Attr(12, y), 0) << y;
    }
    EXPECT_EQ(Ch(10, 3), 0);
    TS_SavedColours saved;
    TS_SaveColours(&saved);
    // The frame draws in colours of its own and must hand the caller's back.
    EXPECT_EQ(saved.fg, 15);
    EXPECT_EQ(saved.bg, 1);
}

TEST_F(Screen, FrameTitleWiderThanFrameLeavesBarEmpty)
{
    // Twelve characters do not fit in ten columns, so the title is left out whole, not cut; the
    // bar keeps its colours.
    TS_DrawFrame("twelve chars", 0, 0, 10, 5);
    EXPECT_EQ(Row(1, 0, 10), "\xB3        \xB3");
    EXPECT_EQ(Attr(1, 1), 0x71);
    TS_ScreenBufferCreate();
    TS_DrawFrame("ten chars!", 0, 0, 10, 5); // as wide as the frame: drawn over the sides
    EXPECT_EQ(Row(1, 0, 10), "ten chars!");
}

TEST_F(Screen, FrameWithoutTitleHasNoSeparatorRow)
{
    TS_DrawFrame(nullptr, 0, 0, 4, 4);
    EXPECT_EQ(Row(2, 0, 4), "\xB3  \xB3");
    EXPECT_EQ(Attr(1, 1), 0x0B);
}

TEST_F(Screen, FrameFillingTheScreenDoesNotScroll)
{
    // The corner at (79, 24) must be written without the scroll that TS_PutGlyph does there. A
    // scroll would put the side 179 of row 1 at (0, 0) in place of the corner 218.
    TS_DrawFrame("Full", 0, 0, 80, 25);
    EXPECT_EQ(Ch(0, 0), 218);
    EXPECT_EQ(Ch(79, 0), 191);
    EXPECT_EQ(Ch(0, 24), 192);
    EXPECT_EQ(Ch(79, 24), 217);
    EXPECT_EQ(Ch(1, 24), 196);
    TS_MoveTo(0, 24);
    TS_DrawHScrollBar(0, 24, 80, 0, 0); // its right arrow sits in the last cell too
    EXPECT_EQ(Ch(0, 0), 218);
    EXPECT_EQ(Ch(79, 24), 26);
}

TEST_F(Screen, FrameIsClippedCellByCell)
{
    TS_ClipPush(0, 3, 0, 2);
    TS_DrawFrame(nullptr, 1, 0, 6, 4);
    TS_ClipPop();
    // The area holds columns 0-2 and rows 0-1, so just the corner and one cell of the top edge
    // remain.
    EXPECT_EQ(Row(0, 0, 8), ".\xDA\xC4.....");
    EXPECT_EQ(Row(1, 0, 8), ".\xB3 .....");
    EXPECT_EQ(Row(3, 0, 8), "........");
    EXPECT_EQ(Attr(7, 1), 0); // shadow outside the area is not drawn
}

TEST_F(Screen, HorizLineJoinsFrameSidesAndKeepsLabels)
{
    TS_DrawFrame(nullptr, 0, 0, 12, 5);
    TS_SetFg(10);
    TS_SetBg(1, 0);
    TS_MoveTo(3, 2);
    TS_DrawText("Lbl");
    TS_SetFg(7);
    TS_SetBg(0, 0);
    // Sides 179 become the joints 195 and 180, and blanks become 196. The label's letters keep
    // both character and colours: 0x1A is 10 on 1.
    TS_DrawHorizLine(0, 2, 12);
    EXPECT_EQ(Row(2, 0, 12), "\xC3\xC4\xC4Lbl\xC4\xC4\xC4\xC4\xC4\xB4");
    for (int x = 3; x < 6; ++x)
        EXPECT_EQ(Attr(x, 2), 0x1A);
    EXPECT_EQ(Attr(1, 2), 0x0B);
    EXPECT_EQ(Attr(11, 2), 0x0B);
    // A row outside the clip area, and cells that are not a frame's middle row, stay.
    TS_ClipPush(0, 80, 0, 2);
    TS_DrawHorizLine(0, 3, 12);
    TS_ClipPop();
    EXPECT_EQ(Ch(0, 3), 179);
    // Row 0 has corners where a joint would go, and they must not be replaced.
    TS_DrawHorizLine(0, 0, 12);
    EXPECT_EQ(Ch(0, 0), 218);
    EXPECT_EQ(Ch(5, 0), 196);
}

TEST_F(Screen, HorizontalScrollBarPlacesKnob)
{
    struct Case {
        // The ten cells are two arrows and a track at indexes 1-8. Position 25 of 50 puts the knob
        // at index 4, 50 of 50 at 8; a range of 0 puts it at 1 whatever the position.
        int pos, range, knob;
    } cases[] = {{0, 0, 1}, {0, 50, 1}, {25, 50, 4}, {50, 50, 8}, {7, 0, 1}};
    for (const Case &c : cases) {
        TS_ScreenBufferCreate();
        TS_DrawHScrollBar(10, 4, 10, c.pos, c.range);
        std::string expect = "\x1b" + std::string(8, '\xB1') + "\x1a";
        expect[c.knob] = '\xDB';
        EXPECT_EQ(Row(4, 10, 20), expect) << c.pos << "/" << c.range;
        EXPECT_EQ(Attr(10, 4), 0x70);
        EXPECT_EQ(Attr(15, 4), 0x70);
    }
}

TEST_F(Screen, VerticalScrollBarPlacesKnobAndClips)
{
    // Arrows take rows 2 and 7 and the track rows 3-6, so position 3 of 3 puts the knob on row 6.
    TS_DrawVScrollBar(30, 2, 6, 3, 3);
    std::string column;
    for (int y = 2; y < 8; ++y)
        column += static_cast<char>(Ch(30, y));
    EXPECT_EQ(column, "\x18\xB1\xB1\xB1\xDB\x19");
    TS_ScreenBufferCreate();
    TS_ClipPush(0, 80, 3, 5); // arrows drawn with the column inside, track cut to rows 3-4
    TS_DrawVScrollBar(30, 2, 6, 0, 3);
    TS_ClipPop();
    column.clear();
    for (int y = 2; y < 8; ++y)
        column += Ch(30, y) == 0 ? '.' : static_cast<char>(Ch(30, y));
    EXPECT_EQ(column, "\x18\xDB\xB1..\x19");
    TS_ScreenBufferCreate();
    // The area ends at column 29, so the bar's column is outside and the arrows go as well.
    TS_ClipPush(0, 30, 0, 25);
    TS_DrawVScrollBar(30, 2, 6, 0, 3);
    TS_ClipPop();
    for (int y = 0; y < 25; ++y)
        EXPECT_EQ(Ch(30, y), 0);
}
