// What the game chooser costs at start-up: building the data-file search list once, one search
// per game to decide which buttons to offer, then the chosen game's own search. The search list
// is full (128 entries, every one an existing folder). File-open attempts are counted by
// interposing fopen in this executable; every look-up of the program goes through it.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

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

} // namespace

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

// A search list filled to its capacity with existing, empty folders; installed holds the
// data files to place into the last of them.
class SearchWorld
{
  public:
    explicit SearchWorld(std::initializer_list<const char *> installed)
        : cwd_(tmp_.file("cwd")), registry_("FENLOW_REGISTRY_FILE", nullptr),
          home_("HOME", tmp_.path().c_str()), data_home_("XDG_DATA_HOME", nullptr),
          data_dirs_("XDG_DATA_DIRS", nullptr), wad_dir_("VORNWADDIR", nullptr),
          wad_path_("VORNWADPATH", nullptr)
    {
        fs::create_directories(cwd_);
        fs::create_directories(tmp_.file("bin"));
        std::string path;
        std::string last;
        for (int i = 0; i < MAX_DATA_SEARCH_DIRS; ++i) {
            last = tmp_.file("wads" + std::to_string(i));
            fs::create_directories(last);
            path += (i > 0 ? ";" : "") + last;
        }
        // "." and the executable's folder come first, so the last folder that still fits is:
        last = tmp_.file("wads" + std::to_string(MAX_DATA_SEARCH_DIRS - 3));
        for (const char *name : installed) {
            fixtures::WriteFile(last + "/" + name, "data");
        }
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

// The four games' masks in the chooser's order; the chosen game is searched once more.
const unsigned game_masks[] = {0x3f, 0x40, 0x80, 0x100};

void RunChooserStartup(benchmark::State &state, std::initializer_list<const char *> installed,
                       unsigned chosen_mask)
{
    SearchWorld world(installed);
    long opens = 0;
    long offered = 0;
    for (auto _ : state) {
        D_ResetSearchDirsForTest();
        const long before = open_attempts;
        offered = 0;
        for (unsigned mask : game_masks) {
            const DataFileInfo **list = D_FindAllDataFiles(mask);
            offered += list[0] != nullptr;
            free(list);
        }
        const DataFileInfo **chosen = D_FindAllDataFiles(chosen_mask);
        benchmark::DoNotOptimize(chosen);
        free(chosen);
        opens += open_attempts - before;
    }
    if (D_SearchDirCount() != MAX_DATA_SEARCH_DIRS) {
        state.SkipWithError("search list is not full");
    }
    state.counters["search_dirs"] = D_SearchDirCount();
    state.counters["games_offered"] = static_cast<double>(offered);
    state.counters["opens_per_startup"] =
        benchmark::Counter(static_cast<double>(opens), benchmark::Counter::kAvgIterations);
    D_ResetSearchDirsForTest();
}

void BM_ChooserStartup_NothingInstalled(benchmark::State &state)
{
    RunChooserStartup(state, {}, 0x3f);
}

void BM_ChooserStartup_EveryGameInTheLastFolder(benchmark::State &state)
{
    RunChooserStartup(state, {"vorn2.wad", "brevane.wad", "quolm.wad", "pellox1.wad"}, 0x3f);
}

BENCHMARK(BM_ChooserStartup_NothingInstalled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserStartup_EveryGameInTheLastFolder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
