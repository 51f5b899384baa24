// The search where a broadcast or an unreachable network is needed: inside network namespaces
// that each test makes and removes, with the search and its fake servers in child processes that
// entered them. Nothing here sends a datagram on the host's own network.
#include "net/net_query.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "net/net_sdl.h"
#include "tests/support/fake_udp.h"
#include "tests/support/netns_posix.h"

namespace
{

using fixtures::NamespaceChild;
using fixtures::TestNamespaces;
using fixtures::WriteReport;

constexpr const char *kNoNamespaces =
    "network namespaces cannot be made here (they need CAP_SYS_ADMIN and iproute2's ip)";

uint32_t fake_now = 1000000;
uint32_t FakeClock()
{
    return fake_now;
}

void Collect(NetAddress *sender, NetQueryData *info, uint32_t ping, void *user_data)
{
    static_cast<std::vector<std::string> *>(user_data)->push_back(
        std::string(NET_AddressText(sender)) + " ping " + std::to_string(ping) + " " +
        info->description_text + " players " + std::to_string(info->player_count));
}

// In a fresh child: forget any socket the test process opened before the fork (it would belong
// to the host's namespace) and use the fake clock.
void StartChildSearch()
{
    NET_SearchReset();
    NET_SDL_ShutdownForTest();
    NET_SetQueryClockForTest(FakeClock);
}

// Steps for up to passes milliseconds of real time, or until count servers were reported.
bool StepFor(int passes, std::vector<std::string> *reports, size_t count = SIZE_MAX)
{
    bool running = true;
    for (int i = 0; i < passes && reports->size() < count; ++i) {
        running = NET_SearchStep(Collect, reports);
        SDL_Delay(1);
    }
    return running;
}

std::string Lines(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string &line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(NetQueryNamespaces, BroadcastReportsEveryServerOnceWithItsTime)
{
    TestNamespaces ns(true);
    if (!ns.ok()) {
        GTEST_SKIP() << kNoNamespaces;
    }
    auto servers = fixtures::StartLanServers(ns.servers(), 4, true, 3, 10000);
    std::string line;
    ASSERT_TRUE(servers->ReadLine(&line, 5000));
    ASSERT_EQ(line, "ready");

    NamespaceChild client(ns.client(), [](int out) {
        StartChildSearch();
        std::vector<std::string> reports;
        if (!NET_BeginLanSearch()) {
            WriteReport(out, std::string("no search: ") + NET_SearchError() + "\n");
            return 1;
        }
        const uint32_t start = fake_now;
        for (uint32_t broadcast = 0; broadcast < NET_QUERY_MAX_TRIES; ++broadcast) {
            fake_now = start + broadcast * (NET_QUERY_RESEND_MS + 1);
            NET_SearchStep(Collect, &reports);
            fake_now += 7; // every answer arrives 7 ms after its broadcast
            // The first broadcast brings the four servers; the later ones only repeats.
            StepFor(broadcast == 0 ? 3000 : 150, &reports, broadcast == 0 ? 4 : SIZE_MAX);
        }
        fake_now = start + 3 * (NET_QUERY_RESEND_MS + 1);
        bool running = NET_SearchStep(Collect, &reports);
        NetQueryTarget *lan = NET_TargetAt(0);
        WriteReport(out, Lines(reports) + "broadcasts " + std::to_string(lan->tries) +
                             (running ? " running" : " ended") +
                             (lan->phase == NET_PHASE_SILENT ? " silent" : " open") + "\n");
        return 0;
    });
    std::string report;
    ASSERT_EQ(client.Wait(20000, &report), 0) << report;
    EXPECT_EQ(report, "198.18.0.2:30000 ping 7 server 0 players 1\n"
                      "198.18.0.2:30001 ping 7 server 1 players 1\n"
                      "198.18.0.2:30002 ping 7 server 2 players 1\n"
                      "198.18.0.2:30003 ping 7 server 3 players 1\n"
                      "broadcasts 3 ended silent\n");
    std::string rest;
    EXPECT_EQ(servers->Wait(10000, &rest), 0);
    EXPECT_EQ(rest, "answered 3\n");
}

// A namespace whose only link is its loopback: no route leads anywhere else.
class LoneNamespaceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!ns.ok()) {
            GTEST_SKIP() << kNoNamespaces;
        }
    }
    // Runs fn in a child inside the namespace; its report, once it ended with status 0.
    std::string Run(const std::function<int(int out)> &fn)
    {
        NamespaceChild client(ns.client(), fn);
        std::string report;
        EXPECT_EQ(client.Wait(10000, &report), 0) << report;
        return report;
    }
    TestNamespaces ns{false};
};

TEST_F(LoneNamespaceTest, NoNetworkEndsTheSearchWithItsReasonAndTheProgramGoesOn)
{
    std::string report = Run([](int out) {
        StartChildSearch();
        std::vector<std::string> reports;
        for (int search = 0; search < 2; ++search) {
            bool begun = NET_BeginLanSearch();
            fake_now += 1000;
            bool running = NET_SearchStep(Collect, &reports);
            const char *error = NET_SearchError();
            WriteReport(out, std::string(begun ? "begun" : "not begun") +
                                 (running ? " running " : " ended ") +
                                 (error != nullptr ? error : "(no error)") + "\n");
            // Ended for good: a later step neither sends nor changes the answer.
            WriteReport(out,
                        NET_SearchStep(Collect, &reports) ? "again running\n" : "again ended\n");
        }
        return 0;
    });
    const std::string line = std::string("begun ended NET_SDL_SendPacket: Error transmitting "
                                         "packet: ") +
                             strerror(ENETUNREACH) + "\nagain ended\n";
    EXPECT_EQ(report, line + line);
}

TEST_F(LoneNamespaceTest, NoSocketToBeHadEndsTheSearchUntilOneCanBeOpened)
{
    std::string report = Run([](int out) {
        StartChildSearch();
        rlimit old_limit;
        getrlimit(RLIMIT_NOFILE, &old_limit);
        int lowest_free = dup(0);
        close(lowest_free);
        rlimit no_more = old_limit;
        no_more.rlim_cur = static_cast<rlim_t>(lowest_free); // no new descriptor can be had
        setrlimit(RLIMIT_NOFILE, &no_more);
        bool begun = NET_BeginLanSearch();
        std::string error = NET_SearchError() != nullptr ? NET_SearchError() : "(no error)";
        std::vector<std::string> reports;
        bool running = NET_SearchStep(Collect, &reports);
        setrlimit(RLIMIT_NOFILE, &old_limit);
        bool begun_later = NET_BeginLanSearch();
        WriteReport(out, std::string(begun ? "begun" : "not begun") + " " + error +
                             (running ? " running" : " ended") +
                             (begun_later && NET_SearchError() == nullptr ? "; later begun\n"
                                                                          : "; later failed\n"));
        return 0;
    });
    EXPECT_EQ(report,
              "not begun NET_SDL_InitClient: Unable to open a socket! ended; later begun\n");
}

TEST_F(LoneNamespaceTest, AListedServerThatCannotBeReachedIsGivenUpAlone)
{
    std::string report = Run([](int out) {
        StartChildSearch();
        fixtures::FakeUdpPeer master, server;
        setenv(NET_MASTER_SERVER_ENV, master.LoopbackText().c_str(), 1);
        std::vector<std::string> reports;
        if (!NET_BeginMasterSearch()) {
            return 1;
        }
        NET_SearchStep(Collect, &reports);
        std::string bytes;
        IPaddress from;
        master.Receive(&bytes, &from, 1000);
        // 198.18.9.9 has no route in this namespace: sending to it fails at once.
        master.Send(from, fixtures::MasterListDatagram({"198.18.9.9:5000", server.LoopbackText()}));
        for (int i = 0; i < 1000 && NET_TargetCount() < 3; ++i) {
            NET_SearchStep(Collect, &reports);
            SDL_Delay(1);
        }
        fake_now += 50;
        NET_SearchStep(Collect, &reports);
        fake_now += 50;
        NET_SearchStep(Collect, &reports);
        IPaddress client_address;
        if (server.Receive(&bytes, &client_address, 1000)) {
            fixtures::FakeServerInfo info;
            info.description = "reachable";
            server.Send(client_address, fixtures::ServerInfoDatagram(info));
        }
        fake_now += 5;
        StepFor(1000, &reports, 1);
        std::string phases;
        for (int i = 0; i < NET_TargetCount(); ++i) {
            phases += " " + std::to_string(NET_TargetAt(i)->phase);
        }
        WriteReport(out, Lines(reports) + "phases" + phases + "\n" +
                             (NET_SearchError() == nullptr ? "no error\n" : NET_SearchError()));
        return 0;
    });
    // Master answered (2), the unreachable server given up (3), the other answered (2).
    EXPECT_EQ(report.substr(report.find('\n') + 1), "phases 2 3 2\nno error\n");
    EXPECT_NE(report.find(" ping 5 reachable players 1\n"), std::string::npos) << report;
}

// Six servers answer the first search's broadcast while it is closed unread; the next search, on
// a network where they have gone, must list none of them.
TEST(NetQueryNamespaces, AnswersToAnEarlierSearchAreNotReadByTheNext)
{
    TestNamespaces ns(true);
    if (!ns.ok()) {
        GTEST_SKIP() << kNoNamespaces;
    }
    auto servers = fixtures::StartLanServers(ns.servers(), 6, false, 1, 10000);
    std::string line;
    ASSERT_TRUE(servers->ReadLine(&line, 5000));
    ASSERT_EQ(line, "ready");

    NamespaceChild client(ns.client(), [](int out) {
        StartChildSearch();
        std::vector<std::string> first, second;
        if (!NET_BeginLanSearch()) {
            return 1;
        }
        NET_SearchStep(Collect, &first); // the broadcast leaves; its answers are never read
        SDL_Delay(300);
        if (!NET_BeginLanSearch()) {
            return 1;
        }
        fake_now += NET_QUERY_SPACING_MS;
        StepFor(300, &second);
        WriteReport(out, "first read " + std::to_string(first.size()) + ", second listed " +
                             std::to_string(second.size()) + "\n" + Lines(second));
        return 0;
    });
    std::string report;
    ASSERT_EQ(client.Wait(10000, &report), 0) << report;
    EXPECT_EQ(report, "first read 0, second listed 0\n");
    std::string rest;
    EXPECT_EQ(servers->Wait(10000, &rest), 0);
    EXPECT_EQ(rest, "answered 1\n") << "the first broadcast was answered";
}

// A master in the server namespace lists its subnet's broadcast address beside a real server; a
// listener on the query port there counts what reaches it.
TEST(NetQueryNamespaces, AListedSubnetBroadcastIsNeverAsked)
{
    TestNamespaces ns(true);
    if (!ns.ok()) {
        GTEST_SKIP() << kNoNamespaces;
    }
    NamespaceChild peers(ns.servers(), [](int out) {
        fixtures::FakeUdpPeer master(2400), listener(2342), server(30000);
        if (!master.ok() || !listener.ok() || !server.ok()) {
            WriteReport(out, "not ready\n");
            return 1;
        }
        WriteReport(out, "ready\n");
        int broadcast_queries = 0, server_queries = 0;
        std::string bytes;
        IPaddress from;
        for (uint32_t start = SDL_GetTicks(); SDL_GetTicks() - start < 1500;) {
            if (master.Receive(&bytes, &from, 1) && bytes == fixtures::U16Bytes(2)) {
                master.Send(from, fixtures::MasterListDatagram(
                                      {"198.18.0.255:2342", "198.18.0.255", "198.18.0.2:30000"}));
            }
            broadcast_queries += listener.Receive(&bytes, &from, 0) ? 1 : 0;
            if (server.Receive(&bytes, &from, 0)) {
                ++server_queries;
                fixtures::FakeServerInfo info;
                info.description = "single";
                server.Send(from, fixtures::ServerInfoDatagram(info));
            }
        }
        WriteReport(out, "broadcast queries " + std::to_string(broadcast_queries) +
                             ", server queries " + std::to_string(server_queries) + "\n");
        return 0;
    });
    std::string line;
    ASSERT_TRUE(peers.ReadLine(&line, 5000));
    ASSERT_EQ(line, "ready");

    NamespaceChild client(ns.client(), [](int out) {
        StartChildSearch();
        setenv(NET_MASTER_SERVER_ENV, "198.18.0.2:2400", 1);
        std::vector<std::string> reports;
        if (!NET_BeginMasterSearch()) {
            return 1;
        }
        for (int i = 0; i < 1000 && NET_TargetAt(0)->phase != NET_PHASE_ANSWERED; ++i) {
            NET_SearchStep(Collect, &reports);
            SDL_Delay(1);
        }
        std::string targets;
        for (int i = 1; i < NET_TargetCount(); ++i) {
            targets += std::string(" ") + NET_AddressText(NET_TargetAt(i)->peer);
        }
        // Time for a query to each target, were there more than one.
        for (int i = 0; i < 4; ++i) {
            fake_now += NET_QUERY_SPACING_MS;
            StepFor(50, &reports);
        }
        WriteReport(out, "targets" + targets + "\n" + Lines(reports));
        return 0;
    });
    std::string report;
    ASSERT_EQ(client.Wait(10000, &report), 0) << report;
    EXPECT_EQ(report.substr(0, report.find('\n')), "targets 198.18.0.2:30000");
    EXPECT_NE(report.find("198.18.0.2:30000 ping 0 single"), std::string::npos) << report;
    std::string rest;
    EXPECT_EQ(peers.Wait(10000, &rest), 0);
    EXPECT_EQ(rest, "broadcast queries 0, server queries 1\n");
}

} // namespace
