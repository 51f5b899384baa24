// The built program as a person uses it: a real X server, real key presses, started in an empty
// folder beside the fake game. Escape then Enter saves both files and ends the program; a second
// start reads them back; Enter on the main menu launches the game.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "setup/mainmenu.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"
#include "ui/ts_fonts.h"

using fixtures::FileExists;
using fixtures::ReadFile;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

constexpr int WINDOW_WAIT_MS = 10000;
constexpr int EXIT_WAIT_MS = 10000;

class EndToEndTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!xsession::ExecutableOnPath("Xvfb") || !xsession::ExecutableOnPath("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
        ASSERT_TRUE(x.Start()) << "no X server could be started";
        namespace fs = std::filesystem;
        fs::copy_file(FENLOW_SETUP_PATH, folder.file("fenlow-setup"));
        fs::copy_file(FENLOW_FAKEGAME_PATH, folder.file("fenlow-quolm"));
        fs::create_directory(folder.file("tmp"));
    }
    void TearDown() override { x.Stop(); }

    // Starts the copy in its folder with "-game quolm", waits for its window and presses keys;
    // returns the program's exit status (-1 when it did not end in time).
    int RunWithKeys(const std::vector<std::string> &keys,
                    const std::vector<std::string> &extra_args = {})
    {
        std::vector<std::string> argv = {folder.file("fenlow-setup"), "-game", "quolm"};
        argv.insert(argv.end(), extra_args.begin(), extra_args.end());
        return RunCommandWithKeys(argv, keys);
    }
    // As RunWithKeys for a whole command line; the program's standard output goes to out_path
    // when one is given. env_changes replace the test's own variables (an empty value removes
    // one).
    int RunCommandWithKeys(const std::vector<std::string> &argv,
                           const std::vector<std::string> &keys, const std::string &out_path = "",
                           const std::map<std::string, std::string> &env_changes = {})
    {
        xsession::Child program;
        int out =
            out_path.empty() ? -1 : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "x11"},
                                                  {"TEMP", folder.file("tmp")},
                                                  {"HOME", folder.path()},
                                                  {"XDG_CONFIG_HOME", folder.file("config")},
                                                  {"XDG_DATA_HOME", folder.file("xdg")},
                                                  {"FENLOW_FAKEGAME_RECORD", record()}};
        for (const auto &[name, value] : env_changes)
            env[name] = value;
        EXPECT_TRUE(program.Start(argv, x.ClientEnvironment(env), folder.path(), out));
        if (out >= 0)
            close(out);
        // -2: the main menu's desktop never appeared. The destructor ends a program still running.
        return x.PressKeysAndWait(program, "^Fenlow Quolm Setup ver 7\\.0\\.0$", keys,
                                  WINDOW_WAIT_MS, EXIT_WAIT_MS);
    }
    std::string record() const { return folder.file("game-record.txt"); }
    xsession::XServer x;
    fixtures::TempDir folder;
};

TEST_F(EndToEndTest, QuitAndYes_SavesBothFilesBesideTheProgram)
{
    ASSERT_EQ(RunWithKeys({"Escape", "Return"}), 0);

    std::string main_file = ReadFile(folder.file("quolm.cfg"));
    std::string extra_file = ReadFile(folder.file("fenlow-quolm.cfg"));
    EXPECT_THAT(main_file, HasSubstr("key_up                        72\n"));
    EXPECT_THAT(main_file, HasSubstr("screenblocks                  10\n"));
    EXPECT_THAT(main_file, HasSubstr("savedir                       \"qolmdata/\"\n"));
    EXPECT_THAT(main_file, Not(HasSubstr("screensize")));
    EXPECT_THAT(extra_file, HasSubstr("key_arti_all                  14\n"));
    EXPECT_THAT(extra_file, HasSubstr("autoload_path                 \"\"\n"));
    EXPECT_FALSE(FileExists(record())) << "quitting never starts the game";
}

TEST_F(EndToEndTest, SecondStart_ReadsTheSavedFilesBack)
{
    ASSERT_EQ(RunWithKeys({"Escape", "Return"}), 0);
    std::string main_file = ReadFile(folder.file("quolm.cfg"));
    size_t at = main_file.find("screenblocks                  10\n");
    ASSERT_NE(at, std::string::npos);
    main_file.replace(at, 32, "screenblocks                  7");
    ASSERT_TRUE(fixtures::WriteFile(folder.file("quolm.cfg"), main_file));

    ASSERT_EQ(RunWithKeys({"Escape", "Return"}), 0);
    EXPECT_EQ(ReadFile(folder.file("quolm.cfg")), main_file) << "read back and saved unchanged";
}

TEST_F(EndToEndTest, LaunchRow_SavesAndRunsTheGameWithTheResponseFile)
{
    ASSERT_EQ(RunWithKeys(shelltest::LaunchRowKeys(2), {"-nomonsters", "-file", "My Games/a.wad"}),
              0);

    EXPECT_TRUE(FileExists(folder.file("quolm.cfg")));
    EXPECT_TRUE(FileExists(folder.file("fenlow-quolm.cfg")));
    std::string rsp = folder.file("tmp") + "/tallowin.rsp";
    EXPECT_EQ(ReadFile(record()), "run\narg " + folder.file("fenlow-quolm") + "\narg @" + rsp +
                                      "\nrsp " + rsp +
                                      "\nline -game\nline quolm\nline -nomonsters\nline -file\n"
                                      "line \"My Games/a.wad\"\n");
    EXPECT_FALSE(FileExists(rsp));
}

// Without TEMP, another user's files, links and FIFOs at the launch's names in the shared
// temporary folder do not stop the launch: it uses a folder of its own there, gone once the
// game has ended, and leaves theirs untouched.
TEST_F(EndToEndTest, LaunchRow_RunsTheGameWhateverAnotherUserLeftInTheSharedTempFolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser can plant another user's files";
    fixtures::TempDir shared;
    ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0); // as /tmp is
    ASSERT_TRUE(fixtures::WriteFile(folder.file("victim.txt"), "precious"));
    for (const char *kind : {"file", "link", "fifo"}) {
        SCOPED_TRACE(kind);
        for (const char *name : {"tallowin.rsp", "tmp.cfg", "extratmp.cfg"}) {
            const std::string path = shared.file(name);
            std::filesystem::remove(path);
            if (std::string(kind) == "file")
                ASSERT_TRUE(fixtures::WriteFile(path, "-warp 9\n"));
            else if (std::string(kind) == "link")
                ASSERT_EQ(symlink(folder.file("victim.txt").c_str(), path.c_str()), 0);
            else
                ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
            ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
        }
        const auto planted = fixtures::Snapshot(shared.path());
        std::filesystem::remove(record());

        ASSERT_EQ(RunCommandWithKeys(
                      {folder.file("fenlow-setup"), "-game", "quolm"}, shelltest::LaunchRowKeys(2),
                      "", {{"TEMP", ""}, {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", shared.path()}}),
                  0);
        EXPECT_THAT(ReadFile(record()),
                    ::testing::ContainsRegex("\nrsp " + shared.path() +
                                             "/fenlow-setup-[A-Za-z0-9]+/tallowin\\.rsp\n"
                                             "line -game\nline quolm\n"));
        EXPECT_EQ(fixtures::Snapshot(shared.path()), planted)
            << "theirs untouched, and nothing of the launch is left";
        EXPECT_EQ(ReadFile(folder.file("victim.txt")), "precious");
    }
}

// The start-up sequence of the program itself, up to the screen (which cannot open here).
TEST_F(EndToEndTest, DroppedFiles_ReachTheGameAsOptionGroups)
{
    // Files dropped on a per-game setup name: nothing but absolute paths on the command line.
    std::filesystem::copy_file(FENLOW_SETUP_PATH, folder.file("fenlow-quolm-setup"));
    std::string patch = folder.file("fix.deh"), mod = folder.file("mod.wad");
    ASSERT_EQ(RunCommandWithKeys({folder.file("fenlow-quolm-setup"), patch, mod},
                                 shelltest::LaunchRowKeys(2)),
              0);
    std::string record_text = ReadFile(record());
    EXPECT_THAT(record_text,
                HasSubstr("\nline -merge\nline " + mod + "\nline -deh\nline " + patch + "\n"));
}

TEST(ProgramStartTest, AnswersVersionFirstAndReadsResponseFilesBeforeChoosingTheGame)
{
    fixtures::TempDir dir;
    std::filesystem::copy_file(FENLOW_SETUP_PATH, dir.file("fenlow-setup"));
    auto env = xsession::Environment(
        {{"SDL_VIDEODRIVER", "no-such-driver"}, {"XDG_DATA_HOME", dir.file("xdg")}});
    std::string out;
    EXPECT_EQ(
        xsession::Run({dir.file("fenlow-setup"), "-VERSION", "-game", "nope"}, env, &out, 10000),
        0);
    EXPECT_EQ(out, "Fenlow Vorn 7.0.0\n");

    // From a response file "-version" is not honoured, and its "-game" chooses the game.
    ASSERT_TRUE(fixtures::WriteFile(dir.file("args.rsp"), "-version\n-game pellox\n"));
    EXPECT_EQ(
        xsession::Run({dir.file("fenlow-setup"), "@" + dir.file("args.rsp")}, env, &out, 10000),
        255);
    EXPECT_THAT(out, HasSubstr("Found response file " + dir.file("args.rsp") + "!\n"));
    EXPECT_THAT(out, HasSubstr("saving config in " + dir.path() + "/pellox.cfg\n"));
    EXPECT_THAT(out, Not(HasSubstr("Fenlow Vorn 7.0.0")));
}

TEST(ProgramStartTest, HelpPrintsUsageAndEndsBeforeAnyWindow)
{
    fixtures::TempDir dir;
    // A video driver that cannot start: reaching the screen would end with status 255.
    auto env = xsession::Environment(
        {{"SDL_VIDEODRIVER", "no-such-driver"}, {"XDG_DATA_HOME", dir.file("xdg")}});
    for (const char *option : {"--help", "-help", "-h", "-H"}) {
        std::string out;
        EXPECT_EQ(xsession::Run({FENLOW_SETUP_PATH, "-game", "quolm", option}, env, &out, 10000), 0)
            << option;
        EXPECT_THAT(out, ::testing::StartsWith("Usage: fenlow-setup [options]")) << option;
        EXPECT_THAT(out, HasSubstr("fenlow-quolm-setup")) << option;
        EXPECT_THAT(out, HasSubstr("~/.config/fenlow-GAME/")) << option;
        EXPECT_THAT(out, HasSubstr("Alt+Enter, F11")) << option;
        EXPECT_THAT(out, HasSubstr("-speech")) << option;
        EXPECT_THAT(out, HasSubstr("FENLOW_SPEECH=1")) << option;
        EXPECT_THAT(out, HasSubstr("F12 ")) << option;
        EXPECT_THAT(out, HasSubstr("  Y                     list the window's actions")) << option;
        EXPECT_THAT(out, Not(HasSubstr("saving config"))) << option;
    }
}

// An installed copy as a player meets it: the program's folder cannot be written, so both files
// are kept per user, the launch names them to the game, and the next start reads them back.
TEST_F(EndToEndTest, InstalledLayout_KeepsSettingsPerUserWhenTheProgramsFolderIsReadOnly)
{
    namespace fs = std::filesystem;
    const std::string prefix = folder.file("prefix"), bin = prefix + "/bin";
    std::string log;
    ASSERT_EQ(xsession::Run({"cmake", "--install", FENLOW_BUILD_DIR, "--prefix", prefix},
                            xsession::Environment({}), &log, 60000),
              0)
        << log;
    fs::copy_file(FENLOW_FAKEGAME_PATH, bin + "/fenlow-quolm");
    // The folder is made read-only for the program alone: a private read-only mount for the
    // superuser (whom permissions do not stop), the permission bits for anyone else.
    std::vector<std::string> command = {bin + "/fenlow-quolm-setup"};
    if (geteuid() == 0) {
        if (system("unshare -m true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no mount namespace for a read-only folder here";
        command.insert(command.begin(),
                       {"unshare", "-m", "sh", "-c",
                        "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && "
                        "exec \"$@\"",
                        bin});
    } else {
        ASSERT_EQ(chmod(bin.c_str(), 0555), 0);
    }
    const std::string own = folder.file("config") + "/fenlow-quolm/";

    ASSERT_EQ(RunCommandWithKeys(command, {"Escape", "Return"}, folder.file("out.txt")), 0);
    EXPECT_THAT(ReadFile(folder.file("out.txt")),
                HasSubstr("Using " + own + " for configuration and saves\n"));
    std::string main_file = ReadFile(own + "quolm.cfg");
    EXPECT_THAT(main_file, HasSubstr("screenblocks                  10\n"));
    EXPECT_TRUE(FileExists(own + "fenlow-quolm.cfg"));
    EXPECT_FALSE(FileExists(bin + "/quolm.cfg"));

    // A change made outside is read back, kept by the next save, and the game gets both paths.
    size_t at = main_file.find("screenblocks                  10\n");
    ASSERT_NE(at, std::string::npos);
    main_file.replace(at, 32, "screenblocks                  7");
    ASSERT_TRUE(fixtures::WriteFile(own + "quolm.cfg", main_file));
    ASSERT_EQ(RunCommandWithKeys(command, shelltest::LaunchRowKeys(2)), 0);
    EXPECT_EQ(ReadFile(own + "quolm.cfg"), main_file);
    std::string record_text = ReadFile(record());
    EXPECT_THAT(record_text, HasSubstr("arg " + bin + "/fenlow-quolm\n"));
    EXPECT_THAT(record_text, HasSubstr("line -config \"" + own + "quolm.cfg\"\nseen " + own +
                                       "quolm.cfg " + std::to_string(main_file.size())));
    EXPECT_THAT(record_text, HasSubstr("line -extraconfig \"" + own + "fenlow-quolm.cfg\"\n"));
    chmod(bin.c_str(), 0755);
}

// A user install started by its bare name through PATH from a folder it may not write, as the
// README tells: the files stay with the install (in its bin folder, or per user when that is
// read-only), a second start from another folder reads them back, and the game gets the same
// files. Run by the superuser (as under sudo) nothing lands in the current folder either.
TEST_F(EndToEndTest, BareNameThroughPath_KeepsTheFilesWithTheInstallFromAnyFolder)
{
    namespace fs = std::filesystem;
    const bool root = geteuid() == 0;
    if (root && system("unshare -m true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mount namespace for a read-only folder here";
    for (bool read_only_bin : {false, true}) {
        SCOPED_TRACE(read_only_bin ? "read-only bin folder" : "writable bin folder");
        fixtures::TempDir place;
        const std::string bin = place.file("games/fenlow/bin");
        const std::string w1 = place.file("w1"), w2 = place.file("w2");
        fs::create_directory(w1);
        fs::create_directory(w2);
        std::string log;
        ASSERT_EQ(xsession::Run({"cmake", "--install", FENLOW_BUILD_DIR, "--prefix",
                                 place.file("games/fenlow")},
                                xsession::Environment({}), &log, 60000),
                  0)
            << log;
        fs::copy_file(FENLOW_FAKEGAME_PATH, bin + "/fenlow-quolm");

        // Read-only for the program alone: a private read-only mount for the superuser (whom
        // permissions do not stop), the permission bits for anyone else.
        std::vector<std::string> read_only = {w1};
        if (read_only_bin)
            read_only.push_back(bin);
        std::string mounts;
        for (const std::string &dir : read_only) {
            if (root)
                mounts += "mount --bind '" + dir + "' '" + dir + "' && mount -o remount,bind,ro '" +
                          dir + "' && ";
            else
                ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
        }
        auto start_in = [&](const std::string &dir) {
            std::vector<std::string> command = {
                "sh", "-c", mounts + "cd \"$0\" && exec fenlow-quolm-setup", dir};
            if (root)
                command.insert(command.begin(), {"unshare", "-m"});
            return command;
        };
        const std::map<std::string, std::string> path = {{"PATH", bin + ":/usr/bin:/bin"}};
        const std::string own =
            read_only_bin ? folder.file("config") + "/fenlow-quolm/" : bin + "/";

        ASSERT_EQ(
            RunCommandWithKeys(start_in(w1), {"Escape", "Return"}, place.file("out.txt"), path), 0)
            << ReadFile(place.file("out.txt"));
        EXPECT_THAT(ReadFile(place.file("out.txt")),
                    HasSubstr("saving config in " + own + "quolm.cfg\n"));
        std::string main_file = ReadFile(own + "quolm.cfg");
        size_t at = main_file.find("screenblocks                  10\n");
        ASSERT_NE(at, std::string::npos) << main_file;
        EXPECT_TRUE(FileExists(own + "fenlow-quolm.cfg"));

        // Changed outside, read back by a start from another folder and kept by its save; the
        // game gets the same files.
        main_file.replace(at, 32, "screenblocks                  7");
        ASSERT_TRUE(fixtures::WriteFile(own + "quolm.cfg", main_file));
        fs::remove(record());
        ASSERT_EQ(RunCommandWithKeys(start_in(w2), shelltest::LaunchRowKeys(2), "", path), 0);
        EXPECT_EQ(ReadFile(own + "quolm.cfg"), main_file);
        std::string record_text = ReadFile(record());
        EXPECT_THAT(record_text, HasSubstr("arg " + bin + "/fenlow-quolm\n"));
        if (read_only_bin) {
            EXPECT_THAT(record_text,
                        HasSubstr("line -config \"" + own + "quolm.cfg\"\nseen " + own +
                                  "quolm.cfg " + std::to_string(main_file.size())));
            EXPECT_THAT(record_text,
                        HasSubstr("line -extraconfig \"" + own + "fenlow-quolm.cfg\""));
        } else {
            // Beside the game, where it looks by itself, as the setup did.
            EXPECT_THAT(record_text, Not(HasSubstr("-config")));
        }
        for (const std::string &dir : {w1, w2})
            EXPECT_TRUE(fs::is_empty(dir)) << dir << " holds nothing of the setup's";
        if (!root) {
            for (const std::string &dir : read_only)
                chmod(dir.c_str(), 0755);
        }
    }
}

// A configuration file cannot make the setup invisible: its "dummy" driver is passed over, the
// window appears on the display's own, and the setting is kept as it was written.
TEST_F(EndToEndTest, VideoDriverDummyInTheFile_TheWindowStillAppears)
{
    ASSERT_TRUE(fixtures::WriteFile(folder.file("fenlow-quolm.cfg"),
                                    "video_driver                  \"dummy\"\n"));
    // -2: no window appeared.
    ASSERT_EQ(RunCommandWithKeys({folder.file("fenlow-setup"), "-game", "quolm"},
                                 {"Escape", "Return"}, "", {{"SDL_VIDEODRIVER", ""}}),
              0);
    EXPECT_THAT(ReadFile(folder.file("fenlow-quolm.cfg")),
                HasSubstr("video_driver                  \"dummy\"\n"));
}

TEST(InstallTest, InstalledSetupNames_ChooseTheirGames)
{
    const char *build = FENLOW_BUILD_DIR;
    fixtures::TempDir prefix;
    std::string log;
    ASSERT_EQ(xsession::Run({"cmake", "--install", build, "--prefix", prefix.path()},
                            xsession::Environment({}), &log, 60000),
              0)
        << log;
    std::string bin = prefix.file("bin");
    ASSERT_TRUE(FileExists(bin + "/fenlow-setup"));

    // With no screen to open, each name gets as far as reading its own game's files.
    const char *games[][2] = {{"vorn", "default.cfg"},
                              {"brevane", "brevane.cfg"},
                              {"quolm", "quolm.cfg"},
                              {"pellox", "pellox.cfg"}};
    for (const auto &game : games) {
        std::string name = bin + "/fenlow-" + game[0] + "-setup";
        std::string out;
        int status = xsession::Run({name},
                                   xsession::Environment({{"SDL_VIDEODRIVER", "no-such-driver"},
                                                          {"XDG_DATA_HOME", prefix.file("xdg")}}),
                                   &out, 10000);
        EXPECT_EQ(status, 255) << name; // "Failed to initialize GUI"
        EXPECT_THAT(out, HasSubstr("saving config in " + bin + "/" + game[1] + "\n")) << name;
    }
}

// --- No display, and a fatal error's window ---------------------------------------------------

// A display number below the range the test X servers take, with no server behind it.
std::string DisplayWithoutAServer()
{
    for (int number = 150; number < 200; ++number) {
        struct stat st;
        std::string n = std::to_string(number);
        if (stat(("/tmp/.X" + n + "-lock").c_str(), &st) != 0 &&
            stat(("/tmp/.X11-unix/X" + n).c_str(), &st) != 0)
            return ":" + n;
    }
    return "";
}

TEST(DisplayTest, WithoutADisplayTheProgramEndsWithTheReasonAtOnce)
{
    fixtures::TempDir dir;
    std::filesystem::copy_file(FENLOW_SETUP_PATH, dir.file("fenlow-setup"));
    std::string no_server = DisplayWithoutAServer();
    ASSERT_NE(no_server, "");
    struct Case {
        const char *game, *reason;
    } cases[] = {
        {"quolm", "Failed to initialize GUI\nno display could be opened (x11 not available"},
        {"bogus", "Invalid parameter - 'bogus'"},
    };
    // DISPLAY unset or naming no server; nothing names a video driver, so SDL would fall back
    // to one that shows nothing, for the screen and for the window of a fatal error alike.
    for (const std::string &display : {std::string(), no_server}) {
        auto env = xsession::Environment({{"DISPLAY", display},
                                          {"WAYLAND_DISPLAY", ""},
                                          {"SDL_VIDEODRIVER", ""},
                                          {"HOME", dir.path()},
                                          {"XDG_DATA_HOME", dir.file("xdg")}});
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "DISPLAY '" << display << "', -game " << c.game);
            std::string out;
            auto start = std::chrono::steady_clock::now();
            int status =
                xsession::Run({dir.file("fenlow-setup"), "-game", c.game}, env, &out, 10000, true);
            auto seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(status, 255);
            EXPECT_LT(seconds, 5.0);
            EXPECT_THAT(out, HasSubstr(c.reason));
        }
    }
}

// The characters of a window's picture, read back from an xwd dump: each 8 x 16 cell whose
// pixels other than the background's make one of the font's printable ASCII glyphs. One string
// per cell row; "" when the dump cannot be read.
std::vector<std::string> ReadCells(const std::string &xwd, uint32_t background)
{
    auto card32 = [&](size_t at) {
        const unsigned char *b = reinterpret_cast<const unsigned char *>(xwd.data()) + at;
        return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
    };
    if (xwd.size() < 100)
        return {};
    uint32_t header_size = card32(0), width = card32(16), height = card32(20);
    uint32_t byte_order = card32(28), bits_per_pixel = card32(44), bytes_per_line = card32(48);
    uint32_t colours = card32(76);
    size_t pixels = header_size + colours * 12;
    if (bits_per_pixel != 32 || pixels + size_t{height} * bytes_per_line > xwd.size())
        return {};
    auto pixel = [&](uint32_t x, uint32_t y) {
        const unsigned char *b = reinterpret_cast<const unsigned char *>(xwd.data()) + pixels +
                                 y * bytes_per_line + x * 4;
        uint32_t value =
            byte_order == 0
                ? uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0]
                : uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
        return value & 0xFFFFFF;
    };
    std::map<std::string, char> glyphs;
    for (int c = 126; c >= 32; --c)
        glyphs[std::string(reinterpret_cast<const char *>(TS_FONT_NORMAL_DATA) + c * 16, 16)] =
            static_cast<char>(c);
    std::vector<std::string> rows;
    for (uint32_t row = 0; row + 1 <= height / 16; ++row) {
        std::string text;
        for (uint32_t column = 0; column + 1 <= width / 8; ++column) {
            std::string bits(16, '\0');
            for (uint32_t y = 0; y < 16; ++y)
                for (uint32_t x = 0; x < 8; ++x)
                    if (pixel(column * 8 + x, row * 16 + y) != background)
                        bits[y] = static_cast<char>(bits[y] | (1 << x));
            auto found = glyphs.find(bits);
            text += found != glyphs.end() ? found->second : '?';
        }
        rows.push_back(text);
    }
    return rows;
}

TEST(DisplayTest, FatalErrorShowsItsTextInAWindowUntilDismissed)
{
    if (!xsession::ExecutableOnPath("Xvfb") || !xsession::ExecutableOnPath("xdotool") ||
        !xsession::ExecutableOnPath("xwd"))
        GTEST_SKIP() << "Xvfb, xdotool and xwd are needed (scripts/install-deps.sh installs them)";
    // Only the server's built-in fonts, and no helper program on PATH: the worst desktop, on
    // which the system's own message box cannot be shown.
    xsession::XServer x;
    ASSERT_TRUE(x.Start({"-fp", "built-ins"}));
    fixtures::TempDir dir;
    std::filesystem::copy_file(FENLOW_SETUP_PATH, dir.file("fenlow-setup"));
    std::filesystem::create_directory(dir.file("empty"));
    xsession::Child program;
    ASSERT_TRUE(program.Start({dir.file("fenlow-setup"), "-game", "bogus"},
                              x.ClientEnvironment({{"SDL_VIDEODRIVER", "x11"},
                                                   {"PATH", dir.file("empty")},
                                                   {"HOME", dir.path()},
                                                   {"XDG_DATA_HOME", dir.file("xdg")}}),
                              dir.path()));
    std::string window = x.FindWindow("^Fenlow Vorn 7\\.0\\.0$", 10000);
    ASSERT_NE(window, "") << "no window showed the fatal error";

    std::string text;
    for (int attempt = 0; attempt < 50 && text.find("Close") == std::string::npos; ++attempt) {
        std::string xwd;
        xsession::Run({"xwd", "-silent", "-id", window}, x.ClientEnvironment(), &xwd, 5000);
        text.clear();
        for (const std::string &row : ReadCells(xwd, 0x0000AA))
            text += row + "\n";
        if (text.find("Close") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_THAT(text, HasSubstr("  Invalid parameter - 'bogus'  "));
    EXPECT_THAT(text,
                HasSubstr("  Valid values (exact, lower case): vorn, brevane, quolm, pellox  \n"));
    EXPECT_THAT(text, HasSubstr(" ESC=Close "));
    EXPECT_EQ(program.Wait(300), -1) << "the program waits for the window to be dismissed";

    EXPECT_TRUE(x.PressKeys(window, {"Escape"}));
    EXPECT_EQ(program.Wait(5000), 255);
}

} // namespace
