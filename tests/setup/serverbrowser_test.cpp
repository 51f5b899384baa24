// The server browser against a fake master server and fake game servers on loopback: its rows,
// the servers it leaves out, the refusal of games in progress, the data file taken from the
// chosen server's answer, the empty and failed searches, and closing it mid-search.
#include "setup/serverbrowser.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "net/net_proto.h"
#include "platform/platform.h"
#include "net/net_query.h"
#include "setup/multiplayer.h"
#include "tests/setup/multiplayer_fixture.h"
#include "tests/support/fake_udp.h"
#include "ui/ts_inputbox.h"
#include "ui/ts_scrollpane.h"
#include "ui/ts_speech.h"

using fixtures::FakeServerInfo;
using fixtures::FakeUdpPeer;
using fixtures::U16Bytes;
using shelltest::Press;
using shelltest::PressButton;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{

uint32_t fake_now = 0;
uint32_t FakeClock()
{
    return fake_now;
}

// A fake game server: answers every query with its record.
struct FakeServer {
    FakeServerInfo info;
    FakeUdpPeer peer;
    int queries = 0;
};

class ServerBrowserTest : public shelltest::MultiplayerTest
{
  protected:
    void SetUp() override
    {
        MultiplayerTest::SetUp();
        ASSERT_TRUE(master.ok());
        // The search's last request time outlives a reset: start well after it.
        fake_now += 100000;
        NET_SetQueryClockForTest(FakeClock);
        master_env = std::make_unique<fixtures::ScopedEnv>(NET_MASTER_SERVER_ENV,
                                                           master.LoopbackText().c_str());
    }
    void TearDown() override
    {
        MultiplayerTest::TearDown();
        NET_SearchReset();
        NET_SetQueryClockForTest(nullptr);
    }
    FakeServer &AddServer(const FakeServerInfo &info)
    {
        servers.push_back(std::make_unique<FakeServer>());
        servers.back()->info = info;
        EXPECT_TRUE(servers.back()->peer.ok());
        return *servers.back();
    }
    // The join dialog of the game, and the browser opened by its Internet button.
    TS_Window *OpenBrowser(const char *game, const std::vector<std::string> &data = {})
    {
        Start(game, data);
        OpenJoinGameDialog(nullptr, nullptr);
        join = TS_TopWindow();
        TS_Window *browser = PressButton(join, "Find server on Internet...");
        EXPECT_NE(browser, join);
        return browser;
    }
    // Answers what has arrived: the master with the list of every fake server, the servers
    // with their records.
    void AnswerPending()
    {
        std::string bytes;
        IPaddress from;
        while (master.Receive(&bytes, &from)) {
            if (bytes == U16Bytes(NET_MSG_MASTER_LIST_REQUEST)) {
                std::vector<std::string> list;
                for (auto &server : servers)
                    list.push_back(server->peer.LoopbackText());
                master.Send(from, fixtures::MasterListDatagram(list));
            }
        }
        for (auto &server : servers) {
            while (server->peer.Receive(&bytes, &from)) {
                ++server->queries;
                if (bytes == U16Bytes(NET_MSG_SERVER_QUERY))
                    server->peer.Send(from, fixtures::ServerInfoDatagram(server->info));
            }
        }
    }
    // Main-loop passes of the browser, 5 ms of search time each, while its idle handler stays
    // installed and until should_stop says so; at most two seconds of real time.
    bool RunPasses(const std::function<bool()> &should_stop = [] { return false; })
    {
        for (int pass = 0; pass < 2000; ++pass) {
            AnswerPending();
            fake_now += 5;
            if (should_stop() || !TS_RunIdleHandlerForTest())
                return true;
            SDL_Delay(1);
        }
        return false;
    }
    // The browser's result table: the scroll pane's child.
    static TS_Table *Results(TS_Window *browser)
    {
        auto panes = shelltest::FindAll<TS_ScrollPane>(browser, &TS_ScrollPaneOps);
        EXPECT_EQ(panes.size(), 1u);
        return panes.empty() ? nullptr : static_cast<TS_Table *>(panes[0]->child);
    }
    // The join dialog's address, as its input box holds it.
    const char *Address()
    {
        return *static_cast<char **>(
            shelltest::FindAll<TS_InputBox>(join, &TS_StringInputOps)[0]->variable);
    }

    FakeUdpPeer master;
    std::unique_ptr<fixtures::ScopedEnv> master_env;
    std::vector<std::unique_ptr<FakeServer>> servers;
    TS_Window *join = nullptr;
};

FakeServerInfo Server(const char *description, int players, GameMission mission, GameMode mode)
{
    FakeServerInfo info;
    info.description = description;
    info.player_count = players;
    info.player_limit = 4;
    info.game_mission = mission;
    info.game_mode = mode;
    return info;
}

TEST_F(ServerBrowserTest, ListsCompatibleServersRefusesGamesInProgressAndJoinsTheChosenOne)
{
    // A line break in a description would start what looks like a row of its own.
    FakeServer &open = AddServer(Server("Fen\nhall", 3, vorn, retail));
    FakeServerInfo foreign = Server("Other folk", 1, vorn, retail);
    foreign.protocols = {"SOMEONE_ELSES_1"};
    AddServer(foreign);
    FakeServerInfo busy_info = Server("Busy keep", 2, vorn, retail);
    busy_info.game_state = 1;
    FakeServer &busy = AddServer(busy_info);

    // Two data files: Vorn II is the first row, so the answer's Vorn must change the choice.
    TS_Window *browser = OpenBrowser("vorn", {"vorn2.wad", "vorn.wad"});
    EXPECT_STREQ(browser->title, "Find Internet server");
    EXPECT_EQ(browser->help, nullptr);
    ASSERT_TRUE(RunPasses());
    EXPECT_EQ(TS_RunIdleHandlerForTest(), 0) << "the finished search removed its handler";

    // One row per compatible server, in the order the answers came; none for the foreign one.
    EXPECT_EQ(ServerBrowserRowCount(), 2);
    TS_Table *results = Results(browser);
    ASSERT_NE(results, nullptr);
    std::vector<std::string> cells;
    for (int i = results->columns; i < results->count; ++i) {
        TS_Widget *cell = results->cells[i];
        cells.push_back(cell->ops == shelltest::ButtonOps()
                            ? "[" + std::string(static_cast<TS_Button *>(cell)->label) + "]"
                            : shelltest::LabelText(static_cast<TS_Label *>(cell)));
    }
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_TRUE(std::regex_match(cells[0], std::regex("[0-9]+ms"))) << cells[0];
    EXPECT_EQ(cells[1], "[" + open.peer.LoopbackText() + "]");
    EXPECT_EQ(cells[2], "(3/4) Fen hall");
    EXPECT_EQ(cells[4], "[" + busy.peer.LoopbackText() + "]");
    EXPECT_EQ(cells[5], "(2/4) Busy keep");
    TS_DrawDesktop();
    shelltest::MaybeSaveScreen(screen, "server-browser");

    // A game in progress is refused; the browser stays.
    TS_Window *refusal = PressButton(browser, busy.peer.LoopbackText().c_str());
    ASSERT_NE(refusal, browser);
    EXPECT_STREQ(refusal->title, "Cannot connect to server");
    EXPECT_EQ(shelltest::FirstLabelText(refusal),
              "Gameplay is already in progress\non this server.");
    Press(refusal, TS_KEY_ESCAPE);
    ASSERT_EQ(TS_TopWindow(), browser);

    // The open one: its address and its game's data file go to the join dialog.
    EXPECT_EQ(PressButton(browser, open.peer.LoopbackText().c_str()), join);
    EXPECT_STREQ(Address(), open.peer.LoopbackText().c_str());
    TS_Dropdown *game = shelltest::DropdownStartingWith(join, "Vorn II");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(*game->variable, 1);
    EXPECT_EXIT(Press(join, TS_KEY_F10), ::testing::ExitedWithCode(0), "");
    EXPECT_THAT(ResponseLines(),
                ElementsAre(shelltest::DeathTestConnectLine(open.peer.LoopbackText()),
                            "-iwad vorn.wad", "-game", "vorn"));
}

TEST_F(ServerBrowserTest, SaysSoWhenNoCompatibleServerAnswers)
{
    FakeServerInfo foreign = Server("Other folk", 1, vorn, retail);
    foreign.protocols = {};
    AddServer(foreign);
    TS_Window *browser = OpenBrowser("vorn");
    ASSERT_TRUE(RunPasses());
    EXPECT_EQ(ServerBrowserRowCount(), 0);
    EXPECT_THAT(shelltest::LabelTexts(browser), ElementsAre("No compatible servers found."));
    EXPECT_EQ(TS_TopWindow(), browser) << "no error to report";
}

TEST_F(ServerBrowserTest, RowsPastTheLimitAreLeftOutWithALineOnStandardError)
{
    for (int i = 0; i < 3; ++i)
        AddServer(Server("Fen hall", 1, vorn, retail));
    SetServerBrowserRowLimitForTest(2);
    testing::internal::CaptureStderr();
    OpenBrowser("vorn");
    bool ended = RunPasses();
    std::string err = testing::internal::GetCapturedStderr();
    SetServerBrowserRowLimitForTest(0);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ServerBrowserRowCount(), 2);
    for (auto &server : servers)
        EXPECT_EQ(server->queries, 1) << "every listed server is still asked";
    EXPECT_THAT(err, HasSubstr("The server list holds its most rows (2); later servers are left "
                               "out\n"));
}

TEST_F(ServerBrowserTest, AMasterAddressThatNamesNoHostIsReportedInTheWindow)
{
    fixtures::ScopedEnv nameless(NET_MASTER_SERVER_ENV, ":2342");
    testing::internal::CaptureStderr();
    TS_Window *browser = OpenBrowser("vorn");
    ASSERT_TRUE(RunPasses());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(shelltest::LabelTexts(browser),
                ElementsAre("The master server :2342\ncould not be found: no host is named"));
    EXPECT_EQ(TS_TopWindow(), browser) << "no socket error to report";
    EXPECT_THAT(err, HasSubstr("Warning: Failed to resolve address for master server: :2342"));
    TS_DrawDesktop();
    shelltest::MaybeSaveScreen(screen, "server-browser-no-master");
    EXPECT_TRUE(master.ReceiveAll(20).empty());
}

struct ChoiceCase {
    const char *label;
    int players;
    bool warned; // the missing data file message
};

TEST_F(ServerBrowserTest, ServerWithoutLocalDataFileIsJoinedWithAWarningAndEmptyOnesWithout)
{
    const ChoiceCase cases[] = {
        {"no players: nothing to match, the choice stays", 0, false},
        {"players on a game not installed here", 2, true},
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.label);
        fixtures::CloseAllWindows();
        shelltest::ResetShell();
        servers.clear();
        FakeServer &server = AddServer(Server("Marsh", c.players, brevane, retail));
        TS_Window *browser = OpenBrowser("vorn", {"vorn.wad"});
        ASSERT_TRUE(RunPasses());
        TS_Window *top = PressButton(browser, server.peer.LoopbackText().c_str());
        EXPECT_STREQ(Address(), server.peer.LoopbackText().c_str()) << "the address is taken";
        EXPECT_EQ(TS_WindowCount(), c.warned ? 3 : 2) << "menu, join dialog, message?";
        if (c.warned) {
            ASSERT_NE(top, join);
            EXPECT_EQ(top->title, nullptr);
            EXPECT_EQ(shelltest::FirstLabelText(top),
                      "The game on this server seems to be:\n\n   Brevane\n\nbut the IWAD file "
                      "brevane.wad is not found!\nWithout the required IWAD file, it may not "
                      "be\npossible to join this game.");
            Press(top, TS_KEY_ESCAPE);
        }
        ASSERT_EQ(TS_TopWindow(), join) << "the browser is closed";
        EXPECT_EQ(shelltest::LabelTexts(join)[1], "Vorn") << "the data file stays";
        EXPECT_EXIT(Press(join, TS_KEY_F10), ::testing::ExitedWithCode(0), "");
        EXPECT_THAT(ResponseLines(),
                    ElementsAre(shelltest::DeathTestConnectLine(server.peer.LoopbackText()),
                                "-iwad vorn.wad", "-game", "vorn"));
        std::filesystem::remove(game_dir.file("record.txt"));
    }
}

TEST_F(ServerBrowserTest, HostileAnswerIsShownBoundedAndNamesNoGameOfItsOwn)
{
    // A description far past the row's room, the largest counts a record holds, and a mission
    // and mode that no game has: the row is cut to its buffer, and choosing it names no real file.
    FakeServerInfo info = Server("", 255, vorn, retail);
    info.description = std::string(300, 'x');
    info.player_limit = 255;
    info.game_mission = 255;
    info.game_mode = 254;
    FakeServer &odd = AddServer(info);

    TS_Window *browser = OpenBrowser("vorn", {"vorn.wad"});
    ASSERT_TRUE(RunPasses());
    ASSERT_EQ(ServerBrowserRowCount(), 1);
    std::vector<std::string> labels = shelltest::LabelTexts(browser);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1], "(255/255) " + std::string(46 - 10, 'x'));

    TS_Window *top = PressButton(browser, odd.peer.LoopbackText().c_str());
    ASSERT_NE(top, join);
    EXPECT_THAT(shelltest::FirstLabelText(top),
                HasSubstr("seems to be:\n\n   Unknown game?\n\nbut the IWAD file unknown.wad"));
    Press(top, TS_KEY_ESCAPE);
    ASSERT_EQ(TS_TopWindow(), join);
    EXPECT_STREQ(Address(), odd.peer.LoopbackText().c_str());
    EXPECT_EXIT(Press(join, TS_KEY_F10), ::testing::ExitedWithCode(0), "");
    EXPECT_THAT(ResponseLines(),
                ElementsAre(shelltest::DeathTestConnectLine(odd.peer.LoopbackText()),
                            "-iwad vorn.wad", "-game", "vorn"));
}

TEST_F(ServerBrowserTest, ClosedBeforeTheSearchEndsAsksAndReadsNothingMore)
{
    FakeServer &late = AddServer(Server("Late", 1, vorn, retail));
    TS_Window *browser = OpenBrowser("vorn");
    // Run until the list has been read (the server is a target), before the server is asked.
    ASSERT_TRUE(RunPasses([] { return NET_TargetCount() == 2; }));
    ASSERT_EQ(late.queries, 0);
    Press(browser, TS_KEY_ESCAPE);
    ASSERT_EQ(TS_TopWindow(), join);

    // As many passes as the search would need to ask and hear the server: nothing runs.
    EXPECT_EQ(TS_RunIdleHandlerForTest(), 0);
    for (int pass = 0; pass < 50; ++pass) {
        AnswerPending();
        fake_now += 5;
        TS_RunIdleHandlerForTest();
        SDL_Delay(1);
    }
    EXPECT_EQ(late.queries, 0) << "nobody asks the server";
    EXPECT_EQ(ServerBrowserRowCount(), 0);
    EXPECT_EQ(NET_TargetAt(1)->phase, NET_PHASE_WAITING);
}

TEST_F(ServerBrowserTest, SocketErrorEndsTheSearchWithAMessageAndTheProgramGoesOn)
{
    // Port 0 takes no datagram: the list request fails at the socket.
    fixtures::ScopedEnv unreachable(NET_MASTER_SERVER_ENV, "127.0.0.1:0");
    TS_Window *browser = OpenBrowser("vorn");
    shelltest::KeepRunning guard;
    ASSERT_TRUE(RunPasses());
    TS_Window *message = TS_TopWindow();
    ASSERT_NE(message, browser);
    EXPECT_STREQ(message->title, "Server search failed");
    EXPECT_THAT(shelltest::FirstLabelText(message), HasSubstr("NET_SDL_SendPacket"));
    Press(message, TS_KEY_ESCAPE);
    EXPECT_THAT(shelltest::LabelTexts(browser), ElementsAre("No compatible servers found."));
}

void RecordSpeech(const char *text, int flags, void *user_data)
{
    static_cast<std::vector<std::string> *>(user_data)->push_back(text);
}

TEST_F(ServerBrowserTest, SpeaksTheCountWhenTheSearchEndsAndEachRowAsItIsFocused)
{
    FakeServer &first = AddServer(Server("Fen hall", 3, vorn, retail));
    FakeServer &second = AddServer(Server("Marsh", 0, vorn, retail));
    std::vector<std::string> said;
    PL_SetSpeechSinkForTest(RecordSpeech, &said);
    ASSERT_EQ(TS_SpeechSetEnabled(1), 1);
    TS_Window *browser = OpenBrowser("vorn", {"vorn.wad"});
    TS_DrawDesktop();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.end()[-1], "Find Internet server");
    said.clear();
    ASSERT_TRUE(RunPasses());
    EXPECT_EQ(said, std::vector<std::string>{"2 servers found"});
    said.clear();
    // The rows came in the order the answers came; find which is which.
    TS_DrawDesktop();
    Press(browser, TS_KEY_DOWN);
    TS_DrawDesktop();
    ASSERT_EQ(said.size(), 2u) << "each row read when the focus reaches it";
    std::string rows = said[0] + "|" + said[1];
    for (FakeServer *server : {&first, &second})
        EXPECT_THAT(rows, HasSubstr(server->peer.LoopbackText() + ", button")) << rows;
    EXPECT_TRUE(
        std::regex_search(rows, std::regex("[0-9]+ms, [0-9.:]+, button, \\(3/4\\) Fen hall")))
        << rows;
    EXPECT_THAT(rows, HasSubstr(", button, Marsh")) << rows;
    TS_SpeechResetForTest();
    PL_SetSpeechSinkForTest(nullptr, nullptr);
}

} // namespace
