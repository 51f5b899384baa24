// The input device watch on POSIX: one thread sleeping in poll() on a control pipe, an inotify
// handle on the input folder and a read-only handle of its own on each watched device file (an
// evdev or hidraw node, each open handle gets its own copy of the device's input).
#include "platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

std::mutex lock;
std::vector<std::string> wanted; // the files to watch; guarded by lock
bool files_changed;              // guarded by lock
bool stopping;                   // guarded by lock
int control[2] = {-1, -1};       // a byte on it: look at the state above again
// Never destroyed: a program that ends without stopping the watch must not end in the thread's
// destructor.
std::thread *watcher;
pid_t watcher_pid; // the process that has the thread; a forked child has none
bool running;
std::string folder_for_test;

void Signal(void)
{
    char byte = 1;
    // A full pipe already holds a signal the watcher has yet to read.
    ssize_t written = write(control[1], &byte, 1);
    (void)written;
}

// Reads what is there. false when the handle is gone for good (the device was removed).
bool Drain(int fd)
{
    char buffer[512];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && errno == EAGAIN;
    }
}

void CloseAll(std::vector<int> &fds)
{
    for (int fd : fds)
        close(fd);
    fds.clear();
}

void Run(void (*wake)(void), int notify)
{
    std::vector<int> devices;
    std::deque<Clock::time_point> follow_ups; // further wakes after a device came or went
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (stopping)
                break;
            if (files_changed) {
                CloseAll(devices);
                for (const std::string &path : wanted) {
                    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                        devices.push_back(fd);
                }
                files_changed = false;
            }
        }
        std::vector<pollfd> polled;
        polled.push_back({control[0], POLLIN, 0});
        if (notify >= 0)
            polled.push_back({notify, POLLIN, 0});
        for (int fd : devices)
            polled.push_back({fd, POLLIN, 0});
        int timeout = -1;
        if (!follow_ups.empty()) {
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(follow_ups.front() - Clock::now());
            timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        int ready = poll(polled.data(), polled.size(), timeout);
        if (ready < 0 && errno != EINTR)
            break; // cannot wait: the caller's own updates still read the devices
        bool woke = false;
        if (ready > 0) {
            if (polled[0].revents != 0)
                Drain(control[0]);
            size_t first_device = 1;
            if (notify >= 0) {
                first_device = 2;
                if (polled[1].revents != 0) {
                    Drain(notify);
                    follow_ups.clear();
                    follow_ups.push_back(Clock::now() + std::chrono::milliseconds(250));
                    follow_ups.push_back(Clock::now() + std::chrono::milliseconds(1000));
                    woke = true;
                }
            }
            std::vector<int> kept;
            for (size_t i = first_device; i < polled.size(); ++i) {
                if (polled[i].revents == 0) {
                    kept.push_back(polled[i].fd);
                    continue;
                }
                woke = true;
                if (Drain(polled[i].fd) && (polled[i].revents & (POLLHUP | POLLERR)) == 0)
                    kept.push_back(polled[i].fd);
                else
                    close(polled[i].fd);
            }
            devices.swap(kept);
        }
        while (!follow_ups.empty() && follow_ups.front() <= Clock::now()) {
            follow_ups.pop_front();
            woke = true;
        }
        if (woke)
            wake();
    }
    CloseAll(devices);
}

} // namespace

int PL_StartInputWatch(void (*wake)(void))
{
    if (running)
        return 1;
    if (wake == nullptr || pipe2(control, O_CLOEXEC | O_NONBLOCK) != 0)
        return 0;
    // Without the folder (a system with no input devices) only the device files are watched.
    const char *folder = folder_for_test.empty() ? "/dev/input" : folder_for_test.c_str();
    int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify >= 0 &&
        inotify_add_watch(notify, folder,
                          IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM) < 0) {
        close(notify);
        notify = -1;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = false;
        files_changed = true;
    }
    watcher = new std::thread(Run, wake, notify);
    watcher_pid = getpid();
    running = true;
    return 1;
}

void PL_WatchInputFiles(const char *const *paths, int count)
{
    if (!running)
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        wanted.assign(paths, paths + (count > 0 ? count : 0));
        files_changed = true;
    }
    Signal();
}

void PL_StopInputWatch(void)
{
    if (!running)
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    Signal();
    if (watcher_pid == getpid()) {
        watcher->join();
        delete watcher;
    }
    watcher = nullptr;
    running = false;
    close(control[0]);
    close(control[1]);
    control[0] = control[1] = -1;
}

void PL_SetInputFolderForTest(const char *folder)
{
    folder_for_test = folder != nullptr ? folder : "";
}
