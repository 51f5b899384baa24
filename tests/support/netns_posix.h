// Network namespaces for the network tests and benchmarks (POSIX only; include it only from
// *_posix_test.cpp files and benchmarks). A test makes its own namespaces, runs its peers in child
// processes that have entered them, and removes them again, so that a broadcast never reaches the
// host's network. Every wait is bounded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_udp.h"

extern char **environ;

namespace fixtures
{

// Runs "ip" with the arguments; true on exit status 0. Its standard output goes to *out when out
// is given, else nowhere; its standard error always nowhere.
inline bool RunIp(const std::vector<std::string> &args, std::string *out = nullptr)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>("ip"));
    for (const std::string &arg : args) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    if (out != nullptr && pipe(fds) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, "ip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out != nullptr) {
        close(fds[1]);
        char buffer[512];
        ssize_t got;
        while (spawned == 0 && (got = read(fds[0], buffer, sizeof(buffer))) > 0) {
            out->append(buffer, static_cast<size_t>(got));
        }
        close(fds[0]);
    }
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits, at most timeout_ms, until the link in the namespace is operational. The kernel brings a
// new veth end to "state UP" a little after "link set up", and until then it drops what is sent on
// it, so a test's first broadcast could be lost on a busy machine.
inline bool WaitForLinkUp(const std::string &ns, const std::string &link, int timeout_ms)
{
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::string shown;
        if (RunIp({"-n", ns, "-o", "link", "show", "dev", link}, &shown) &&
            shown.find(" state UP ") != std::string::npos) {
            return true;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeout_ms)) {
            return false;
        }
        usleep(10000);
    }
}

// Enters the named namespace (made by "ip netns add") in the calling process. True when the
// process's network namespace is that one afterwards.
inline bool EnterNamespace(const std::string &name)
{
    std::string path = "/var/run/netns/" + name;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool entered = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    struct stat wanted, now;
    return entered && stat(path.c_str(), &wanted) == 0 && stat("/proc/self/ns/net", &now) == 0 &&
           wanted.st_ino == now.st_ino && wanted.st_dev == now.st_dev;
}

// Namespaces named for this process, removed (with the links inside) when destroyed. With
// pair set, two of them joined by a veth pair: the client side 198.18.0.1/24 with its default
// route on the pair (so that a broadcast leaves through it), the server side 198.18.0.2/24.
// Without, one namespace whose only link is its loopback.
class TestNamespaces
{
  public:
    static constexpr const char *client_ip = "198.18.0.1";
    static constexpr const char *server_ip = "198.18.0.2";

    explicit TestNamespaces(bool pair)
    {
        std::string base = "fenlow-net-" + std::to_string(getpid()) + "-";
        client_ = base + "c";
        servers_ = pair ? base + "s" : "";
        // Link names carry the process id too, in case the pair is made in the host's namespace
        // before it is moved.
        std::string link = "fv" + std::to_string(getpid());
        client_link_ = link + "c";
        server_link_ = link + "s";
        bool made =
            RunIp({"netns", "add", client_}) && RunIp({"-n", client_, "link", "set", "lo", "up"});
        if (made && pair) {
            made = RunIp({"netns", "add", servers_}) &&
                   RunIp({"-n", servers_, "link", "set", "lo", "up"}) &&
                   RunIp({"link", "add", client_link_, "netns", client_, "type", "veth", "peer",
                          "name", server_link_, "netns", servers_}) &&
                   RunIp({"-n", client_, "addr", "add", std::string(client_ip) + "/24", "dev",
                          client_link_}) &&
                   RunIp({"-n", servers_, "addr", "add", std::string(server_ip) + "/24", "dev",
                          server_link_}) &&
                   RunIp({"-n", client_, "link", "set", client_link_, "up"}) &&
                   RunIp({"-n", servers_, "link", "set", server_link_, "up"}) &&
                   RunIp({"-n", client_, "route", "add", "default", "dev", client_link_}) &&
                   WaitForLinkUp(client_, client_link_, 5000) &&
                   WaitForLinkUp(servers_, server_link_, 5000);
        }
        ok_ = made;
    }
    ~TestNamespaces()
    {
        RunIp({"netns", "del", client_});
        if (!servers_.empty()) {
            RunIp({"netns", "del", servers_});
        }
    }
    TestNamespaces(const TestNamespaces &) = delete;
    TestNamespaces &operator=(const TestNamespaces &) = delete;

    bool ok() const { return ok_; }
    const std::string &client() const { return client_; }
    const std::string &servers() const { return servers_; }

  private:
    std::string client_, servers_, client_link_, server_link_;
    bool ok_ = false;
};

// A child process running fn inside a namespace ("" for the parent's own). fn gets a descriptor
// to write its report to, and its result becomes the exit status (99: the namespace could not be
// entered, so nothing ran). The child is killed (by its id) and reaped if it is still running when
// this is destroyed.
class NamespaceChild
{
  public:
    NamespaceChild(const std::string &ns, const std::function<int(int out)> &fn)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int status = ns.empty() || EnterNamespace(ns) ? fn(fds[1]) : 99;
            close(fds[1]);
            _exit(status);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    ~NamespaceChild()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) {
            close(out_);
        }
    }
    NamespaceChild(const NamespaceChild &) = delete;
    NamespaceChild &operator=(const NamespaceChild &) = delete;

    bool started() const { return pid_ > 0; }

    // Reads the child's report up to the first newline (without it), waiting up to timeout_ms.
    bool ReadLine(std::string *line, int timeout_ms)
    {
        line->clear();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            size_t newline = buffered_.find('\n');
            if (newline != std::string::npos) {
                *line = buffered_.substr(0, newline);
                buffered_.erase(0, newline + 1);
                return true;
            }
            if (!Fill(deadline)) {
                return false;
            }
        }
    }

    // Waits up to timeout_ms for the child to end; its exit status, with the rest of its report
    // in *rest, or -1 when it had to be killed.
    int Wait(int timeout_ms, std::string *rest = nullptr)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Fill(deadline)) {
        }
        int status = 0;
        for (;;) {
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                reaped_ = true;
                return -1;
            }
            usleep(1000);
        }
        reaped_ = true;
        if (rest != nullptr) {
            *rest = buffered_;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    // Reads what is there into the buffer; false at the end of the report or the deadline.
    bool Fill(std::chrono::steady_clock::time_point deadline)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (out_ < 0 || left <= 0) {
            return false;
        }
        pollfd p = {out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) {
            return false;
        }
        char chunk[4096];
        ssize_t n = read(out_, chunk, sizeof(chunk));
        if (n <= 0) {
            return false;
        }
        buffered_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    std::string buffered_;
};

// Writes the text to a child's report descriptor.
inline void WriteReport(int out, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(out, text.data() + done, text.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// The calling process's file-descriptor limit raised for count more sockets; false when it
// cannot be.
inline bool RoomForSockets(int count)
{
    rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= static_cast<rlim_t>(count + 64)) {
        return true;
    }
    limit.rlim_cur = static_cast<rlim_t>(count + 64);
    if (limit.rlim_max < limit.rlim_cur) {
        limit.rlim_max = limit.rlim_cur;
    }
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// A child in namespace ns serving ServeLanQueries (ports from 30000) with the other arguments, its
// file limit raised for the sockets first. It reports "ready" ("not ready", or "no room for the
// sockets", and nothing is served), then once it is done "answered N".
inline std::unique_ptr<NamespaceChild> StartLanServers(const std::string &ns, int servers,
                                                       bool answer_twice, int max_queries,
                                                       int timeout_ms)
{
    return std::make_unique<NamespaceChild>(ns, [=](int out) {
        if (!RoomForSockets(servers + 1)) {
            WriteReport(out, "no room for the sockets\n");
            return 1;
        }
        int answered = ServeLanQueries(
            servers, 30000, answer_twice, max_queries, timeout_ms,
            [out](bool ready) { WriteReport(out, ready ? "ready\n" : "not ready\n"); });
        WriteReport(out, "answered " + std::to_string(answered) + "\n");
        return 0;
    });
}

} // namespace fixtures
