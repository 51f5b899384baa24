/*
 * Tests the SDL UDP transport from text lookup to datagrams exchanged with a fake peer over
 * loopback. Lookups create records in one table shared by the whole module, so expected slots,
 * table sizes and pointer equality depend on the order of earlier lookups within a test. Where a
 * port matters, the tests set the arguments before they initialise the client or server, because
 * the port is picked up from there. The fixture shuts the transport down around each test, so none
 * of this state carries over.
 */
#include "net/net_sdl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/m_argv.h"
#include "tests/support/fixtures.h"
#include "tests/support/fake_udp.h"

namespace
{

constexpr int kFatal = fixtures::kFatalExit;

void NoGui()
{
    const char *args[] = {"setup", "-nogui"};
    M_SetArguments(2, args);
}

using fixtures::FakeUdpPeer;

// Every test starts from the transport's first use: no socket, empty table, port 2342.
class NetSdlTest : public ::testing::Test
{
  protected:
    // The arguments are replaced as well as the transport state, so that a "-port" from an earlier
    // test cannot change the default port here.
    void SetUp() override
    {
        const char *args[] = {"setup"};
        M_SetArguments(1, args);
        NET_SDL_ShutdownForTest();
    }
    void TearDown() override { NET_SDL_ShutdownForTest(); }
};

// Reports a failed lookup but still returns the null pointer, because gtest's fatal assertions
// work only in functions that return void. A caller that dereferences the result needs its own
// ASSERT.
NetAddress *Lookup(const char *text)
{
    NetAddress *addr = NET_SDL_LookupHost(text);
    EXPECT_NE(addr, nullptr) << text;
    return addr;
}

TEST_F(NetSdlTest, LookupTakesThePortAfterTheColonOrTheModulesPort)
{
    struct Case {
        const char *text;
        uint32_t host;
        int port;
    };
    const Case cases[] = {
        {"10.0.0.5:7000", 0x0A000005, 7000},
        {"10.0.0.5", 0x0A000005, 2342},
        {"10.0.0.5:70000", 0x0A000005, 70000 & 0xFFFF},
        {"10.0.0.5:", 0x0A000005, 0},
        {"10.0.0.5:12ab", 0x0A000005, 12},
        {"127.0.0.1:1", 0x7F000001, 1},
    };
    for (const Case &c : cases) {
        NetAddress *addr = Lookup(c.text);
        ASSERT_NE(addr, nullptr);
        EXPECT_EQ(NET_SDL_AddressHost(addr), c.host) << c.text;
        EXPECT_EQ(NET_SDL_AddressPort(addr), c.port) << c.text;
        EXPECT_EQ(addr->module, &NET_SDL_Transport);
        // A lookup takes no reference for its caller; code that wants to keep the record must
        // retain it.
        EXPECT_EQ(addr->refs, 0) << c.text;
    }
    // Without a host part there is no endpoint, even when a port is given.
    EXPECT_EQ(NET_SDL_LookupHost(":7000"), nullptr);
    EXPECT_EQ(NET_SDL_LookupHost(""), nullptr);
}

TEST_F(NetSdlTest, FormatLeavesOutOnlyTheProtocolsOwnPort)
{
    const char *args[] = {"setup", "-port", "2343"};
    M_SetArguments(3, args);
    ASSERT_TRUE(NET_SDL_InitClient());
    EXPECT_EQ(NET_SDL_Port(), 2343);
    struct Case {
        const char *text;
        const char *formatted;
    };
    const Case cases[] = {
        {"10.0.0.5:2342", "10.0.0.5"},
        {"10.0.0.5:2343", "10.0.0.5:2343"},
        {"10.0.0.5", "10.0.0.5:2343"}, // the "-port" value, which is not 2342
        {"192.168.200.255:65535", "192.168.200.255:65535"},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(NET_AddressText(Lookup(c.text)), c.formatted) << c.text;
    }
    char small[8];
    NET_SDL_FormatAddress(Lookup("10.0.0.5:2343"), small, sizeof(small));
    EXPECT_STREQ(small, "10.0.0.");
}

TEST_F(NetSdlTest, OneEndpointHasOneRecordAndTheTableDoublesWhenFull)
{
    // These lookups name three distinct endpoints, which take slots 0, 1 and 2. Host and port both
    // count towards identity.
    EXPECT_EQ(Lookup("10.0.0.1:1"), Lookup("10.0.0.1:1"));
    EXPECT_NE(Lookup("10.0.0.1:1"), Lookup("10.0.0.1:2"));
    EXPECT_NE(Lookup("10.0.0.1:1"), Lookup("10.0.0.2:1"));
    EXPECT_EQ(NET_SDL_AddressTableSize(), 16);

    std::vector<NetAddress *> records;
    for (int i = 0; i < 17; ++i) {
        std::string text = "10.0.1." + std::to_string(i) + ":2342";
        records.push_back(Lookup(text.c_str()));
    }
    // Three records came first, so the fourteenth of these fills the table.
    EXPECT_EQ(NET_SDL_AddressTableSize(), 32);
    // records[i] was given slot 3 + i, so records[13] is the seventeenth endpoint and the first
    // beyond the original 16 slots. Growth leaves earlier records where they were.
    EXPECT_EQ(NET_SDL_AddressSlot(records[13]), 16);
    EXPECT_EQ(NET_SDL_AddressSlot(records[0]), 3);

    // Freed by its last release, the slot goes to the next new endpoint before any growth.
    NET_AddressRetain(records[5]);
    NET_AddressRelease(records[5]);
    EXPECT_EQ(NET_SDL_AddressSlot(records[5]), -1);
    NetAddress *next = Lookup("10.0.2.1");
    // records[5] held slot 3 + 5 = 8, which is now the lowest free one.
    EXPECT_EQ(NET_SDL_AddressSlot(next), 8);
    EXPECT_EQ(NET_SDL_AddressTableSize(), 32);
}

TEST_F(NetSdlTest, SeventeenthEndpointOfAFreshTableLandsInSlotSixteen)
{
    NetAddress *last = nullptr;
    for (int i = 0; i < 17; ++i) {
        std::string text = "10.0.3." + std::to_string(i);
        last = Lookup(text.c_str());
    }
    EXPECT_EQ(NET_SDL_AddressTableSize(), 32);
    EXPECT_EQ(NET_SDL_AddressSlot(last), 16);
}

TEST_F(NetSdlTest, FreeingAnAddressNotInTheTableEndsTheProgram)
{
    // The block runs in a child process, so the argument change and the exit do not touch this
    // one. The marker line shows that the first free returned and that the second ended the
    // program; the anchored pattern rejects other output on stderr.
    EXPECT_EXIT(
        {
            NoGui();
            NetAddress *addr = Lookup("10.0.0.9");
            NET_SDL_FreeAddress(addr);
            fprintf(stderr, "first free done\n");
            NET_SDL_FreeAddress(addr);
        },
        ::testing::ExitedWithCode(kFatal),
        "^first free done\nNET_SDL_FreeAddress: Attempted to remove an unused address!\n\n$");
}

TEST_F(NetSdlTest, DatagramsTravelOverLoopbackAndOneSenderIsOneRecord)
{
    FakeUdpPeer peer;
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(NET_SDL_InitClient());
    NetAddress *peer_addr = Lookup(peer.LoopbackText().c_str());

    NetPacket *out = NET_PacketAlloc(0);
    // 13 is 0x000D and travels high byte first. The comparison below gives the length 2
    // explicitly, because the leading zero byte would otherwise end the string at once.
    NET_PacketPutU16(out, 13);
    ASSERT_TRUE(NET_SDL_SendPacket(peer_addr, out));
    NET_PacketRelease(out);
    std::string bytes;
    IPaddress client;
    ASSERT_TRUE(peer.Receive(&bytes, &client, 2000));
    EXPECT_EQ(bytes, std::string("\x00\x0D", 2));

    NetAddress *from = nullptr;
    NetPacket *in = nullptr;
    EXPECT_FALSE(NET_SDL_RecvPacket(&from, &in)); // nothing waits: no block, no error
    EXPECT_EQ(NET_LastError(), nullptr);

    ASSERT_TRUE(peer.Send(client, "hello"));
    // An empty datagram is a real arrival and must be told apart from "nothing waits".
    ASSERT_TRUE(peer.Send(client, ""));
    std::vector<NetPacket *> received;
    std::vector<NetAddress *> senders;
    // Receiving does not block, so the test polls with a pause of 1 ms and gives up after 2000
    // tries, roughly two seconds.
    for (int tries = 0; tries < 2000 && received.size() < 2; ++tries) {
        if (NET_SDL_RecvPacket(&from, &in)) {
            received.push_back(in);
            senders.push_back(from);
        } else {
            SDL_Delay(1);
        }
    }
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(senders[0], peer_addr);
    EXPECT_EQ(senders[1], peer_addr);
    // Receiving, like looking up, adds no reference to the sender's record.
    EXPECT_EQ(peer_addr->refs, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(received[0]->bytes), 5), "hello");
    EXPECT_EQ(received[0]->length, 5);
    EXPECT_EQ(received[0]->capacity, 5);
    EXPECT_EQ(received[1]->length, 0);
    EXPECT_EQ(received[1]->capacity, 256);
    for (NetPacket *packet : received) {
        NET_PacketRelease(packet);
    }
}

TEST_F(NetSdlTest, ServerInitBindsTheConfiguredPortAndReportsABusyOne)
{
    // The holder stays in scope to the end of the test, which keeps its port taken while the
    // server tries to bind it.
    FakeUdpPeer holder;
    ASSERT_TRUE(holder.ok());
    std::string port = std::to_string(holder.port());
    const char *args[] = {"setup", "-port", port.c_str()};
    M_SetArguments(3, args);
    NET_ClearError();
    EXPECT_FALSE(NET_SDL_InitServer());
    ASSERT_NE(NET_LastError(), nullptr);
    EXPECT_EQ(std::string(NET_LastError()), "NET_SDL_InitServer: Unable to bind to port " + port);
    // The failure leaves the program running, and the next try may open a socket.
    EXPECT_TRUE(NET_SDL_InitClient());
}

TEST_F(NetSdlTest, ServerInitListensOnThePortGivenWithPort)
{
    int free_port = 0;
    {
        FakeUdpPeer probe; // a port the system just handed out, free again once it closes
        ASSERT_TRUE(probe.ok());
        free_port = probe.port();
    }
    std::string port = std::to_string(free_port);
    const char *args[] = {"setup", "-port", port.c_str()};
    M_SetArguments(3, args);
    ASSERT_TRUE(NET_SDL_InitServer()) << NET_LastError();
    EXPECT_EQ(NET_SDL_Port(), free_port);

    FakeUdpPeer client;
    IPaddress server;
    ASSERT_EQ(SDLNet_ResolveHost(&server, "127.0.0.1", static_cast<Uint16>(free_port)), 0);
    ASSERT_TRUE(client.Send(server, "to the server"));
    NetAddress *from = nullptr;
    NetPacket *in = nullptr;
    bool received = false;
    // The datagram may not be readable straight after the send, so this polls with a limit instead
    // of trusting one call.
    for (int tries = 0; tries < 2000 && !received; ++tries) {
        received = NET_SDL_RecvPacket(&from, &in);
        if (!received) {
            SDL_Delay(1);
        }
    }
    ASSERT_TRUE(received);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(in->bytes), static_cast<size_t>(in->length)),
              "to the server");
    EXPECT_EQ(std::string(NET_AddressText(from)), client.LoopbackText());
    NET_PacketRelease(in);
}

TEST_F(NetSdlTest, SendingWithoutASocketIsAReportedError)
{
    // Clearing first ensures that the message checked below comes from this send. The packet still
    // belongs to the caller after a failure and is released here.
    NET_ClearError();
    NetPacket *packet = NET_PacketAlloc(0);
    EXPECT_FALSE(NET_SDL_SendPacket(Lookup("127.0.0.1:9"), packet));
    NET_PacketRelease(packet);
    ASSERT_NE(NET_LastError(), nullptr);
    EXPECT_STREQ(NET_LastError(),
                 "NET_SDL_SendPacket: Error transmitting packet: no socket is open");
}

} // namespace
