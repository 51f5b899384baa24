// The screen opened again on a real X server of the test's own (Xvfb), where SDL's accelerated
// renderer is another than its software one: the fallback after a refused opening shows the
// software renderer, and the next opening has the accelerated one again.
#include "setup/screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/setup/shell_fixture.h"
#include "tests/setup/xsession.h"
#include "tests/support/fixtures.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_sdl.h"

namespace
{

std::string RendererName()
{
    return fixtures::RendererName(TS_HostWindow());
}

TEST(ScreenOnX, Reopen_FallsBackToSoftwareOnceAndTheNextOpeningIsAcceleratedAgain)
{
    xsession::XServer x;
    ASSERT_TRUE(x.Start()) << "Xvfb did not start";
    fixtures::ScopedEnv display("DISPLAY", x.display().c_str());
    fixtures::ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    fixtures::ScopedEnv render("SDL_RENDER_DRIVER", nullptr);
    shelltest::ResetShell();
    shelltest::ChooseGame(2);

    ASSERT_EQ(TS_ScreenOpen(), 1) << SDL_GetError();
    const std::string accelerated = RendererName();
    TS_ScreenClose();
    if (accelerated == "software")
        GTEST_SKIP() << "this X server offers SDL no accelerated renderer";

    TS_RefuseAcceleratedScreenForTest(1);
    SetupReopenScreen();
    EXPECT_EQ(RendererName(), "software");
    TS_ScreenClose();
    TS_RefuseAcceleratedScreenForTest(0);

    SetupReopenScreen();
    EXPECT_EQ(RendererName(), accelerated);
    TS_ScreenClose();
    shelltest::ResetShell();
    x.Stop();
}

} // namespace
