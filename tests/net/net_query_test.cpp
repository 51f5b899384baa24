/*
 * Drives the server search against fake UDP peers on loopback, under a clock that moves only when
 * a test moves it. A test fills the target list, either directly with AddServer or through a fake
 * master's list, then alternates between stepping the search, answering its datagrams and
 * advancing the clock. Replies need a little real time to arrive, so the helpers step repeatedly
 * with short delays while the fake time stands still; pings and resend times therefore come out
 * exact. Record collects what the search reports, and the tests compare that with the state of the
 * targets.
 */
#include "net/net_query.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/m_argv.h"
#include "net/net_sdl.h"
#include "tests/support/fake_udp.h"
#include "tests/support/fixtures.h"

namespace
{

using fixtures::FakeServerInfo;
using fixtures::FakeUdpPeer;
using fixtures::U16Bytes;

// The search reads this clock; it only moves forward, across tests too, because the time of the
// last request survives a reset.
uint32_t fake_now = 100000;
uint32_t FakeClock()
{
    return fake_now;
}

// Holds copies of what the callback was given, so a later change to the target cannot alter a
// report already made.
struct Report {
    std::string address;
    std::string description;
    int player_count;
    uint32_t ping;
};

// user_data must point to a vector of Report; Step passes the fixture's own.
void Record(NetAddress *sender, NetQueryData *info, uint32_t ping, void *user_data)
{
    static_cast<std::vector<Report> *>(user_data)->push_back(
        {NET_AddressText(sender), info->description_text, info->player_count, ping});
}

// The complete query datagram. Answer compares all the received bytes with it, so a longer or
// different request fails.
const std::string query = U16Bytes(13);

class NetQueryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char *args[] = {"setup"};
        M_SetArguments(1, args);
        NET_SetQueryClockForTest(FakeClock);
        // Moves well past both the 50 ms spacing and the 2000 ms resend interval, so the request
        // time left by an earlier test cannot hold back the first request of this one.
        fake_now += 100000;
        NET_SearchReset();
    }
    void TearDown() override
    {
        NET_SearchReset();
        NET_SetQueryClockForTest(nullptr);
    }

    // True while some target may still answer or be asked again, false once each has answered or
    // been given up, and at once for an empty list.
    bool Step() { return NET_SearchStep(Record, &reports); }
    // Steps without moving the clock until the search has reported count servers, for at most
    // a second of real time (replies cross loopback at once, but not within the same call).
    void StepUntilReported(size_t count)
    {
        for (int i = 0; i < 1000 && reports.size() < count; ++i) {
            Step();
            SDL_Delay(1);
        }
        // Equality also catches a step that reported too many. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_EQ(reports.size(), count);
    }
    // Steps a while without moving the clock, to give stray datagrams the chance to be read.
    void StepAWhile(int passes = 30)
    {
        for (int i = 0; i < passes; ++i) {
            Step();
            SDL_Delay(1);
        }
    }
    void AddServer(const FakeUdpPeer &server)
    {
        // Targets keep the order in which they are added, so the tests can find the first server
        // at NET_TargetAt(0).
        NetAddress *addr = NET_SDL_LookupHost(server.LoopbackText().c_str());
        ASSERT_NE(addr, nullptr);
        NET_TargetFor(addr, true);
    }
    // Waits for the server's next datagram, which must be a query, and answers it.
    void Answer(FakeUdpPeer &server, const std::string &reply)
    {
        std::string bytes;
        IPaddress from;
        // Takes just one datagram from the queue, so a repeated query stays there for a later
        // ReceiveAll to find. The reply goes to the address the query came from, which is the
        // search's socket. Its ping is fixed when a step reads the reply, not here.
        ASSERT_TRUE(server.Receive(&bytes, &from, 1000));
        ASSERT_EQ(bytes, query);
        ASSERT_TRUE(server.Send(from, reply));
    }

    std::vector<Report> reports;
};

FakeServerInfo Named(const char *description, int players = 1)
{
    FakeServerInfo info;
    info.description = description;
    info.player_count = players;
    return info;
}

TEST_F(NetQueryTest, StepOnAnEmptyListAnswersFalseAtOnce)
{
    EXPECT_EQ(NET_TargetCount(), 0);
    EXPECT_FALSE(Step());
    EXPECT_EQ(NET_SearchError(), nullptr);
}

// Requests leave at 0, 50 and 100 ms after start. The second server's answer is read at 130,
// giving a ping of 80; the other two are read at 400, giving 400 for the first and 300 for the
// third. Reports come in the order the answers are read, not in target order.
TEST_F(NetQueryTest, AsksServersFiftyMillisecondsApartAndReportsEachOnceWithItsTime)
{
    FakeUdpPeer servers[3];
    for (FakeUdpPeer &server : servers) {
        ASSERT_TRUE(server.ok());
        AddServer(server);
    }
    const uint32_t start = fake_now;
    EXPECT_TRUE(Step());
    EXPECT_EQ(NET_TargetAt(0)->phase, NET_PHASE_ASKED);
    EXPECT_EQ(NET_TargetAt(0)->sent_ms, start);

    fake_now = start + 49; // within the spacing: no second request
    EXPECT_TRUE(Step());
    EXPECT_EQ(NET_TargetAt(1)->phase, NET_PHASE_WAITING);
    fake_now = start + 50;
    EXPECT_TRUE(Step());
    EXPECT_EQ(NET_TargetAt(1)->phase, NET_PHASE_ASKED);
    EXPECT_EQ(NET_TargetAt(2)->phase, NET_PHASE_WAITING);
    fake_now = start + 100;
    EXPECT_TRUE(Step());
    EXPECT_EQ(NET_TargetAt(2)->phase, NET_PHASE_ASKED);

    // Each server got exactly one query, and answers it at a different time.
    Answer(servers[1], ServerInfoDatagram(Named("second", 2)));
    fake_now = start + 130;
    StepUntilReported(1);
    Answer(servers[0], ServerInfoDatagram(Named("first", 1)));
    Answer(servers[2], ServerInfoDatagram(Named("third", 3)));
    fake_now = start + 400;
    StepUntilReported(3);

    EXPECT_EQ(reports[0].address, servers[1].LoopbackText());
    EXPECT_EQ(reports[0].description, "second");
    EXPECT_EQ(reports[0].player_count, 2);
    EXPECT_EQ(reports[0].ping, 80u);
    EXPECT_EQ(reports[1].description, "first");
    EXPECT_EQ(reports[1].ping, 400u);
    EXPECT_EQ(reports[2].description, "third");
    EXPECT_EQ(reports[2].ping, 300u);
    EXPECT_EQ(NET_TargetAt(0)->ping_ms, 400);
    EXPECT_STREQ(NET_TargetAt(0)->info.description_text, "first");
    EXPECT_FALSE(Step()); // everyone answered
    for (FakeUdpPeer &server : servers) {
        EXPECT_TRUE(server.ReceiveAll(20).empty()) << "asked again after answering";
    }
}

// Moving the clock by the spacing after each step lets one query leave per step. A single further
// step must then read all three replies; if it stopped after one, it would return true with
// servers still open.
TEST_F(NetQueryTest, OneStepReadsEveryReplyThatWaits)
{
    FakeUdpPeer servers[3];
    for (FakeUdpPeer &server : servers) {
        AddServer(server);
        EXPECT_TRUE(Step());
        fake_now += NET_QUERY_SPACING_MS;
    }
    for (FakeUdpPeer &server : servers) {
        Answer(server, ServerInfoDatagram(Named("burst")));
    }
    SDL_Delay(50); // loopback delivers at once; this leaves every answer waiting
    EXPECT_FALSE(Step());
    EXPECT_EQ(reports.size(), 3u);
}

TEST_F(NetQueryTest, ASecondAnswerIsDroppedEvenWhenItDiffers)
{
    FakeUdpPeer server;
    AddServer(server);
    Step();
    std::string bytes;
    IPaddress from;
    ASSERT_TRUE(server.Receive(&bytes, &from, 1000));
    // Both replies are sent before the next step, so the second one meets a target that has
    // already answered.
    server.Send(from, ServerInfoDatagram(Named("original", 1)));
    server.Send(from, ServerInfoDatagram(Named("changed", 7)));
    StepUntilReported(1);
    StepAWhile();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].description, "original");
    EXPECT_STREQ(NET_TargetAt(0)->info.description_text, "original");
    EXPECT_EQ(NET_TargetAt(0)->info.player_count, 1);
}

// A cut record counts as no answer: the target stays asked and its resend time runs on. The
// interval must be exceeded, not just reached, so nothing happens at 2000 ms and the next try
// leaves at 2001.
TEST_F(NetQueryTest, ATruncatedRecordIsAskedAgainAndGivenUpAfterTheThirdTry)
{
    FakeUdpPeer server;
    AddServer(server);
    const std::string truncated = ServerInfoDatagram(Named("cut")).substr(0, 9);
    const uint32_t start = fake_now;
    for (uint32_t attempt = 0; attempt < NET_QUERY_MAX_TRIES; ++attempt) {
        Step();
        EXPECT_EQ(NET_TargetAt(0)->tries, attempt + 1);
        Answer(server, truncated);
        StepAWhile(10);
        EXPECT_EQ(NET_TargetAt(0)->phase, NET_PHASE_ASKED);
        fake_now += NET_QUERY_RESEND_MS; // exactly the interval: not yet asked again
        EXPECT_TRUE(Step());
        EXPECT_EQ(NET_TargetAt(0)->tries, attempt + 1);
        fake_now += 1;
    }
    // Three full waits of 2001 ms, 6003 in all, have passed; the next step gives the server up
    // instead of asking a fourth time.
    EXPECT_EQ(fake_now, start + 3 * 2001);
    EXPECT_FALSE(Step());
    EXPECT_EQ(NET_TargetAt(0)->phase, NET_PHASE_SILENT);
    EXPECT_EQ(NET_TargetAt(0)->tries, 3u);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(server.ReceiveAll(20).empty()) << "asked a fourth time";
}

// Adds a fake master, which the search finds through the environment variable. The variable has to
// be set before NET_BeginMasterSearch. The master itself is target 0, and the servers it lists
// follow from 1.
class MasterSearchTest : public NetQueryTest
{
  protected:
    void SetUp() override
    {
        NetQueryTest::SetUp();
        ASSERT_TRUE(master.ok());
        // Built here and not as a plain member, since the address is known only once the master
        // has its port.
        env = std::make_unique<fixtures::ScopedEnv>(NET_MASTER_SERVER_ENV,
                                                    master.LoopbackText().c_str());
    }
    // Waits for a list request and its follow-up from the search.
    IPaddress ExpectListRequest()
    {
        std::string bytes;
        // Starts zeroed so that a failed receive returns a defined address. The checks are EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        IPaddress from = {};
        EXPECT_TRUE(master.Receive(&bytes, &from, 1000));
        EXPECT_EQ(bytes, U16Bytes(NET_MSG_MASTER_LIST_REQUEST));
        EXPECT_TRUE(master.Receive(&bytes, nullptr, 1000));
        EXPECT_EQ(bytes, U16Bytes(NET_MSG_MASTER_FOLLOWUP));
        return from;
    }
    FakeUdpPeer master;
    std::unique_ptr<fixtures::ScopedEnv> env;
};

TEST_F(MasterSearchTest, AsksEveryListedServerOnceAndDropsAnswersFromOthers)
{
    FakeUdpPeer listed[2];
    FakeUdpPeer stranger;
    ASSERT_TRUE(NET_BeginMasterSearch());
    ASSERT_EQ(NET_TargetCount(), 1);
    EXPECT_EQ(NET_TargetAt(0)->peer_kind, NET_PEER_MASTER);
    EXPECT_EQ(NET_TargetAt(0)->peer->refs, 1); // the resolution's reference was dropped
    EXPECT_TRUE(Step());
    IPaddress client = ExpectListRequest();

    // A server's answer before the list: neither listed nor a reply to a broadcast.
    stranger.Send(client, ServerInfoDatagram(Named("stranger")));
    StepAWhile(10);
    EXPECT_TRUE(reports.empty());

    // The list names the first server twice; a second list repeats it again.
    master.Send(client,
                fixtures::MasterListDatagram({listed[0].LoopbackText(), listed[1].LoopbackText(),
                                              listed[0].LoopbackText()}));
    master.Send(client, fixtures::MasterListDatagram({listed[0].LoopbackText()}));
    // Three targets are the master and the two distinct servers. The clock stands still meanwhile,
    // so no server is asked yet; the steps after the loop leave time to read the second list.
    for (int i = 0; i < 1000 && NET_TargetCount() < 3; ++i) {
        Step();
        SDL_Delay(1);
    }
    StepAWhile(10);
    ASSERT_EQ(NET_TargetCount(), 3);
    EXPECT_EQ(NET_TargetAt(0)->phase, NET_PHASE_ANSWERED);
    EXPECT_EQ(NET_TargetAt(1)->peer_kind, NET_PEER_SERVER);

    // The two queries leave 50 ms apart. With the 10 ms added before the answers are read, the
    // first server's ping is 50 + 10 = 60 and the second's is 10.
    fake_now += 50;
    Step();
    fake_now += 50;
    Step();
    Answer(listed[0], ServerInfoDatagram(Named("one")));
    Answer(listed[1], ServerInfoDatagram(Named("two")));
    stranger.Send(client, ServerInfoDatagram(Named("stranger")));
    fake_now += 10;
    StepUntilReported(2);
    StepAWhile(10);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].description, "one");
    EXPECT_EQ(reports[0].ping, 60u);
    EXPECT_EQ(reports[1].description, "two");
    EXPECT_EQ(reports[1].ping, 10u);
    EXPECT_EQ(NET_TargetCount(), 3);
    EXPECT_FALSE(Step());
}

TEST_F(MasterSearchTest, ListedAddressesThatNameNoSingleHostAreNeverAsked)
{
    FakeUdpPeer server;
    ASSERT_TRUE(NET_BeginMasterSearch());
    EXPECT_TRUE(Step());
    IPaddress client = ExpectListRequest();
    // The clock stands still until the list has been checked, so no query can leave for any
    // listed address before then.
    master.Send(client, fixtures::MasterListDatagram({
                            server.LoopbackText(),
                            "255.255.255.255:2342", // the local network's broadcast
                            "0.0.0.0:2342",         // this host
                            "0.1.2.3",              // "this network"
                            "224.0.0.1:2342",       // multicast, lowest group
                            "239.255.255.250",      // multicast
                            "240.0.0.1:2342",       // reserved
                        }));
    // Waits for the master's phase and not for a target count, because refused addresses add no
    // target. The count of 2 is then the master plus the one usable server.
    for (int i = 0; i < 1000 && NET_TargetAt(0)->phase != NET_PHASE_ANSWERED; ++i) {
        Step();
        SDL_Delay(1);
    }
    ASSERT_EQ(NET_TargetAt(0)->phase, NET_PHASE_ANSWERED);
    ASSERT_EQ(NET_TargetCount(), 2);
    EXPECT_EQ(std::string(NET_AddressText(NET_TargetAt(1)->peer)), server.LoopbackText());

    fake_now += NET_QUERY_SPACING_MS;
    Step();
    Answer(server, ServerInfoDatagram(Named("kept")));
    StepUntilReported(1);
    EXPECT_EQ(reports[0].description, "kept");
    EXPECT_FALSE(Step());
}

// A silent master gets the same three tries as a server, but giving it up also writes a line to
// standard error. It is not a search error, so NET_SearchError stays null.
TEST_F(MasterSearchTest, MasterIsGivenUpTwoSecondsAfterItsThirdTry)
{
    ASSERT_TRUE(NET_BeginMasterSearch());
    testing::internal::CaptureStderr();
    for (uint32_t attempt = 1; attempt <= NET_QUERY_MAX_TRIES; ++attempt) {
        EXPECT_TRUE(Step());
        ExpectListRequest();
        EXPECT_EQ(NET_TargetAt(0)->tries, attempt);
        fake_now += NET_QUERY_RESEND_MS + 1;
    }
    // Two seconds and a millisecond after the third try now; a millisecond earlier it held on.
    fake_now -= 1;
    EXPECT_TRUE(Step());
    EXPECT_EQ(NET_TargetAt(0)->phase, NET_PHASE_ASKED);
    fake_now += 1;
    EXPECT_FALSE(Step());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(NET_TargetAt(0)->phase, NET_PHASE_SILENT);
    EXPECT_EQ(err, "NET_MasterQuery: no response from master server.\n");
    EXPECT_TRUE(master.ReceiveAll(20).empty());
    EXPECT_EQ(NET_SearchError(), nullptr);
}

TEST_F(MasterSearchTest, AListPastTheTargetLimitIsCutThereWithALineOnStandardError)
{
    // The master takes one of the 8192 places, which leaves 8191 for the list.
    ASSERT_TRUE(NET_BeginMasterSearch());
    EXPECT_TRUE(Step());
    IPaddress client = ExpectListRequest();
    // Ten thousand loopback addresses, 80 to a datagram, sent as one burst.
    constexpr int listed = 10000;
    std::vector<std::string> chunk;
    for (int i = 0; i < listed; ++i) {
        // Gives each index its own address, with a last part from 1 to 250. The last one kept is
        // index 8190: 8190 / 250 is 32 and the remainder 190 gives 191, hence 127.1.32.191.
        chunk.push_back("127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) +
                        ":9");
        if (chunk.size() == 80 || i == listed - 1) {
            ASSERT_TRUE(master.Send(client, fixtures::MasterListDatagram(chunk)));
            chunk.clear();
        }
    }
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2000 && NET_TargetCount() < NET_QUERY_MAX_TARGETS; ++i) {
        Step();
        SDL_Delay(1);
    }
    StepAWhile(20); // the rest of the burst, which finds no room
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(NET_TargetCount(), NET_QUERY_MAX_TARGETS);
    EXPECT_EQ(std::string(NET_AddressText(NET_TargetAt(NET_QUERY_MAX_TARGETS - 1)->peer)),
              "127.1.32.191:9")
        << "the first 8,191 listed servers are kept in list order";
    // The text is compared whole, so the notice must appear once only, although the datagrams
    // after the cut find no room either.
    EXPECT_EQ(err, "NET_SearchStep: the search holds its most servers (8192); the rest of the "
                   "list is left out\n");
}

// Port 2342 is added only where the variable names none; an address with its own port is taken as
// it is.
TEST(NetQueryMaster, AddressComesFromTheEnvironmentWithPort2342ByDefault)
{
    struct Case {
        const char *env; // nullptr: unset
        std::string address;
    };
    const Case cases[] = {
        {nullptr, std::string(NET_MASTER_SERVER_HOST) + ":2342"},
        {"", std::string(NET_MASTER_SERVER_HOST) + ":2342"},
        {"127.0.0.1", "127.0.0.1:2342"},
        {"127.0.0.1:40000", "127.0.0.1:40000"},
    };
    for (const Case &c : cases) {
        // Lives for one pass of the loop, so each case sets the variable anew.
        fixtures::ScopedEnv env(NET_MASTER_SERVER_ENV, c.env);
        EXPECT_EQ(NET_MasterServerAddress(), c.address) << (c.env ? c.env : "unset");
    }
}

} // namespace
