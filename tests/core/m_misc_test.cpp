#include "core/m_misc.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <filesystem>
#include <functional>
#if FENLOW_TESTS_POSIX
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "core/m_argv.h"
#include "tests/support/fixtures.h"

namespace
{

// The strings are released with free, as the default deleter of unique_ptr would call delete on
// them.
struct FreeDeleter {
    void operator()(void *p) const { free(p); }
};
using Owned = std::unique_ptr<char, FreeDeleter>;

// Takes ownership of s and returns a copy. The owner is set up first, so the block is released
// even if making the copy throws, and null is mapped to a text because std::string cannot be built
// from it.
std::string Take(char *s)
{
    Owned owned(s);
    return s != nullptr ? std::string(s) : std::string("<none>");
}

TEST(Bounded, CopyReportsWhetherTheSourceFitted)
{
    char buf[8];
    memset(buf, '#', sizeof(buf));
    // The size counts the terminator. With 4, "abcdef" is cut to three characters and the result
    // is 0, while "abc" fills the four bytes exactly and gives 1.
    EXPECT_EQ(M_CopyBounded(buf, "abcdef", 4), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], '#') << "nothing written past size";
    EXPECT_EQ(M_CopyBounded(buf, "abc", 4), 1);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(M_CopyBounded(buf, "", 1), 1);
    EXPECT_STREQ(buf, "");

    memcpy(buf, "keep", 5);
    // Size 0 has no room even for a terminator, so the buffer stays untouched and the result is
    // the same as for a cut.
    EXPECT_EQ(M_CopyBounded(buf, "x", 0), 0);
    EXPECT_STREQ(buf, "keep");
}

TEST(Bounded, AppendStaysWithinSizeAndReportsCuts)
{
    char buf[8] = "1234567";
    EXPECT_EQ(M_AppendBounded(buf, "x", 8), 0) << "destination already full";
    EXPECT_STREQ(buf, "1234567");

    char small[8] = "ab";
    EXPECT_EQ(M_AppendBounded(small, "cd", 8), 1);
    EXPECT_STREQ(small, "abcd");
    // Size 8 allows seven characters and four are in use, so "efg" is added and "hij" is dropped.
    EXPECT_EQ(M_AppendBounded(small, "efghij", 8), 0);
    EXPECT_STREQ(small, "abcdefg");

    // No terminator lies within the size, so the search for the end must stop after four bytes and
    // nothing may be written. The check uses memcmp because the array is not a string.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(M_AppendBounded(unterminated, "x", 4), 0);
    EXPECT_EQ(memcmp(unterminated, "abcd", 4), 0);
}

TEST(Format, CutsToSizeMinusOneAndReportsBytesStored)
{
    char buf[16];
    // The standard snprintf would return 9, the length wanted. M_Format returns 4, the bytes
    // really stored without the terminator, so its result can serve as an offset into the buffer.
    EXPECT_EQ(M_Format(buf, 5, "%s-%i", "abcd", 1234), 4); // 9 bytes wanted
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(M_Format(buf, sizeof(buf), "%zu:%s", static_cast<size_t>(7), "ok"), 4);
    EXPECT_STREQ(buf, "7:ok");
    memcpy(buf, "same", 5);
    EXPECT_EQ(M_Format(buf, 0, "%s", "ignored"), 0);
    EXPECT_STREQ(buf, "same");

    // The fatal-error box holds the first 511 bytes of a longer message.
    std::string text(600, 'm');
    char box[512];
    EXPECT_EQ(M_Format(box, sizeof(box), "%s", text.c_str()), 511);
    EXPECT_EQ(strlen(box), 511u);
}

TEST(Strings, PrefixSuffixLowerCaseAndDuplicate)
{
    EXPECT_EQ(M_HasPrefix("fenlow-vorn", "fenlow"), 1);
    EXPECT_EQ(M_HasPrefix("fen", "fenlow"), 0);
    EXPECT_EQ(M_HasPrefix("Fenlow", "fenlow"), 0) << "case-sensitive";
    EXPECT_EQ(M_HasPrefix("x", ""), 1);
    EXPECT_EQ(M_HasSuffix("setup.exe", ".exe"), 1);
    // The text is shorter than the suffix. Comparing from text length minus suffix length, 3 - 4,
    // would begin before the text, so the lengths have to be checked first.
    EXPECT_EQ(M_HasSuffix("exe", ".exe"), 0);
    EXPECT_EQ(M_HasSuffix("setup.EXE", ".exe"), 0);

    char text[] = "MiXeD Case 123 \xC3\x84";
    M_LowerCaseInPlace(text);
    EXPECT_STREQ(text, "mixed case 123 \xC3\x84") << "only ASCII letters change";

    EXPECT_EQ(Take(M_DupString("copy me")), "copy me");
    EXPECT_EQ(Take(M_DupString("")), "");

    EXPECT_EQ(M_StringEqualIgnoringCase("-CONFIG", "-config"), 1);
    EXPECT_EQ(M_StringEqualIgnoringCase("", ""), 1);
    EXPECT_EQ(M_StringEqualIgnoringCase("-config", "-configs"), 0) << "a prefix is not equal";
    EXPECT_EQ(M_StringEqualIgnoringCase("-configs", "-config"), 0);
    // These bytes are the capital and small A with diaeresis in UTF-8, which a comparison that
    // followed the language's own letter rules would treat as equal.
    EXPECT_EQ(M_StringEqualIgnoringCase("\xC3\x84", "\xC3\xA4"), 0) << "only ASCII letters fold";
}

TEST(Strings, JoinConcatenatesInOrderAndStopsAtAMissingEntry)
{
    // An empty entry adds nothing and does not end the join, so "d" still arrives. Only a null
    // entry ends it.
    EXPECT_EQ(Take(M_StringJoin("a", "/", "bc", "", "d")), "a/bcd");
    EXPECT_EQ(Take(M_StringJoin("only")), "only");
    EXPECT_EQ(Take(M_StringJoin("x", "y", nullptr, "ignored")), "xy");
}

TEST(Strings, ReplaceEveryOccurrenceLeftToRightWithoutOverlap)
{
    // In "aaa" the match at 0 is replaced and the search goes on at 2, where a single "a" is left
    // over, giving "xyza". In the last case the replacement contains the needle, so text already
    // put in must not be searched again. Percent signs pass through as plain text.
    struct Case {
        const char *text, *needle, *replacement, *expected;
    } cases[] = {
        {"Fenlow Vorn Setup ver 7.0.0", "Vorn", "Quolm", "Fenlow Quolm Setup ver 7.0.0"},
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "xyz", "xyza"},
        {"a.b.c", ".", "", "abc"},
        {"none here", "zz", "y", "none here"},
        {"%s%s", "%s", "%%s", "%%s%%s"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Take(M_StringReplace(c.text, c.needle, c.replacement)), c.expected) << c.text;
    }
}

TEST(Paths, FileNameAndDirectoryAcceptBothSeparators)
{
    // The last separator of either kind splits the path. With nothing before it the directory is
    // empty, as for "/top", and with no separator at all it is ".". A trailing separator leaves an
    // empty file name.
    struct Case {
        const char *path, *file_name, *directory;
    } cases[] = {
        {"setup.exe", "setup.exe", "."},
        {"C:\\g\\setup.exe", "setup.exe", "C:\\g"},
        {"C:\\g/x\\y.cfg", "y.cfg", "C:\\g/x"},
        {"/usr/share/games/", "", "/usr/share/games"},
        {"/a\\b/c", "c", "/a\\b"},
        {"/top", "top", ""},
        {"", "", "."},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(M_PathFileName(c.path), c.file_name) << c.path;
        EXPECT_EQ(Take(M_PathDirectory(c.path)), c.directory) << c.path;
    }
}

TEST(Conversion, RoundTripsAndRejectsMalformedText)
{
    // The text holds UTF-8 sequences of two, three and four bytes. The last one needs two char16_t
    // units, so the round trip also covers surrogate pairs.
    const char *text = "Fenlow \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAE";
    char16_t *wide = ConvertMultiByteToWide(text);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"Fenlow \u00e9\u20ac\U0001F3AE");
    EXPECT_EQ(Take(ConvertWideToMultiByte(wide)), text);
    free(wide);

    ::testing::internal::CaptureStdout();
    // Cleared first, so that EINVAL can only come from the call that follows.
    errno = 0;
    EXPECT_EQ(ConvertMultiByteToWide("bad \xC3("), nullptr);
    EXPECT_EQ(errno, EINVAL);
    // 0xD800 is the first half of a surrogate pair and "b" is no second half, so the text has no
    // valid encoding.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    errno = 0;
    EXPECT_EQ(ConvertWideToMultiByte(lone), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ConvertMultiByteToWide: Failed to convert path to wide encoding.\n"
              "ConvertWideToMultiByte: Failed to convert path to multibyte encoding.\n");
}

TEST(Files, WriteWholeFileOpenStreamLengthAndDelete)
{
    fixtures::TempDir dir;
    std::string path = dir.file("data.bin");
    // The zero byte shows that the length comes from the argument, since strlen would give 1. The
    // newline would become two bytes on Windows if the file were written in text mode.
    const char bytes[] = {'a', '\0', 'b', '\n', 'c'};
    ASSERT_EQ(M_WriteWholeFile(path.c_str(), bytes, sizeof(bytes)), 1);
    EXPECT_EQ(fixtures::ReadFile(path), std::string(bytes, sizeof(bytes)));

    FILE *stream = M_OpenFile(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    // Moves the position to 1, so a length routine that seeks to the end and then returns to the
    // start, or not at all, is caught by ftell below.
    ASSERT_EQ(fgetc(stream), 'a');
    EXPECT_EQ(M_StreamLength(stream), 5);
    EXPECT_EQ(ftell(stream), 1) << "position kept";
    fclose(stream);

    EXPECT_EQ(M_WriteWholeFile(dir.file("no/such/dir/f").c_str(), bytes, 1), 0);
    EXPECT_EQ(M_OpenFile(dir.file("absent").c_str(), "r"), nullptr);

    // Success is 0 here, the opposite of M_WriteWholeFile, which returns 1.
    EXPECT_EQ(M_DeleteFile(path.c_str()), 0);
    EXPECT_FALSE(fixtures::FileExists(path));
    EXPECT_NE(M_DeleteFile(path.c_str()), 0);
}

// A device that is always full exists only on POSIX.
#if FENLOW_TESTS_POSIX
TEST(Files, WriteWholeFileReportsAShortWrite)
{
    struct stat info;
    if (stat("/dev/full", &info) != 0) {
        GTEST_SKIP() << "no /dev/full here";
    }
    const char bytes[] = "does not fit";
    // The device opens normally and refuses the data. Behind a stdio buffer, a refusal of 13 bytes
    // may show only at the flush or close, so those results matter as much as that of the write.
    EXPECT_EQ(M_WriteWholeFile("/dev/full", bytes, sizeof(bytes)), 0);
}
#endif

TEST(Files, CreateDirectoryIgnoresFailuresAndReadableCountsDirectories)
{
    fixtures::TempDir dir;
    std::string sub = dir.file("music");
    M_CreateDirectory(sub.c_str());
    M_CreateDirectory(sub.c_str());             // exists: ignored
    M_CreateDirectory(dir.file("a/b").c_str()); // missing parent: ignored
    struct stat info;
    ASSERT_EQ(stat(sub.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));

    ASSERT_TRUE(fixtures::WriteFile(dir.file("f.cfg"), "x"));
    EXPECT_EQ(M_FileReadable(dir.file("f.cfg").c_str()), 1);
    // A folder counts as readable too, so a result of 1 does not prove that a regular file is
    // there.
    EXPECT_EQ(M_FileReadable(sub.c_str()), 1);
    EXPECT_EQ(M_FileReadable(dir.file("missing.cfg").c_str()), 0);
}

TEST(Files, FindFileAnyCaseTriesTheFiveSpellingsOfTheFileName)
{
    // The directory part, never changed, is in mixed case and holds a dot on purpose.
    struct Case {
        // The cases cover the name as asked, all lower case, all upper case, upper case with a
        // lower-case extension, and a capital first letter with the rest in lower case.
        const char *stored, *asked, *found;
    } cases[] = {
        {"VORN2.WAD", "VORN2.WAD", "VORN2.WAD"}, {"vorn2.wad", "VORN2.WAD", "vorn2.wad"},
        {"VORN2.WAD", "vorn2.wad", "VORN2.WAD"}, {"VORN2.wad", "vorn2.WAD", "VORN2.wad"},
        {"Vorn2.wad", "VORN2.WAD", "Vorn2.wad"}, {"Vorn2.Wad", "Vorn2.Wad", "Vorn2.Wad"},
        {"README", "readme", "README"},          {"Readme", "README", "Readme"},
    };
    for (const Case &c : cases) {
        // Each case needs an empty folder, since a spelling left by an earlier one could be found
        // instead.
        fixtures::TempDir dir;
        std::string folder = dir.file("Data.Dir");
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        ASSERT_TRUE(fixtures::WriteFile(folder + "/" + c.stored, "IWAD"));
        // Windows file names ignore letter case: the name as asked opens.
        const char *found = FENLOW_TESTS_WIN32 ? c.asked : c.found;
        EXPECT_EQ(Take(M_FindFileAnyCase((folder + "/" + c.asked).c_str())), folder + "/" + found)
            << c.stored << " asked as " << c.asked;
    }
}

TEST(Files, FindFileAnyCaseFindsNoOtherSpelling)
{
    struct Case {
        const char *stored, *asked;
        // Says whether the two names differ in letter case alone. The ".bak" name differs by more,
        // so it must stay unfound on Windows as well.
        bool same_ignoring_case;
    } cases[] = {
        {"Vorn2.Wad", "VORN2.WAD", true}, // mixed case is none of the five
        {"vORN2.WAD", "vorn2.wad", true},
        {"VORN2.wad", "vorn2.wad.bak", false},
    };
    for (const Case &c : cases) {
        fixtures::TempDir dir;
        ASSERT_TRUE(fixtures::WriteFile(dir.file(c.stored), "IWAD"));
        // Windows file names ignore letter case: the name as asked opens.
        EXPECT_EQ(Take(M_FindFileAnyCase(dir.file(c.asked).c_str())),
                  FENLOW_TESTS_WIN32 && c.same_ignoring_case ? dir.file(c.asked) : "<none>")
            << c.stored << " asked as " << c.asked;
    }
    // The directory part is used as given.
    fixtures::TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("games")));
    ASSERT_TRUE(fixtures::WriteFile(dir.file("games/vorn.wad"), "IWAD"));
    EXPECT_EQ(Take(M_FindFileAnyCase(dir.file("GAMES/vorn.wad").c_str())),
              FENLOW_TESTS_WIN32 ? dir.file("GAMES/vorn.wad") : "<none>");
}

TEST(Environment, ReadsEachNameOnceIgnoringCase)
{
    fixtures::ScopedEnv set("FENLOW_CACHE_PROBE", "first");
    // POSIX environment names are case-sensitive, so a plain getenv with this lower-case name
    // would find nothing there. The answer then stays for the whole process, so another test that
    // used the same name could spoil this one.
    EXPECT_STREQ(M_GetEnvironment("fenlow_cache_probe"), "first");
    fixtures::SetEnv("FENLOW_CACHE_PROBE", "changed");
    const char *again = M_GetEnvironment("FENLOW_CACHE_PROBE");
    EXPECT_STREQ(again, "first") << "answered from the cache";
    // Compares the pointers, because a second cache entry with equal text would pass a string
    // comparison.
    EXPECT_EQ(again, M_GetEnvironment("Fenlow_Cache_Probe")) << "one entry per name";

    fixtures::ScopedEnv unset("FENLOW_CACHE_ABSENT", nullptr);
    EXPECT_EQ(M_GetEnvironment("FENLOW_CACHE_ABSENT"), nullptr);
    fixtures::SetEnv("FENLOW_CACHE_ABSENT", "late");
    EXPECT_EQ(M_GetEnvironment("FENLOW_CACHE_ABSENT"), nullptr) << "absence is cached too";
}

// Heap exhaustion is brought about with an address-space limit, which only POSIX has.
#if FENLOW_TESTS_POSIX
void NoGui()
{
    const char *args[] = {"setup", "-nogui"};
    M_SetArguments(2, args);
}

// Caps the address space a little above what the process uses now, so that a large request is
// refused by the heap.
void CapAddressSpace()
{
    // The first number in statm is the whole virtual size in pages, the quantity that RLIMIT_AS
    // limits. With 50000 pages of 4096 bytes the cap is 204800000 + 33554432 = 238354432 bytes.
    long pages = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    ASSERT_EQ(fscanf(statm, "%ld", &pages), 1);
    fclose(statm);
    rlim_t cap =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (32u << 20);
    // Both the soft and the hard limit are lowered, and an ordinary process cannot raise the hard
    // one again.
    struct rlimit limit = {cap, cap};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

TEST(Strings, AllocationFailuresAreFatalWithTheirMessages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves its shadow memory up front and cannot run capped";
#endif
    const size_t big_length = 64u << 20; // twice the headroom left by the cap
    // The large inputs are built before the cap is set, so they count as memory in use. A copy
    // then needs at least 64 MiB where only about 32 MiB can still be had.
    std::string big(big_length, 'a');
    std::u16string big_wide(big_length, u'a');
    struct Case {
        std::function<void()> run;
        // Used as a regular expression, hence the escaped parentheses. I_Error adds two line ends
        // itself, so the third one after the length belongs to the message.
        std::string message;
    } cases[] = {
        {[&] { M_DupString(big.c_str()); },
         "Failed to duplicate string \\(length " + std::to_string(big_length) + "\\)\n\n\n"},
        {[&] { M_StringJoin(big.c_str(), "x"); },
         "M_StringJoin: Failed to allocate new string.\n\n"},
        {[&] { M_StringReplace("aa", "a", big.c_str()); },
         "M_StringReplace: Failed to allocate new string\n\n"},
        {[&] { ConvertMultiByteToWide(big.c_str()); },
         "ConvertMultiByteToWide: Failed to allocate new string.\n\n"},
        {[&] { ConvertWideToMultiByte(big_wide.c_str()); },
         "ConvertWideToMultiByte: Failed to allocate new string.\n\n"},
    };
    for (const Case &c : cases) {
        // The cap comes directly before the call under test, so the setting of the arguments is
        // not subject to it.
        EXPECT_EXIT(
            {
                NoGui();
                CapAddressSpace();
                c.run();
            },
            ::testing::ExitedWithCode(fixtures::kFatalExit), c.message);
    }
}
#endif

} // namespace
