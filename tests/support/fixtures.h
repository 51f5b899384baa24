// Small fixtures shared by the test suites: a temporary folder removed with its contents at the
// end of the test, whole-file reads and writes, and a scoped environment variable.
#pragma once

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

// The source tree's root (FENLOW_SOURCE_DIR, set by CTest) and a path below it.
std::string SourcePath(const std::string &relative);

} // namespace fixtures
