// The setup program's start-up and its cost while idle.
//
// BM_ProcessToFirstFrame: whole programs, as a player starts them: the built program
// (build/fenlow-setup, copied into a fresh folder with its saved pair) from its start to its
// first presented frame, beside a bare SDL program (bench_bare_first_frame) that opens a 640 x 400
// window and presents once, from its start to that frame, the two started alternately in the same
// run. A library preloaded into both ends each right after that frame. Counters: setup_ms,
// bare_ms, ratio (goal 1.3 at most). BM_ProcessToFirstFrameX11 does the same on a private Xvfb.
//
// BM_StartupToFirstFrame: the setup's own part of that, in this process with SDL's dummy video
// driver, from a processed command line to the first presented frame: game choice, bindings,
// both configuration files read (a saved pair beside the program), the music pack folder, the
// main menu, the screen with its palette, icon and title, and one desktop redraw with present;
// beside the bare program's part in the same process (video started, the window, one frame
// presented, all closed again), one of each per iteration (setup_ms, bare_ms, ratio). Neither
// includes starting a process and loading the libraries, which both programs pay and which is
// most of a start, so its ratio shows the setup's own work rather than what a player waits for.
// BM_StartupToFirstFrameX11 does the same on a private Xvfb.
//
// BM_IdleWakeupsAtMainMenu: the built program (build/fenlow-setup) at its main menu under a
// private Xvfb, left alone for 5 s; counts the context switches of all its threads (voluntary and
// involuntary, as the kernel counts them). Goal: none. BM_IdleWakeupsDummyDriver does the same
// with SDL's dummy video driver, which has no event wait of its own.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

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

// The counters of a start-up benchmark: the setup's and the bare program's mean times over the
// iterations, and their ratio.
void ReportAgainstBare(benchmark::State &state, double setup, double bare)
{
    double passes = static_cast<double>(state.iterations());
    state.counters["setup_ms"] = setup / passes * 1e3;
    state.counters["bare_ms"] = bare / passes * 1e3;
    state.counters["ratio"] = bare > 0 ? setup / bare : 0;
}

// A bare SDL program's start: video, a 640 x 400 window, a renderer, one cleared frame presented,
// and everything closed again.
void BareFirstFrame()
{
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window *window =
        SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 400, 0);
    SDL_Renderer *renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (renderer != nullptr) {
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        SDL_DestroyRenderer(renderer);
    }
    if (window != nullptr)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The setup's own start-up to the first frame on the dummy driver or a private X server, beside
// the bare program's first frame, one of each per iteration.
void StartupToFirstFrame(benchmark::State &state, bool x11)
{
    xsession::XServer x;
    if (x11 && !x.Start()) {
        state.SkipWithError("no X server could be started");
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
    // of the machine.
    double startup = 0, bare = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        M_SetArguments(3, args);
        M_RecordExeDirectory();
        SelectGame(ContinueSetup);
        SetupOpenScreen();
        TS_DrawDesktop();
        startup += Seconds(std::chrono::steady_clock::now() - start);
        TS_ScreenClose();
        ResetAll();
        start = std::chrono::steady_clock::now();
        BareFirstFrame();
        bare += Seconds(std::chrono::steady_clock::now() - start);
    }
    ReportAgainstBare(state, startup, bare);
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

void ProcessToFirstFrame(benchmark::State &state, bool x11)
{
    xsession::XServer x;
    if (x11 && !x.Start()) {
        state.SkipWithError("no X server could be started");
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
    std::vector<std::string> env =
        x11 ? x.ClientEnvironment(changes) : xsession::Environment(changes);
    double setup = 0, bare = 0;
    for (auto _ : state) {
        double s = RunToExit({program, "-game", "quolm"}, env, dir.path());
        double b = RunToExit({FENLOW_BARE_FIRST_FRAME}, env, dir.path());
        if (s < 0 || b < 0) {
            state.SkipWithError(s < 0 ? "the setup program did not reach its first frame"
                                      : "the bare program failed");
            break;
        }
        setup += s;
        bare += b;
    }
    ReportAgainstBare(state, setup, bare);
    x.Stop();
}

void BM_ProcessToFirstFrame(benchmark::State &state)
{
    ProcessToFirstFrame(state, false);
}
BENCHMARK(BM_ProcessToFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_ProcessToFirstFrameX11(benchmark::State &state)
{
    ProcessToFirstFrame(state, true);
}
BENCHMARK(BM_ProcessToFirstFrameX11)->Unit(benchmark::kMillisecond)->MinTime(2);

// Context switches of every thread of process pid so far.
long ContextSwitches(pid_t pid)
{
    long total = 0;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return -1;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    closedir(dir);
    return total;
}

std::string SetupProgramPath()
{
    char *self = PL_ExecutablePath();
    std::string path = std::filesystem::path(self).parent_path().parent_path() / "fenlow-setup";
    free(self);
    return path;
}

void IdleWakeups(benchmark::State &state, bool x11)
{
    xsession::XServer x;
    if (x11 && !x.Start()) {
        state.SkipWithError("no X server could be started");
        return;
    }
    fixtures::TempDir dir;
    std::filesystem::copy_file(SetupProgramPath(), dir.file("fenlow-setup"));
    std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", x11 ? "x11" : "dummy"},
                                              {"XDG_DATA_HOME", dir.file("xdg")},
                                              {"HOME", dir.path()}};
    for (auto _ : state) {
        xsession::Child program;
        program.Start({dir.file("fenlow-setup"), "-game", "quolm"},
                      x11 ? x.ClientEnvironment(env) : xsession::Environment(env), dir.path());
        if (x11 && x.FindWindow("^Fenlow Quolm Setup", 10000).empty()) {
            state.SkipWithError("the program's window never appeared");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1)); // let the first frames settle
        long before = ContextSwitches(program.pid());
        std::this_thread::sleep_for(std::chrono::seconds(5));
        long after = ContextSwitches(program.pid());
        state.counters["wakeups_in_5s"] = static_cast<double>(after - before);
        state.counters["wakeups_per_s"] = static_cast<double>(after - before) / 5.0;
        program.Stop();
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

BENCHMARK_MAIN();
