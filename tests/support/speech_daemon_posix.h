// A private speech-dispatcher for the speech tests and benchmarks (POSIX only; include it only
// from *_posix_test.cpp files and benchmarks): its own configuration folder, socket, log and pid
// file in a temporary folder, the dummy output module writing to ALSA's null device (no sound
// card is needed), started in single-application mode and ended by its process id. What clients
// sent is read back from the daemon's log, whose "Queueing message |TEXT|" lines list every
// message in the order it arrived.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"

namespace fixtures
{

inline const char *const SPEECHD_DUMMY_MODULE = "/usr/lib/speech-dispatcher-modules/sd_dummy";

class SpeechDaemon
{
  public:
    // True when the daemon and its dummy module are installed (scripts/install-deps.sh test).
    static bool Available()
    {
        return xsession::ExecutableOnPath("speech-dispatcher") &&
               access(SPEECHD_DUMMY_MODULE, X_OK) == 0;
    }

    // Starts the daemon and waits (up to five seconds) for its socket. False when it did not come
    // up; the log may tell why.
    bool Start()
    {
        mkdir(dir_.file("conf").c_str(), 0700);
        mkdir(dir_.file("log").c_str(), 0700);
        mkdir(dir_.file("runtime").c_str(), 0700);
        WriteFile(dir_.file("conf/speechd.conf"), "Timeout 0\n"
                                                  "LogLevel 5\n"
                                                  "AudioOutputMethod \"alsa\"\n"
                                                  "AudioALSADevice \"null\"\n"
                                                  "AddModule \"dummy\" \"sd_dummy\" \"\"\n"
                                                  "DefaultModule dummy\n");
        std::vector<std::string> argv = {"speech-dispatcher",
                                         "-s",
                                         "-t",
                                         "0",
                                         "-c",
                                         "unix_socket",
                                         "-S",
                                         Socket(),
                                         "-C",
                                         dir_.file("conf"),
                                         "-L",
                                         dir_.file("log"),
                                         "-l",
                                         "5",
                                         "-P",
                                         dir_.file("pid")};
        // Its own home and runtime folder, so that nothing of the user's is read or written.
        if (!daemon_.Start(argv,
                           xsession::Environment({{"HOME", dir_.path()},
                                                  {"XDG_RUNTIME_DIR", dir_.file("runtime")},
                                                  {"XDG_CONFIG_HOME", dir_.file("conf")},
                                                  {"XDG_CACHE_HOME", dir_.file("runtime")}}),
                           dir_.path()))
            return false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            struct stat st;
            if (stat(Socket().c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
                return true;
            if (!daemon_.running())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void Stop() { daemon_.Stop(); }
    bool running() const { return daemon_.running(); }
    pid_t pid() const { return daemon_.pid(); }

    std::string Socket() const { return dir_.file("speechd.sock"); }
    // The value of SPEECHD_ADDRESS that reaches this daemon.
    std::string Address() const { return "unix_socket:" + Socket(); }
    std::string Log() const { return ReadFile(dir_.file("log/speech-dispatcher.log")); }

    // The messages received so far, in order.
    std::vector<std::string> Messages() const
    {
        static const std::string mark = "Queueing message |";
        std::vector<std::string> messages;
        std::string log = Log();
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at)) {
            at += mark.size();
            size_t end = log.find('|', at);
            if (end == std::string::npos)
                break;
            messages.push_back(log.substr(at, end - at));
        }
        return messages;
    }

    // Waits up to timeout_ms until the messages hold every one of wanted, in that order (others
    // may come between); true when they did.
    bool WaitForMessages(const std::vector<std::string> &wanted, int timeout_ms) const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        do {
            std::vector<std::string> got = Messages();
            size_t next = 0;
            for (const std::string &message : got)
                if (next < wanted.size() && message == wanted[next])
                    ++next;
            if (next == wanted.size())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

  private:
    TempDir dir_;
    xsession::Child daemon_;
};

} // namespace fixtures
