/*
 * Checks how the program looks up command line options and how it replaces response files by the
 * tokens they hold. Both work on one shared argument list: a test sets it with SetArgs, runs the
 * lookup or expansion and reads the outcome from the return value, CurrentArgs or myargv. Cases
 * that end the program run in the child process of a death test, which checks exit status and
 * message and leaves the parent's list as it was.
 */
#include "core/m_argv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fixtures.h"

namespace
{

using Args = std::vector<std::string>;

// The pointer array ends with this function and a braced argument list ends with the caller's
// statement, while the tests read myargv after that. They therefore count on M_SetArguments not
// holding on to these pointers.
void SetArgs(const Args &args)
{
    std::vector<const char *> pointers;
    for (const std::string &arg : args) {
        pointers.push_back(arg.c_str());
    }
    M_SetArguments(static_cast<int>(pointers.size()), pointers.data());
}

Args CurrentArgs()
{
    Args result;
    for (int i = 0; i < myargv_count; ++i) {
        result.emplace_back(myargv[i]);
    }
    return result;
}

// n tokens named t1 .. tn, one per line.
std::string Tokens(int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i) {
        text += "t" + std::to_string(i) + "\n";
    }
    return text;
}

constexpr int kFatal = fixtures::kFatalExit;

TEST(ArgSearch, FindsOptionsIgnoringCaseAndRespectsValueCount)
{
    // Positions run from 0 for the program name to 4 for -extraconfig. A result of 0 can mean "not
    // found" because entry 0 is no option.
    SetArgs({"setup", "-Config", "a.cfg", "-NOGUI", "-extraconfig"});
    EXPECT_EQ(M_ArgIndex("-config"), 1);
    EXPECT_EQ(M_ArgIndex("-nogui"), 3);
    EXPECT_EQ(M_ArgIndex("-missing"), 0);
    EXPECT_EQ(M_ArgIndex("setup"), 0) << "the program name is never an option";
    EXPECT_EQ(M_ArgPresent("-NoGui"), 1);
    EXPECT_EQ(M_ArgPresent("-cdrom"), 0);

    // -config is entry 1 of five, so three entries follow it. Asking for 3 values succeeds (1 + 3
    // = 4, the last position) and asking for 4 fails. -NOGUI and -extraconfig count as values here
    // although they look like options.
    EXPECT_EQ(M_ArgIndexWithValues("-config", 1), 1);
    EXPECT_EQ(M_ArgIndexWithValues("-config", 3), 1);
    EXPECT_EQ(M_ArgIndexWithValues("-config", 4), 0);
    EXPECT_EQ(M_ArgIndexWithValues("-extraconfig", 1), 0) << "last argument has no value";
    EXPECT_EQ(M_ArgIndexWithValues("-extraconfig", 0), 4);
}

TEST(ArgSearch, ExecutableBaseNameAndDirectoryUseEitherSeparator)
{
    struct Case {
        const char *program, *base, *directory;
    } cases[] = {
        {"/opt/fenlow/fenlow-quolm-setup", "fenlow-quolm-setup", "/opt/fenlow"},
        {"C:\\games\\fenlow/bin\\setup.exe", "setup.exe", "C:\\games\\fenlow/bin"},
        {"/setup", "setup", ""},
    };
    // Whichever separator comes last splits the path: the second case splits at the backslash
    // before setup.exe and keeps the slash inside the directory. For "/setup" the directory part
    // is empty, so just the separator is left.
    for (const Case &c : cases) {
        SetArgs({c.program});
        EXPECT_STREQ(M_ExecutableBaseName(), c.base) << c.program;
        M_RecordExeDirectory();
        // The directory ends in the separator of the system's own paths.
        EXPECT_EQ(exe_directory, std::string(c.directory) + PL_DirSeparator()) << c.program;
    }

    // A bare name was found through PATH: the current folder is no guide, the system's is.
    SetArgs({"fenlow-setup"});
    M_RecordExeDirectory();
    char *own = PL_ExecutableFolder();
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(exe_directory, own);
    EXPECT_NE(std::string(exe_directory), std::string(".") + PL_DirSeparator());
    free(own);
}

class ResponseFiles : public ::testing::Test
{
  protected:
    fixtures::TempDir dir;
    std::string Write(const std::string &name, const std::string &contents)
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(fixtures::WriteFile(path, contents));
        return path;
    }
};

TEST_F(ResponseFiles, QuotedAndBareTokensReplaceTheAtArgument)
{
    std::string rsp = Write("a.rsp", "a \"b c\" d");
    // Three tokens take the place of one argument, so -after and x move from positions 3 and 4 to
    // 5 and 6.
    SetArgs({"setup", "-first", "@" + rsp, "-after", "x"});
    M_ExpandResponseFiles();
    EXPECT_EQ(CurrentArgs(), (Args{"setup", "-first", "a", "b c", "d", "-after", "x"}));
}

TEST_F(ResponseFiles, TokenisesQuotesWhiteSpaceAndEmbeddedQuotesByteForByte)
{
    struct Case {
        const char *contents;
        Args tokens;
    } cases[] = {
        {"ab\"c d", {"ab\"c", "d"}},                  // a quote inside a bare token is ordinary
        {"\"x\"y", {"x", "y"}},                       // a token may follow a closing quote
        {"\"\" z", {"", "z"}},                        // empty quoted token
        {"\r\n\t\v\fone\r\ntwo\r\n", {"one", "two"}}, // every white-space byte separates
        {"back\\slash \"tab\tin\"", {"back\\slash", "tab\tin"}},
        {"", {}},
    };
    // The backslash row shows that a backslash escapes nothing and that a tab between quotes
    // belongs to the token. The empty file leaves just the program name.
    for (const Case &c : cases) {
        std::string rsp = Write("t.rsp", c.contents);
        SetArgs({"setup", "@" + rsp});
        M_ExpandResponseFiles();
        Args expected = {"setup"};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(CurrentArgs(), expected) << c.contents;
    }
}

TEST_F(ResponseFiles, ExpandsAtFilesNamedFromTheSecondTokenOnButNotTheFirst)
{
    std::string inner = Write("inner.rsp", "-inner");
    // The outer file holds the tokens @inner, @inner and -outer. The first lands at the position
    // just expanded and stays as text, while the scan goes on behind it and expands the second.
    // Looking at the same position again would change this result.
    std::string outer = Write("outer.rsp", "@" + inner + " @" + inner + " -outer");
    SetArgs({"setup", "@" + outer, "-tail"});
    M_ExpandResponseFiles();
    EXPECT_EQ(CurrentArgs(), (Args{"setup", "@" + inner, "-inner", "-outer", "-tail"}));
}

TEST_F(ResponseFiles, EmptyFileDoesNotHideTheNextAtArgument)
{
    std::string empty = Write("empty.rsp", "  \n");
    std::string other = Write("other.rsp", "-other");
    // Position 1 is taken over by the second @ argument once the empty file has contributed
    // nothing. Moving on to position 2 without a second look would leave it unexpanded.
    SetArgs({"setup", "@" + empty, "@" + other});
    M_ExpandResponseFiles();
    EXPECT_EQ(CurrentArgs(), (Args{"setup", "-other"}));
}

TEST_F(ResponseFiles, ResponseOptionWithValueBecomesPlaceholderAndTokens)
{
    std::string nested = Write("nested.rsp", "-deep");
    // -response turns into the placeholder "-_" and its value into the file's tokens. Those
    // contain another -response with a value, which the same call also expands, to "-_" and
    // "-deep".
    std::string rsp = Write("f.rsp", "-one -response " + nested);
    SetArgs({"setup", "-response", rsp, "-last"});
    M_ExpandResponseFiles();
    EXPECT_EQ(CurrentArgs(), (Args{"setup", "-_", "-one", "-_", "-deep", "-last"}));
}

TEST_F(ResponseFiles, ResponseOptionAsLastArgumentIsLeftAlone)
{
    SetArgs({"setup", "-x", "-response"});
    M_ExpandResponseFiles();
    EXPECT_EQ(CurrentArgs(), (Args{"setup", "-x", "-response"}));
}

TEST_F(ResponseFiles, NinetyEightTokensGiveNinetyNineEntries)
{
    // The program name and 98 tokens make 99 entries, the largest list these tests expect to pass.
    std::string rsp = Write("98.rsp", Tokens(98));
    SetArgs({"setup", "@" + rsp});
    M_ExpandResponseFiles();
    ASSERT_EQ(myargv_count, 99);
    EXPECT_STREQ(myargv[1], "t1");
    EXPECT_STREQ(myargv[98], "t98");
}

TEST_F(ResponseFiles, TooManyTokensAreFatal)
{
    // 99 tokens are still accepted from the file, and the failure comes when -nogui has to follow
    // them; 100 tokens fail while the file itself is taken in. The messages tell the two cases
    // apart.
    std::string rsp99 = Write("99.rsp", Tokens(99));
    std::string rsp100 = Write("100.rsp", Tokens(100));
    std::string rsp97 = Write("97.rsp", Tokens(97));
    EXPECT_EXIT(
        {
            SetArgs({"setup", "@" + rsp99, "-nogui"});
            M_ExpandResponseFiles();
        },
        ::testing::ExitedWithCode(kFatal), "Too many arguments following the response file!\n\n");
    EXPECT_EXIT(
        {
            SetArgs({"setup", "@" + rsp100, "-nogui"});
            M_ExpandResponseFiles();
        },
        ::testing::ExitedWithCode(kFatal), "Too many arguments in the response file!\n\n");
    // 97 tokens fit, but the two arguments after the file would make 100 entries.
    EXPECT_EXIT(
        {
            SetArgs({"setup", "@" + rsp97, "-nogui", "-x"});
            M_ExpandResponseFiles();
        },
        ::testing::ExitedWithCode(kFatal), "Too many arguments following the response file!");
}

TEST_F(ResponseFiles, TooManyArgumentsBeforeTheFileAreFatal)
{
    std::string rsp = Write("one.rsp", "x");
    SetArgs({"setup", "-nogui"});
    // The list has just two entries, so position 100 is passed directly to reach this limit.
    EXPECT_EXIT(M_LoadResponseFile(100, rsp.c_str()), ::testing::ExitedWithCode(kFatal),
                "Too many arguments up to the response file!\n\n");
}

TEST_F(ResponseFiles, UnclosedQuoteIsFatalAndNamesTheFile)
{
    struct Case {
        const char *name, *contents;
    } cases[] = {
        {"newline.rsp", "a \"b c\nd\""},
        {"end.rsp", "a \"b c"},
    };
    // A quoted token may not run across a line end: the first file does close its quote, but on
    // the next line, and must fail like the one that ends inside the quote.
    for (const Case &c : cases) {
        std::string rsp = Write(c.name, c.contents);
        EXPECT_EXIT(
            {
                SetArgs({"setup", "@" + rsp, "-nogui"});
                M_ExpandResponseFiles();
            },
            ::testing::ExitedWithCode(kFatal),
            "Quotes unclosed in response file '" + fixtures::DeathTestPath(rsp, c.name) + "'\n\n")
            << c.name;
    }
}

// The text as a regular expression that matches it literally.
std::string Literal(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (strchr("\\^$.|?*+()[]{}", c) != nullptr) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

TEST_F(ResponseFiles, FileThatIsMissingOrNoRegularFileEndsWithStatusOneNamingIt)
{
    std::filesystem::create_directory(dir.file("folder.rsp"));
    struct Case {
        std::string path, name, reason; // name: the last part of a path in the test's folder
    };
    // The expected reasons come from strerror, so they follow the wording of the C library in use.
    std::vector<Case> cases = {
        {dir.file("missing.rsp"), "missing.rsp", strerror(ENOENT)},
        {dir.file("folder.rsp"), "folder.rsp", strerror(EISDIR)},
    };
#if FENLOW_TESTS_POSIX
    std::string fifo = dir.file("pipe.rsp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({fifo, "", "not a regular file"});        // would block until a writer came
    cases.push_back({"/dev/zero", "", "not a regular file"}); // would be read until memory ran out
#else
    cases.push_back({"NUL", "", "not a regular file"}); // a device name opens like a file
#endif
    for (const Case &c : cases) {
        std::string path =
            c.name.empty() ? Literal(c.path) : fixtures::DeathTestPath(c.path, c.name);
        // The pattern is anchored at both ends. With standard output joined in, another line
        // printed before the exit, such as a "Found response file" notice, makes the test fail.
        EXPECT_EXIT(
            {
                dup2(2, 1); // let the death test see standard output
                SetArgs({"setup", "@" + c.path, "-nogui"});
                M_ExpandResponseFiles();
            },
            ::testing::ExitedWithCode(1),
            "^\nNo such response file! " + path + Literal(": " + c.reason) + "\n$")
            << c.path;
    }
}

// Kernel attribute files (a length that is not what a read gives) exist only on Linux.
#if FENLOW_TESTS_POSIX
TEST_F(ResponseFiles, FileShorterThanItsReportedLengthIsFatal)
{
    // Kernel attribute files report a length of a whole page but hold a few bytes.
    const char *attribute = "/sys/devices/system/cpu/online";
    if (access(attribute, R_OK) != 0) {
        GTEST_SKIP() << "no " << attribute << " here";
    }
    EXPECT_EXIT(
        {
            SetArgs({"setup", std::string("@") + attribute, "-nogui"});
            M_ExpandResponseFiles();
        },
        ::testing::ExitedWithCode(kFatal),
        std::string("Failed to read full contents of '") + attribute + "'\n\n");
}
#endif

TEST_F(ResponseFiles, ReportsEachFileFoundOnStandardOutput)
{
    std::string rsp = Write("r.rsp", "-a");
    SetArgs({"setup", "@" + rsp});
    ::testing::internal::CaptureStdout();
    M_ExpandResponseFiles();
    // The exact comparison also shows that the tokens themselves are not printed.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Found response file " + rsp + "!\n");
}

} // namespace
