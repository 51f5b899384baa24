// What only the Windows side of the platform layer does: the registry (seeded into the Wine
// prefix by seed-registry-win32.sh before this test runs), the module path, CreateProcessW with
// quoted arguments, wide-character file calls on names outside ASCII, the environment, and the
// MIDI device list as the system reports it.
#include "platform/platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/m_argv.h"
#include "core/m_misc.h"
#include "gamedata/d_datafiles.h"
#include "tests/support/fixtures.h"

#include <windows.h>

#include <shellapi.h>

namespace
{

namespace fs = std::filesystem;

std::string Take(char *s)
{
    std::unique_ptr<char, decltype(&free)> owned(s, free);
    return s != nullptr ? std::string(s) : std::string("<none>");
}

// A path's UTF-16 form for the runtime's wide calls.
std::wstring Wide(const std::string &utf8)
{
    // This first call only measures. The count includes the terminator, so even an empty path
    // gives 1, and 0 can only mean a failed conversion.
    int count = PL_Utf8ToUtf16(utf8.c_str(), nullptr, 0);
    EXPECT_GT(count, 0) << utf8;
    // EXPECT_GT does not stop the function, so a failed conversion still gets one zeroed element:
    // data() stays readable and the result is an empty string.
    std::vector<char16_t> out(static_cast<size_t>(count > 0 ? count : 1));
    PL_Utf8ToUtf16(utf8.c_str(), out.data(), count);
    // wchar_t is 16 bits wide on Windows, so the units can be read in place; the constructor stops
    // at the terminator.
    return std::wstring(reinterpret_cast<const wchar_t *>(out.data()));
}

// The seeded install folders outside the ANSI code page, in UTF-8: a Greek one of a store
// product and a Chinese one of the Steam client.
constexpr const char *kGreekQuolm = "C:\\\xCE\xA0\xCE\xB1\xCE\xB9\xCF\x87\xCE\xBD\xCE\xAF"
                                    "\xCE\xB4\xCE\xB9\xCE\xB1\\Quolm";
constexpr const char *kChineseSteam = "C:\\\xE6\xB8\xB8\xE6\x88\x8F\\Steam";

TEST(Win32Paths, SeparatorSuffixAndTheModulePath)
{
    EXPECT_EQ(PL_DirSeparator(), '\\');
    EXPECT_STREQ(PL_ExeSuffix(), ".exe");
    std::string exe = Take(PL_ExecutablePath());
    // A drive path to this very program.
    ASSERT_GE(exe.size(), 3u);
    // Skips the drive letter, so any drive passes: "C:\dir" yields ":\". The size check above
    // keeps substr from throwing on an empty path.
    EXPECT_EQ(exe.substr(1, 2), ":\\") << exe;
    // Tied to the file name the build gives this program; renaming the target means changing this
    // text too.
    EXPECT_THAT(exe, ::testing::EndsWith("\\test_platform_platform_win32_test.exe"));
    EXPECT_TRUE(fs::is_regular_file(fs::path(Wide(exe))));
}

TEST(Win32Registry, ReadsPlainStringsOfTheLocalMachineOnly)
{
    struct Case {
        const char *key, *value, *expected;
    } cases[] = {
        {"Software\\Fenlow Tests\\Plain", "Name", "the value"},
        {"SOFTWARE\\fenlow tests\\plain", "NAME", "the value"}, // names ignore letter case
        {"Software\\Fenlow Tests\\Plain", "Empty", ""},
        {"Software\\Fenlow Tests\\Plain", "Number", "<none>"}, // a number is no string
        {"Software\\Fenlow Tests\\Plain", "Missing", "<none>"},
        {"Software\\Fenlow Tests\\Missing", "Name", "<none>"},
        // Folders outside every ANSI code page read back whole, as UTF-8.
        {"Software\\Lanternway\\Products\\4170105", "PATH", kGreekQuolm},
        {"Software\\Valve\\Steam", "InstallPath", kChineseSteam},
        {"Software\\Valve\\Steam", "Install\xFFPath", "<none>"}, // no UTF-8: never asked
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Take(PL_ReadRegistryString(c.key, c.value)), c.expected)
            << c.key << " " << c.value;
    }
}

TEST(Win32Registry, DataFileSearchFollowsTheSeededInstallRecords)
{
    fixtures::ScopedEnv dir("VORNWADDIR", nullptr), path("VORNWADPATH", nullptr);
    const char *args[] = {"C:\\Games\\Setup\\fenlow-setup.exe"};
    M_SetArguments(1, args);
    D_ResetSearchDirsForTest();
    D_BuildSearchDirs();
    std::vector<std::string> dirs;
    for (int i = 0; i < D_SearchDirCount(); ++i)
        dirs.emplace_back(D_SearchDir(i));
    D_ResetSearchDirsForTest();

    std::vector<std::string> expected = {".", "C:\\Games\\Setup", "C:\\Games\\Vorn2-95"};
    for (const char *base : {"C:\\Strongbox", "C:\\Lanternway\\Vorn", kGreekQuolm}) {
        for (const char *sub : {".", "Vorn2", "Vorn", "Vorn Restored", "Vorn2 Restored",
                                "Vorn Anthology", "base\\wads"})
            expected.push_back(std::string(base) + "\\" + sub);
    }
    for (const char *sub :
         {"Vorn\\base", "Vorn II\\base", "Vorn II Sunderfall\\base", "Vorn II Ashcourt\\base",
          "Vorn Restored\\data", "Vorn II Restored\\data", "Brinehold\\base", "Brevane\\base",
          "Brevane Gold\\base", "Quolm\\base", "Quolm Saltvault\\base", "Pellox\\base"})
        expected.push_back(std::string(kChineseSteam) + "\\steamapps\\common\\" + sub);
    // The legacy folders close the list: Windows has no system data folders to add.
    for (const char *fixed :
         {"\\vorn2", "\\sunderfall", "\\ashcourt", "\\vorn_se", "\\vorn", "\\vorns", "\\vornsw",
          "\\brevane", "\\brevanegold", "\\quolm", "\\quolmvault", "\\pellox"})
        expected.push_back(fixed);
    EXPECT_EQ(dirs, expected);
}

// The fake game copied to a folder whose name has a blank, so that only quoting keeps the
// command line's words together.
class Win32Processes : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        fs::create_directory(folder.file("Game Folder"));
        game = folder.file("Game Folder\\fenlow-quolm.exe");
        fs::copy_file(FENLOW_FAKEGAME_PATH, game);
    }
    // Gives only the path. The helper creates the file when it runs, so a missing record shows
    // that nothing was started.
    std::string record() const { return folder.file("record.txt"); }

    fixtures::TempDir folder;
    std::string game;
};

TEST_F(Win32Processes, RunAndWaitQuotesProgramAndArgumentAndReturnsTheExitCode)
{
    // The child process inherits the environment, so both variables must be set before the launch.
    fixtures::ScopedEnv to("FENLOW_FAKEGAME_RECORD", record().c_str());
    fixtures::ScopedEnv status("FENLOW_FAKEGAME_EXIT", "7");
    const std::string argument = "@" + folder.file("a b\\tallowin.rsp");
    EXPECT_EQ(PL_RunAndWait(game.c_str(), argument.c_str()), 7);
    // Each argument has its own "arg" line, so a path split at its blank would show up as
    // additional lines and break this prefix.
    EXPECT_THAT(fixtures::ReadTextFile(record()),
                ::testing::StartsWith("run\narg " + game + "\narg " + argument + "\nrsp "));

    // Overrides the 7 set above; scoped objects are destroyed in reverse order, so this one is
    // undone first.
    fixtures::ScopedEnv success("FENLOW_FAKEGAME_EXIT", "0");
    EXPECT_EQ(PL_RunAndWait(game.c_str(), nullptr), 0) << "no argument at all";
}

TEST_F(Win32Processes, RunAndWaitAnswersMinusOneForAProgramThatIsNotThere)
{
    EXPECT_EQ(PL_RunAndWait(folder.file("Game Folder\\missing.exe").c_str(), "@x.rsp"), -1);
    EXPECT_FALSE(fixtures::FileExists(record()));
}

// Arguments that only the escaping rules keep whole: blanks, quotes, backslashes before a quote
// and at the end, nothing at all, letters outside ASCII.
const char *const kAwkwardArguments[] = {
    "@C:\\Temp\\tallowin.rsp",      "@C:\\My Temp\\tallowin.rsp", "",
    "ends in a backslash\\",        "C:\\two at the end\\\\",     "a \"quoted\" word",
    "backslash before a quote\\\"", "\\\\server\\share\\x.rsp",   "tab\there",
    "\xCE\xB1\xE6\x97\xA5 \\\"",
};

TEST_F(Win32Processes, CommandLineIsReadBackWordForWordBySystemsOwnReader)
{
    for (const char *argument : kAwkwardArguments) {
        std::string line = Take(PL_CommandLineForTest(game.c_str(), argument));
        int count = 0;
        wchar_t **words = CommandLineToArgvW(Wide(line).c_str(), &count);
        ASSERT_NE(words, nullptr) << line;
        std::vector<std::wstring> read(words, words + count);
        LocalFree(words);
        EXPECT_EQ(read, (std::vector<std::wstring>{Wide(game), Wide(argument)}))
            << "[" << argument << "] as " << line;
    }
    EXPECT_EQ(PL_CommandLineForTest("C:\\a\"b.exe", "x"), nullptr) << "no file is named so";
}

TEST_F(Win32Processes, GameReceivesAwkwardArgumentsWhole)
{
    fixtures::ScopedEnv to("FENLOW_FAKEGAME_RECORD", record().c_str());
    for (const char *argument : kAwkwardArguments) {
        // The record holds one line per argument, and the fake game reads its arguments in the
        // ANSI code page.
        std::string text = argument;
        if (text.find('\t') != std::string::npos ||
            std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; }))
            continue;
        fs::remove(fs::path(Wide(record())));
        EXPECT_EQ(PL_RunAndWait(game.c_str(), argument), 0) << argument;
        EXPECT_THAT(fixtures::ReadTextFile(record()),
                    ::testing::StartsWith("run\narg " + game + "\narg " + argument + "\n"))
            << "[" << argument << "]";
    }
}

TEST_F(Win32Processes, CheckRunnableAcceptsOnlyAFileThatMayBeRun)
{
    fs::create_directory(fs::path(Wide(folder.file("Folder.exe"))));
    struct Case {
        std::string path;
        int error; // 0: may be run
    } cases[] = {
        {game, 0},
        {folder.file("Game Folder\\missing.exe"), ENOENT},
        {folder.file("Missing Folder\\fenlow-quolm.exe"), ENOENT},
        {folder.file("Folder.exe"), EISDIR},
    };
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(PL_CheckRunnable(c.path.c_str()), c.error == 0 ? 0 : -1) << c.path;
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error) << c.path;
        }
    }
}

TEST(Win32Files, NamesOutsideAsciiReachTheDiskAsUtf16)
{
    fixtures::TempDir tmp;
    // Latin, Greek, CJK and a letter outside the basic plane (a surrogate pair in UTF-16).
    const std::string folder = tmp.file("Sp\xC3\xAD"
                                        "ele \xCE\xB1\xE6\x97\xA5 \xF0\x9F\x8E\xAE");
    ASSERT_EQ(PL_MakeDirectory(folder.c_str()), 0);
    EXPECT_EQ(PL_MakeDirectory(folder.c_str()), -1) << "exists already";
    EXPECT_TRUE(fs::is_directory(fs::path(Wide(folder))));

    const std::string file = folder + "\\d\xC3\xA9"
                                      "faut.cfg";
    FILE *out = PL_OpenFile(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fputs("abc", out);
    // Closing flushes the three bytes, which the second handle below must be able to read.
    fclose(out);
    // The runtime's own wide call finds the file under the same name.
    FILE *in = _wfopen(Wide(file).c_str(), L"rb");
    ASSERT_NE(in, nullptr);
    // Zero-filled and larger than the content, so the text stays terminated after fread.
    char bytes[8] = {};
    EXPECT_EQ(fread(bytes, 1, sizeof(bytes), in), 3u);
    fclose(in);
    EXPECT_STREQ(bytes, "abc");
    EXPECT_EQ(M_FileReadable(file.c_str()), 1);

    // A save replaces the old file and writes each line end as CR LF.
    const std::string saved = folder + "\\\xC3\xBC"
                                       "ber.cfg";
    for (const char *text : {"old\n", "a 1\nb 2\n"})
        ASSERT_EQ(PL_SaveFile(saved.c_str(), text, strlen(text), PL_SAVE_SETTINGS), 0);
    // Binary mode keeps CR LF visible; a text-mode read on Windows would turn it back into LF. The
    // 8 bytes passed to the second save come back as 10.
    std::ifstream back(fs::path(Wide(saved)), std::ios::binary);
    std::stringstream contents;
    contents << back.rdbuf();
    // Windows normally refuses to delete a file that is still open, so the stream must be closed
    // before the removal below.
    back.close();
    EXPECT_EQ(contents.str(), "a 1\r\nb 2\r\n");
    auto entries = fs::directory_iterator(fs::path(Wide(folder)));
    EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 2) << "no temporary file left";
    EXPECT_EQ(PL_RemoveFile(saved.c_str()), 0);
    EXPECT_EQ(PL_RemoveFile(saved.c_str()), -1);
    // Frees the name, so that the private file below is created anew rather than over an existing
    // one.
    EXPECT_EQ(PL_RemoveFile(file.c_str()), 0);

    FILE *private_file = PL_CreatePrivateFile(file.c_str(), "w");
    ASSERT_NE(private_file, nullptr);
    fclose(private_file);
    EXPECT_TRUE(fs::is_regular_file(fs::path(Wide(file))));
}

// The program's folder is the module's, the launch's temporary folder is the one TEMP names
// (the caller's) or the current one, and a killed save's leftover beside a file goes at its next
// save unless something still has it open.
TEST(Win32Folders, ModuleFolderTempFolderAndStaleSaveFiles)
{
    std::string exe = Take(PL_ExecutablePath());
    std::string folder = Take(PL_ExecutableFolder());
    EXPECT_EQ(folder, exe.substr(0, exe.rfind('\\') + 1));
    int made = 1;
    EXPECT_EQ(Take(PL_PrivateTempFolder(&made)), ".\\");
    EXPECT_EQ(made, 0);
    EXPECT_STREQ(PL_PathListSeparators(), ";");

    fixtures::TempDir tmp;
    const std::string target = tmp.file("quolm.cfg");
    for (const char *name : {"quolm.cfg.new12-0", "quolm.cfg.new345-17", "quolm.cfg.newx-1",
                             "quolm.cfg.new12-", "other.cfg.new12-0", "quolm.cfg.new99-1"})
        ASSERT_TRUE(fixtures::WriteFile(tmp.file(name), "half"));
    FILE *in_use = _wfopen(Wide(tmp.file("quolm.cfg.new99-1")).c_str(), L"rb");
    ASSERT_NE(in_use, nullptr);
    ASSERT_EQ(PL_SaveFile(target.c_str(), "x\n", 2, PL_SAVE_SETTINGS), 0);
    EXPECT_FALSE(fixtures::FileExists(tmp.file("quolm.cfg.new12-0")));
    EXPECT_FALSE(fixtures::FileExists(tmp.file("quolm.cfg.new345-17")));
    for (const char *kept :
         {"quolm.cfg.newx-1", "quolm.cfg.new12-", "other.cfg.new12-0", "quolm.cfg.new99-1"})
        EXPECT_TRUE(fixtures::FileExists(tmp.file(kept))) << kept;
    fclose(in_use);
    ASSERT_EQ(PL_SaveFile(target.c_str(), "y\n", 2, PL_SAVE_SETTINGS), 0);
    EXPECT_FALSE(fixtures::FileExists(tmp.file("quolm.cfg.new99-1"))) << "no longer open";

    const std::string empty = tmp.file("empty");
    ASSERT_EQ(PL_MakeDirectory(empty.c_str()), 0);
    ASSERT_TRUE(fixtures::WriteFile(empty + "\\f", "x"));
    EXPECT_EQ(PL_RemoveFolder(empty.c_str()), -1);
    EXPECT_EQ(errno, ENOTEMPTY);
    ASSERT_EQ(PL_RemoveFile((empty + "\\f").c_str()), 0);
    EXPECT_EQ(PL_RemoveFolder(empty.c_str()), 0);
}

TEST(Win32Files, FoldersDevicesAndBadNamesDoNotOpen)
{
    fixtures::TempDir tmp;
    // Cleared first so that a leftover error code cannot satisfy the check below.
    errno = 0;
    EXPECT_EQ(PL_OpenFile(tmp.path().c_str(), "r"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(M_FileReadable(tmp.path().c_str()), 1) << "a folder counts as readable";

    EXPECT_EQ(PL_OpenFile("NUL", "r"), nullptr) << "a device is no file";
    EXPECT_EQ(errno, PL_ENOTREGULAR);

    // Text that is no UTF-8 never reaches the system.
    testing::internal::CaptureStdout();
    EXPECT_EQ(PL_OpenFile("bad\xFF.cfg", "w"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(PL_MakeDirectory("bad\xC3"), -1);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                ::testing::HasSubstr("ConvertMultiByteToWide: Failed to convert path"));
}

TEST(Win32Environment, WideValuesNamesWithoutCaseAndEmptyMeansUnset)
{
    const char *value = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE";
    ASSERT_EQ(PL_SetEnvironment("FENLOW_WIDE_PROBE", value), 0);
    EXPECT_EQ(Take(PL_GetEnvironment("fenlow_wide_probe")), value);
    const wchar_t *wide = _wgetenv(L"FENLOW_WIDE_PROBE");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(wide), Wide(value)) << "the system holds it as UTF-16";

    // The runtime removes a variable set to the empty text.
    ASSERT_EQ(PL_SetEnvironment("FENLOW_WIDE_PROBE", ""), 0);
    EXPECT_EQ(Take(PL_GetEnvironment("FENLOW_WIDE_PROBE")), "<none>");
    // The empty value has already removed the variable, so it is set again to give the unset call
    // something to remove.
    ASSERT_EQ(PL_SetEnvironment("FENLOW_WIDE_PROBE", "x"), 0);
    ASSERT_EQ(PL_UnsetEnvironment("FENLOW_WIDE_PROBE"), 0);
    EXPECT_EQ(Take(PL_GetEnvironment("FENLOW_WIDE_PROBE")), "<none>");
    EXPECT_EQ(PL_UnsetEnvironment("FENLOW_WIDE_PROBE"), 0) << "unset twice";
    // "=" separates name from value in an environment entry, so it cannot be part of a name.
    EXPECT_EQ(PL_SetEnvironment("BAD=NAME", "x"), -1);
}

TEST(Win32Devices, MidiListNamesEveryDeviceTheSystemCounts)
{
    PL_SetMidiOutputsForTest(nullptr, 0);
    int count = PL_MidiOutputCount();
    // A machine without MIDI devices passes too: the loop then runs zero times.
    ASSERT_GE(count, 0);
    for (int i = 0; i < count; ++i) {
        std::string name = Take(PL_MidiOutputName(i));
        EXPECT_NE(name, "<none>") << i;
        EXPECT_LT(name.size(), 32u) << "a product name fits the capability record";
        std::cout << "MIDI output " << i << ": " << name << "\n";
    }
    EXPECT_EQ(PL_MidiOutputName(-1), nullptr);
    // Well past the end, so a device plugged in during the test does not make the index valid.
    EXPECT_EQ(PL_MidiOutputName(count + 20), nullptr);
}

// The usable area as the font choice asks for it, with nothing fixed by a test: the desktop's
// work area, inside the display's current mode.
TEST(Win32Devices, UsableSizeIsTheWorkAreaWithinTheDisplay)
{
    PL_ResetDisplaySizeForTest();
    PL_ResetDisplayUsableSizeForTest();
    int display_w = 0, display_h = 0, usable_w = 0, usable_h = 0;
    ASSERT_EQ(PL_DisplaySize(&display_w, &display_h), 1);
    ASSERT_EQ(PL_DisplayUsableSize(&usable_w, &usable_h), 1);
    EXPECT_GT(usable_w, 0);
    EXPECT_GT(usable_h, 0);
    EXPECT_LE(usable_w, display_w);
    EXPECT_LE(usable_h, display_h);
    std::cout << "display " << display_w << " x " << display_h << ", usable " << usable_w << " x "
              << usable_h << "\n";
}

} // namespace

namespace
{

TEST(Win32Network, SocketErrorTextIsTheSystemsReasonAsUtf8UntilCleared)
{
    PL_ClearSocketError();
    EXPECT_EQ(PL_SocketErrorText(), nullptr);
    SetLastError(WSAECONNREFUSED);
    std::string text = Take(PL_SocketErrorText());
    ASSERT_NE(text, "<none>");
    EXPECT_NE(text, "error " + std::to_string(WSAECONNREFUSED)) << "the system has a text for it";
    EXPECT_GT(PL_Utf8ToUtf16(text.c_str(), nullptr, 0), 0) << "valid UTF-8: " << text;
    EXPECT_TRUE(text.back() != '.' && text.back() != '\n' && text.back() != '\r') << text;
    PL_ClearSocketError();
    EXPECT_EQ(PL_SocketErrorText(), nullptr);
}

} // namespace
