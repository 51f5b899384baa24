// The POSIX speech service: speech-dispatcher through libspeechd, and the desktop's screen reader
// status from the accessibility bus. One worker thread owns the connection, so that connecting
// (which may start the service) and every reply of the service are waited for away from the
// window; the worker sleeps on its queue with no timeout, so an idle program never wakes for it.
#if !defined(_WIN32)

#include "platform/platform.h"
#include "platform/system_queries.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gio/gio.h>
#include <libspeechd.h>
#include <pthread.h>

namespace
{

// The longest wait for the desktop's answer about a screen reader, at start-up.
constexpr int SCREEN_READER_WAIT_MS = 1000;

struct Utterance {
    std::string text;
    int flags;
};

class SpeechWorker
{
  public:
    SpeechWorker() : thread_(&SpeechWorker::Run, this) {}
    ~SpeechWorker()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    SpeechWorker(const SpeechWorker &) = delete;
    SpeechWorker &operator=(const SpeechWorker &) = delete;

    void Push(const char *text, int flags)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if ((flags & PL_SPEAK_INTERRUPT) != 0) {
                // What still waits would be said after the interruption: drop it.
                queue_.clear();
            }
            queue_.push_back({text, flags});
        }
        wake_.notify_one();
    }

  private:
    void Run()
    {
        // A service that went away makes the next write fail with EPIPE instead of ending the
        // program; the library's own reader thread, started from here, inherits the mask.
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);

        char *error = nullptr;
        // The service is started when it is not running, as the desktop's own clients do, but
        // only at its usual address: one named by SPEECHD_ADDRESS is someone's own and must be
        // running already.
        int autospawn = getenv("SPEECHD_ADDRESS") == nullptr ? 1 : 0;
        // The user's own voice, rate and language stay as speech-dispatcher's settings give them:
        // nothing is set on the connection.
        SPDConnection *connection = spd_open2("fenlow-setup", "main", nullptr, SPD_MODE_THREADED,
                                              nullptr, autospawn, &error);
        if (connection == nullptr) {
            std::string reason = "cannot reach speech-dispatcher: ";
            reason += error != nullptr ? error : "no reason given";
            free(error);
            for (char &c : reason) {
                if (c == '\n' || c == '\r') {
                    c = ' ';
                }
            }
            PL_SpeechFailed(reason.c_str());
            return;
        }
        free(error);
        for (;;) {
            std::deque<Utterance> batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) {
                    break;
                }
                batch.swap(queue_);
            }
            bool failed = false;
            for (const Utterance &utterance : batch) {
                if ((utterance.flags & PL_SPEAK_INTERRUPT) != 0) {
                    spd_cancel(connection);
                }
                int result = (utterance.flags & PL_SPEAK_CHARACTER) != 0
                                 ? spd_char(connection, SPD_TEXT, utterance.text.c_str())
                                 : spd_say(connection, SPD_TEXT, utterance.text.c_str());
                if (result < 0) {
                    failed = true;
                    break;
                }
            }
            if (failed) {
                PL_SpeechFailed("speech-dispatcher stopped taking messages");
                break;
            }
        }
        spd_close(connection);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Utterance> queue_;
    bool stop_ = false;
    std::thread thread_; // last: starts once the members above exist
};

std::unique_ptr<SpeechWorker> worker;

} // namespace

int PL_SystemSpeechOpen(char *reason, size_t reason_size)
{
    // A worker left from a connection that failed is ended before the new one starts.
    worker.reset();
    worker = std::make_unique<SpeechWorker>();
    return 1;
}

void PL_SystemSpeechClose(void)
{
    worker.reset();
}

void PL_SystemSpeak(const char *text, int flags)
{
    if (worker != nullptr) {
        worker->Push(text, flags);
    }
}

namespace
{

// The accessibility bus's answer on the session bus at address: 1 when a screen reader runs.
// Every wait in it ends when cancel is cancelled.
int AskScreenReaderStatus(const std::string &address, GCancellable *cancel)
{
    GError *error = nullptr;
    GDBusConnection *bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancel, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return 0;
    }
    // The accessibility bus's launcher answers for the desktop; it is not started for the
    // question, since a running screen reader has started it already.
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", "ScreenReaderEnabled"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, SCREEN_READER_WAIT_MS, cancel, &error);
    int running = 0;
    if (reply != nullptr) {
        GVariant *value = nullptr;
        g_variant_get(reply, "(v)", &value);
        if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
            running = g_variant_get_boolean(value) ? 1 : 0;
        }
        if (value != nullptr) {
            g_variant_unref(value);
        }
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    // Closed without waiting for the bus's answer to the close.
    g_dbus_connection_close(bus, nullptr, nullptr, nullptr);
    g_object_unref(bus);
    return running;
}

} // namespace

int PL_SystemScreenReaderRunning(void)
{
    // Only a bus that is there is asked: GLib would otherwise try to launch one.
    const char *address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || address[0] == '\0') {
        return 0;
    }
    // A bus that takes the connection but never answers (a wedged session) must not hold the
    // start: the question is asked on a thread of its own and given up after the wait.
    struct Question {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        int running = 0;
    } question;
    GCancellable *cancel = g_cancellable_new();
    std::thread asker([&question, cancel, bus = std::string(address)] {
        int running = AskScreenReaderStatus(bus, cancel);
        std::lock_guard<std::mutex> lock(question.mutex);
        question.running = running;
        question.done = true;
        question.answered.notify_one();
    });
    {
        std::unique_lock<std::mutex> lock(question.mutex);
        if (!question.answered.wait_for(lock, std::chrono::milliseconds(SCREEN_READER_WAIT_MS),
                                        [&question] { return question.done; })) {
            g_cancellable_cancel(cancel);
        }
    }
    asker.join();
    g_object_unref(cancel);
    return question.done ? question.running : 0;
}

#endif
