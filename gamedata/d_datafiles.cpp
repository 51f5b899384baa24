// The search for installed main data files: the directory list, built once per run in a fixed
// order, and the look-ups through it. Sub-paths below are written with backslashes and get the
// platform's separator when a directory is added.
#include "gamedata/d_datafiles.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "platform/platform.h"

namespace
{

// Installers of the Windows 95 editions of the first and second Vorn games record their
// uninstaller with the install directory after this text.
const char uninstall_key_prefix[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char uninstall_marker[] = "\\uninstl.exe /S ";
const char *const uninstall_editions[] = {
    "Vorn95",
    "Vorn2_95",
    "VornAnthology95",
    "VornShareware95",
};

// The boxed compilation's installer, then the Lanternway store, one record per product.
const RegistryValue install_paths[] = {
    {REGISTRY_LOCAL_MACHINE, "Software\\Fenlow Interactive\\Vorn Strongbox", "INSTALLPATH"},
    {REGISTRY_LOCAL_MACHINE, "Software\\Lanternway\\Products\\4170101", "PATH"},
    {REGISTRY_LOCAL_MACHINE, "Software\\Lanternway\\Products\\4170102", "PATH"},
    {REGISTRY_LOCAL_MACHINE, "Software\\Lanternway\\Products\\4170103", "PATH"},
    {REGISTRY_LOCAL_MACHINE, "Software\\Lanternway\\Products\\4170104", "PATH"},
    {REGISTRY_LOCAL_MACHINE, "Software\\Lanternway\\Products\\4170105", "PATH"},
    {REGISTRY_LOCAL_MACHINE, "Software\\Lanternway\\Products\\4170106", "PATH"},
    {REGISTRY_LOCAL_MACHINE, "Software\\Lanternway\\Products\\4170107", "PATH"},
    {REGISTRY_LOCAL_MACHINE, "Software\\Lanternway\\Products\\4170108", "PATH"},
    {REGISTRY_LOCAL_MACHINE, "Software\\Lanternway\\Products\\4170109", "PATH"},
    {REGISTRY_LOCAL_MACHINE, "Software\\Lanternway\\Products\\4170110", "PATH"},
    {REGISTRY_LOCAL_MACHINE, "Software\\Lanternway\\Products\\4170111", "PATH"},
};

// Below each install path: the folder itself, the second game's folder, four edition folders
// and the shared data folder.
const char *const install_subdirs[] = {
    ".", "Vorn2", "Vorn", "Vorn Restored", "Vorn2 Restored", "Vorn Anthology", "base\\wads",
};

const RegistryValue steam_install_path = {REGISTRY_LOCAL_MACHINE, "Software\\Valve\\Steam",
                                          "InstallPath"};

// One folder below steamapps\common per store product of the four games and their editions.
const char *const steam_subdirs[] = {
    "Vorn\\base",
    "Vorn II\\base",
    "Vorn II Sunderfall\\base",
    "Vorn II Ashcourt\\base",
    "Vorn Restored\\data",
    "Vorn II Restored\\data",
    "Brinehold\\base",
    "Brevane\\base",
    "Brevane Gold\\base",
    "Quolm\\base",
    "Quolm Saltvault\\base",
    "Pellox\\base",
};

// Legacy folders at the root of the current drive.
const char *const fixed_dirs[] = {
    "\\vorn2",  "\\sunderfall", "\\ashcourt",    "\\vorn_se", "\\vorn",       "\\vorns",
    "\\vornsw", "\\brevane",    "\\brevanegold", "\\quolm",   "\\quolmvault", "\\pellox",
};

// One folder per game below each of the system's data folders.
const char *const game_data_subdirs[] = {
    "fenlow-vorn",
    "fenlow-brevane",
    "fenlow-quolm",
    "fenlow-pellox",
};

// Room for every entry is reserved up front, so the strings never move once added.
std::vector<std::string> search_dirs;
bool search_dirs_built = false;
bool fresh_environment = false; // set by the test reset: bypass the run's environment cache

// The sub-path with its backslashes turned into the platform's separator.
std::string NativePath(const char *sub_path)
{
    std::string path(sub_path);
    const char separator = PL_DirSeparator();
    for (char &c : path) {
        if (c == '\\') {
            c = separator;
        }
    }
    return path;
}

std::string JoinPath(const std::string &base, const char *sub_path)
{
    return base + PL_DirSeparator() + NativePath(sub_path);
}

void AddSearchDir(std::string dir)
{
    if (static_cast<int>(search_dirs.size()) < MAX_DATA_SEARCH_DIRS) {
        search_dirs.push_back(std::move(dir));
    }
}

// The variable's value; false when it is unset.
bool ReadEnvironment(const char *name, std::string *value)
{
    if (fresh_environment) {
        char *fresh = PL_GetEnvironment(name);
        if (fresh == nullptr) {
            return false;
        }
        *value = fresh;
        free(fresh);
        return true;
    }
    const char *cached = M_GetEnvironment(name);
    if (cached == nullptr) {
        return false;
    }
    *value = cached;
    return true;
}

bool ReadRegistry(const RegistryValue &reg, std::string *value)
{
    char *text = I_ReadRegistryString(&reg);
    if (text == nullptr) {
        return false;
    }
    *value = text;
    free(text);
    return true;
}

void AddEnvironmentDirs(void)
{
    std::string value;
    if (ReadEnvironment("VORNWADDIR", &value)) {
        AddSearchDir(value);
    }
    if (ReadEnvironment("VORNWADPATH", &value)) {
        // Every piece counts, the empty ones and the one after the last separator included.
        size_t start = 0;
        for (;;) {
            const size_t end = value.find_first_of(PL_PathListSeparators(), start);
            if (end == std::string::npos) {
                AddSearchDir(value.substr(start));
                break;
            }
            AddSearchDir(value.substr(start, end - start));
            start = end + 1;
        }
    }
}

void AddUninstallDirs(void)
{
    for (const char *edition : uninstall_editions) {
        const std::string key = std::string(uninstall_key_prefix) + edition;
        const RegistryValue reg = {REGISTRY_LOCAL_MACHINE, key.c_str(), "UninstallString"};
        std::string value;
        if (!ReadRegistry(reg, &value)) {
            continue;
        }
        const size_t marker = value.find(uninstall_marker);
        if (marker != std::string::npos) {
            AddSearchDir(value.substr(marker + strlen(uninstall_marker)));
        }
    }
}

void AddInstallPathDirs(void)
{
    for (const RegistryValue &reg : install_paths) {
        std::string value;
        if (!ReadRegistry(reg, &value)) {
            continue;
        }
        for (const char *sub : install_subdirs) {
            AddSearchDir(JoinPath(value, sub));
        }
    }
}

void AddSteamDirs(void)
{
    std::string value;
    if (!ReadRegistry(steam_install_path, &value)) {
        return;
    }
    const std::string common = JoinPath(value, "steamapps\\common");
    for (const char *sub : steam_subdirs) {
        AddSearchDir(JoinPath(common, sub));
    }
}

void AddFixedDirs(void)
{
    for (const char *dir : fixed_dirs) {
        AddSearchDir(NativePath(dir));
    }
}

void AddSystemDataDirs(void)
{
    char *bases[MAX_DATA_SEARCH_DIRS];
    const int count = PL_DataFolders(bases, MAX_DATA_SEARCH_DIRS);
    for (int i = 0; i < count; ++i) {
        for (const char *sub : game_data_subdirs) {
            AddSearchDir(JoinPath(bases[i], sub));
        }
        free(bases[i]);
    }
}

bool HasSeparator(const std::string &path)
{
    return path.find_first_of("/\\") != std::string::npos;
}

} // namespace

char *I_ReadRegistryString(const RegistryValue *reg)
{
    if (reg == nullptr || reg->root != REGISTRY_LOCAL_MACHINE) {
        return nullptr;
    }
    return PL_ReadRegistryString(reg->sub_key, reg->value);
}

void D_BuildSearchDirs(void)
{
    if (search_dirs_built) {
        return;
    }
    search_dirs.clear();
    search_dirs.reserve(MAX_DATA_SEARCH_DIRS);

    AddSearchDir(".");
    if (myargv != nullptr && myargv_count > 0 && myargv[0] != nullptr) {
        char *exe_dir = M_PathDirectory(myargv[0]);
        AddSearchDir(exe_dir);
        free(exe_dir);
    }
    AddEnvironmentDirs();
    AddUninstallDirs();
    AddInstallPathDirs();
    AddSteamDirs();
    AddFixedDirs();
    AddSystemDataDirs();

    search_dirs_built = true;
}

namespace
{

// One search's view of the folders: each folder's listing is read once, at its first use, into a
// name set, and a name's spellings are matched against it in memory, so only a name that is there
// is opened and a look-up costs the same however many names the folder holds. A folder that
// cannot be listed for any reason but its absence is probed by opening each spelling, as though
// there were no listing.
class FolderListings
{
  public:
    // As M_FindFileAnyCase (path), with the same result.
    char *FindAnyCase(const char *path)
    {
        const char *name = M_PathFileName(path);
        const std::string prefix(path, static_cast<size_t>(name - path));
        return FindIn(ListingOf(prefix).second, prefix, name, KeyHash(name, strlen(name)));
    }

    // As D_LocateDataFile (name), through the listings of this search.
    char *Locate(const char *name)
    {
        D_BuildSearchDirs();
        const Sought sought = Seek(name);
        for (size_t i = 0; i < search_dirs.size(); ++i) {
            char *found = LocateInEntry(i, sought);
            if (found != nullptr) {
                return found;
            }
        }
        return nullptr;
    }

    // A name to look for, with what every look-up of it needs.
    struct Sought {
        const char *name;
        uint32_t hash;  // KeyHash of the name
        bool bare_name; // no folder part
    };
    static Sought Seek(const char *name)
    {
        return Sought{name, KeyHash(name, strlen(name)), !HasSeparator(name)};
    }

    // Whether the name is found through the search list's entry index (the list is built), as
    // Locate would find it there.
    bool FoundInEntry(size_t index, const Sought &sought)
    {
        char *found = LocateInEntry(index, sought);
        free(found);
        return found != nullptr;
    }

    // Drops the listing of the search list's entry index, once no name will be looked for in it
    // again, so that a search over many full folders holds one folder's names at a time.
    void ForgetEntry(size_t index)
    {
        if (index >= by_dir_.size() || by_dir_[index] == nullptr) {
            return;
        }
        const Folder *folder = by_dir_[index];
        if (folder->second.HoldsNothing()) {
            return; // nothing to free, and kept it saves a second look at the same folder
        }
        for (const Folder *&kept : by_dir_) {
            if (kept == folder) {
                kept = nullptr;
            }
        }
        listings_.erase(listings_.find(folder->first)); // by position: the key lives in the node
    }

  private:
    static char FoldCase(char c)
    {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }

    // The hash of a name's key, its bytes with ASCII letters in lower case. Two names that
    // PL_SameFileName counts as one file have the same key on every system (equal bytes, or
    // equal but for ASCII letter case), so the set narrows a look-up to the names under one key
    // and PL_SameFileName keeps the platform's letter-case rule among them. Setting bit 5 of
    // every byte gives equal keys equal hashes (it lowers a capital and leaves the rest as they
    // were or merely shares their hash), eight bytes at a time.
    static uint32_t KeyHash(const char *name, size_t length)
    {
        uint64_t hash = 0x9E3779B97F4A7C15ull ^ length;
        for (size_t i = 0; i < length; i += 8) {
            uint64_t word = 0;
            memcpy(&word, name + i, length - i < 8 ? length - i : 8);
            hash = (hash ^ (word | 0x2020202020202020ull)) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        return static_cast<uint32_t>(hash);
    }

    static bool SameKey(const char *a, size_t a_length, const char *b, size_t b_length)
    {
        if (a_length != b_length) {
            return false;
        }
        for (size_t i = 0; i < a_length; ++i) {
            if (FoldCase(a[i]) != FoldCase(b[i])) {
                return false;
            }
        }
        return true;
    }

    struct Listing {
        bool read = false; // the names are the folder's (none for a missing folder)
        // Every name, each ended by a NUL, where its start says; the KeyHash of each.
        std::string text;
        std::vector<uint32_t> starts, hashes;
        // The name set: an open-addressed table of name positions plus one (0 for a free slot)
        // by KeyHash, a power of two at least twice the number of names.
        std::vector<uint32_t> slots;

        size_t Count() const { return starts.size(); }
        const char *Name(size_t i) const { return text.data() + starts[i]; }
        size_t Length(size_t i) const
        {
            const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
            return end - starts[i] - 1;
        }

        // Known to hold no name at all: missing, or read and empty.
        bool HoldsNothing() const { return read && starts.empty(); }

        void Add(const char *name)
        {
            const size_t length = strlen(name);
            starts.push_back(static_cast<uint32_t>(text.size()));
            hashes.push_back(KeyHash(name, length));
            text.append(name, length + 1);
        }

        void BuildSet()
        {
            size_t size = 8;
            while (size < Count() * 2) {
                size *= 2;
            }
            slots.assign(size, 0);
            for (size_t i = 0; i < Count(); ++i) {
                size_t slot = hashes[i] & (size - 1);
                while (slots[slot] != 0) {
                    slot = (slot + 1) & (size - 1);
                }
                slots[slot] = static_cast<uint32_t>(i + 1);
            }
        }

        // Appends to found the positions of the names with the key of name (length bytes, whose
        // KeyHash is hash).
        void NamesFolding(const char *name, size_t length, uint32_t hash,
                          std::vector<uint32_t> *found) const
        {
            if (slots.empty()) {
                return;
            }
            const size_t mask = slots.size() - 1;
            for (size_t slot = hash & mask; slots[slot] != 0; slot = (slot + 1) & mask) {
                const uint32_t i = slots[slot] - 1;
                if (hashes[i] == hash && SameKey(Name(i), Length(i), name, length)) {
                    found->push_back(i);
                }
            }
        }
    };

    // A folder's path as the look-ups write it (ending in a separator) and its listing.
    using Folder = std::pair<const std::string, Listing>;

    // The spelling of name (whose KeyHash is hash) that prefix + spelling opens, as a new string;
    // NULL when none does. prefix is the listing's folder as the caller writes it.
    char *FindIn(const Listing &listing, const std::string &prefix, const char *name, uint32_t hash)
    {
        if (listing.HoldsNothing()) {
            return nullptr; // a missing or empty folder holds no spelling
        }
        // Every spelling folds to the name's own key, so the names under that key are all the
        // spellings can match.
        candidates_.clear();
        if (listing.read) {
            listing.NamesFolding(name, strlen(name), hash, &candidates_);
            if (candidates_.empty()) {
                return nullptr;
            }
        }
        for (const std::string &spelling : SpellingsOf(name)) {
            if (listing.read && !Holds(listing, candidates_, spelling)) {
                continue;
            }
            std::string candidate = prefix + spelling;
            if (M_FileReadable(candidate.c_str()) == 1) {
                return M_DupString(candidate.c_str());
            }
        }
        return nullptr;
    }

    // The path under which the name is found through the search list's entry index, as a new
    // string; NULL when it is not there.
    char *LocateInEntry(size_t index, const Sought &sought)
    {
        const char *name = sought.name;
        if (entry_file_names_.size() != search_dirs.size()) {
            entry_file_names_.clear();
            for (const std::string &dir : search_dirs) {
                entry_file_names_.push_back(HasSeparator(dir) ? M_PathFileName(dir.c_str())
                                                              : nullptr);
            }
        }
        const std::string &dir = search_dirs[index];
        // An entry may name the data file itself rather than its folder.
        if (entry_file_names_[index] != nullptr &&
            M_StringEqualIgnoringCase(entry_file_names_[index], name)) {
            char *found = FindAnyCase(dir.c_str());
            if (found != nullptr) {
                return found;
            }
        }
        if (!sought.bare_name) {
            const std::string path = dir + PL_DirSeparator() + name;
            return FindAnyCase(path.c_str());
        }
        // The folder's listing is kept by entry, so a name costs one look-up in its set.
        const Folder &folder = FolderAt(index, dir);
        return FindIn(folder.second, folder.first, name, sought.hash);
    }

    // The search list's entry index, dir, as a folder, listed at the first ask.
    const Folder &FolderAt(size_t index, const std::string &dir)
    {
        if (by_dir_.size() <= index) {
            by_dir_.resize(index + 1, nullptr);
        }
        if (by_dir_[index] == nullptr) {
            by_dir_[index] = &ListingOf(dir + PL_DirSeparator());
        }
        return *by_dir_[index];
    }

    static void AddName(const char *name, void *user_data)
    {
        static_cast<Listing *>(user_data)->Add(name);
    }

    static bool Holds(const Listing &listing, const std::vector<uint32_t> &candidates,
                      const std::string &spelling)
    {
        for (uint32_t i : candidates) {
            if (PL_SameFileName(listing.Name(i), spelling.c_str())) {
                return true;
            }
        }
        return false;
    }

    // The spellings of a name, made once per search.
    const std::vector<std::string> &SpellingsOf(const char *name)
    {
        auto found = spellings_.find(name);
        if (found == spellings_.end()) {
            found = spellings_.emplace(name, M_FileNameSpellings(name)).first;
        }
        return found->second;
    }

    // The folder of the look-ups whose paths begin with prefix, listed at the first ask.
    const Folder &ListingOf(const std::string &prefix)
    {
        // A bare name lies in the current folder, as "." does.
        std::string folder = prefix.empty() ? std::string(".") + PL_DirSeparator() : prefix;
        auto found = listings_.find(folder);
        if (found != listings_.end()) {
            return *found;
        }
        auto made = listings_.emplace(folder, Listing()).first;
        Listing &listing = made->second;
        if (PL_ListDirectory(folder.c_str(), AddName, &listing) == 0) {
            listing.read = true;
            listing.BuildSet();
        } else {
            listing = Listing();
            listing.read = errno == ENOENT || errno == ENOTDIR;
        }
        return *made;
    }

    std::map<std::string, Listing> listings_;
    std::map<std::string, std::vector<std::string>, std::less<>> spellings_;
    std::vector<const Folder *> by_dir_; // the folder of each search list entry, once asked
    std::vector<uint32_t> candidates_;   // FindIn's names under the key being looked up
    // The file-name part of each search list entry that has a folder part (NULL for the others),
    // pointing into the entries, which stay put while this search runs.
    std::vector<const char *> entry_file_names_;
};

} // namespace

char *D_LocateDataFile(const char *name)
{
    FolderListings folders;
    return folders.Locate(name);
}

const DataFileInfo **D_FindAllDataFiles(unsigned mission_mask)
{
    std::vector<const DataFileInfo *> wanted;
    std::vector<FolderListings::Sought> sought;
    for (const DataFileInfo &row : data_files) {
        const unsigned bit = static_cast<unsigned>(row.mission);
        if (bit < 32 && ((mission_mask >> bit) & 1u) != 0) {
            wanted.push_back(&row);
            sought.push_back(FolderListings::Seek(row.name));
        }
    }
    // Only whether each file is found counts here, not where, so the folders can be taken one
    // at a time: the current folder, then each search list entry for the names still missing,
    // its listing dropped once they have all been looked for in it.
    std::vector<bool> found(wanted.size(), false);
    size_t missing = wanted.size();
    FolderListings folders;
    for (size_t k = 0; k < wanted.size(); ++k) {
        char *path = folders.FindAnyCase(wanted[k]->name);
        found[k] = path != nullptr;
        missing -= found[k] ? 1 : 0;
        free(path);
    }
    if (missing > 0) {
        D_BuildSearchDirs();
    }
    for (size_t i = 0; missing > 0 && i < search_dirs.size(); ++i) {
        for (size_t k = 0; k < wanted.size(); ++k) {
            if (!found[k] && folders.FoundInEntry(i, sought[k])) {
                found[k] = true;
                --missing;
            }
        }
        folders.ForgetEntry(i);
    }

    auto **list = static_cast<const DataFileInfo **>(
        I_Realloc(nullptr, (wanted.size() + 1) * sizeof(const DataFileInfo *)));
    int count = 0;
    for (size_t k = 0; k < wanted.size(); ++k) {
        if (found[k]) {
            list[count++] = wanted[k];
        }
    }
    list[count] = nullptr;
    return list;
}

int D_SearchDirCount(void)
{
    return static_cast<int>(search_dirs.size());
}

const char *D_SearchDir(int index)
{
    if (index < 0 || index >= static_cast<int>(search_dirs.size())) {
        return nullptr;
    }
    return search_dirs[static_cast<size_t>(index)].c_str();
}

void D_ResetSearchDirsForTest(void)
{
    search_dirs.clear();
    search_dirs_built = false;
    fresh_environment = true;
}
