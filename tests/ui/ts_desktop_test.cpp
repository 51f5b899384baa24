// The desktop stack and the main loop, driven by SDL events pushed into the real (dummy-driver)
// screen: closing, pressing, focus hand-over, the idle handler and the help key.

#include "ui/ts_desktop.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/screen_harness.h"
#include "tests/ui/expected_screen.h"
#include "ui/ts_button.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace
{

void PushKey(SDL_Scancode scancode, SDL_Keycode symbol)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.windowID = SDL_GetWindowID(TS_HostWindow());
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = symbol;
    SDL_PushEvent(&event);
}

void PushEscape()
{
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
}

void PushEnter()
{
    PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
}

// Steps run by the idle handler, one per main-loop pass. When they run out with windows still
// open, every window is closed so that the loop ends; the test then fails on ran_out.
std::vector<std::function<void()>> steps;
size_t next_step;
bool ran_out;
int idle_passes;

void RunStep(void *)
{
    // Input pushed after the loop's wait may only be taken a pass later: wait for it.
    if (SDL_HasEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL) && ++idle_passes < 100) {
        return;
    }
    if (next_step < steps.size()) {
        steps[next_step++]();
        return;
    }
    ran_out = true;
    while (TS_TopWindow() != nullptr) {
        TS_CloseWindow(TS_TopWindow());
    }
}

// Runs the main loop with the steps; each pass waits at most 1 ms before the next step.
void RunLoop(std::vector<std::function<void()>> script)
{
    steps = std::move(script);
    next_step = 0;
    ran_out = false;
    idle_passes = 0;
    TS_SetIdleHandler(RunStep, nullptr, 1);
    TS_RunDesktop();
    TS_SetIdleHandler(nullptr, nullptr, 0);
}

std::vector<std::string> events;

void RecordPress(TS_Widget *widget, void *user_data)
{
    events.push_back(static_cast<const char *>(user_data));
}

void CloseOwnWindow(TS_Widget *widget, void *user_data)
{
    events.push_back("close");
    TS_CloseWindow(static_cast<TS_Window *>(user_data));
}

void RecordClosed(TS_Widget *widget, void *user_data)
{
    events.push_back("closed");
}

std::vector<std::string> idle_log;

// A widget that logs each time the desktop draws it: once per pass of the loop.
void LogDraw(TS_Widget *)
{
    idle_log.push_back("draw");
}
void NoSize(TS_Widget *widget)
{
    widget->w = widget->h = 1;
}
void NoContents(TS_Widget *) {}
const TS_WidgetOps draw_logger_ops = {nullptr,    NoSize,  LogDraw, nullptr,
                                      NoContents, nullptr, nullptr, nullptr};

class Desktop : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.ok());
        events.clear();
    }
    void TearDown() override
    {
        while (TS_TopWindow() != nullptr) {
            TS_CloseWindow(TS_TopWindow());
        }
        TS_SetIdleHandler(nullptr, nullptr, 0);
        TS_DesktopTitle(nullptr);
    }
    fixtures::ScreenHarness screen;
};

TEST_F(Desktop, EscapeClosesAFreshWindowAndTheLoopReturns)
{
    idle_log.clear();
    TS_Window *window = TS_NewWindow("Fresh");
    TS_Connect(window, "closed", RecordClosed, nullptr);
    TS_Widget *logger = TS_AllocWidget<TS_Widget>();
    TS_WidgetInit(logger, &draw_logger_ops);
    TS_TableAdd(window, logger);
    PushEscape();
    RunLoop({});
    EXPECT_FALSE(ran_out);
    EXPECT_EQ(nullptr, TS_TopWindow());
    EXPECT_EQ(std::vector<std::string>{"closed"}, events);
    EXPECT_TRUE(idle_log.empty()) << "the loop drew again after the last window closed";
}

TEST_F(Desktop, EnterPressesTheSelectedWidgetOnlyWhenItUsesEnter)
{
    TS_Window *window = TS_NewWindow(nullptr);
    TS_TableAdd(window, TS_NewLabel("not focusable"));
    TS_TableAdd(window, TS_NewButtonCb("First", RecordPress, const_cast<char *>("first")));
    TS_TableAdd(window, TS_NewButtonCb("Second", RecordPress, const_cast<char *>("second")));
    RunLoop({
        [] { PushEnter(); }, // the first draw has moved the selection to "First"
        [] { PushKey(SDL_SCANCODE_DOWN, SDLK_DOWN), PushEnter(); },
        [] { PushEscape(); },
    });
    EXPECT_FALSE(ran_out);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), events);
}

TEST_F(Desktop, PressedCallbackClosingItsWindowHandsTheFocusBack)
{
    TS_Window *below = TS_NewWindow("Below");
    TS_Button *kept = TS_NewButtonCb("Kept", RecordPress, const_cast<char *>("kept"));
    TS_TableAdd(below, kept);
    TS_Window *above = TS_NewWindow("Above");
    TS_Button *closer = TS_NewButton("Close me");
    TS_Connect(closer, "pressed", CloseOwnWindow, above);
    TS_Connect(closer, "pressed", RecordPress, const_cast<char *>("after close"));
    TS_TableAdd(above, closer);
    EXPECT_EQ(0, below->focused);
    EXPECT_EQ(1, above->focused);

    int kept_focused = -1, below_on_top = -1;
    RunLoop({
        [] { PushEnter(); },
        [&] {
            below_on_top = TS_TopWindow() == below && below->focused;
            kept_focused = kept->focused;
            PushEnter(); // the next emission, in the window below, works as usual
        },
        [] { PushEscape(); },
    });
    EXPECT_FALSE(ran_out);
    EXPECT_EQ(1, below_on_top);
    EXPECT_EQ(1, kept_focused);
    EXPECT_EQ((std::vector<std::string>{"close", "after close", "kept"}), events);
}

int LogKey(TS_Window *window, int key, void *)
{
    idle_log.push_back(std::string("key ") + static_cast<char>(key));
    if (key == 'c') {
        TS_CloseWindow(window);
    }
    return 1;
}

void IdleStep(void *)
{
    idle_log.push_back("idle");
    size_t idles = 0;
    for (const std::string &entry : idle_log) {
        idles += entry == "idle";
    }
    if (idles == 2) {
        PushKey(SDL_SCANCODE_A, SDLK_a);
        PushKey(SDL_SCANCODE_B, SDLK_b);
    } else if (idles == 4) {
        PushKey(SDL_SCANCODE_C, SDLK_c);
    } else if (idles > 50) {
        TS_CloseWindow(TS_TopWindow()); // safety stop
    }
}

TEST_F(Desktop, IdleHandlerRunsOncePerPassAndNotAfterTheLastWindowCloses)
{
    idle_log.clear();
    TS_Window *window = TS_NewWindow(nullptr);
    TS_WindowOnKey(window, LogKey, nullptr);
    TS_Widget *logger = TS_AllocWidget<TS_Widget>();
    TS_WidgetInit(logger, &draw_logger_ops);
    TS_TableAdd(window, logger);
    TS_SetIdleHandler(IdleStep, nullptr, 1);
    TS_RunDesktop();

    // Each pass: the keys that arrived, one draw, one idle call. The pass that closes the last
    // window ends the loop before drawing or calling the handler.
    std::vector<std::string> keys;
    for (size_t i = 0; i < idle_log.size(); ++i) {
        const std::string &entry = idle_log[i];
        if (entry == "draw") {
            ASSERT_LT(i + 1, idle_log.size());
            EXPECT_EQ("idle", idle_log[i + 1]) << "entry " << i;
        } else if (entry == "idle") {
            ASSERT_GT(i, 0u);
            EXPECT_EQ("draw", idle_log[i - 1]) << "entry " << i;
        } else {
            keys.push_back(entry);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"key a", "key b", "key c"}), keys);
    EXPECT_EQ("key c", idle_log.back());
    // Both keys pushed together were taken in one pass.
    auto a = std::find(idle_log.begin(), idle_log.end(), "key a");
    ASSERT_NE(idle_log.end(), a);
    EXPECT_EQ("key b", *(a + 1));
}

TEST_F(Desktop, OpeningMoreThanTheLimitKeepsTheExtraWindowOffTheStack)
{
    std::vector<TS_Window *> windows;
    for (int i = 0; i < TS_MAX_WINDOWS; ++i) {
        windows.push_back(TS_NewWindow(nullptr));
    }
    ASSERT_EQ(TS_MAX_WINDOWS, TS_WindowCount());
    testing::internal::CaptureStderr();
    TS_Window *extra = TS_NewWindow("extra");
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, warning.find("128 windows"));
    EXPECT_EQ(TS_MAX_WINDOWS, TS_WindowCount());
    EXPECT_EQ(windows.back(), TS_TopWindow());
    EXPECT_EQ(1, windows.back()->focused);
    TS_DrawDesktop();
    TS_CloseWindow(extra);
    EXPECT_EQ(windows.back(), TS_TopWindow());
    EXPECT_EQ(1, windows.back()->focused);
}

TEST_F(Desktop, TitleLineShowsTheHelpHintOnlyForAWindowWithAHelpPage)
{
    TS_DesktopTitle("Fenlow Vorn Setup");
    TS_Window *window = TS_NewWindow("Help");
    TS_DrawDesktop();
    // The window's table holds only the blank separator row, on the frame line below the title.
    ExpectedScreen expected;
    expected.At(0, 0, {" Fenlow Vorn Setup"})
        .At(27, 9,
            {
                "┌─────────────────────────┐",
                "│          Help           │",
                "├─────────────────────────┤",
                "├─────────────────────────┤",
                "│ ESC=Close  ENTER=Select │",
                "└─────────────────────────┘",
            });
    EXPECT_EQ(expected.Text(), screen.Text());

    TS_WindowSetHelp(window, "/setup");
    TS_DrawDesktop();
    expected.At(71, 0, {" F1=Help "});
    EXPECT_EQ(expected.Text(), screen.Text());
    // Not hovered: black on grey, the key name in white.
    EXPECT_EQ(std::string(71, '0') + "0FF000000", screen.Colours().substr(0, 80));
    EXPECT_EQ(std::string(80, '7'), screen.Colours(true).substr(0, 80));

    // Hovered: grey on black, the same text.
    screen.MoveMouseToCell(75, 0);
    screen.Keys();
    TS_DrawDesktop();
    EXPECT_EQ(expected.Text(), screen.Text());
    EXPECT_EQ(std::string(71, '0') + "7FF777777", screen.Colours().substr(0, 80));
    EXPECT_EQ(std::string(71, '7') + std::string(9, '0'), screen.Colours(true).substr(0, 80));
}

// The POSIX opener (xdg-open from PATH) is what a script can stand in for.
#if FENLOW_TESTS_POSIX
// The help key runs the desktop's opener, which a fake on PATH stands in for here.
class HelpKey : public Desktop
{
  protected:
    void SetUp() override
    {
        Desktop::SetUp();
        ASSERT_TRUE(fixtures::WriteFile(dir.file("xdg-open"),
                                        "#!/bin/sh\nprintf '%s' \"$1\" > \"${0%/*}/opened\"\n"));
        ASSERT_EQ(0, chmod(dir.file("xdg-open").c_str(), 0700));
        path = std::make_unique<fixtures::ScopedEnv>("PATH", dir.path().c_str());
    }
    void TearDown() override
    {
        path.reset();
        Desktop::TearDown();
    }
    fixtures::TempDir dir;
    std::unique_ptr<fixtures::ScopedEnv> path;
};

TEST_F(HelpKey, F1OpensTheTopWindowsPageOnTheDocumentationSite)
{
    TS_Window *window = TS_NewWindow("Mouse");
    TS_WindowSetHelp(window, "/setup-mouse");
    RunLoop({
        [] { PushKey(SDL_SCANCODE_F1, SDLK_F1); },
        [] { PushEscape(); },
    });
    EXPECT_FALSE(ran_out);
    EXPECT_EQ("https://www.fenlow-engine.net/setup-mouse", fixtures::ReadFile(dir.file("opened")));
}

TEST_F(HelpKey, ClickOnTheHintActsAsF1)
{
    TS_Window *window = TS_NewWindow("Display");
    TS_WindowSetHelp(window, "/setup-display");
    RunLoop({
        [&] {
            screen.MoveMouseToCell(40, 23); // outside the window: nothing happens
            screen.Click(SDL_BUTTON_LEFT);
        },
        [&] {
            EXPECT_FALSE(fixtures::FileExists(dir.file("opened")));
            screen.MoveMouseToCell(72, 0);
            screen.Click(SDL_BUTTON_LEFT);
        },
        [] {},
        [] { PushEscape(); },
    });
    EXPECT_FALSE(ran_out);
    EXPECT_EQ("https://www.fenlow-engine.net/setup-display",
              fixtures::ReadFile(dir.file("opened")));
}

TEST_F(HelpKey, F1DoesNothingWithoutAHelpPage)
{
    TS_Window *below = TS_NewWindow("Below");
    TS_WindowSetHelp(below, "/setup"); // only the top window's page counts
    TS_NewWindow("Top");
    RunLoop({
        [] { PushKey(SDL_SCANCODE_F1, SDLK_F1); },
        [] { PushEscape(), PushEscape(); },
    });
    EXPECT_FALSE(ran_out);
    EXPECT_FALSE(fixtures::FileExists(dir.file("opened")));
}

#endif

} // namespace
