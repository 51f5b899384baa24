// What the game chooser costs at start-up: building the data-file search list once and one
// search over every game's data files (which the chosen game then reuses). The search list holds
// the fixed folders and, with 128 folders, is filled to its capacity with existing folders named
// by VORNWADPATH. File-open attempts and folder listings are counted by interposing fopen and
// opendir in this executable; every look-up of the program goes through them.
//
// Counters: opens and listings per start-up; bare_ms, a bare pass that lists each folder of the
// search list once (opendir and readdir) in the same run; ratio, the search's time over it. Goal:
// at most one listing per folder and one open per file found.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/m_argv.h"
#include "gamedata/d_datafiles.h"
#include "tests/support/fixtures.h"

namespace
{

long open_attempts = 0;
long listings = 0;

} // namespace

// The program opens files through open() (its file layer refuses anything but regular files
// before it could block); count those as well.
extern "C" int open(const char *path, int flags, ...)
{
    using OpenFdFn = int (*)(const char *, int, ...);
    static OpenFdFn real = reinterpret_cast<OpenFdFn>(dlsym(RTLD_NEXT, "open"));
    va_list args;
    va_start(args, flags);
    int mode = (flags & O_CREAT) != 0 ? va_arg(args, int) : 0;
    va_end(args);
    ++open_attempts;
    return real(path, flags, mode);
}

extern "C" DIR *opendir(const char *path)
{
    using OpenDirFn = DIR *(*)(const char *);
    static OpenDirFn real = reinterpret_cast<OpenDirFn>(dlsym(RTLD_NEXT, "opendir"));
    ++listings;
    return real(path);
}

extern "C" FILE *fopen(const char *__restrict path, const char *__restrict mode)
{
    using OpenFn = FILE *(*)(const char *, const char *);
    static OpenFn real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "fopen"));
    ++open_attempts;
    return real(path, mode);
}

namespace
{

namespace fs = std::filesystem;

// A search list with folders existing, empty folders named by VORNWADPATH (up to its
// capacity); installed holds the data files to place into the last of them.
class SearchWorld
{
  public:
    SearchWorld(int folders, std::initializer_list<const char *> installed)
        : cwd_(tmp_.file("cwd")), registry_("FENLOW_REGISTRY_FILE", nullptr),
          home_("HOME", tmp_.path().c_str()), data_home_("XDG_DATA_HOME", nullptr),
          data_dirs_("XDG_DATA_DIRS", nullptr), wad_dir_("VORNWADDIR", nullptr),
          wad_path_("VORNWADPATH", nullptr)
    {
        fs::create_directories(cwd_);
        fs::create_directories(tmp_.file("bin"));
        std::string path;
        std::string last = cwd_;
        for (int i = 0; i < folders; ++i) {
            last = tmp_.file("wads" + std::to_string(i));
            fs::create_directories(last);
            path += (i > 0 ? ";" : "") + last;
        }
        // "." and the executable's folder come first, so the last folder that still fits is:
        if (folders >= MAX_DATA_SEARCH_DIRS - 2)
            last = tmp_.file("wads" + std::to_string(MAX_DATA_SEARCH_DIRS - 3));
        for (const char *name : installed) {
            fixtures::WriteFile(last + "/" + name, "data");
        }
        if (folders > 0)
            setenv("VORNWADPATH", path.c_str(), 1);
        const std::string program = tmp_.file("bin/fenlow-setup");
        const char *args[] = {program.c_str()};
        M_SetArguments(1, args);
        old_cwd_ = fs::current_path();
        fs::current_path(cwd_);
    }
    ~SearchWorld() { fs::current_path(old_cwd_); }

  private:
    fixtures::TempDir tmp_;
    std::string cwd_;
    fs::path old_cwd_;
    fixtures::ScopedEnv registry_, home_, data_home_, data_dirs_, wad_dir_, wad_path_;
};

// Every game's mission bits: the chooser's one search.
constexpr unsigned ALL_GAMES = 0x3f | 0x40 | 0x80 | 0x100;

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Lists every folder of the search list once, as a bare program would.
void ListEveryFolder()
{
    for (int i = 0; i < D_SearchDirCount(); ++i) {
        if (DIR *dir = opendir(D_SearchDir(i))) {
            while (readdir(dir) != nullptr) {
            }
            closedir(dir);
        }
    }
}

void RunChooserStartup(benchmark::State &state, int folders,
                       std::initializer_list<const char *> installed)
{
    SearchWorld world(folders, installed);
    long opens = 0, listed = 0, found = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        D_ResetSearchDirsForTest();
        const long opens_before = open_attempts, listed_before = listings;
        const DataFileInfo **list = D_FindAllDataFiles(ALL_GAMES);
        found = 0;
        while (list[found] != nullptr)
            ++found;
        free(list);
        opens += open_attempts - opens_before;
        listed += listings - listed_before;
    }
    double search = Seconds(std::chrono::steady_clock::now() - start);
    long passes = static_cast<long>(state.iterations());
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < passes; ++i)
        ListEveryFolder();
    double bare = Seconds(std::chrono::steady_clock::now() - start);

    state.counters["search_dirs"] = D_SearchDirCount();
    state.counters["files_found"] = static_cast<double>(found);
    state.counters["opens"] =
        benchmark::Counter(static_cast<double>(opens), benchmark::Counter::kAvgIterations);
    state.counters["listings"] =
        benchmark::Counter(static_cast<double>(listed), benchmark::Counter::kAvgIterations);
    state.counters["bare_ms"] = bare / static_cast<double>(passes) * 1e3;
    state.counters["ratio"] = bare > 0 ? search / bare : 0;
    D_ResetSearchDirsForTest();
}

void BM_ChooserStartup_NoFolders_NothingInstalled(benchmark::State &state)
{
    RunChooserStartup(state, 0, {});
}

void BM_ChooserStartup_NoFolders_EveryGameInTheCurrentFolder(benchmark::State &state)
{
    RunChooserStartup(state, 0, {"vorn2.wad", "brevane.wad", "quolm.wad", "pellox1.wad"});
}

void BM_ChooserStartup_128Folders_NothingInstalled(benchmark::State &state)
{
    RunChooserStartup(state, MAX_DATA_SEARCH_DIRS, {});
}

void BM_ChooserStartup_128Folders_EveryGameInTheLastFolder(benchmark::State &state)
{
    RunChooserStartup(state, MAX_DATA_SEARCH_DIRS,
                      {"vorn2.wad", "brevane.wad", "quolm.wad", "pellox1.wad"});
}

BENCHMARK(BM_ChooserStartup_NoFolders_NothingInstalled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserStartup_NoFolders_EveryGameInTheCurrentFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserStartup_128Folders_NothingInstalled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserStartup_128Folders_EveryGameInTheLastFolder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
