// Opening the screen again after a launch that failed: on a system that refuses a second
// accelerated window, once more with SDL's software renderer, which later openings do not keep;
// when that fails too, the program ends saying why.
#include "setup/screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/setup/shell_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_sdl.h"

namespace
{

class ScreenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        shelltest::ResetShell();
        shelltest::ChooseGame(2);
    }
    void TearDown() override
    {
        TS_RefuseAcceleratedScreenForTest(0);
        TS_ScreenClose();
        shelltest::ResetShell();
    }

    // The name of the open window's renderer, or "" with no window.
    static std::string RendererName() { return fixtures::RendererName(TS_HostWindow()); }
    static std::string RenderHint()
    {
        const char *hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        return hint != nullptr ? hint : "(none)";
    }
};

TEST_F(ScreenTest, Reopen_RefusedTakesTheSoftwareRendererWhichTheNextOpeningDoesNotKeep)
{
    // The player's own renderer choice in SDL_RENDER_DRIVER outweighs an ordinary hint: the
    // fallback must still reach the software renderer, and the choice holds afterwards.
    for (const char *players : {static_cast<const char *>(nullptr), "opengl"}) {
        SCOPED_TRACE(players != nullptr ? players : "no SDL_RENDER_DRIVER");
        fixtures::ScopedEnv env("SDL_RENDER_DRIVER", players);
        const std::string hint_before = RenderHint();

        TS_RefuseAcceleratedScreenForTest(1);
        SetupReopenScreen();
        ASSERT_NE(TS_HostWindow(), nullptr);
        EXPECT_EQ(RendererName(), "software");
        EXPECT_STREQ(SDL_GetWindowTitle(TS_HostWindow()), "Fenlow Quolm Setup ver 7.0.0");
        EXPECT_EQ(RenderHint(), hint_before);
        TS_ScreenClose();

        // The refusal again: an ordinary opening is an accelerated one again, and is refused.
        TS_RefuseAcceleratedScreenForTest(1);
        EXPECT_EQ(TS_ScreenOpen(), 0);
        EXPECT_EQ(TS_HostWindow(), nullptr);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        TS_RefuseAcceleratedScreenForTest(0);
        ASSERT_EQ(TS_ScreenOpen(), 1);
        TS_ScreenClose();
    }
}

TEST_F(ScreenTest, Reopen_WithoutAnyScreenEndsTheProgramSayingWhy)
{
    EXPECT_EXIT(
        {
            fixtures::SetEnv("SDL_VIDEODRIVER", "no-such-driver");
            SetupReopenScreen();
        },
        ::testing::ExitedWithCode(fixtures::kFatalExit),
        "^Failed to initialize GUI\nno-such-driver not available\n$");
}

} // namespace
