// A private X server for tests and benchmarks that drive the built program as a person would:
// an Xvfb on a display number of its own (chosen from the process id, skipping numbers in use),
// ended by its process id; child processes with a given environment and working folder, each
// wait bounded in time; and xdotool to find the program's window and press keys in it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace xsession
{

using Clock = std::chrono::steady_clock;

inline bool ExecutableOnPath(const char *name)
{
    const char *path = getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The environment of this process with the given variables replaced (an empty value removes one).
inline std::vector<std::string> Environment(const std::map<std::string, std::string> &changes)
{
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (changes.count(name) == 0)
            env.push_back(entry);
    }
    for (const auto &[name, value] : changes) {
        if (!value.empty())
            env.push_back(name + "=" + value);
    }
    return env;
}

// A started child process. The destructor ends it (by its pid) when it is still running.
// The strings as the char * array that exec and spawn take, ended by a null pointer; it points
// into strings, which must outlive it.
inline std::vector<char *> CStrings(const std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (const std::string &s : strings)
        pointers.push_back(const_cast<char *>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

class Child
{
  public:
    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child() { Stop(); }

    // Starts argv[0] (a path, or a name looked up on PATH) in folder dir (empty: this process's)
    // with env; stdout_fd, when given, receives the child's standard output, and stderr_fd its
    // standard error (else quiet sends it to /dev/null).
    bool Start(const std::vector<std::string> &argv, const std::vector<std::string> &env,
               const std::string &dir = "", int stdout_fd = -1, bool quiet = true,
               int stderr_fd = -1)
    {
        std::vector<char *> args = CStrings(argv), envp = CStrings(env);
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            if (!dir.empty() && chdir(dir.c_str()) != 0)
                _exit(126);
            int null_fd = open("/dev/null", O_RDWR);
            dup2(stdout_fd >= 0 ? stdout_fd : (quiet ? null_fd : 1), 1);
            if (stderr_fd >= 0)
                dup2(stderr_fd, 2);
            else if (quiet)
                dup2(null_fd, 2);
            environ = envp.data();
            execvp(args[0], args.data());
            _exit(127);
        }
        running_ = true;
        return true;
    }

    // Waits at most timeout_ms for the child to end; its exit status, or -1 when it did not end
    // in time (it keeps running) or was ended by a signal.
    int Wait(int timeout_ms)
    {
        if (!running_)
            return status_;
        auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (true) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                running_ = false;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return status_;
            }
            if (Clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Ends the child by its pid (SIGTERM, then SIGKILL after a second) and reaps it.
    void Stop()
    {
        if (!running_)
            return;
        kill(pid_, SIGTERM);
        if (Wait(1000) == -1 && running_) {
            kill(pid_, SIGKILL);
            Wait(1000);
        }
    }

    bool running() const { return running_; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    bool running_ = false;
    int status_ = -1;
};

// Runs a command to its end within timeout_ms; returns its exit status (-1 on time-out, when it
// is ended) and its standard output in *out (followed by its standard error with with_stderr).
inline int Run(const std::vector<std::string> &argv, const std::vector<std::string> &env,
               std::string *out, int timeout_ms, bool with_stderr = false)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    Child child;
    if (!child.Start(argv, env, "", fds[1], true, with_stderr ? fds[1] : -1)) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    close(fds[1]);
    std::string text;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    char buffer[512];
    while (Clock::now() < deadline) {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fds[0]);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    int status = child.Wait(static_cast<int>(std::max<long>(left.count(), 0)));
    if (out != nullptr)
        *out = text;
    return status;
}

// An Xvfb of this process's own.
class XServer
{
  public:
    // Tries display numbers from one derived from the pid; false when none could be started.
    // extra_args go to Xvfb after the usual ones.
    bool Start(const std::vector<std::string> &extra_args = {})
    {
        int first = 200 + static_cast<int>(getpid() % 700);
        for (int attempt = 0; attempt < 20; ++attempt) {
            int number = first + attempt * 7;
            std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            struct stat st;
            if (stat(lock.c_str(), &st) == 0 || stat(socket.c_str(), &st) == 0)
                continue;
            display_ = ":" + std::to_string(number);
            std::vector<std::string> argv = {"Xvfb",        display_,    "-screen", "0",
                                             "1024x768x24", "-nolisten", "tcp",     "-noreset"};
            argv.insert(argv.end(), extra_args.begin(), extra_args.end());
            if (!server_.Start(argv, Environment({})))
                return false;
            // Ready once the socket exists; a server that lost a race for the number ends.
            auto deadline = Clock::now() + std::chrono::seconds(10);
            while (Clock::now() < deadline && server_.running()) {
                if (stat(socket.c_str(), &st) == 0)
                    return true;
                if (server_.Wait(20) != -1)
                    break;
            }
            server_.Stop();
        }
        return false;
    }
    void Stop() { server_.Stop(); }
    const std::string &display() const { return display_; }
    pid_t pid() const { return server_.pid(); }

    // The environment for a client of this server.
    std::vector<std::string> ClientEnvironment(std::map<std::string, std::string> changes = {})
    {
        changes["DISPLAY"] = display_;
        return Environment(changes);
    }

    // The id of the first window whose name matches the pattern, waiting up to timeout_ms; ""
    // when none appeared.
    std::string FindWindow(const std::string &pattern, int timeout_ms)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < deadline) {
            std::string out;
            if (Run({"xdotool", "search", "--onlyvisible", "--name", pattern}, ClientEnvironment(),
                    &out, 3000) == 0 &&
                !out.empty())
                return out.substr(0, out.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

    // Gives the window the keyboard focus and presses the keys (xdotool key names) in turn, as
    // real key events. True when xdotool reported success.
    bool PressKeys(const std::string &window, const std::vector<std::string> &keys)
    {
        if (Run({"xdotool", "windowfocus", "--sync", window}, ClientEnvironment(), nullptr, 5000) !=
            0)
            return false;
        for (const std::string &key : keys) {
            if (Run({"xdotool", "key", "--delay", "30", key}, ClientEnvironment(), nullptr, 5000) !=
                0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        return true;
    }

    // Waits up to window_ms for a window whose name matches the pattern, presses the keys in it,
    // then waits up to exit_ms for the program to end: its exit status, -2 when no window
    // appeared, -1 when it did not end in time.
    int PressKeysAndWait(Child &program, const std::string &pattern,
                         const std::vector<std::string> &keys, int window_ms, int exit_ms)
    {
        std::string window = FindWindow(pattern, window_ms);
        if (window.empty())
            return -2;
        if (!PressKeys(window, keys))
            return -1;
        return program.Wait(exit_ms);
    }

  private:
    std::string display_;
    Child server_;
};

} // namespace xsession
