// The speech front shared by both systems: the on/off state, the one line on standard error when
// speech cannot start or stops, and the tests' sink in front of each system's service
// (system_queries.h).
#include "platform/platform.h"
#include "platform/system_queries.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace
{

// Set from the system side's worker too (PL_SpeechFailed), so atomic.
std::atomic<bool> speech_open{false};
PL_SpeechSink test_sink = nullptr;
void *test_sink_data = nullptr;

// The length of the valid UTF-8 sequence at text, or 0 when none starts there (a stray
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a cut sequence).
size_t ValidSequence(const unsigned char *text)
{
    unsigned char lead = text[0];
    if (lead < 0x80) {
        return 1;
    }
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        unsigned char bound_low = i == 1 ? low : 0x80, bound_high = i == 1 ? high : 0xBF;
        if (text[i] < bound_low || text[i] > bound_high) {
            return 0; // also at the terminator, which is below every bound
        }
    }
    return length;
}

// The text as the speech services take it: valid UTF-8, with U+FFFD for each byte that starts
// no valid sequence. A file name from the disk need not be UTF-8, and a service refuses a whole
// message for one bad byte.
std::string ValidUtf8(const char *text)
{
    std::string out;
    const auto *at = reinterpret_cast<const unsigned char *>(text);
    while (*at != '\0') {
        size_t length = ValidSequence(at);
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
