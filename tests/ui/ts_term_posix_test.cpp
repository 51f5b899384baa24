// The terminal backend's translations: what each report of a terminal gives as a key code with
// its modifiers in each key mode, and which character each code page glyph is shown as.
#include "ui/ts_term.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/i_system.h"
#include "ui/ts_screen.h"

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

using Clock = std::chrono::steady_clock;

// A child on a 100 x 30 pseudo-terminal of its own, with TERM set, that opens the terminal
// screen, presents it and runs body, which ends the child. The parent reads what the child writes
// to its terminal and types into it. Every wait is bounded; a child still running at the end is
// killed.
class TermChild
{
  public:
    ~TermChild()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        CloseMaster();
    }

    bool Start(const char *term, void (*body)(void), void (*before_open)(void) = nullptr)
    {
        struct winsize size = {30, 100, 0, 0};
        fflush(stdout); // nothing of the parent's own output is written again by the child
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            setenv("TERM", term, 1);
            unsetenv("COLORTERM");
            // As a program started in the foreground finds them, whatever the test run ignores
            // (a run in the background ignores SIGINT).
            for (int sig : {SIGINT, SIGTERM, SIGHUP})
                signal(sig, SIG_DFL);
            if (before_open != nullptr)
                before_open();
            if (!TS_ScreenOpenTerminal())
                _exit(3);
            TS_PresentAll();
            body();
            _exit(4);
        }
        return true;
    }

    // Reads until text has been written (true) or ms have passed, or the child's side closed.
    bool ReadUntil(const std::string &text, int ms)
    {
        for (auto deadline = Clock::now() + std::chrono::milliseconds(ms);
             written_.find(text) == std::string::npos;) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count());
            if (left <= 0 || !ReadSome(left))
                break;
        }
        return written_.find(text) != std::string::npos;
    }

    void Type(const std::string &text)
    {
        ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Closes the terminal's master side: the terminal is gone for the child.
    void CloseMaster()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

    // The child's exit status, or 128 + the signal that ended it; -1 when it is still running
    // after ms (it is then killed). Reads on meanwhile, so that a child never blocks on output.
    int Wait(int ms)
    {
        for (auto deadline = Clock::now() + std::chrono::milliseconds(ms);
             Clock::now() < deadline;) {
            int status = 0;
            pid_t got = waitpid(pid_, &status, WNOHANG);
            if (got == pid_) {
                pid_ = -1;
                ReadSome(0);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (master_ < 0 || !ReadSome(20))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    const std::string &written() const { return written_; }

  private:
    // false when the child's side is closed or the master is.
    bool ReadSome(int ms)
    {
        if (master_ < 0)
            return false;
        struct pollfd p = {master_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return true;
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        written_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string written_;
};

// A child that opens the terminal screen and then does what ends it; everything it wrote to its
// terminal in *written. The child's exit status, or 128 + the signal that ended it.
int RunOnATerminal(void (*end)(void), std::string *written)
{
    TermChild child;
    if (!child.Start("xterm", end))
        return -1;
    child.ReadUntil("(never written)", 10000); // until the child's side closes
    int status = child.Wait(10000);
    *written = child.written();
    return status;
}

// The child's side of the key tests: reports every key code as "<key K alt A>" until F12.
void ReportKeys(void)
{
    printf("ready\n");
    fflush(stdout);
    for (auto deadline = Clock::now() + std::chrono::seconds(10); Clock::now() < deadline;) {
        TS_WaitForEvent(50);
        for (int key; (key = TS_NextKey()) >= 0;) {
            if (key == TS_KEY_F12)
                _exit(0);
            if (key == TS_KEY_F1)
                TS_SetKeyMode(TS_KEYS_RAW); // a key capture from here on
            if (key > 0)
                printf("<key %d alt %d>", key, TS_ModifierHeld(2));
            fflush(stdout);
        }
    }
    _exit(5);
}

// Every "<key K alt A>" report in the order written.
std::vector<std::pair<int, int>> ReportedKeys(const std::string &written)
{
    std::vector<std::pair<int, int>> keys;
    for (size_t at = written.find("<key "); at != std::string::npos;
         at = written.find("<key ", at + 1)) {
        int key = 0, alt = 0;
        if (sscanf(written.c_str() + at, "<key %d alt %d>", &key, &alt) == 2)
            keys.emplace_back(key, alt);
    }
    return keys;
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

// A terminal sends Alt with a key as Escape and the key at once. Alt+Enter, which switches the
// window to full screen, does nothing in a terminal (neither Escape nor Enter) except in a key
// capture; Alt with a letter, Tab or Backspace is that key with Alt held; a lone Escape is
// Escape at once, with nothing typed after it.
TEST(TermInputTest, EscapeWithAKeyIsAltAndAloneIsEscapeAtOnce)
{
    TermChild child;
    ASSERT_TRUE(child.Start("xterm", ReportKeys));
    ASSERT_TRUE(child.ReadUntil("ready", 10000));
    const char *typed[] = {"\033\r", "\033x",           "\033\t", "\033\177",
                           "\033\n", "\033OP" /* F1 */, "\033\r"};
    for (const char *text : typed) {
        child.Type(text);
        // Well past the wait that tells Escape alone from a sequence; the key capture begins
        // once F1 has been read.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (strcmp(text, "\033OP") == 0) {
            EXPECT_TRUE(child.ReadUntil("<key " + std::to_string(TS_KEY_F1) + " alt 0>", 5000));
        }
    }
    child.Type("\033");
    std::string escape = "<key " + std::to_string(TS_KEY_ESCAPE) + " alt 0>";
    EXPECT_TRUE(child.ReadUntil(escape, 2000)) << "a lone Escape waited for more";
    child.Type("\033[24~"); // F12 ends the child
    EXPECT_EQ(child.Wait(10000), 0);
    const std::vector<std::pair<int, int>> expected = {
        {'x', 1},           {TS_KEY_TAB, 1},   {TS_KEY_BACKSPACE, 1},
        {TS_KEY_F1, 0},     {TS_KEY_ENTER, 1}, // Alt+Enter in a key capture
        {TS_KEY_ESCAPE, 0},
    };
    EXPECT_EQ(ReportedKeys(child.written()), expected);
}

// Under nohup (SIGHUP ignored) no hang-up signal ends the program when its terminal goes away:
// the terminal's own end does, as the hang-up would, and the program never spins on a terminal
// that is not there. With SIGHUP handled, the signal ends it as before.
TEST(TermRestoreTest, AProgramWhoseTerminalGoesAwayEndsAsAHangUpDoes)
{
    for (bool ignored : {true, false}) {
        static bool ignored_at_start;
        ignored_at_start = ignored;
        TermChild child;
        auto ignore_hangups = [] { signal(SIGHUP, SIG_IGN); };
        // The main loop's rest and passes, bounded: 7 when the child was still running after
        // 20 s, 8 when the screen took over a SIGHUP that was ignored.
        auto main_loop = [] {
            struct sigaction now;
            sigaction(SIGHUP, nullptr, &now);
            if (ignored_at_start && now.sa_handler != SIG_IGN)
                _exit(8);
            printf("ready\n");
            fflush(stdout);
            for (auto deadline = Clock::now() + std::chrono::seconds(20);
                 Clock::now() < deadline;) {
                TS_WaitForEvent(0);
                if (TS_PassWanted())
                    while (TS_NextKey() >= 0) {
                    }
            }
            _exit(7);
        };
        ASSERT_TRUE(child.Start("xterm", main_loop, ignored ? +ignore_hangups : nullptr));
        ASSERT_TRUE(child.ReadUntil("ready", 10000)) << "ended with " << child.Wait(1000);
        child.CloseMaster();
        EXPECT_EQ(child.Wait(5000), 128 + SIGHUP)
            << (ignored ? "SIGHUP ignored" : "SIGHUP handled");
    }
}

// The child's side of the colour tests: bright white on blue in the first cell, light grey on
// black in the second, presented and closed.
void PresentTwoColours(void)
{
    unsigned char *cells = TS_ScreenBuffer();
    cells[0] = 'A';
    cells[1] = TS_COLOUR_WHITE | TS_COLOUR_BLUE << 4;
    cells[2] = 'B';
    cells[3] = TS_COLOUR_GREY | TS_COLOUR_BLACK << 4;
    TS_PresentAll();
    TS_ScreenClose();
    _exit(0);
}

// Colours as the terminal type allows: 8 colours show bright ones as bold; 16 colours have the
// bright ones of their own; a terminal that can change its colours gets its first 16 set to the
// exact palette, and back at the close; direct colour takes the palette's values themselves.
TEST(TermColourTest, ShowsThePaletteAsTheTerminalTypeAllows)
{
    struct ColourCase {
        const char *term;
        std::vector<std::string> written, not_written;
    };
    const std::string palette_set = "\033]4;";
    const ColourCase cases[] = {
        {"xterm", {"\033[0;1m\033[37m\033[44mA"}, {"\033[97m", palette_set}},
        {"screen-16color", {"\033[97m\033[44mA", "\033[37m\033[40mB"}, {palette_set}},
        // The palette's blue is the terminal's colour 4, its bright cyan the terminal's 14.
        {"xterm-16color",
         {"\033]4;4;rgb:00/00/AA", "\033]4;14;rgb:55/FF/FF", "\033[97m\033[44mA", "\033]104"},
         {}},
        {"xterm-256color",
         {"\033]4;4;rgb:00/00/AA", "\033]4;3;rgb:AA/55/00", "\033[97m\033[44mA", "\033]104"},
         {}},
        {"xterm-direct",
         {"\033[38:2::255:255:255m\033[48:2::0:0:170mA", "\033[38:2::170:170:170m"},
         {palette_set}},
    };
    for (const ColourCase &c : cases) {
        TermChild child;
        ASSERT_TRUE(child.Start(c.term, PresentTwoColours));
        child.ReadUntil("(never written)", 10000); // until the child's side closes
        EXPECT_EQ(child.Wait(10000), 0) << c.term;
        std::string shown = testing::PrintToString(child.written());
        for (const std::string &text : c.written)
            EXPECT_NE(child.written().find(text), std::string::npos)
                << c.term << ": " << testing::PrintToString(text) << " in " << shown;
        for (const std::string &text : c.not_written)
            EXPECT_EQ(child.written().find(text), std::string::npos)
                << c.term << ": " << testing::PrintToString(text) << " in " << shown;
    }
}

// A program that the setup runs meanwhile gets the terminal as it was before the screen opened;
// taken back, the terminal has the screen, the mouse reports and the exact colours again, since
// the curses' way out gave the terminal its own colours back.
TEST(TermLendTest, ALentTerminalIsAsBeforeAndTakenBackIsTheScreenAgain)
{
    static struct termios at_start;
    TermChild child;
    // 8: the lent terminal's settings differ from those at the start.
    auto lend_and_take_back = [] {
        TS_ScreenLend();
        struct termios lent;
        if (tcgetattr(STDIN_FILENO, &lent) != 0 || lent.c_lflag != at_start.c_lflag ||
            lent.c_iflag != at_start.c_iflag || lent.c_oflag != at_start.c_oflag)
            _exit(8);
        printf("[lent]");
        fflush(stdout);
        TS_ScreenTakeBack();
        _exit(0);
    };
    ASSERT_TRUE(child.Start("xterm-256color", lend_and_take_back,
                            [] { tcgetattr(STDIN_FILENO, &at_start); }));
    child.ReadUntil("(never written)", 10000);
    ASSERT_EQ(child.Wait(10000), 0);
    const std::string &written = child.written();
    size_t lent = written.find("[lent]");
    ASSERT_NE(lent, std::string::npos) << testing::PrintToString(written);
    std::string before = written.substr(0, lent), after = written.substr(lent);
    for (const char *text : {"\033[?1049l", "\033[?1006;1000l", "\033]104"})
        EXPECT_NE(before.rfind(text), std::string::npos)
            << "lent without " << testing::PrintToString(text);
    for (const char *text : {"\033[?1049h", "\033[?1006;1000h", "\033]4;4;rgb:00/00/AA"})
        EXPECT_NE(after.find(text), std::string::npos)
            << "taken back without " << testing::PrintToString(text) << " in "
            << testing::PrintToString(after);
}

} // namespace
