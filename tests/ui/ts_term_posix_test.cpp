// The terminal backend's translations: what each report of a terminal gives as a key code with
// its modifiers in each key mode, and which character each code page glyph is shown as.
#include "ui/ts_term.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/i_system.h"

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace
{

enum { SHIFT = 1, CTRL = 2, ALT = 4 };

struct KeyCase {
    int ch;
    int is_key;
    TS_KeyMode mode;
    int key;
    int modifiers;
};

TEST(TermTranslateTest, GivesTheToolkitsCodesAndModifiersInEachMode)
{
    const KeyCase cases[] = {
        // Characters: the unshifted key of the usual layout, Shift noted.
        {'a', 0, TS_KEYS_NORMAL, 'a', 0},
        {'A', 0, TS_KEYS_NORMAL, 'a', SHIFT},
        {'!', 0, TS_KEYS_NORMAL, '1', SHIFT},
        {'+', 0, TS_KEYS_NORMAL, '=', SHIFT},
        {'Q', 0, TS_KEYS_RAW, 'q', SHIFT},
        {' ', 0, TS_KEYS_NORMAL, ' ', 0},
        {3, 0, TS_KEYS_NORMAL, 'c', CTRL},
        {0xe9, 0, TS_KEYS_NORMAL, -1, 0},
        // Typed text keeps the character; code points above ASCII are offset.
        {'A', 0, TS_KEYS_TEXT, 'A', 0},
        {0xe9, 0, TS_KEYS_TEXT, 0xe9 + TS_UNICODE_BASE, 0},
        {0x4e2d, 0, TS_KEYS_TEXT, 0x4e2d + TS_UNICODE_BASE, 0},
        {3, 0, TS_KEYS_TEXT, -1, 0},
        // Editing keys in every mode.
        {27, 0, TS_KEYS_NORMAL, TS_KEY_ESCAPE, 0},
        {27, 0, TS_KEYS_TEXT, TS_KEY_ESCAPE, 0},
        {'\r', 0, TS_KEYS_NORMAL, TS_KEY_ENTER, 0},
        {'\n', 0, TS_KEYS_TEXT, TS_KEY_ENTER, 0},
        {127, 0, TS_KEYS_TEXT, TS_KEY_BACKSPACE, 0},
        {8, 0, TS_KEYS_NORMAL, TS_KEY_BACKSPACE, 0},
        {'\t', 0, TS_KEYS_NORMAL, TS_KEY_TAB, 0},
        {'\t', 0, TS_KEYS_TEXT, -1, 0},
        {KEY_ENTER, 1, TS_KEYS_TEXT, TS_KEY_ENTER, 0},
        {KEY_BACKSPACE, 1, TS_KEYS_NORMAL, TS_KEY_BACKSPACE, 0},
        // Keys of the terminal's own sequences.
        {KEY_UP, 1, TS_KEYS_NORMAL, TS_KEY_UP, 0},
        {KEY_DOWN, 1, TS_KEYS_RAW, TS_KEY_DOWN, 0},
        {KEY_LEFT, 1, TS_KEYS_NORMAL, TS_KEY_LEFT, 0},
        {KEY_RIGHT, 1, TS_KEYS_NORMAL, TS_KEY_RIGHT, 0},
        {KEY_SR, 1, TS_KEYS_NORMAL, TS_KEY_UP, SHIFT},
        {KEY_SLEFT, 1, TS_KEYS_NORMAL, TS_KEY_LEFT, SHIFT},
        {KEY_UP, 1, TS_KEYS_TEXT, -1, 0},
        {KEY_HOME, 1, TS_KEYS_NORMAL, TS_KEY_HOME, 0},
        {KEY_END, 1, TS_KEYS_NORMAL, TS_KEY_END, 0},
        {KEY_PPAGE, 1, TS_KEYS_NORMAL, TS_KEY_PGUP, 0},
        {KEY_NPAGE, 1, TS_KEYS_NORMAL, TS_KEY_PGDN, 0},
        {KEY_IC, 1, TS_KEYS_NORMAL, TS_KEY_INS, 0},
        {KEY_DC, 1, TS_KEYS_NORMAL, TS_KEY_DEL, 0},
        {KEY_SDC, 1, TS_KEYS_NORMAL, TS_KEY_DEL, SHIFT},
        {KEY_B2, 1, TS_KEYS_NORMAL, TS_KEY_KP5, 0},
        {KEY_BTAB, 1, TS_KEYS_NORMAL, TS_KEY_TAB, SHIFT},
        {KEY_F(1), 1, TS_KEYS_NORMAL, TS_KEY_F1, 0},
        {KEY_F(10), 1, TS_KEYS_NORMAL, TS_KEY_F10, 0},
        {KEY_F(11), 1, TS_KEYS_NORMAL, TS_KEY_F11, 0},
        {KEY_F(12), 1, TS_KEYS_RAW, TS_KEY_F12, 0},
        {KEY_F(14), 1, TS_KEYS_NORMAL, TS_KEY_F2, SHIFT},
        {KEY_F(34), 1, TS_KEYS_NORMAL, TS_KEY_F10, CTRL},
        {KEY_F(37), 1, TS_KEYS_NORMAL, -1, 0},
        {KEY_RESIZE, 1, TS_KEYS_NORMAL, -1, 0},
    };
    for (const KeyCase &c : cases) {
        int modifiers = -1;
        EXPECT_EQ(TS_TermTranslate(c.ch, c.is_key, c.mode, &modifiers), c.key)
            << "report " << c.ch << (c.is_key ? " (key)" : " (character)") << " in mode " << c.mode;
        EXPECT_EQ(modifiers, c.modifiers) << "report " << c.ch << " in mode " << c.mode;
    }
}

TEST(TermGlyphTest, ShowsTheCodePageAsUnicodeOrAsAsciiStandIns)
{
    struct GlyphCase {
        int glyph;
        int unicode;
        int ascii;
    };
    const GlyphCase cases[] = {
        {0, ' ', ' '},      {'A', 'A', 'A'},    {'~', '~', '~'},    {196, 0x2500, '-'},
        {179, 0x2502, '|'}, {218, 0x250c, '+'}, {197, 0x253c, '+'}, {205, 0x2550, '='},
        {176, 0x2591, '#'}, {178, 0x2593, '#'}, {219, 0x2588, '#'}, {24, 0x2191, '^'},
        {25, 0x2193, 'v'},  {26, 0x2192, '>'},  {27, 0x2190, '<'},  {7, 0x2022, '*'},
        {1, 0x263a, '?'},   {130, 0xe9, '?'},
    };
    for (const GlyphCase &c : cases) {
        EXPECT_EQ(TS_TermGlyphCharacter(c.glyph, 1), c.unicode) << "glyph " << c.glyph;
        EXPECT_EQ(TS_TermGlyphCharacter(c.glyph, 0), c.ascii) << "glyph " << c.glyph;
    }
}

TEST(TermOpenTest, RefusesWithoutATerminalAndSaysWhy)
{
    // ctest gives the test no terminal on its standard output.
    if (TS_TermAvailable())
        GTEST_SKIP() << "run with a terminal on standard input and output";
    EXPECT_EQ(TS_TermOpen(), 0);
    EXPECT_EQ(TS_TermIsOpen(), 0);
    EXPECT_STREQ(TS_TermError(), "standard input and output are not both terminals");
    EXPECT_EQ(TS_TermNextKey(TS_KEYS_NORMAL), -1);
}

// A child on a pseudo-terminal of its own opens the terminal screen and then does what ends
// it; the parent reads everything the child wrote to its terminal. The child's exit status, or
// 128 + the signal that ended it.
int RunOnATerminal(void (*end)(void), std::string *written)
{
    int master = -1;
    struct winsize size = {30, 100, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0)
        return -1;
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        if (!TS_ScreenOpenTerminal())
            _exit(3);
        TS_PresentAll();
        end();
        _exit(4);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break; // the child's side is closed
        written->append(buffer, static_cast<size_t>(n));
    }
    close(master);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(TermRestoreTest, AFatalErrorGivesTheTerminalBackBeforeItsMessage)
{
    std::string written;
    int status = RunOnATerminal([] { I_Error("The data folder vanished"); }, &written);
    EXPECT_EQ(status, 255);
    // xterm's way back from the screen the setup drew on, then the message on the normal one.
    size_t back = written.rfind("\033[?1049l");
    size_t message = written.rfind("The data folder vanished");
    ASSERT_NE(back, std::string::npos) << testing::PrintToString(written);
    ASSERT_NE(message, std::string::npos) << testing::PrintToString(written);
    EXPECT_LT(back, message) << testing::PrintToString(written);
}

TEST(TermInputTest, TypedInputAsksForAPassAndIsReadAsKeys)
{
    int master = -1;
    struct winsize size = {30, 100, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        if (!TS_ScreenOpenTerminal())
            _exit(3);
        TS_PresentAll();
        // A loop that runs an idle handler asks whether input waits before it sleeps again.
        if (TS_PassWanted())
            _exit(5);
        printf("ready\n");
        fflush(stdout);
        bool wanted = false;
        for (int tries = 0; tries < 200 && !wanted; ++tries) {
            TS_WaitForEvent(50);
            wanted = TS_PassWanted() != 0;
        }
        if (!wanted)
            _exit(7);
        int first = TS_NextKey(), second = TS_NextKey(), third = TS_NextKey();
        TS_ScreenClose();
        _exit(first == 'q' && second == TS_KEY_UP && third == -1 ? 0 : 6);
    }
    std::string written;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool typed = false;
    while (std::chrono::steady_clock::now() < deadline) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        written.append(buffer, static_cast<size_t>(n));
        if (!typed && written.find("ready") != std::string::npos) {
            // xterm sends its application-mode cursor keys once the screen is set up.
            ASSERT_EQ(write(master, "q\033OA", 4), 4);
            typed = true;
        }
    }
    close(master);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "5: a pass asked for with nothing typed, 6: wrong keys, 7: typed keys asked for no pass";
}

TEST(TermRestoreTest, SigintAndSighupGiveTheTerminalBackAndEndByTheSignal)
{
    for (int sig : {SIGINT, SIGHUP}) {
        static int sent;
        sent = sig;
        std::string written;
        int status = RunOnATerminal([] { raise(sent); }, &written);
        EXPECT_EQ(status, 128 + sig) << "signal " << sig;
        EXPECT_NE(written.find("\033[?1049l"), std::string::npos) << "signal " << sig;
    }
}

} // namespace
