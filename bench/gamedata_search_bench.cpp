// What the game chooser costs at start-up: building the data-file search list and one search
// over every game's data files (which the chosen game then reuses). The search list holds the
// fixed folders and, with 128 folders, is filled to its capacity with existing folders named by
// VORNWADPATH, empty or holding 200 other files each as a real games folder does. File-open
// attempts and folder listings are counted by interposing open, fopen and opendir in this
// executable; every look-up of the program goes through them.
//
// The bare, in the same run and interleaved with the search (one of each per iteration, medians
// of both): a plain program's answer to the same question, listing each folder of the search
// list once into a name set and looking every data file's name up in it, opening each it finds.
// Goals: the search costs at most 1.1 x the bare (1.2 x with empty folders and 2 x without the 128
// folders, where building the search list is a large part of it), lists each folder at most once
// and opens only the files it finds.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_goal.h"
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

// The folders VORNWADPATH names (up to the search list's capacity), each holding files_each
// other files, and the data files installed into the last of them that still fits. Made once per
// kind and kept for the whole program, since Google Benchmark runs a case several times.
class FolderTree
{
  public:
    FolderTree(int folders, int files_each, std::initializer_list<const char *> installed)
    {
        std::string last = tmp_.file("cwd");
        fs::create_directories(last);
        fs::create_directories(tmp_.file("bin"));
        for (int i = 0; i < folders; ++i) {
            last = tmp_.file("wads" + std::to_string(i));
            fs::create_directories(last);
            for (int f = 0; f < files_each; ++f) {
                // What a games folder holds beside its main data files: maps, music, demos.
                static const char *const kinds[] = {"map%02d.wad", "MUSIC%02d.OGG", "demo%02d.lmp",
                                                    "Patch%02d.Wad"};
                char name[32];
                snprintf(name, sizeof(name), kinds[f % 4], f / 4);
                fixtures::WriteFile(last + "/" + name, "x");
            }
            path_ += (i > 0 ? ";" : "") + last;
        }
        // "." and the executable's folder come first, so the last folder that still fits is:
        if (folders >= MAX_DATA_SEARCH_DIRS - 2)
            last = tmp_.file("wads" + std::to_string(MAX_DATA_SEARCH_DIRS - 3));
        for (const char *name : installed) {
            fixtures::WriteFile(last + "/" + name, "data");
        }
    }
    const fixtures::TempDir &dir() const { return tmp_; }
    const std::string &path() const { return path_; }

  private:
    fixtures::TempDir tmp_;
    std::string path_;
};

const FolderTree &TreeOf(int folders, int files_each, std::initializer_list<const char *> installed)
{
    static std::map<std::string, std::unique_ptr<FolderTree>> trees;
    std::string key = std::to_string(folders) + "/" + std::to_string(files_each);
    for (const char *name : installed)
        key += std::string("/") + name;
    auto &tree = trees[key];
    if (tree == nullptr)
        tree = std::make_unique<FolderTree>(folders, files_each, installed);
    return *tree;
}

// The program's view of one tree for a case's lifetime: VORNWADPATH naming its folders, the
// other sources of the search list emptied, the program in its bin folder and the current
// folder its cwd.
class SearchWorld
{
  public:
    explicit SearchWorld(const FolderTree &tree)
        : registry_("FENLOW_REGISTRY_FILE", nullptr), home_("HOME", tree.dir().path().c_str()),
          data_home_("XDG_DATA_HOME", nullptr), data_dirs_("XDG_DATA_DIRS", nullptr),
          wad_dir_("VORNWADDIR", nullptr),
          wad_path_("VORNWADPATH", tree.path().empty() ? nullptr : tree.path().c_str())
    {
        const std::string program = tree.dir().file("bin/fenlow-setup");
        const char *args[] = {program.c_str()};
        M_SetArguments(1, args);
        old_cwd_ = fs::current_path();
        fs::current_path(tree.dir().file("cwd"));
    }
    ~SearchWorld() { fs::current_path(old_cwd_); }
    SearchWorld(const SearchWorld &) = delete;
    SearchWorld &operator=(const SearchWorld &) = delete;

  private:
    fixtures::ScopedEnv registry_, home_, data_home_, data_dirs_, wad_dir_, wad_path_;
    fs::path old_cwd_;
};

// Every game's mission bits: the chooser's one search.
constexpr unsigned ALL_GAMES = 0x3f | 0x40 | 0x80 | 0x100;

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The bare: every folder of the search list listed once into a name set, and each data file's
// name looked up in each set until it is found and opens; the number found.
long BareSearch(const std::vector<std::string> &folders)
{
    std::vector<bool> found(NUM_DATA_FILES, false);
    long count = 0;
    for (const std::string &folder : folders) {
        DIR *dir = opendir(folder.c_str());
        if (dir == nullptr)
            continue;
        std::unordered_set<std::string> names;
        while (const dirent *entry = readdir(dir))
            names.emplace(entry->d_name);
        closedir(dir);
        for (int i = 0; i < NUM_DATA_FILES; ++i) {
            if (!found[i] && names.count(data_files[i].name) != 0) {
                // Readable, as the search makes sure too.
                const std::string path = folder + "/" + data_files[i].name;
                if (FILE *file = fopen(path.c_str(), "r")) {
                    fclose(file);
                    found[i] = true;
                    ++count;
                }
            }
        }
    }
    return count;
}

void RunChooserStartup(benchmark::State &state, const std::string &goal, int folders,
                       int files_each, std::initializer_list<const char *> installed)
{
    SearchWorld world(TreeOf(folders, files_each, installed));
    D_ResetSearchDirsForTest();
    D_BuildSearchDirs();
    std::vector<std::string> dirs;
    for (int i = 0; i < D_SearchDirCount(); ++i)
        dirs.emplace_back(D_SearchDir(i));

    long opens = 0, listed = 0, found = 0, most_listings = 0, most_opens = 0, bare_found = 0;
    std::vector<double> search, bare;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        D_ResetSearchDirsForTest();
        const long opens_before = open_attempts, listed_before = listings;
        const DataFileInfo **list = D_FindAllDataFiles(ALL_GAMES);
        found = 0;
        while (list[found] != nullptr)
            ++found;
        free(list);
        auto end = std::chrono::steady_clock::now();
        const long pass_opens = open_attempts - opens_before,
                   pass_listed = listings - listed_before;
        bare_found = BareSearch(dirs);
        bare.push_back(Seconds(std::chrono::steady_clock::now() - end) * 1e3);
        search.push_back(Seconds(end - start) * 1e3);
        opens += pass_opens;
        listed += pass_listed;
        most_opens = std::max(most_opens, pass_opens);
        most_listings = std::max(most_listings, pass_listed);
    }
    const double search_ms = fenlow_bench::Median(search), bare_ms = fenlow_bench::Median(bare);

    state.counters["search_dirs"] = static_cast<double>(dirs.size());
    state.counters["files_found"] = static_cast<double>(found);
    state.counters["opens"] =
        benchmark::Counter(static_cast<double>(opens), benchmark::Counter::kAvgIterations);
    state.counters["listings"] =
        benchmark::Counter(static_cast<double>(listed), benchmark::Counter::kAvgIterations);
    state.counters["search_ms"] = search_ms;
    state.counters["bare_ms"] = bare_ms;
    state.counters["ratio"] = bare_ms > 0 ? search_ms / bare_ms : 0;
    if (bare_found != found)
        state.SkipWithError("the search and the bare found different numbers of files");
    // Where the folders are missing or empty, building the search list (the environment, the
    // install records, the data folders, the entries' strings: some 20 to 60 us) is a large part
    // of the search and has no counterpart in the bare, so those cases allow more.
    const double max_ratio = files_each > 0 ? 1.1 : folders > 0 ? 1.2 : 2.0;
    fenlow_bench::GoalRatioAtMost(goal, search_ms, bare_ms, "ms", max_ratio);
    // Each folder of the list at most once, and one open per file found (the registry file and
    // the environment are not files here).
    fenlow_bench::GoalAtMost(goal + "_listings_over_folders",
                             static_cast<double>(most_listings) - static_cast<double>(dirs.size()),
                             "", 0);
    fenlow_bench::GoalAtMost(goal + "_opens_over_found", static_cast<double>(most_opens - found),
                             "", 0);
    D_ResetSearchDirsForTest();
}

const std::initializer_list<const char *> every_game = {"vorn2.wad", "brevane.wad", "quolm.wad",
                                                        "pellox1.wad"};

void BM_ChooserStartup_NoFolders_NothingInstalled(benchmark::State &state)
{
    RunChooserStartup(state, "search_no_folders", 0, 0, {});
}

void BM_ChooserStartup_NoFolders_EveryGameInTheCurrentFolder(benchmark::State &state)
{
    RunChooserStartup(state, "search_no_folders_every_game", 0, 0, every_game);
}

void BM_ChooserStartup_128EmptyFolders_EveryGameInTheLastFolder(benchmark::State &state)
{
    RunChooserStartup(state, "search_128_empty_folders", MAX_DATA_SEARCH_DIRS, 0, every_game);
}

void BM_ChooserStartup_128Folders200Files_NothingInstalled(benchmark::State &state)
{
    RunChooserStartup(state, "search_128x200_nothing", MAX_DATA_SEARCH_DIRS, 200, {});
}

void BM_ChooserStartup_128Folders200Files_EveryGameInTheLastFolder(benchmark::State &state)
{
    RunChooserStartup(state, "search_128x200_every_game", MAX_DATA_SEARCH_DIRS, 200, every_game);
}

BENCHMARK(BM_ChooserStartup_NoFolders_NothingInstalled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserStartup_NoFolders_EveryGameInTheCurrentFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserStartup_128EmptyFolders_EveryGameInTheLastFolder)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserStartup_128Folders200Files_NothingInstalled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooserStartup_128Folders200Files_EveryGameInTheLastFolder)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return fenlow_bench::RunBenchmarksAndReportGoals(argc, argv);
}
