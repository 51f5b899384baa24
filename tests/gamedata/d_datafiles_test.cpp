/*
 * Checks how the list of data search folders is put together and how data files are looked up in
 * it. The fixture first brings the environment, program path and current directory under its
 * control; tests then place files with Touch and ask for the list or for a file. A lookup builds
 * the list itself when none exists, and a built list is kept, so a test must set its environment
 * before the first build or lookup. For the same reason SetUp and TearDown reset the list. The
 * last test reads single registry values without the fixture.
 */
#include "gamedata/d_datafiles.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/m_argv.h"
#include "platform/platform.h"
#include "tests/support/fixtures.h"

namespace
{

namespace fs = std::filesystem;
using fixtures::ScopedEnv;
using fixtures::TempDir;
using fixtures::WriteFile;

std::vector<std::string> SearchDirs()
{
    std::vector<std::string> dirs;
    for (int i = 0; i < D_SearchDirCount(); ++i) {
        dirs.emplace_back(D_SearchDir(i));
    }
    return dirs;
}

// The returned path is owned here and copied before it is freed. "(none)" stands for a null
// result, which free accepts too.
std::string Located(const char *name)
{
    char *found = D_LocateDataFile(name);
    std::string result = found != nullptr ? found : "(none)";
    free(found);
    return result;
}

std::vector<std::string> FoundNames(unsigned mask)
{
    // A null pointer ends the list, also when nothing was found. The array is freed below, but not
    // the rows it points to.
    const DataFileInfo **list = D_FindAllDataFiles(mask);
    std::vector<std::string> names;
    for (const DataFileInfo **row = list; *row != nullptr; ++row) {
        names.emplace_back((*row)->name);
    }
    free(list);
    return names;
}

// Every outside source of search folders under the test's control: no registry file, a home
// without a Steam folder, system data folders inside the temporary folder, the program in its
// own folder, and the current directory in another.
class DataFileSearch : public ::testing::Test
{
  protected:
    // The members below already exist when this runs, so the environment is in place. The reset
    // drops a list that an earlier test may have built.
    void SetUp() override
    {
        fs::create_directories(tmp.file("cwd"));
        fs::create_directories(tmp.file("bin"));
        fs::create_directories(tmp.file("home"));
        old_cwd = fs::current_path();
        fs::current_path(tmp.file("cwd"));
        SetProgram(tmp.file("bin/fenlow-setup"));
        D_ResetSearchDirsForTest();
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the process leaves the temporary
        // folder before tmp goes. Some systems refuse to remove a folder that is in use as the
        // current one.
        fs::current_path(old_cwd);
        D_ResetSearchDirsForTest();
    }
    void SetProgram(const std::string &path)
    {
        const char *args[] = {path.c_str()};
        M_SetArguments(1, args);
    }
    // tmp's folder dir and the name in it, joined as the search joins them.
    std::string InDir(const std::string &dir, const std::string &name)
    {
        return tmp.file(dir) + PL_DirSeparator() + name;
    }
    std::string Touch(const std::string &relative)
    {
        const std::string path = tmp.file(relative);
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(WriteFile(path, "data"));
        return path;
    }
    // Number of folders the system's data folders add: four games below each of the two XDG
    // folders set here and the two fixed game folders.
    static constexpr int SYSTEM_DIRS = 4 * 4;

    // Must stay ahead of the environment members: their initialisers call tmp.file, and members
    // are built in the order of their declaration and destroyed in reverse.
    TempDir tmp;
    fs::path old_cwd;
    ScopedEnv registry{"FENLOW_REGISTRY_FILE", nullptr};
    ScopedEnv home{"HOME", tmp.file("home").c_str()};
    ScopedEnv data_home{"XDG_DATA_HOME", tmp.file("xdg-home").c_str()};
    ScopedEnv data_dirs{"XDG_DATA_DIRS", tmp.file("xdg-dirs").c_str()};
    ScopedEnv wad_dir{"VORNWADDIR", nullptr};
    ScopedEnv wad_path{"VORNWADPATH", nullptr};
};

// The registry's POSIX emulation file and the XDG data folders;
// tests/platform/platform_win32_test.cpp follows the same order through the seeded Windows
// registry.
#if FENLOW_TESTS_POSIX
TEST_F(DataFileSearch, SearchOrderFollowsEverySourceInTurn)
{
    const std::string reg = tmp.file("registry.txt");
    const std::string u = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    // File order differs from search order on purpose: the search order is the program's.
    ASSERT_TRUE(WriteFile(
        reg, "Software\\Lanternway\\Products\\4170111|PATH|/store/eleven\n" + u +
                 "Vorn2_95|UninstallString|C:\\VORN2\\uninstl.exe /S /games/vorn2-95\n" + u +
                 "Vorn95|UninstallString|C:\\VORN\\uninstall.exe /S /games/nothing\n"
                 "Software\\Fenlow Interactive\\Vorn Strongbox|INSTALLPATH|/chest\n"
                 "Software\\Lanternway\\Products\\4170101|PATH|/store/one\n"
                 "Software\\Lanternway\\Products\\4170105|INSTALLPATH|/wrong/value/name\n"
                 "Software\\Valve\\Steam|InstallPath|/steamlib\n"));
    ScopedEnv r("FENLOW_REGISTRY_FILE", reg.c_str());
    ScopedEnv d("VORNWADDIR", "/wads/dir");
    // ";" as on Windows and ":" as in the system's own path lists both separate.
    ScopedEnv p("VORNWADPATH", "/a;;/b:/c");

    D_BuildSearchDirs();

    auto seven = [](const std::string &base) {
        return std::vector<std::string>{base + "/.",
                                        base + "/Vorn2",
                                        base + "/Vorn",
                                        base + "/Vorn Restored",
                                        base + "/Vorn2 Restored",
                                        base + "/Vorn Anthology",
                                        base + "/base/wads"};
    };
    const std::string steam = "/steamlib/steamapps/common/";
    // The path value "/a;;/b:/c" gives four entries, including the empty one between the two
    // semicolons. Of the two uninstall records just Vorn2_95 has the text "uninstl.exe /S " in
    // front of its folder, so /games/nothing does not appear.
    std::vector<std::string> expected = {".", tmp.file("bin"), "/wads/dir", "/a", "", "/b", "/c",
                                         // only the record with the uninstaller text counts
                                         "/games/vorn2-95"};
    // 4170101 comes before 4170111 although the file lists them the other way round. The record
    // for 4170105 has a value name that is not asked for and adds nothing.
    for (const char *base : {"/chest", "/store/one", "/store/eleven"}) {
        const auto dirs = seven(base);
        expected.insert(expected.end(), dirs.begin(), dirs.end());
    }
    for (const char *sub :
         {"Vorn/base", "Vorn II/base", "Vorn II Sunderfall/base", "Vorn II Ashcourt/base",
          "Vorn Restored/data", "Vorn II Restored/data", "Brinehold/base", "Brevane/base",
          "Brevane Gold/base", "Quolm/base", "Quolm Saltvault/base", "Pellox/base"}) {
        expected.push_back(steam + sub);
    }
    for (const char *dir :
         {"/vorn2", "/sunderfall", "/ashcourt", "/vorn_se", "/vorn", "/vorns", "/vornsw",
          "/brevane", "/brevanegold", "/quolm", "/quolmvault", "/pellox"}) {
        expected.push_back(dir);
    }
    for (const std::string &base :
         {tmp.file("xdg-home"), tmp.file("xdg-dirs"), std::string("/usr/share/games"),
          std::string("/usr/local/share/games")}) {
        for (const char *game :
             {"fenlow-vorn", "fenlow-brevane", "fenlow-quolm", "fenlow-pellox"}) {
            expected.push_back(base + "/" + game);
        }
    }
    // This makes 69 folders: 8 at the start, 21 from three install folders, 12 below Steam, 12
    // fixed ones and 16 system ones. Comparing whole lists also catches an extra or repeated
    // entry.
    EXPECT_EQ(SearchDirs(), expected);
}
#endif

#if FENLOW_TESTS_POSIX
TEST_F(DataFileSearch, WithNothingInstalledOnlyFixedFoldersFollowTheTwoDirectories)
{
    D_BuildSearchDirs();
    const auto dirs = SearchDirs();
    // 2 + 12 + 16 = 30. Folders are listed without a test that they exist: xdg-home and xdg-dirs
    // are not created here. The twelve fixed ones fill positions 2 to 13.
    ASSERT_EQ(dirs.size(), 2u + 12u + SYSTEM_DIRS);
    EXPECT_EQ(dirs[0], ".");
    EXPECT_EQ(dirs[1], tmp.file("bin"));
    EXPECT_EQ(dirs[2], "/vorn2");
    EXPECT_EQ(dirs[13], "/pellox");
}
#endif

TEST_F(DataFileSearch, ProgramWithoutDirectorySearchesTheCurrentDirectoryTwice)
{
    SetProgram("fenlow-setup");
    // A program path without a separator has no folder to offer, so "." stands in for it. The
    // repeated entry is kept, and the sources that follow still start at position 2.
    D_BuildSearchDirs();
    ASSERT_GE(D_SearchDirCount(), 2);
    EXPECT_STREQ(D_SearchDir(0), ".");
    EXPECT_STREQ(D_SearchDir(1), ".");
}

TEST_F(DataFileSearch, ListIsCutAt128Entries)
{
    std::string path;
    for (int i = 0; i < 200; ++i) {
        path += (i > 0 ? ";/p" : "/p") + std::to_string(i);
    }
    ScopedEnv p("VORNWADPATH", path.c_str());
    // The path adds /p0 to /p199 behind the two leading folders, so /pN sits at position N + 2.
    // Position 127 is the last and holds /p125; the other 74 entries and the sources after them
    // are dropped.
    D_BuildSearchDirs();
    ASSERT_EQ(D_SearchDirCount(), MAX_DATA_SEARCH_DIRS);
    EXPECT_STREQ(D_SearchDir(2), "/p0");
    EXPECT_STREQ(D_SearchDir(127), "/p125");
    EXPECT_EQ(D_SearchDir(128), nullptr);
    EXPECT_EQ(D_SearchDir(-1), nullptr);
}

TEST_F(DataFileSearch, ListIsBuiltOnceAndKeptWhenTheEnvironmentChanges)
{
    D_BuildSearchDirs();
    const auto before = SearchDirs();
    const std::string wads = tmp.file("late");
    Touch("late/vorn2.wad");
    ScopedEnv d("VORNWADDIR", wads.c_str());
    // Neither this call nor the lookup below rebuilds the list. The file does exist in the late
    // folder, so "(none)" comes from the kept list.
    D_BuildSearchDirs();
    EXPECT_EQ(SearchDirs(), before);
    EXPECT_EQ(Located("vorn2.wad"), "(none)");
}

TEST_F(DataFileSearch, FileNamedDirectlyInTheEnvironmentIsFound)
{
    const std::string file = Touch("x/VORN2.WAD");
    // An entry may be a file instead of a folder. Its last part is compared without regard to
    // letter case, and the path is returned as written.
    const std::string path = "/nowhere;" + file;
    ScopedEnv p("VORNWADPATH", path.c_str());
    EXPECT_EQ(Located("vorn2.wad"), file);
    // The entry stands for its own file name only.
    EXPECT_EQ(Located("vorn.wad"), "(none)");
    // The result carries the name from the table, not the spelling on disk.
    EXPECT_EQ(FoundNames(MISSION_MASK_ALL), (std::vector<std::string>{"vorn2.wad"}));
}

// On POSIX the result has the spelling on disk, here all upper case and then a leading capital.
// The second file is created after the first lookup and must still be found.
TEST_F(DataFileSearch, FileInAnotherLetterCaseIsFoundInTheExecutableDirectory)
{
    // Windows file names ignore letter case: the name as asked opens.
    Touch("bin/VORN2.WAD");
    EXPECT_EQ(Located("vorn2.wad"), InDir("bin", FENLOW_TESTS_WIN32 ? "vorn2.wad" : "VORN2.WAD"));
    Touch("bin/Quolm.wad");
    EXPECT_EQ(Located("quolm.wad"), InDir("bin", FENLOW_TESTS_WIN32 ? "quolm.wad" : "Quolm.wad"));
}

TEST_F(DataFileSearch, EarlierEntryWinsAndMissingFileGivesNone)
{
    Touch("one/brevane.wad");
    Touch("two/brevane.wad");
    const std::string first = InDir("one", "brevane.wad");
    const std::string dir = tmp.file("one");
    const std::string path = tmp.file("two");
    // VORNWADDIR comes before VORNWADPATH in the list, so the copy in folder one wins.
    ScopedEnv d("VORNWADDIR", dir.c_str());
    ScopedEnv p("VORNWADPATH", path.c_str());
    EXPECT_EQ(Located("brevane.wad"), first);
    EXPECT_EQ(Located("pellox1.wad"), "(none)");
}

#if FENLOW_TESTS_POSIX
TEST_F(DataFileSearch, InstallRecordAndSteamFolderLeadToTheirFiles)
{
    const std::string reg = tmp.file("registry.txt");
    const std::string store = tmp.file("store");
    ASSERT_TRUE(WriteFile(reg, "Software\\Lanternway\\Products\\4170104|PATH|" + store + "\n"));
    ScopedEnv r("FENLOW_REGISTRY_FILE", reg.c_str());
    const std::string wads = Touch("store/base/wads/vorn.wad");
    const std::string quolm =
        Touch("home/.local/share/Steam/steamapps/common/Quolm/base/QUOLM.WAD");
    // The install record names the store folder, and the file lies in its subfolder base/wads. No
    // registry value names Steam here, so quolm.wad is reached through the Steam folder below
    // HOME.
    EXPECT_EQ(Located("vorn.wad"), wads);
    EXPECT_EQ(Located("quolm.wad"), quolm);
}
#endif

#if FENLOW_TESTS_POSIX
TEST_F(DataFileSearch, SystemDataFolderHoldsAGamesFiles)
{
    const std::string file = Touch("xdg-dirs/fenlow-pellox/pellox1.wad");
    EXPECT_EQ(Located("pellox1.wad"), file);
}
#endif

TEST_F(DataFileSearch, FindAllKeepsTableOrderAndHonoursTheMask)
{
    Touch("cwd/vorn.wad");
    Touch("cwd/brevane.wad");
    Touch("bin/vorn2.wad");
    Touch("bin/quolm.wad");
    // The current directory is searched before bin, yet vorn2.wad from bin comes first, because
    // the order is that of the table. The mask 0x3f takes both Vorn files, 0x40 and 0x80 one file
    // each.
    EXPECT_EQ(FoundNames(0x3f), (std::vector<std::string>{"vorn2.wad", "vorn.wad"}));
    EXPECT_EQ(FoundNames(0x40), (std::vector<std::string>{"brevane.wad"}));
    EXPECT_EQ(FoundNames(0x80), (std::vector<std::string>{"quolm.wad"}));
    EXPECT_EQ(FoundNames(0x100), (std::vector<std::string>{}));
    // An empty mask still yields a list that can be walked and freed.
    EXPECT_EQ(FoundNames(0), (std::vector<std::string>{}));
    EXPECT_EQ(FoundNames(MISSION_MASK_ALL),
              (std::vector<std::string>{"vorn2.wad", "vorn.wad", "brevane.wad", "quolm.wad"}));
}

TEST_F(DataFileSearch, EachSearchReadsTheFoldersAfreshAndPrefersTheSpellingOrder)
{
    EXPECT_EQ(FoundNames(0x80), (std::vector<std::string>{}));
    // Added between two searches: the second finds it.
    Touch("bin/QUOLM.WAD");
    EXPECT_EQ(FoundNames(0x80), (std::vector<std::string>{"quolm.wad"}));
    EXPECT_EQ(Located("quolm.wad"), InDir("bin", FENLOW_TESTS_WIN32 ? "quolm.wad" : "QUOLM.WAD"));
#if FENLOW_TESTS_POSIX
    // Two spellings in one folder: the lower-case one comes before the upper-case one.
    Touch("bin/quolm.wad");
    // The name asked for is in mixed case, so the spellings tried do not depend on how the caller
    // wrote it. Left out on Windows, where both spellings name one file.
    EXPECT_EQ(Located("QuOlM.wad"), InDir("bin", "quolm.wad"));
#endif
}

TEST_F(DataFileSearch, FindAllPicksTheDataFilesOutOfFullFoldersByThePlatformsLetterCase)
{
    // Three folders of 512 names each, the data files among names that differ from them by a
    // character, a suffix or a letter case that is none of the tried spellings. So many names
    // make some of them share a place in a folder's name set.
    std::string path;
    for (int folder = 0; folder < 3; ++folder) {
        const std::string dir = "full" + std::to_string(folder);
        for (int i = 0; i < 512; ++i) {
            Touch(dir + "/map" + std::to_string(i) + ".lmp");
        }
        path += (folder > 0 ? ";" : "") + tmp.file(dir);
    }
    for (const char *decoy : {"full0/vorn.wa", "full0/vorn.wad.bak", "full0/xvorn2.wad",
                              "full1/qUOLM.wad", "full1/brevane.wadx"}) {
        Touch(decoy);
    }
    std::vector<std::string> everything_but_quolm;
    for (const DataFileInfo &row : data_files) {
        if (std::string(row.name) != "quolm.wad") {
            std::string spelling = row.name;
            // Relies on table names starting with a lower-case letter: "vorn2.wad" becomes
            // "Vorn2.wad". These files lie in the last folder, behind the decoys.
            spelling[0] = static_cast<char>(spelling[0] - 'a' + 'A');
            Touch("full2/" + spelling);
            everything_but_quolm.emplace_back(row.name);
        }
    }
    ScopedEnv p("VORNWADPATH", path.c_str());
    // Windows matches any letter case; POSIX only the spellings, so qUOLM.wad is not Quolm's.
    std::vector<std::string> expected = everything_but_quolm;
    // quolm.wad is the last row but one in the table, so it goes in front of the final name. Rows
    // added after it would change this position.
    if (FENLOW_TESTS_WIN32)
        expected.insert(expected.end() - 1, "quolm.wad");
    EXPECT_EQ(FoundNames(MISSION_MASK_ALL), expected);
    EXPECT_EQ(Located("pellox1.wad"),
              InDir("full2", FENLOW_TESTS_WIN32 ? "pellox1.wad" : "Pellox1.wad"));
}

TEST_F(DataFileSearch, FindAllSeesAFileInTheCurrentDirectoryInAnyCase)
{
    Touch("cwd/PELLOX1.WAD");
    EXPECT_EQ(FoundNames(0x100), (std::vector<std::string>{"pellox1.wad"}));
}

#if FENLOW_TESTS_POSIX
TEST(RegistryRead, AnswersTheRecordedValueAndNoneOtherwise)
{
    TempDir tmp;
    const std::string reg = tmp.file("registry.txt");
    ASSERT_TRUE(WriteFile(reg, "Software\\Fenlow\\Key|Name|the value\n"));
    ScopedEnv r("FENLOW_REGISTRY_FILE", reg.c_str());
    ScopedEnv h("HOME", tmp.path().c_str());

    const RegistryValue found = {REGISTRY_LOCAL_MACHINE, "Software\\Fenlow\\Key", "Name"};
    // The string is released with free even when the assertion below ends the test early.
    std::unique_ptr<char, decltype(&free)> value(I_ReadRegistryString(&found), free);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value.get(), "the value");

    // Each row differs from the recorded value in one part: the key, the name or the root.
    const RegistryValue missing[] = {
        {REGISTRY_LOCAL_MACHINE, "Software\\Fenlow\\Other", "Name"},
        {REGISTRY_LOCAL_MACHINE, "Software\\Fenlow\\Key", "Other"},
        {static_cast<RegistryRoot>(7), "Software\\Fenlow\\Key", "Name"},
    };
    for (const RegistryValue &reg_value : missing) {
        EXPECT_EQ(I_ReadRegistryString(&reg_value), nullptr) << reg_value.sub_key;
    }
    EXPECT_EQ(I_ReadRegistryString(nullptr), nullptr);
}
#endif

} // namespace
