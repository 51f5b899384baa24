// The speech front of the platform layer on either system: the tests' sink, silence while speech
// is off, and a service that starts or says in one line why it cannot (under Wine, SAPI may be
// missing), after which the program goes on either way.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures.h"

namespace
{

using Heard = fixtures::HeardSpeech;
using fixtures::RecordSpeech;

TEST(SpeechSinkTest, TakesEveryTextWithItsFlagsOnlyWhileSpeechIsOn)
{
    std::vector<Heard> heard;
    PL_SetSpeechSinkForTest(RecordSpeech, &heard);
    PL_Speak("before", 0);
    EXPECT_EQ(PL_SpeechIsOpen(), 0);
    ASSERT_EQ(PL_SpeechOpen(), 1);
    EXPECT_EQ(PL_SpeechIsOpen(), 1);
    PL_Speak("Main Menu", PL_SPEAK_INTERRUPT);
    PL_Speak("", 0); // nothing to say
    PL_Speak(nullptr, 0);
    PL_Speak("a", PL_SPEAK_CHARACTER);
    PL_SpeechClose();
    PL_Speak("after", 0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].text, "Main Menu");
    EXPECT_EQ(heard[0].flags, PL_SPEAK_INTERRUPT);
    EXPECT_EQ(heard[1].text, "a");
    EXPECT_EQ(heard[1].flags, PL_SPEAK_CHARACTER);

    // Removing the sink while speech is on turns speech off.
    ASSERT_EQ(PL_SpeechOpen(), 1);
    PL_SetSpeechSinkForTest(nullptr, nullptr);
    EXPECT_EQ(PL_SpeechIsOpen(), 0);
    PL_Speak("nowhere", 0);
    EXPECT_EQ(heard.size(), 2u);
}

// The services refuse a whole message for one byte that is no UTF-8 (a file name from the disk
// may hold one): each such byte is said as U+FFFD, and valid text passes unchanged.
TEST(SpeechSinkTest, BytesThatAreNoUtf8AreSentAsReplacementCharacters)
{
    const std::string bad = "\xEF\xBF\xBD";
    const struct {
        const char *what;
        std::string text, sent;
    } cases[] = {
        {"valid text of every length", "a \xC3\xA9 \xE2\x94\x80 \xF0\x9F\x8E\xAE",
         "a \xC3\xA9 \xE2\x94\x80 \xF0\x9F\x8E\xAE"},
        {"a Latin-1 byte", "caf\xE9.wad", "caf" + bad + ".wad"},
        {"a stray continuation byte",
         "a\x80"
         "b",
         "a" + bad + "b"},
        {"a sequence cut by the end", "end \xC3", "end " + bad},
        {"a sequence cut by the next character", "\xE2\x94x", bad + bad + "x"},
        {"an overlong form", "\xC0\xAF", bad + bad},
        {"a surrogate", "\xED\xA0\x80", bad + bad + bad},
        {"past U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
    };
    std::vector<Heard> heard;
    PL_SetSpeechSinkForTest(RecordSpeech, &heard);
    ASSERT_EQ(PL_SpeechOpen(), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        PL_Speak(c.text.c_str(), 0);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].text, c.sent);
    }
    PL_SpeechClose();
    PL_SetSpeechSinkForTest(nullptr, nullptr);
}

// The system's own service: Windows' SAPI voice, or on POSIX a speech-dispatcher address where
// none listens. Either speech starts, or it is off with one line saying why; the caller goes on.
TEST(SpeechServiceTest, StartsOrSaysInOneLineWhyItCannot)
{
    fixtures::ScopedEnv address("SPEECHD_ADDRESS", "unix_socket:/nonexistent/fenlow/speechd.sock");
    testing::internal::CaptureStderr();
    int opened = PL_SpeechOpen();
    PL_Speak("Speech on", PL_SPEAK_INTERRUPT);
    // A failure found by the service's worker comes within moments.
    for (int i = 0; i < 100 && PL_SpeechIsOpen(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int still_open = PL_SpeechIsOpen();
    PL_Speak("Main Menu", 0);
    PL_SpeechClose();
    std::string err = testing::internal::GetCapturedStderr();
    if (still_open) {
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(err, "");
        printf("speech started on this system\n");
    } else {
        EXPECT_EQ(err.rfind("Speech is off: ", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        printf("speech is off here: %s", err.c_str());
    }
    EXPECT_EQ(PL_SpeechIsOpen(), 0);
}

TEST(ScreenReaderTest, AnswersZeroOrOneWithoutHanging)
{
    auto start = std::chrono::steady_clock::now();
    int running = PL_ScreenReaderRunning();
    EXPECT_TRUE(running == 0 || running == 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

} // namespace
