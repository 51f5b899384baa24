// Small fixtures shared by the test suites: a temporary folder removed with its contents at the
// end of the test, whole-file reads and writes, and a scoped environment variable.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace fixtures
{

// The exit status of a program that ended with status -1 (I_Error), as its parent reads it: the
// low byte, 255, on POSIX; the whole 32-bit code, -1, on Windows.
constexpr int kFatalExit = FENLOW_TESTS_WIN32 ? -1 : 255;

// The folders of a test run lie below one root, made at the first need and removed at the end
// of the run (RemoveTestFolders). A death test's child process on Windows (and in GoogleTest's
// "threadsafe" style) runs its test afresh in a new process: it takes the parent's root from the
// environment (FENLOW_TEST_ROOT), and the folders a test makes are named after the test and
// counted in the order it makes them, so the child makes, and writes into, the very folders in
// which the parent then looks for what it wrote. A folder the child finds made already is
// taken as it is.

// The folder of that name below the root, made when missing; its path.
std::string TestFolder(const std::string &name);
// Removes the root with everything in it, when this process made it (never in a child); also
// done as the process ends.
void RemoveTestFolders();

// A folder of the running test below the root (see above); removed recursively when destroyed.
class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    // path(), the system's separator ('\\' on Windows, '/' on POSIX) and name
    std::string file(const std::string &name) const;

  private:
    std::string path_;
};

// Whole file as bytes; "" when it cannot be read. *ok (when given) tells which.
std::string ReadFile(const std::string &path, bool *ok = nullptr);
// Whole file as a text-mode read gives it: Windows turns each carriage return and line feed into
// a line feed, POSIX reads the bytes. For files the program writes in text mode, whose line ends
// are the system's; "" when it cannot be read.
std::string ReadTextFile(const std::string &path, bool *ok = nullptr);
// The text with each line feed as a text-mode write on this system leaves it ("\r\n" on Windows).
std::string SystemLineEnds(const std::string &text);
// The text as a regular expression that matches it literally, for death tests' messages (which
// may hold paths with backslashes); valid in both of GoogleTest's regular-expression flavours.
std::string RegexLiteral(const std::string &text);
// A regular expression for a path of a test's temporary folder in a death test's message. On
// POSIX the child is a fork and the path is matched whole; on Windows the child runs the test
// afresh in a new process, whose temporary folder has another name, so only the last name is.
std::string DeathTestPath(const std::string &path, const std::string &last_name);
// Creates or truncates the file; true when every byte was written.
bool WriteFile(const std::string &path, const std::string &bytes);
bool FileExists(const std::string &path);

// Sets or removes an environment variable through the platform layer (so that the program's own
// reads see it on every system). SetEnv with overwrite false leaves a set variable alone.
void SetEnv(const char *name, const char *value, bool overwrite = true);
void UnsetEnv(const char *name);

// A fresh folder under the system's temporary directory whose name begins with prefix; the
// caller removes it.
std::string MakeTempDir(const char *prefix);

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

#if FENLOW_TESTS_POSIX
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
#endif

// The source tree's root (FENLOW_SOURCE_DIR, set by CTest) and a path below it.
std::string SourcePath(const std::string &relative);

// One text that the platform's speech would have said, with its PL_SPEAK_* flags.
struct HeardSpeech {
    std::string text;
    int flags;
};
// A speech sink for PL_SetSpeechSinkForTest: appends each text to the
// std::vector<HeardSpeech> that user_data points to.
void RecordSpeech(const char *text, int flags, void *user_data);

} // namespace fixtures
