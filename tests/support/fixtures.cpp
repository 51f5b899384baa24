/*
 * Gives tests folders of their own, whole-file access, environment changes that undo themselves,
 * and, on POSIX, directory snapshots and forked children. Folders hang from one lazily made root
 * whose path is published in the environment, so a process started later joins the same root
 * instead of making another. Under it, names come from a hash of the running test plus a counter,
 * which lets a rerun of that test in another process arrive at the same paths. Only the process
 * that made the root deletes it. Setup failures abort, since a test could not go on meaningfully
 * without its folder or variable.
 */
#include "tests/support/fixtures.h"

#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if FENLOW_TESTS_POSIX
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <process.h>
#endif
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace fixtures
{

std::string MakeTempDir(const char *prefix)
{
    // A random name that nobody has yet: create_directory fails on an existing one.
    std::random_device random;
    fs::path base = fs::temp_directory_path();
    // create_directory returns false both for a name already taken and for a real error, so each
    // is retried under a new name. A temporary directory that cannot be written to therefore ends
    // in abort after 100 tries.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        snprintf(suffix, sizeof(suffix), "%08x", static_cast<unsigned>(random()));
        fs::path candidate = base / (std::string(prefix) + suffix);
        std::error_code ec;
        if (fs::create_directory(candidate, ec))
            return candidate.string(); // in the system's own form
    }
    abort();
}

void SetEnv(const char *name, const char *value, bool overwrite)
{
    if (!overwrite) {
        char *old = PL_GetEnvironment(name);
        free(old);
        if (old != nullptr)
            return;
    }
    if (PL_SetEnvironment(name, value) != 0)
        abort();
}

void UnsetEnv(const char *name)
{
    if (PL_UnsetEnvironment(name) != 0)
        abort();
}

namespace
{

long ProcessId()
{
#if FENLOW_TESTS_POSIX
    return static_cast<long>(getpid());
#else
    return static_cast<long>(_getpid());
#endif
}

// The root of this run's temporary folders. The process that made it removes it as it ends; a
// forked death-test child shares this record but not the process id, and leaves it alone.
struct TestRoot {
    std::string path;
    long owner = -1; // the id of the process that made it
    void Remove()
    {
        // A forked child inherits the recorded owner but has another process id, and a process
        // that took its root from the environment keeps owner at -1, so both stop here.
        if (owner != ProcessId() || path.empty())
            return;
        std::error_code ec;
        fs::remove_all(path, ec);
        path.clear();
    }
    ~TestRoot() { Remove(); }
};

TestRoot &Root()
{
    static TestRoot root = [] {
        TestRoot made;
        char *inherited = PL_GetEnvironment("FENLOW_TEST_ROOT");
        std::error_code ec;
        // A stale variable naming a folder that is gone counts as unset: a new root is made and
        // the variable overwritten. An inherited root leaves owner at -1.
        if (inherited != nullptr && fs::is_directory(inherited, ec)) {
            made.path = inherited;
        } else {
            made.path = MakeTempDir("fenlow-test-");
            made.owner = ProcessId();
            SetEnv("FENLOW_TEST_ROOT", made.path.c_str());
        }
        free(inherited);
        return made;
    }();
    return root;
}

// The name of the running test ("" outside any), and how many folders it has made so far.
std::string NextFolderName()
{
    static std::string test;
    static int count = 0;
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
    // The count restarts when the running test changes, so the second folder of a test ends in
    // "-2" whatever ran before it. Removing a folder does not give its number back.
    if (name != test) {
        test = name;
        count = 0;
    }
    ++count;
    // A short name keeps deep paths within the system's limits.
    uint32_t hash = 2166136261u;
    // Computed by hand because the value must be the same in every process; std::hash does not
    // promise that.
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    char folder[32];
    snprintf(folder, sizeof(folder), "t%08x-%d", static_cast<unsigned>(hash), count);
    return folder;
}

} // namespace

std::string TestFolder(const std::string &name)
{
    if (Root().path.empty())
        abort(); // asked for after the run's folders were removed
    fs::path path = fs::path(Root().path) / name;
    std::error_code ec;
    fs::create_directories(path, ec);
    // The outcome is judged by whether a folder is there, because create_directories also returns
    // false when it existed already.
    if (!fs::is_directory(path, ec))
        abort();
    return path.string();
}

void RemoveTestFolders()
{
    Root().Remove();
}

TempDir::TempDir() : path_(TestFolder(NextFolderName())) {}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string &name) const
{
    return path_ + PL_DirSeparator() + name;
}

static std::string ReadWhole(const std::string &path, std::ios::openmode mode, bool *ok)
{
    std::ifstream in(path, mode);
    if (ok)
        *ok = static_cast<bool>(in);
    if (!in)
        return "";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ReadFile(const std::string &path, bool *ok)
{
    return ReadWhole(path, std::ios::in | std::ios::binary, ok);
}

std::string ReadTextFile(const std::string &path, bool *ok)
{
    return ReadWhole(path, std::ios::in, ok);
}

std::string SystemLineEnds(const std::string &text)
{
    if (!FENLOW_TESTS_WIN32)
        return text;
    std::string out;
    for (char c : text) {
        // Each line feed gains a carriage return even if one stands before it: "a\r\n" becomes
        // "a\r\r\n", as a text-mode write would leave it.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string RegexLiteral(const std::string &text)
{
    std::string out;
    for (char c : text) {
        // strchr also finds the terminating zero of its list, so a zero byte in text has to be
        // excluded separately. For example, "a.b" becomes "a\.b".
        if (strchr("\\^$.*+?()[]{}|", c) != nullptr && c != '\0')
            out += '\\';
        out += c;
    }
    return out;
}

std::string DeathTestPath(const std::string &path, const std::string &last_name)
{
    if (FENLOW_TESTS_POSIX)
        return RegexLiteral(path);
    return ".*" + RegexLiteral(PL_DirSeparator() + last_name);
}

bool WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check flushes the buffer, so a write that fails only then still gives
    // false.
    out.close();
    return static_cast<bool>(out);
}

bool FileExists(const std::string &path)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(path, ec));
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name)
{
    const char *old = getenv(name);
    // Kept apart from old_ so that a variable set to an empty text is told from an unset one. The
    // old value is copied before the change, which may invalidate getenv's pointer. Scopes for the
    // same name must end in reverse order.
    had_old_ = old != nullptr;
    if (had_old_)
        old_ = old;
    if (value)
        SetEnv(name, value);
    else
        UnsetEnv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had_old_)
        SetEnv(name_.c_str(), old_.c_str());
    else
        UnsetEnv(name_.c_str());
}

std::string SourcePath(const std::string &relative)
{
    const char *root = getenv("FENLOW_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + relative;
}

std::string Digest(const std::string &bytes)
{
    unsigned long long hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char text[17];
    snprintf(text, sizeof(text), "%016llx", hash);
    return text;
}

#if FENLOW_TESTS_POSIX
std::map<std::string, std::string> Snapshot(const std::string &dir)
{
    std::map<std::string, std::string> entries;
    std::error_code ec;
    // An error ends the walk without a report: a dir that cannot be opened gives an empty map.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        std::string path = it->path().string();
        struct stat info;
        if (lstat(path.c_str(), &info) != 0)
            continue;
        char head[64];
        snprintf(head, sizeof(head), "%04o %u:%u", static_cast<unsigned>(info.st_mode & 07777),
                 static_cast<unsigned>(info.st_uid), static_cast<unsigned>(info.st_gid));
        std::string text;
        if (S_ISREG(info.st_mode))
            text = std::string("file ") + head + " " + Digest(ReadFile(path));
        else if (S_ISLNK(info.st_mode))
            text = "link -> " + fs::read_symlink(path, ec).string();
        else if (S_ISDIR(info.st_mode))
            text = std::string("dir ") + head;
        else
            text = std::string("other ") + head;
        // Cuts off dir and one separator, so dir "/tmp/a" and path "/tmp/a/x/y" give "x/y". dir
        // must not end in a slash, or the first character of each name is lost.
        entries[path.substr(dir.size() + 1)] = text;
    }
    return entries;
}

int RunInChild(const std::function<int()> &fn, bool unprivileged)
{
    // Output still buffered at the fork would be written by both processes.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Groups go first, because after setuid the process no longer has the right to change
        // them. A failed drop exits with 254, which the caller cannot tell from fn returning 254.
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
             setuid(kUnprivilegedId) != 0))
            _exit(254);
        int result = fn();
        fflush(nullptr);
        // _exit skips static destructors and exit handlers, which belong to the parent. Only the
        // low byte gets through, so a result of 256 reads as 0.
        _exit(result);
    }
    int status;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

void RecordSpeech(const char *text, int flags, void *user_data)
{
    // user_data must point to a std::vector<HeardSpeech> that outlives the sink's use; the text is
    // copied into it.
    static_cast<std::vector<HeardSpeech> *>(user_data)->push_back({text, flags});
}

} // namespace fixtures
