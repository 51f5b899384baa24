// The text conversions of the platform layer: the same contract on both systems (the Windows
// side answers through the system's conversion calls, the POSIX side through its own code).
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::u16string ToUtf16(const char *in, int *count)
{
    *count = PL_Utf8ToUtf16(in, nullptr, 0);
    if (*count == 0) {
        return u"<invalid>";
    }
    std::vector<char16_t> out(static_cast<size_t>(*count));
    EXPECT_EQ(PL_Utf8ToUtf16(in, out.data(), *count), *count);
    return std::u16string(out.data());
}

TEST(PlatformText, Utf8ToUtf16ConvertsEveryLengthAndCountsTheTerminator)
{
    struct Case {
        const char *utf8;
        std::u16string utf16;
        int count;
    } cases[] = {
        {"", u"", 1},
        {"plain", u"plain", 6},
        {"\xC3\xA9", u"\u00e9", 2},
        {"\xE2\x82\xAC", u"\u20ac", 2},
        {"\xEF\xBF\xBF", u"\uffff", 2},
        {"\xF0\x9F\x8E\xAE!", u"\U0001F3AE!", 4}, // a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", 3},
    };
    for (const Case &c : cases) {
        int count = 0;
        EXPECT_EQ(ToUtf16(c.utf8, &count), c.utf16) << c.utf8;
        EXPECT_EQ(count, c.count) << c.utf8;
    }
}

TEST(PlatformText, Utf8ToUtf16RejectsMalformedInput)
{
    const char *cases[] = {
        "\x80",             // continuation without a lead
        "a\xC3",            // cut short by the terminator
        "\xC3(",            // bad continuation
        "\xC0\x80",         // overlong NUL
        "\xE0\x80\xAF",     // overlong three-byte form
        "\xF0\x80\x80\xAF", // overlong four-byte form
        "\xED\xA0\x80",     // an encoded surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF5\x80\x80\x80", // lead byte that never occurs
        "\xFF",
    };
    for (const char *bad : cases) {
        char16_t out[8];
        EXPECT_EQ(PL_Utf8ToUtf16(bad, nullptr, 0), 0) << bad;
        EXPECT_EQ(PL_Utf8ToUtf16(bad, out, 8), 0) << bad;
    }
    char16_t small[3];
    EXPECT_EQ(PL_Utf8ToUtf16("four", small, 3), 0) << "buffer too small";
    EXPECT_EQ(PL_Utf8ToUtf16(nullptr, nullptr, 0), 0);
}

TEST(PlatformText, Utf16ToUtf8RoundTripsPairsAndRejectsLoneSurrogates)
{
    const char16_t good[] = u"a\u00e9\u20ac\U0001F3AE";
    int count = PL_Utf16ToUtf8(good, nullptr, 0);
    ASSERT_EQ(count, 1 + 2 + 3 + 4 + 1);
    std::vector<char> out(static_cast<size_t>(count));
    ASSERT_EQ(PL_Utf16ToUtf8(good, out.data(), count), count);
    EXPECT_STREQ(out.data(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAE");
    EXPECT_EQ(PL_Utf16ToUtf8(good, out.data(), count - 1), 0) << "buffer too small";

    const char16_t lone_high[] = {u'a', 0xD83C, u'b', 0};
    const char16_t high_at_end[] = {u'a', 0xD83C, 0};
    const char16_t lone_low[] = {0xDF2E, u'a', 0};
    const char16_t reversed[] = {0xDF2E, 0xD83C, 0};
    for (const char16_t *bad : {lone_high, high_at_end, lone_low, reversed}) {
        EXPECT_EQ(PL_Utf16ToUtf8(bad, nullptr, 0), 0);
    }
}

} // namespace
