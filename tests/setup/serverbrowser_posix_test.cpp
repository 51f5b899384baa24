// The join dialog's local-network button, run in a network namespace of the test's own whose only
// link is its loopback: the broadcast it begins can reach no other host, and the browser it opens
// reports why the search ended.
#include "setup/serverbrowser.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "net/net_query.h"
#include "net/net_sdl.h"
#include "setup/multiplayer.h"
#include "tests/setup/multiplayer_fixture.h"
#include "tests/support/netns_posix.h"
#include "ui/ts_desktop.h"

namespace
{

uint32_t fake_now = 0;
uint32_t FakeClock()
{
    return fake_now;
}

void Report(int out, const std::string &line)
{
    std::string text = line + "\n";
    ssize_t written = write(out, text.data(), text.size());
    (void)written;
}

using LanBrowserTest = shelltest::MultiplayerTest;

TEST_F(LanBrowserTest, LocalNetworkButtonOpensTheLanBrowserWhichSaysWhyTheSearchEnded)
{
    fixtures::TestNamespaces ns(false);
    if (!ns.ok())
        GTEST_SKIP() << "network namespaces cannot be made here (they need CAP_SYS_ADMIN and "
                        "iproute2's ip)";
    // Were the button to ask the master instead, no host name would be looked up for it.
    fixtures::ScopedEnv master(NET_MASTER_SERVER_ENV, "127.0.0.1:0");
    Start("vorn");
    OpenJoinGameDialog(nullptr, nullptr);
    TS_Window *join = TS_TopWindow();

    // The child enters the namespace before anything is sent; one that cannot, runs nothing.
    fixtures::NamespaceChild child(ns.client(), [join](int out) {
        NET_SearchReset();
        NET_SDL_ShutdownForTest(); // no socket of the host's namespace
        NET_SetQueryClockForTest(FakeClock);
        TS_Window *browser = shelltest::PressButton(join, "Find server on local network...");
        Report(out, browser != join ? browser->title : "(no browser)");
        for (int pass = 0; pass < 200 && TS_RunIdleHandlerForTest(); ++pass)
            fake_now += 5;
        TS_Window *top = TS_TopWindow();
        Report(out, top->title != nullptr ? top->title : "(untitled)");
        std::string text = shelltest::FirstLabelText(top);
        Report(out, text.substr(text.find('\n') + 1));
        return 0;
    });
    ASSERT_TRUE(child.started());
    std::string report;
    EXPECT_EQ(child.Wait(10000, &report), 0) << report;
    EXPECT_EQ(report, std::string("Find LAN server\nServer search failed\n"
                                  "NET_SDL_SendPacket: Error transmitting packet: ") +
                          strerror(ENETUNREACH) + "\n");
}

} // namespace
