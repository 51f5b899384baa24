// How long a local-network search takes to list 500 servers that all answer one broadcast, beside
// a bare SDL2_net socket that sends the same broadcast and receives the same 500 answers. The
// servers run in a child process inside a network namespace made for the run, joined by a veth
// pair to a second one that this process enters for the search; nothing reaches the host's
// network. Run as root (namespaces need CAP_SYS_ADMIN).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_net.h>

#include "core/m_argv.h"
#include "net/net_query.h"
#include "tests/support/fake_udp.h"
#include "tests/support/netns_posix.h"

namespace
{

constexpr int server_count = 500;
constexpr int give_up_ms = 5000;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The baseline: one broadcast from a bare socket, then receive until every answer is in.
double BareBroadcast(int *received)
{
    UDPsocket socket = SDLNet_UDP_Open(0);
    UDPpacket *in = SDLNet_AllocPacket(1500);
    Uint8 query[2] = {0, 13};
    UDPpacket out = {};
    out.channel = -1;
    out.data = query;
    out.len = 2;
    out.maxlen = 2;
    SDLNet_ResolveHost(&out.address, nullptr, 2342);
    out.address.host = INADDR_BROADCAST;
    *received = 0;
    auto start = Clock::now();
    if (socket != nullptr && in != nullptr && SDLNet_UDP_Send(socket, -1, &out) == 1) {
        while (*received < server_count && MillisecondsSince(start) < give_up_ms) {
            *received += SDLNet_UDP_Recv(socket, in) > 0;
        }
    }
    double elapsed = MillisecondsSince(start);
    SDLNet_FreePacket(in);
    SDLNet_UDP_Close(socket);
    return elapsed;
}

void CountReport(NetAddress *, NetQueryData *, uint32_t, void *user_data)
{
    ++*static_cast<int *>(user_data);
}

// The search, stepped as fast as it can be, or with pause_ms between steps (the server
// browser's idle handler runs once a millisecond).
double LanSearch(int *reported, int pause_ms = 0)
{
    *reported = 0;
    auto start = Clock::now();
    if (!NET_BeginLanSearch()) {
        return 0;
    }
    while (*reported < server_count && MillisecondsSince(start) < give_up_ms &&
           NET_SearchStep(CountReport, reported)) {
        if (pause_ms > 0) {
            SDL_Delay(static_cast<Uint32>(pause_ms));
        }
    }
    return MillisecondsSince(start);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Datagrams the kernel of this namespace dropped for want of room in a socket's receive buffer.
long ReceiveBufferDrops()
{
    FILE *snmp = fopen("/proc/net/snmp", "r");
    if (snmp == nullptr) {
        return -1;
    }
    char names[512], values[512];
    long drops = -1;
    while (fgets(names, sizeof(names), snmp) != nullptr &&
           fgets(values, sizeof(values), snmp) != nullptr) {
        if (strncmp(names, "Udp: ", 5) != 0) {
            continue;
        }
        // Udp: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors ...
        long in, no_ports, errors, out;
        sscanf(values, "Udp: %ld %ld %ld %ld %ld", &in, &no_ports, &errors, &out, &drops);
        break;
    }
    fclose(snmp);
    return drops;
}

// Each round: the bare broadcast, then the search, both answered by all 500 servers. Medians,
// because one datagram lost to the kernel costs either side a whole resend interval.
void BM_LanSearch500Servers(benchmark::State &state)
{
    const int pause_ms = static_cast<int>(state.range(0));
    // One unmeasured round first: the neighbour entry, the first socket and the first pages of
    // every table are made then, not in the first measured round.
    int warm = 0;
    SDL_Delay(60);
    BareBroadcast(&warm);
    SDL_Delay(60);
    LanSearch(&warm);

    std::vector<double> bare_times, search_times;
    int fewest_bare = server_count, fewest_reported = server_count;
    long drops_before = ReceiveBufferDrops();
    for (auto _ : state) {
        // Past the request spacing, so that the search's broadcast leaves at its first step.
        SDL_Delay(60);
        int received = 0, reported = 0;
        double bare = BareBroadcast(&received);
        SDL_Delay(60);
        double search = LanSearch(&reported, pause_ms);
        state.SetIterationTime(search / 1000.0);
        bare_times.push_back(bare);
        search_times.push_back(search);
        fewest_bare = std::min(fewest_bare, received);
        fewest_reported = std::min(fewest_reported, reported);
    }
    long kernel_drops = ReceiveBufferDrops() - drops_before;
    if (pause_ms == 0 && fewest_reported < server_count) {
        state.SkipWithError("the search did not list every server");
    }
    state.counters["search_median_ms"] = Median(search_times);
    state.counters["bare_median_ms"] = Median(bare_times);
    state.counters["ratio"] = Median(search_times) / Median(bare_times);
    state.counters["fewest_reported"] = fewest_reported;
    state.counters["fewest_bare_received"] = fewest_bare;
    state.counters["kernel_drops"] = static_cast<double>(kernel_drops);
}

BENCHMARK(BM_LanSearch500Servers)
    ->ArgName("pause_ms")
    ->Arg(0)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// At the browser's pace: shows what the kernel's default receive buffer holds of a burst.
BENCHMARK(BM_LanSearch500Servers)
    ->ArgName("pause_ms")
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const char *args[] = {"fenlow-setup"};
    M_SetArguments(1, args);
    fixtures::TestNamespaces ns(true);
    if (!ns.ok()) {
        fprintf(stderr, "network namespaces cannot be made here (run as root, with iproute2)\n");
        return 1;
    }
    fixtures::NamespaceChild servers(ns.servers(), [](int out) {
        fixtures::ServeLanQueries(server_count, 30000, false, 1000, 300000, [out](bool ready) {
            fixtures::WriteReport(out, ready ? "ready\n" : "not ready\n");
        });
        return 0;
    });
    std::string line;
    int home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (!servers.ReadLine(&line, 10000) || line != "ready" || home < 0 ||
        !fixtures::EnterNamespace(ns.client())) {
        fprintf(stderr, "the fake servers did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setns(home, CLONE_NEWNET);
    close(home);
    return 0;
}
