#include "tests/support/fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace fixtures
{

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "fenlow-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string &name) const
{
    return path_ + "/" + name;
}

std::string ReadFile(const std::string &path, bool *ok)
{
    std::ifstream in(path, std::ios::binary);
    if (ok)
        *ok = static_cast<bool>(in);
    if (!in)
        return "";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

bool FileExists(const std::string &path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name)
{
    const char *old = getenv(name);
    had_old_ = old != nullptr;
    if (had_old_)
        old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (had_old_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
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

std::map<std::string, std::string> Snapshot(const std::string &dir)
{
    std::map<std::string, std::string> entries;
    std::error_code ec;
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
        entries[path.substr(dir.size() + 1)] = text;
    }
    return entries;
}

int RunInChild(const std::function<int()> &fn, bool unprivileged)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
             setuid(kUnprivilegedId) != 0))
            _exit(254);
        int result = fn();
        fflush(nullptr);
        _exit(result);
    }
    int status;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace fixtures
