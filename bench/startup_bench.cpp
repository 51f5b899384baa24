// The setup program's start-up and its cost while idle, each beside a bare SDL program that does
// the same work by the same means (bench/helpers/bare_frame.h: the same window flags, a renderer
// asked for vertical sync, one streaming texture painted and presented once), measured in the same
// run, one of each per iteration in turn, the figures the medians of those samples.
//
// BM_ProcessToFirstFrame: whole programs, as a player starts them: the built program
// (build/fenlow-setup, copied into a fresh folder with its saved pair) from its start to its
// first presented frame, beside the bare program (bench_bare_first_frame) from its start to its
// frame. A library preloaded into both ends each right after that frame. Goal: 1.3 x the bare.
// BM_ProcessToFirstFrameX11 does the same on a private Xvfb.
//
// BM_ChooserProcessToFirstFrame: the same for the game chooser (no game named) with VORNWADPATH
// naming 126 folders of 200 files each, every game's data file in the last: the chooser searches
// them all before its first frame; the bare lists the same folders first. Goal: 1.15 x the bare.
//
// BM_StartupToFirstFrame: the setup's own part of that, in this process with SDL's dummy video
// driver, from a processed command line to the first presented frame: game choice, bindings,
// both configuration files read (a saved pair beside the program), the music pack folder, the
// main menu, the screen with its palette, icon and title, and one desktop redraw with present;
// beside the bare frame in the same process (video started, the frame presented; the closing of
// either is not timed). Neither includes starting a process and loading the libraries, which both
// programs pay and which is most of a start, so its ratio shows the setup's own work rather than
// what a player waits for. Goal: 2 x the bare (the bare frame on the dummy driver costs less than
// reading the files and building the menu). BM_StartupToFirstFrameX11 does the same on a private
// Xvfb: 1.5 x.
//
// BM_IdleWakeupsAtMainMenu: the built program at its main menu under a private Xvfb, left alone
// for 5 s, beside the bare program waiting for events as long; counts the context switches of
// each one's main thread (voluntary and involuntary, as the kernel counts them; the renderer's
// own threads are counted apart). Goal: none on the setup's main thread.
// BM_IdleWakeupsDummyDriver does the same with SDL's dummy video driver, which has no event wait
// of its own, so both programs poll: goal 1.1 x the bare's main-thread switches.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_goal.h"
#include "bench/helpers/bare_frame.h"
#include "config/m_config.h"
#include "config/m_controls.h"
#include "core/m_argv.h"
#include "gamedata/d_datafiles.h"
#include "platform/platform.h"
#include "setup/mainmenu.h"
#include "setup/mode.h"
#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"
#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"

namespace
{

void ResetAll()
{
    while (TS_TopWindow() != nullptr)
        TS_CloseWindow(TS_TopWindow());
    M_ResetConfigForTest();
    M_ResetControlsForTest();
    ResetGameSelectionForTest();
    D_ResetSearchDirsForTest();
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Writes the saved pair beside program for -game quolm, as on every start after the first, and
// leaves no state behind.
void WriteSavedPair(const std::string &program)
{
    const char *args[] = {program.c_str(), "-game", "quolm"};
    M_SetArguments(3, args);
    M_RecordExeDirectory();
    SelectGame(ContinueSetup);
    M_WriteConfigFiles();
    ResetAll();
}

// The counters and goal of a start-up benchmark: the medians of the setup's and the bare
// program's samples (in seconds) and their ratio.
void ReportAgainstBare(benchmark::State &state, const std::string &goal,
                       const std::vector<double> &setup, const std::vector<double> &bare,
                       double max_ratio)
{
    const double setup_ms = fenlow_bench::Median(setup) * 1e3;
    const double bare_ms = fenlow_bench::Median(bare) * 1e3;
    state.counters["setup_ms"] = setup_ms;
    state.counters["bare_ms"] = bare_ms;
    state.counters["ratio"] = bare_ms > 0 ? setup_ms / bare_ms : 0;
    fenlow_bench::GoalRatioAtMost(goal, setup_ms, bare_ms, "ms", max_ratio);
}

// The setup's own start-up to the first frame on the dummy driver or a private X server, beside
// the bare program's first frame, one of each per iteration.
void StartupToFirstFrame(benchmark::State &state, bool x11)
{
    const std::string goal = x11 ? "startup_in_process_x11" : "startup_in_process";
    // On the dummy driver the bare frame is cheap beside what only the setup does here (two
    // files read, the menu built, a whole desktop drawn), so it allows twice the bare; what a
    // player waits for is held to 1.3 x by the whole-program benchmarks.
    const double max_ratio = x11 ? 1.5 : 2.0;
    xsession::XServer x;
    if (x11 && !x.Start()) {
        state.SkipWithError("no X server could be started");
        fenlow_bench::GoalUnmeasured(goal, true, max_ratio);
        return;
    }
    fixtures::ScopedEnv driver("SDL_VIDEODRIVER", x11 ? "x11" : "dummy");
    fixtures::ScopedEnv display("DISPLAY", x11 ? x.display().c_str() : nullptr);
    fixtures::TempDir dir;
    fixtures::ScopedEnv data_home("XDG_DATA_HOME", dir.file("xdg").c_str());
    std::string program = dir.file("fenlow-setup");
    WriteSavedPair(program);
    const char *args[] = {program.c_str(), "-game", "quolm"};

    // Each iteration times one start-up and one bare first frame, so that both see the same state
    // of the machine; the closing of either is outside the timed regions.
    std::vector<double> startup, bare;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        M_SetArguments(3, args);
        M_RecordExeDirectory();
        SelectGame(ContinueSetup);
        SetupOpenScreen();
        TS_DrawDesktop();
        startup.push_back(Seconds(std::chrono::steady_clock::now() - start));
        TS_ScreenClose();
        ResetAll();

        start = std::chrono::steady_clock::now();
        BareFrame frame;
        const bool shown = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && BareFrameOpen(&frame) == 0;
        bare.push_back(Seconds(std::chrono::steady_clock::now() - start));
        BareFrameClose(&frame);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (!shown) {
            state.SkipWithError("the bare frame failed");
            fenlow_bench::GoalUnmeasured(goal, true, max_ratio);
            x.Stop();
            return;
        }
    }
    ReportAgainstBare(state, goal, startup, bare, max_ratio);
    x.Stop();
}

void BM_StartupToFirstFrame(benchmark::State &state)
{
    StartupToFirstFrame(state, false);
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_StartupToFirstFrameX11(benchmark::State &state)
{
    StartupToFirstFrame(state, true);
}
BENCHMARK(BM_StartupToFirstFrameX11)->Unit(benchmark::kMillisecond);

// Seconds from starting argv with env in dir until it ends; negative when it could not start or
// did not end with status 0.
double RunToExit(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                 const std::string &dir)
{
    std::vector<char *> args = xsession::CStrings(argv), envp = xsession::CStrings(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    // Bounded: a program that does not end within 10 s is ended and counts as a failure.
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited >= 10000 * 20) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    double seconds = Seconds(std::chrono::steady_clock::now() - start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

std::string SetupProgramPath();

// Folders as a games collection has them, made once for the program: count folders of
// files_each files, every game's main data file in the last; path() names them for VORNWADPATH.
class GamesFolders
{
  public:
    GamesFolders(int count, int files_each)
    {
        for (int i = 0; i < count; ++i) {
            const std::string folder = tmp_.file("games" + std::to_string(i));
            std::filesystem::create_directories(folder);
            for (int f = 0; f < files_each; ++f)
                fixtures::WriteFile(folder + "/map" + std::to_string(f) + ".wad", "x");
            if (i == count - 1) {
                for (const char *name : {"vorn2.wad", "brevane.wad", "quolm.wad", "pellox1.wad"})
                    fixtures::WriteFile(folder + "/" + name, "data");
            }
            path_ += (i > 0 ? ";" : "") + folder;
        }
    }
    const std::string &path() const { return path_; }

  private:
    fixtures::TempDir tmp_;
    std::string path_;
};

// Whole programs to their first frame: the setup (the chooser when chooser is true, with
// VORNWADPATH filling the search list with full folders; otherwise -game quolm) and the bare
// program, in turn.
void ProcessToFirstFrame(benchmark::State &state, const std::string &goal, bool x11, bool chooser)
{
    const double max_ratio = chooser ? 1.15 : 1.3;
    xsession::XServer x;
    if (x11 && !x.Start()) {
        state.SkipWithError("no X server could be started");
        fenlow_bench::GoalUnmeasured(goal, true, max_ratio);
        return;
    }
    fixtures::TempDir dir;
    std::string program = dir.file("fenlow-setup");
    std::filesystem::copy_file(SetupProgramPath(), program);
    {
        fixtures::ScopedEnv data_home("XDG_DATA_HOME", dir.file("xdg").c_str());
        WriteSavedPair(program);
    }
    std::map<std::string, std::string> changes = {{"SDL_VIDEODRIVER", x11 ? "x11" : "dummy"},
                                                  {"XDG_DATA_HOME", dir.file("xdg")},
                                                  {"HOME", dir.path()},
                                                  {"LD_PRELOAD", FENLOW_FIRST_FRAME_EXIT}};
    std::vector<std::string> setup_args = {program, "-game", "quolm"};
    if (chooser) {
        // The search list holds "." and the program's folder first, then these up to its 128.
        static const GamesFolders folders(MAX_DATA_SEARCH_DIRS - 2, 200);
        changes["VORNWADPATH"] = folders.path();
        setup_args = {program};
    }
    std::vector<std::string> env =
        x11 ? x.ClientEnvironment(changes) : xsession::Environment(changes);
    std::vector<double> setup, bare;
    for (auto _ : state) {
        double s = RunToExit(setup_args, env, dir.path());
        double b = RunToExit({FENLOW_BARE_FIRST_FRAME}, env, dir.path());
        if (s < 0 || b < 0) {
            state.SkipWithError(s < 0 ? "the setup program did not reach its first frame"
                                      : "the bare program failed");
            fenlow_bench::GoalUnmeasured(goal, true, max_ratio);
            x.Stop();
            return;
        }
        setup.push_back(s);
        bare.push_back(b);
    }
    ReportAgainstBare(state, goal, setup, bare, max_ratio);
    x.Stop();
}

void BM_ProcessToFirstFrame(benchmark::State &state)
{
    ProcessToFirstFrame(state, "process_first_frame", false, false);
}
BENCHMARK(BM_ProcessToFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ProcessToFirstFrameX11(benchmark::State &state)
{
    ProcessToFirstFrame(state, "process_first_frame_x11", true, false);
}
BENCHMARK(BM_ProcessToFirstFrameX11)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ChooserProcessToFirstFrame(benchmark::State &state)
{
    ProcessToFirstFrame(state, "chooser_first_frame_128x200", false, true);
}
BENCHMARK(BM_ChooserProcessToFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ChooserProcessToFirstFrameX11(benchmark::State &state)
{
    ProcessToFirstFrame(state, "chooser_first_frame_128x200_x11", true, true);
}
BENCHMARK(BM_ChooserProcessToFirstFrameX11)->Unit(benchmark::kMillisecond)->MinTime(2);

// Context switches of one thread (task tid of process pid) so far; -1 when it is not there.
long ThreadContextSwitches(pid_t pid, const std::string &tid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + tid + "/status");
    if (!status)
        return -1;
    long total = 0;
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

// Context switches of process pid so far: of its main thread, and of all its threads.
struct Switches {
    long main = 0, all = 0;
};

Switches ContextSwitches(pid_t pid)
{
    Switches switches;
    switches.main = ThreadContextSwitches(pid, std::to_string(pid));
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return Switches{-1, -1};
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            switches.all += std::max(0L, ThreadContextSwitches(pid, entry->d_name));
    }
    closedir(dir);
    return switches;
}

std::string SetupProgramPath()
{
    char *self = PL_ExecutablePath();
    std::string path = std::filesystem::path(self).parent_path().parent_path() / "fenlow-setup";
    free(self);
    return path;
}

// Starts argv, waits for its window (or 1 s on the dummy driver) and 1 s more for its first
// frames to settle, and counts its context switches over the next 5 s. false when it did not
// come up.
bool SwitchesWhileIdle(xsession::XServer &x, bool x11, const std::vector<std::string> &argv,
                       const std::map<std::string, std::string> &env, const std::string &dir,
                       const char *window, Switches *idle)
{
    xsession::Child program;
    if (!program.Start(argv, x11 ? x.ClientEnvironment(env) : xsession::Environment(env), dir))
        return false;
    if (x11 && x.FindWindow(window, 10000).empty()) {
        program.Stop();
        return false;
    }
    std::this_thread::sleep_for(std::chrono::seconds(x11 ? 1 : 2));
    Switches before = ContextSwitches(program.pid());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    Switches after = ContextSwitches(program.pid());
    program.Stop();
    if (before.main < 0 || after.main < 0)
        return false;
    idle->main = after.main - before.main;
    idle->all = after.all - before.all;
    return true;
}

void IdleWakeups(benchmark::State &state, bool x11)
{
    const std::string goal =
        x11 ? "idle_main_thread_wakeups_main_menu_x11" : "idle_main_thread_wakeups_main_menu_dummy";
    xsession::XServer x;
    if (x11 && !x.Start()) {
        state.SkipWithError("no X server could be started");
        fenlow_bench::GoalUnmeasured(goal, !x11, x11 ? 0 : 1.1);
        return;
    }
    fixtures::TempDir dir;
    std::filesystem::copy_file(SetupProgramPath(), dir.file("fenlow-setup"));
    std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", x11 ? "x11" : "dummy"},
                                              {"XDG_DATA_HOME", dir.file("xdg")},
                                              {"HOME", dir.path()}};
    for (auto _ : state) {
        Switches setup, bare;
        if (!SwitchesWhileIdle(x, x11, {dir.file("fenlow-setup"), "-game", "quolm"}, env,
                               dir.path(), "^Fenlow Quolm Setup", &setup) ||
            !SwitchesWhileIdle(x, x11, {FENLOW_BARE_FIRST_FRAME, "idle"}, env, dir.path(), "^bare$",
                               &bare)) {
            state.SkipWithError("a program did not come up");
            fenlow_bench::GoalUnmeasured(goal, !x11, x11 ? 0 : 1.1);
            x.Stop();
            return;
        }
        state.counters["main_thread_in_5s"] = static_cast<double>(setup.main);
        state.counters["all_threads_in_5s"] = static_cast<double>(setup.all);
        state.counters["bare_main_thread_in_5s"] = static_cast<double>(bare.main);
        state.counters["bare_all_threads_in_5s"] = static_cast<double>(bare.all);
        if (x11) {
            // The main loop sleeps until input: not one wake-up while nothing happens.
            fenlow_bench::GoalAtMost(goal, static_cast<double>(setup.main), "", 0);
        } else {
            // Both poll the dummy driver; the setup's loop must add no wake-ups of its own.
            fenlow_bench::GoalRatioAtMost(goal, static_cast<double>(setup.main),
                                          static_cast<double>(bare.main), "", 1.1);
        }
    }
    x.Stop();
}

void BM_IdleWakeupsAtMainMenu(benchmark::State &state)
{
    IdleWakeups(state, true);
}
BENCHMARK(BM_IdleWakeupsAtMainMenu)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleWakeupsDummyDriver(benchmark::State &state)
{
    IdleWakeups(state, false);
}
BENCHMARK(BM_IdleWakeupsDummyDriver)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return fenlow_bench::RunBenchmarksAndReportGoals(argc, argv);
}
