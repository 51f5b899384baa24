// The POSIX speech service: speech-dispatcher through libspeechd, and the desktop's screen reader
// status from the accessibility bus. One worker thread owns the connection, so that connecting
// (which may start the service) and every reply of the service are waited for away from the
// window; the worker sleeps on its queue with no timeout, so an idle program never wakes for it.
// Both libraries are loaded when first needed, not with the program (see SpeechLibrary).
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

#include <dlfcn.h>
#include <gio/gio.h>
#include <libspeechd.h>
#include <pthread.h>

namespace
{

// --- Loading the libraries ---------------------------------------------------------------------
// libspeechd and GIO, with GLib under it, are a dozen libraries; linked into the program, their
// loading cost the first frame more than all the setup's own start-up work, for a service most
// players never turn on. They are loaded when speech or the screen reader question first needs
// them. Their headers give the calls' types; nothing of them is linked.

template <typename Call> bool Bind(void *library, const char *name, Call *call)
{
    void *address = dlsym(library, name);
    *call = reinterpret_cast<Call>(address);
    return address != nullptr;
}

struct SpeechCalls {
    bool loaded = false;
    std::string why; // when not loaded
    decltype(&spd_open2) open2 = nullptr;
    decltype(&spd_cancel) cancel = nullptr;
    decltype(&spd_char) say_char = nullptr;
    decltype(&spd_say) say = nullptr;
    decltype(&spd_close) close = nullptr;
};

// Loaded once, by whichever thread asks first; kept for the program's life.
const SpeechCalls &SpeechLibrary()
{
    static const SpeechCalls calls = [] {
        SpeechCalls c;
        void *library = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char *error = dlerror();
            c.why = std::string("the speech library cannot be loaded: ") +
                    (error != nullptr ? error : "libspeechd.so.2");
            return c;
        }
        c.loaded = Bind(library, "spd_open2", &c.open2) && Bind(library, "spd_cancel", &c.cancel) &&
                   Bind(library, "spd_char", &c.say_char) && Bind(library, "spd_say", &c.say) &&
                   Bind(library, "spd_close", &c.close);
        if (!c.loaded)
            c.why = "the speech library libspeechd.so.2 lacks a call it should have";
        return c;
    }();
    return calls;
}

struct BusCalls {
    bool loaded = false;
    decltype(&g_dbus_connection_new_for_address_sync) connect = nullptr;
    decltype(&g_dbus_connection_call_sync) call = nullptr;
    decltype(&g_dbus_connection_close) close = nullptr;
    decltype(&g_variant_new) variant_new = nullptr;
    decltype(&g_variant_get) variant_get = nullptr;
    decltype(&g_variant_is_of_type) is_of_type = nullptr;
    decltype(&g_variant_get_boolean) get_boolean = nullptr;
    decltype(&g_variant_unref) variant_unref = nullptr;
    decltype(&g_clear_error) clear_error = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;
    decltype(&g_cancellable_new) cancellable_new = nullptr;
    decltype(&g_cancellable_cancel) cancellable_cancel = nullptr;
};

// GIO's calls, GLib's and GObject's found through it.
const BusCalls &BusLibrary()
{
    static const BusCalls calls = [] {
        BusCalls c;
        void *library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return c;
        c.loaded = Bind(library, "g_dbus_connection_new_for_address_sync", &c.connect) &&
                   Bind(library, "g_dbus_connection_call_sync", &c.call) &&
                   Bind(library, "g_dbus_connection_close", &c.close) &&
                   Bind(library, "g_variant_new", &c.variant_new) &&
                   Bind(library, "g_variant_get", &c.variant_get) &&
                   Bind(library, "g_variant_is_of_type", &c.is_of_type) &&
                   Bind(library, "g_variant_get_boolean", &c.get_boolean) &&
                   Bind(library, "g_variant_unref", &c.variant_unref) &&
                   Bind(library, "g_clear_error", &c.clear_error) &&
                   Bind(library, "g_object_unref", &c.object_unref) &&
                   Bind(library, "g_cancellable_new", &c.cancellable_new) &&
                   Bind(library, "g_cancellable_cancel", &c.cancellable_cancel);
        return c;
    }();
    return calls;
}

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

        const SpeechCalls &spd = SpeechLibrary();
        if (!spd.loaded) {
            PL_SpeechFailed(spd.why.c_str());
            return;
        }
        char *error = nullptr;
        // The service is started when it is not running, as the desktop's own clients do, but
        // only at its usual address: one named by SPEECHD_ADDRESS is someone's own and must be
        // running already.
        int autospawn = getenv("SPEECHD_ADDRESS") == nullptr ? 1 : 0;
        // The user's own voice, rate and language stay as speech-dispatcher's settings give them:
        // nothing is set on the connection.
        SPDConnection *connection = spd.open2("fenlow-setup", "main", nullptr, SPD_MODE_THREADED,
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
                    spd.cancel(connection);
                }
                int result = (utterance.flags & PL_SPEAK_CHARACTER) != 0
                                 ? spd.say_char(connection, SPD_TEXT, utterance.text.c_str())
                                 : spd.say(connection, SPD_TEXT, utterance.text.c_str());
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
        spd.close(connection);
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
int AskScreenReaderStatus(const BusCalls &g, const std::string &address, GCancellable *cancel)
{
    GError *error = nullptr;
    GDBusConnection *bus =
        g.connect(address.c_str(),
                  static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                  nullptr, cancel, &error);
    if (bus == nullptr) {
        g.clear_error(&error);
        return 0;
    }
    // The accessibility bus's launcher answers for the desktop; it is not started for the
    // question, since a running screen reader has started it already.
    // The reply's type as GLib's own cast-only form of G_VARIANT_TYPE has it, which needs no call.
    GVariant *reply =
        g.call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
               g.variant_new("(ss)", "org.a11y.Status", "ScreenReaderEnabled"),
               reinterpret_cast<const GVariantType *>("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
               SCREEN_READER_WAIT_MS, cancel, &error);
    int running = 0;
    if (reply != nullptr) {
        GVariant *value = nullptr;
        g.variant_get(reply, "(v)", &value);
        if (value != nullptr && g.is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
            running = g.get_boolean(value) ? 1 : 0;
        }
        if (value != nullptr) {
            g.variant_unref(value);
        }
        g.variant_unref(reply);
    }
    g.clear_error(&error);
    // Closed without waiting for the bus's answer to the close.
    g.close(bus, nullptr, nullptr, nullptr);
    g.object_unref(bus);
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
    const BusCalls &g = BusLibrary();
    if (!g.loaded) {
        return 0; // no GIO here: no desktop to ask either
    }
    // A bus that takes the connection but never answers (a wedged session) must not hold the
    // start: the question is asked on a thread of its own and given up after the wait.
    struct Question {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        int running = 0;
    } question;
    GCancellable *cancel = g.cancellable_new();
    std::thread asker([&question, &g, cancel, bus = std::string(address)] {
        int running = AskScreenReaderStatus(g, bus, cancel);
        std::lock_guard<std::mutex> lock(question.mutex);
        question.running = running;
        question.done = true;
        question.answered.notify_one();
    });
    {
        std::unique_lock<std::mutex> lock(question.mutex);
        if (!question.answered.wait_for(lock, std::chrono::milliseconds(SCREEN_READER_WAIT_MS),
                                        [&question] { return question.done; })) {
            g.cancellable_cancel(cancel);
        }
    }
    asker.join();
    g.object_unref(cancel);
    return question.done ? question.running : 0;
}

#endif
