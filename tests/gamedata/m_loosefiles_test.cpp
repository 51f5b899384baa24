/*
 * Runs command lines made of bare file paths through M_ReorderLooseFiles and checks which option
 * each file ends up behind. Reorder sets the global argument list, calls the function and copies
 * the outcome back out of myargv. The function keeps marks of the options it has handed out, and
 * these outlive a call, so the fixture and the table loops reset them to keep cases independent.
 * Files for -playdemo are judged by their first bytes, which is why the demo tests write real
 * files while the others only name paths. The last test covers names that cannot be passed on
 * through a response file.
 */
#include "gamedata/m_loosefiles.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/m_argv.h"
#include "tests/support/fixtures.h"

namespace
{

using fixtures::TempDir;
using fixtures::WriteFile;

const std::string kProgram = "C:\\games\\fenlow-setup.exe";

// Puts the program name in front, as M_SetArguments expects a whole argv, and returns what follows
// it after the reordering. The result holds copies, so it stays valid once args is gone. With
// empty args the count is 1 and the result is empty.
std::vector<std::string> Reorder(const std::vector<std::string> &args)
{
    std::vector<const char *> argv = {kProgram.c_str()};
    for (const std::string &a : args) {
        argv.push_back(a.c_str());
    }
    M_SetArguments(static_cast<int>(argv.size()), argv.data());
    M_ReorderLooseFiles();
    std::vector<std::string> result;
    for (int i = 1; i < myargv_count; ++i) {
        result.emplace_back(myargv[i]);
    }
    EXPECT_STREQ(myargv[0], kProgram.c_str());
    return result;
}

// Demo headers of both formats and the files around them, in one folder.
class LooseFiles : public ::testing::Test
{
  protected:
    void SetUp() override { M_ResetLooseFileMarksForTest(); }

    // Writes a file of exactly 12 bytes that starts with header, the rest being zero. The length
    // matters: an 11-byte file with the same valid start is refused further down.
    std::string Demo(const std::string &name, std::string header)
    {
        header.resize(12, '\0');
        const std::string path = tmp.file(name);
        EXPECT_TRUE(WriteFile(path, header));
        return path;
    }
    // Old-format start that is inside every limit: 3, 1 and 5, where 4, 9 and 99 are the highest
    // accepted values.
    std::string ValidDemo(const std::string &name)
    {
        return Demo(name, std::string("\x03\x01\x05", 3));
    }

    TempDir tmp;
};

// The reordering is all or nothing: one relative path, option, response file or too short argument
// leaves the whole line as it came. Otherwise files without a known extension come first, then
// -iwad, -merge and -deh, whatever the order they were given in.
TEST_F(LooseFiles, DroppedFilesBecomeOptionGroups)
{
    struct Case {
        const char *what;
        std::vector<std::string> args, expected;
    };
    const std::vector<Case> cases = {
        {"data file, mod and patch",
         {"C:\\g\\vorn2.wad", "C:\\g\\mod.wad", "C:\\g\\fix.deh"},
         {"-iwad", "C:\\g\\vorn2.wad", "-merge", "C:\\g\\mod.wad", "-deh", "C:\\g\\fix.deh"}},
        {"a second data-file name joins -merge",
         {"C:\\a\\quolm.wad", "C:\\b\\VORN.WAD"},
         {"-iwad", "C:\\a\\quolm.wad", "-merge", "C:\\b\\VORN.WAD"}},
        {"groups sort, command-line order kept inside a group",
         {"C:\\p\\z.bex", "C:\\p\\b.wad", "C:\\p\\notes.txt", "C:\\p\\a.WAD", "C:\\p\\y.HHE",
          "C:\\p\\x.seh", "C:\\p\\brevane1.wad"},
         {"C:\\p\\notes.txt", "-iwad", "C:\\p\\brevane1.wad", "-merge", "C:\\p\\b.wad",
          "C:\\p\\a.WAD", "-deh", "C:\\p\\z.bex", "C:\\p\\y.HHE", "C:\\p\\x.seh"}},
        {"network paths qualify", {"\\\\srv\\share\\m.wad"}, {"-merge", "\\\\srv\\share\\m.wad"}},
        {"paths from the root qualify only where '/' separates",
         {"/home/p/vorn2.wad", "/home/p/x.deh"},
         FENLOW_TESTS_POSIX
             ? std::vector<std::string>{"-iwad", "/home/p/vorn2.wad", "-deh", "/home/p/x.deh"}
             : std::vector<std::string>{"/home/p/vorn2.wad", "/home/p/x.deh"}},
        {"files without a known extension only", {"C:\\x\\readme.txt"}, {"C:\\x\\readme.txt"}},
        {"a relative path leaves everything",
         {"C:\\g\\vorn2.wad", "mod.wad"},
         {"C:\\g\\vorn2.wad", "mod.wad"}},
        {"a drive-relative path leaves everything",
         {"C:mod.wad", "C:\\g\\vorn2.wad"},
         {"C:mod.wad", "C:\\g\\vorn2.wad"}},
        {"an argument of two bytes leaves everything", {"C:"}, {"C:"}},
        {"an option leaves everything",
         {"-warp", "C:\\g\\vorn2.wad"},
         {"-warp", "C:\\g\\vorn2.wad"}},
        {"a response file leaves everything", {"@C:\\args.rsp"}, {"@C:\\args.rsp"}},
        {"the program name alone", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the first case would use up -iwad and the data file of the next one would
        // land behind -merge.
        M_ResetLooseFileMarksForTest();
        EXPECT_EQ(Reorder(c.args), c.expected);
    }
}

TEST_F(LooseFiles, ValidDemoBecomesPlaydemo)
{
    const std::string demo = ValidDemo("e1.lmp");
    EXPECT_EQ(Reorder({"C:\\x\\readme.txt", demo}),
              (std::vector<std::string>{"C:\\x\\readme.txt", "-playdemo", demo}));
}

// An .lmp that fails the demo check is not dropped but merged like a .wad. The table tries each
// limit from both sides: episode 9 passes and 10 fails, map 99 passes and 100 fails, and in the
// new format skill 5 passes and 6 fails.
TEST_F(LooseFiles, LmpThatIsNotATakeableDemoJoinsMerge)
{
    struct Case {
        const char *what;
        std::string header; // empty: no file at all
        bool demo;
    };
    using std::string;
    // The explicit lengths are needed because some headers contain zero bytes, at which a plain C
    // string would end.
    const std::vector<Case> cases = {
        {"old format at its limits", string("\x04\x09\x63", 3), true},
        {"old format, episode too high", string("\x04\x0a\x01", 3), false},
        {"old format, map too high", string("\x00\x01\x64", 3), false},
        {"new format at its limits", string("\x6f\x05\x09\x63", 4), true},
        {"new format, first version", string("\x68\x00\x00\x00", 4), true},
        {"new format, skill too high", string("\x6d\x06\x01\x01", 4), false},
        {"new format, episode too high", string("\x6d\x01\x0a\x01", 4), false},
        {"new format, map too high", string("\x6d\x01\x01\x64", 4), false},
        {"version 110 is not listed", string("\x6e\x01\x01\x01", 4), false},
        {"version 5 is not listed", string("\x05\x01\x01\x01", 4), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        M_ResetLooseFileMarksForTest();
        const std::string path = Demo("d.lmp", c.header);
        const std::vector<string> expected =
            c.demo ? std::vector<string>{"-playdemo", path} : std::vector<string>{"-merge", path};
        EXPECT_EQ(Reorder({path}), expected);
    }

    // The table runs may have left marks behind, so this last check starts afresh too.
    M_ResetLooseFileMarksForTest();
    const std::string short_file = tmp.file("short.lmp");
    ASSERT_TRUE(
        WriteFile(short_file, std::string("\x03\x01\x05\x00\x00\x00\x00\x00\x00\x00\x00", 11)));
    // Only named, never created: a file that cannot be read counts as no demo, and shares one
    // -merge with the short file.
    const std::string missing = tmp.file("missing.lmp");
    EXPECT_EQ(Reorder({short_file, missing}),
              (std::vector<std::string>{"-merge", short_file, missing}));
}

// The first demo on the command line takes -playdemo and the second falls back to -merge. As the
// -merge group is placed ahead of -playdemo, the two files come out in reverse order.
TEST_F(LooseFiles, OnlyTheFirstDemoIsPlayed)
{
    const std::string first = ValidDemo("a.lmp");
    const std::string second = ValidDemo("b.lmp");
    EXPECT_EQ(Reorder({first, second}),
              (std::vector<std::string>{"-merge", second, "-playdemo", first}));
}

TEST_F(LooseFiles, MarksLastForTheRun)
{
    const std::string demo = ValidDemo("a.lmp");
    // The result is ignored; this call only uses up -iwad and -playdemo, so the same files both go
    // to -merge in the next one.
    Reorder({"C:\\g\\vorn2.wad", demo});
    EXPECT_EQ(Reorder({"C:\\g\\vorn2.wad", demo}),
              (std::vector<std::string>{"-merge", "C:\\g\\vorn2.wad", demo}));
}

TEST_F(LooseFiles, CommandLineLeftAloneTakesNoMark)
{
    const std::string demo = ValidDemo("a.lmp");
    // The relative name stops the reordering of the whole line. If the demo or data file had been
    // marked before that was noticed, the second call would send them to -merge.
    Reorder({demo, "C:\\g\\vorn2.wad", "relative.wad"});
    EXPECT_EQ(Reorder({"C:\\g\\vorn2.wad", demo}),
              (std::vector<std::string>{"-iwad", "C:\\g\\vorn2.wad", "-playdemo", demo}));
}

} // namespace

namespace
{

// A name that no response-file line can carry is refused at start-up, by name, with its line
// breaks shown; every other argument stays as it was.
TEST(UnpassableNames, StartUpRefusesTheFirstNameAResponseFileCannotHold)
{
    struct Case {
        const char *name, *shown;
    } cases[] = {
        {"/games/sp \"q.wad", "/games/sp \"q.wad"},
        {"\"/games/q.wad", "\"/games/q.wad"},
        {"/games/two\nlines.wad", "/games/two\\nlines.wad"},
        {"/games/old\rmac.wad", "/games/old\\rmac.wad"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(M_ResponseFileCanHold(c.name), 0);
        // The bad name stands last, behind an option and a name with a space, so a message that
        // quotes it also proves that those two were accepted.
        const char *args[] = {"fenlow-setup", "-nogui", "/games/fine one.wad", c.name};
        M_SetArguments(4, args);
        // The statement runs in a child process, so its exit does not end the test program, and
        // the pattern is matched against what the child wrote to standard error.
        EXPECT_EXIT(M_RefuseArgumentsNoResponseFileCanHold(),
                    ::testing::ExitedWithCode(fixtures::kFatalExit),
                    fixtures::RegexLiteral(std::string("The name '") + c.shown +
                                           "' cannot be passed on to the game"));
    }
    // Spaces, tabs, backslashes, single quotes and shell characters can all be held. The call
    // below runs in the test process itself, so a wrong refusal would end the whole program.
    const char *fine[] = {"fenlow-setup", "",          "/games/My Games/a b.wad",
                          "C:\\x\\y.wad", "tab\there", "it's;$HOME`id`"};
    M_SetArguments(6, fine);
    M_RefuseArgumentsNoResponseFileCanHold();
    ASSERT_EQ(myargv_count, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(myargv[i], fine[i]);
}

} // namespace
