/*
 * Checks that fatal errors end the process with one exit status and the right text on standard
 * error, whether they start in I_Error itself, in I_Realloc or in a failed operator new, and that
 * the millisecond count starts at its first call. The fatal cases run inside EXPECT_EXIT, so the
 * exit, the argument list set there and the atexit handler belong to a child process and leave the
 * test process as it was. Most of those children call NoGui first, because without -nogui the
 * error path also attempts a message box.
 */
#include "core/i_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include <SDL.h>

#include "core/m_argv.h"
#include "tests/support/fixtures.h"

// Let the sanitizer build hand back NULL for an impossible request, as the plain heap does,
// instead of stopping the program itself.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace
{

constexpr int kFatal = fixtures::kFatalExit;

void NoGui()
{
    const char *args[] = {"setup", "-nogui"};
    M_SetArguments(2, args);
}

TEST(IError, WithNoGuiWritesMessageAndBlankLineThenEndsWithMinusOne)
{
    EXPECT_EXIT(
        {
            NoGui();
            I_Error("Something failed: %s %i", "disk", 42);
        },
        ::testing::ExitedWithCode(kFatal), "^Something failed: disk 42\n\n$");
}

TEST(IError, LongMessageReachesStandardErrorWhole)
{
    // The message is 703 characters long, more than the 511 that the fatal-error box holds. END
    // stands last, so it would be the first thing lost if standard error were given the cut text.
    std::string long_text(700, 'x');
    long_text += "END";
    EXPECT_EXIT(
        {
            NoGui();
            I_Error("%s", long_text.c_str());
        },
        ::testing::ExitedWithCode(kFatal), "^" + long_text + "\n\n$");
}

TEST(IError, WithoutAnyDisplayStillEndsWithMinusOne)
{
    // No -nogui: the message box is attempted, fails for want of a display, and the program ends
    // all the same.
    EXPECT_EXIT(
        {
            fixtures::UnsetEnv("DISPLAY");
            fixtures::UnsetEnv("WAYLAND_DISPLAY");
            const char *args[] = {"setup"};
            M_SetArguments(1, args);
            I_Error("no display here");
        },
        ::testing::ExitedWithCode(kFatal), "no display here\n\n");
}

void FailAgainWhileExiting()
{
    I_Error("second failure");
}

TEST(IError, ErrorWhileReportingAnErrorWarnsAndEndsAtOnce)
{
    // The handler runs while the first I_Error is still ending the program, which makes its own
    // call the recursive one. The pattern is anchored at both ends, so "second failure" must not
    // be printed.
    EXPECT_EXIT(
        {
            NoGui();
            atexit(FailAgainWhileExiting);
            I_Error("first failure");
        },
        ::testing::ExitedWithCode(kFatal),
        "^first failure\n\nWarning: recursive call to I_Error detected.\n$");
}

TEST(IRealloc, GrowsBlocksKeepingContentsAndAcceptsSizeZero)
{
    // Four bytes take "abc" and its terminator, so the later string comparison also shows that the
    // terminator moved along to the larger block.
    auto *block = static_cast<char *>(I_Realloc(nullptr, 4));
    ASSERT_NE(block, nullptr);
    memcpy(block, "abc", 4);
    block = static_cast<char *>(I_Realloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    // Size 0 frees or shrinks as the library does; it never ends the program.
    void *rest = I_Realloc(block, 0);
    // The pointer may be null or a small block, depending on the library, and free accepts both.
    free(rest);
}

TEST(IRealloc, RefusedRequestIsFatalWithItsSize)
{
    // On a 64-bit system this is 9223372036854775807, which no heap can grant.
    size_t huge = static_cast<size_t>(-1) / 2;
    EXPECT_EXIT(
        {
            NoGui();
            I_Realloc(nullptr, huge);
        },
        ::testing::ExitedWithCode(kFatal),
        "I_Realloc: failed on reallocation of " + std::to_string(huge) + " bytes\n\n");
}

TEST(IError, FailedOperatorNewEndsThroughIError)
{
    // The child calls the handler directly, so this test needs no allocation to fail.
    ASSERT_NE(std::get_new_handler(), nullptr) << "installed before main";
    EXPECT_EXIT(
        {
            NoGui();
            std::get_new_handler()();
        },
        ::testing::ExitedWithCode(kFatal), "operator new: failed to allocate memory\n\n");
}

TEST(IError, ImpossibleNewExpressionEndsThroughIError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's operator new reports the failure itself, never the handler";
#endif
    // More than any address space holds, 32-bit ones included.
    volatile size_t huge = static_cast<size_t>(-1) - 4095;
    // Reading the size through volatile keeps the compiler from judging or dropping the allocation
    // in advance.
    EXPECT_EXIT(
        {
            NoGui();
            char *block = new char[huge];
            block[0] = 1;
            delete[] block;
        },
        ::testing::ExitedWithCode(kFatal), "operator new: failed to allocate memory\n\n");
}

TEST(IMilliseconds, FirstCallIsZeroAndLaterCallsCountFromIt)
{
    // Zero comes back only if nothing in this process has asked for the time before.
    EXPECT_EQ(I_MillisecondsSinceStart(), 0u);
    SDL_Delay(60);
    uint32_t later = I_MillisecondsSinceStart();
    EXPECT_GE(later, 60u);
    // The wide upper bound leaves room for a busy machine, yet a count in microseconds, about
    // 60000 here, would fail.
    EXPECT_LT(later, 5000u);
    EXPECT_GE(I_MillisecondsSinceStart(), later);
}

} // namespace
