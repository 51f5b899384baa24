// Small fixtures shared by the test suites: a temporary folder removed with its contents at the
// end of the test, whole-file reads and writes, and a scoped environment variable.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace fixtures
{

// A fresh folder under the system's temporary directory; removed recursively when destroyed.
class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string &name) const;

  private:
    std::string path_;
};

// Whole file as bytes; "" when it cannot be read. *ok (when given) tells which.
std::string ReadFile(const std::string &path, bool *ok = nullptr);
// Creates or truncates the file; true when every byte was written.
bool WriteFile(const std::string &path, const std::string &bytes);
bool FileExists(const std::string &path);

// Sets (or with unset, removes) an environment variable for the scope, restoring it afterwards.
class ScopedEnv
{
  public:
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

  private:
    std::string name_, old_;
    bool had_old_;
};

// Every entry below dir (links not followed), by path relative to dir: its kind, permission bits,
// owner and, for a regular file, a digest of its bytes ("file 0644 0:0 9f3a..."); a link shows
// its target ("link -> ../x"). Two snapshots compare equal when no entry changed at all.
std::map<std::string, std::string> Snapshot(const std::string &dir);
// A digest (64-bit FNV-1a, in hexadecimal) of the bytes, as Snapshot shows them.
std::string Digest(const std::string &bytes);

// The ordinary user RunInChild runs as, unprivileged, when the tests run as the superuser.
constexpr unsigned kUnprivilegedId = 65534;
// Runs fn in a child process, with unprivileged set as kUnprivilegedId when this process is the
// superuser (so that permissions hold), else as this user; returns fn's result as the child's exit
// status (0-255), or -1 when the child did not exit normally. fn must not use test assertions.
int RunInChild(const std::function<int()> &fn, bool unprivileged = true);

// The source tree's root (FENLOW_SOURCE_DIR, set by CTest) and a path below it.
std::string SourcePath(const std::string &relative);

} // namespace fixtures
