#include "ui/ts_utf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8Next, DecodesEachLengthAndAdvancesPastIt)
{
    struct Case {
        const char *bytes;
        int code_point;
        int length;
    } cases[] = {
        {"a", 'a', 1},
        {"", 0, 1}, // the terminator is returned and stepped over
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x94\x80", 0x2500, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF7\xBF\xBF\xBF", 0x1FFFFF, 4},
    };
    for (const Case &c : cases) {
        const char *p = c.bytes;
        EXPECT_EQ(TS_Utf8Next(&p), c.code_point) << c.bytes;
        EXPECT_EQ(p - c.bytes, c.length) << c.bytes;
    }
}

TEST(Utf8Next, MalformedSequenceYieldsZeroAndStaysPut)
{
    const char *cases[] = {
        "\xC3"
        "b",                // lead byte without its continuation
        "\xE2\x94",         // cut short by the terminator
        "\x80",             // stray continuation byte
        "\xF8\x80\x80\x80", // five-byte lead
        "\xFF",
    };
    for (const char *bytes : cases) {
        const char *p = bytes;
        EXPECT_EQ(TS_Utf8Next(&p), 0);
        EXPECT_EQ(p, bytes);
    }
}

TEST(Utf8Put, WritesShortestFormAndNothingBeyondTheRange)
{
    struct Case {
        int code_point;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, ""},
        {-1, ""},
    };
    for (const Case &c : cases) {
        char out[8] = {};
        char *end = TS_Utf8Put(out, c.code_point);
        EXPECT_EQ(std::string(out, end - out), c.bytes) << c.code_point;
        // Round trip through the decoder.
        if (!c.bytes.empty()) {
            const char *p = out;
            EXPECT_EQ(TS_Utf8Next(&p), c.code_point);
        }
    }
}

TEST(Utf8Length, CountsUntilTerminatorOrFirstMalformedSequence)
{
    EXPECT_EQ(TS_Utf8Length(""), 0);
    EXPECT_EQ(TS_Utf8Length("abc"), 3);
    EXPECT_EQ(TS_Utf8Length("\xC3\xA9t\xC3\xA9"), 3);
    EXPECT_EQ(TS_Utf8Length("a\xC3"
                            "b"),
              1);
}

TEST(Utf8Skip, StopsAtEndAndAtMalformedSequence)
{
    const char *text = "a\xC3\xA9z";
    EXPECT_EQ(TS_Utf8Skip(text, 0), text);
    EXPECT_EQ(TS_Utf8Skip(text, 2), text + 3);
    EXPECT_EQ(TS_Utf8Skip(text, 3), text + 4);
    EXPECT_EQ(TS_Utf8Skip(text, 10), text + 4); // at the terminator, not past it
    const char *broken = "ab\xC3";
    EXPECT_EQ(TS_Utf8Skip(broken, 5), broken + 2);
    char writable[] = "xy";
    EXPECT_EQ(TS_Utf8Skip(writable, 1), writable + 1);
}

TEST(GlyphForCodePoint, FindsCodePagePositionsOrMinusOne)
{
    struct Case {
        int code_point, glyph;
    } cases[] = {
        {0, 0},      {0xE9, 130}, {0x2500, 196}, {0x263A, 1},  {0x25BC, 31},  {0x2302, 127},
        {0xC7, 128}, {0xA0, 255}, {0xBF, 168},   {0x20AC, -1}, {0x1F600, -1}, {-5, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TS_GlyphForCodePoint(c.code_point), c.glyph) << std::hex << c.code_point;
    for (int c = 32; c <= 126; ++c)
        EXPECT_EQ(TS_GlyphForCodePoint(c), c);
}

TEST(CodePageTable, HoldsEachCodePointOnce)
{
    // Every position must be reachable from its own code point, or the screen harness could not
    // read text back faithfully.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(TS_GlyphForCodePoint(TS_CODE_PAGE_TABLE[i]), i) << i;
    // The lookup answers printable ASCII without the table: it must sit at its own positions.
    for (int c = 32; c <= 126; ++c)
        EXPECT_EQ(TS_CODE_PAGE_TABLE[c], c) << c;
}
