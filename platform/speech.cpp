// The speech front shared by both systems: the on/off state, the one line on standard error when
// speech cannot start or stops, and the tests' sink in front of each system's service
// (system_queries.h).
#include "platform/platform.h"
#include "platform/system_queries.h"
#include "platform/utf8_decode.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace
{

// Set from the system side's worker too (PL_SpeechFailed), so atomic.
std::atomic<bool> speech_open{false};
PL_SpeechSink test_sink = nullptr;
void *test_sink_data = nullptr;

// The text as the speech services take it: valid UTF-8, with U+FFFD for each byte that starts
// no valid sequence. A file name from the disk need not be UTF-8, and a service refuses a whole
// message for one bad byte.
std::string ValidUtf8(const char *text)
{
    std::string out;
    const auto *at = reinterpret_cast<const unsigned char *>(text);
    while (*at != '\0') {
        char32_t code;
        size_t length = PL_DecodeUtf8(at, &code);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(reinterpret_cast<const char *>(at), length);
            at += length;
        }
    }
    return out;
}

} // namespace

void PL_SpeechFailed(const char *reason)
{
    if (speech_open.exchange(false)) {
        fprintf(stderr, "Speech is off: %s\n", reason);
    }
}

int PL_SpeechOpen(void)
{
    if (speech_open) {
        return 1;
    }
    if (test_sink != nullptr) {
        speech_open = true;
        return 1;
    }
    char reason[256] = "";
    // Marked open first: a system side that fails at once from its worker finds it so and says
    // why through PL_SpeechFailed.
    speech_open = true;
    if (!PL_SystemSpeechOpen(reason, sizeof(reason))) {
        PL_SpeechFailed(reason);
        return 0;
    }
    return 1;
}

void PL_SpeechClose(void)
{
    speech_open = false;
    // Also after a failure turned speech off: the system side then still holds its ended worker.
    if (test_sink == nullptr) {
        PL_SystemSpeechClose();
    }
}

int PL_SpeechIsOpen(void)
{
    return speech_open ? 1 : 0;
}

void PL_Speak(const char *text, int flags)
{
    if (!speech_open || text == nullptr || text[0] == '\0') {
        return;
    }
    std::string valid = ValidUtf8(text);
    if (test_sink != nullptr) {
        test_sink(valid.c_str(), flags, test_sink_data);
    } else {
        PL_SystemSpeak(valid.c_str(), flags);
    }
}

int PL_ScreenReaderRunning(void)
{
    return PL_SystemScreenReaderRunning();
}

void PL_SetSpeechSinkForTest(PL_SpeechSink sink, void *user_data)
{
    if (sink == nullptr && test_sink != nullptr) {
        speech_open = false;
    }
    test_sink = sink;
    test_sink_data = user_data;
}
