/*
 * Tests the network context, which spreads sending, receiving and address lookup over the
 * transport modules added to it. Two stub transports take the place of real ones and record what
 * reaches them, so the tests can see which module was asked and how often an address was freed.
 * Modules are asked in the order they were added, and addresses handed out carry a reference that
 * the receiver must release. The text of the last network error is checked at the end, apart from
 * any context.
 */
#include "net/net_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/m_argv.h"
#include "tests/support/fixtures.h"

namespace
{

constexpr int kFatal = fixtures::kFatalExit;

// Called inside the death test's statement, which runs in a child process, so the arguments of the
// test program itself stay unchanged.
void NoGui()
{
    const char *args[] = {"setup", "-nogui"};
    M_SetArguments(2, args);
}

// Two stand-in transports: each resolves one text and delivers queued datagrams from one
// address, and records what it was asked to send.
struct StubState {
    const char *name;
    NetAddress address;
    int frees = 0;
    // Holds the pointers themselves and not copies, so a test can check that the very same address
    // object was passed on.
    std::vector<NetAddress *> sent_to;
    // Number of datagrams still to be delivered; each successful Recv takes one away.
    int waiting = 0;
};
StubState stub_a{"a", {}, 0, {}, 0};
StubState stub_b{"b", {}, 0, {}, 0};

// A NetModule is a set of plain function pointers with no argument for state. Making the state a
// template parameter gives each stub its own functions, bound to its own StubState.
template <StubState &S> struct Stub {
    static bool Init() { return true; }
    static bool Send(NetAddress *addr, NetPacket *)
    {
        S.sent_to.push_back(addr);
        return true;
    }
    static bool Recv(NetAddress **addr, NetPacket **packet)
    {
        // With nothing waiting, both output pointers stay untouched and the context goes on to the
        // next module.
        if (S.waiting == 0) {
            return false;
        }
        --S.waiting;
        *addr = &S.address;
        *packet = NET_PacketAlloc(0);
        return true;
    }
    static void Text(NetAddress *, char *buffer, int size) { snprintf(buffer, size, "%s", S.name); }
    static void Free(NetAddress *) { ++S.frees; }
    static NetAddress *Resolve(const char *text)
    {
        // Both stubs answer to "both", which makes the order of asking visible.
        return std::string(text) == S.name || std::string(text) == "both" ? &S.address : nullptr;
    }
    static NetModule module;
};
// Init fills the first two slots, as both take a function of that form.
template <StubState &S> NetModule Stub<S>::module = {Init, Init, Send, Recv, Text, Free, Resolve};

NetModule &module_a = Stub<stub_a>::module;
NetModule &module_b = Stub<stub_b>::module;

class NetContextTest : public ::testing::Test
{
  protected:
    // The stubs are globals shared by all tests here, so counts and records from the test before
    // must go. Assigning a fresh address also sets its reference count to zero.
    void SetUp() override
    {
        for (StubState *s : {&stub_a, &stub_b}) {
            s->address = NetAddress{s == &stub_a ? &module_a : &module_b, 0, nullptr};
            s->frees = 0;
            s->sent_to.clear();
            s->waiting = 0;
        }
        context = NET_CreateContext();
        // stub_a has to be added first: the resolve test expects it to answer before stub_b.
        NET_AddModule(context, &module_a);
        NET_AddModule(context, &module_b);
    }
    NetContext *context = nullptr;
};

TEST_F(NetContextTest, ResolveAsksModulesInOrderAndHandsOutOneReference)
{
    // The first answer ends the search. The stub returns its address with a count of 0, and the
    // context adds the single reference that the caller then owns.
    EXPECT_EQ(NET_ContextResolve(context, "both"), &stub_a.address);
    EXPECT_EQ(stub_a.address.refs, 1);
    EXPECT_EQ(NET_ContextResolve(context, "b"), &stub_b.address);
    EXPECT_EQ(stub_b.address.refs, 1);
    EXPECT_EQ(NET_ContextResolve(context, "neither"), nullptr);
    EXPECT_STREQ(NET_AddressText(&stub_b.address), "b");
}

TEST_F(NetContextTest, ReceiveTakesTheFirstModuleWithADatagramAndRetainsItsSender)
{
    NetAddress *from = nullptr;
    NetPacket *packet = nullptr;
    EXPECT_FALSE(NET_ContextReceive(context, &from, &packet));
    // Only the second module has a datagram, so the context must pass over the empty first one.
    stub_b.waiting = 1;
    ASSERT_TRUE(NET_ContextReceive(context, &from, &packet));
    EXPECT_EQ(from, &stub_b.address);
    EXPECT_EQ(stub_b.address.refs, 1);
    NET_PacketRelease(packet);
    // Drops the one reference that receiving added, so the count reaches zero and the owning
    // module's Free runs.
    NET_AddressRelease(from);
    EXPECT_EQ(stub_b.frees, 1);
}

TEST_F(NetContextTest, BroadcastGoesThroughEveryModuleToTheBroadcastAddress)
{
    NetPacket *packet = NET_PacketAlloc(0);
    EXPECT_TRUE(NET_ContextBroadcast(context, packet));
    EXPECT_EQ(stub_a.sent_to, std::vector<NetAddress *>{&net_broadcast_addr});
    EXPECT_EQ(stub_b.sent_to, std::vector<NetAddress *>{&net_broadcast_addr});
    // A send to a single address needs no context: it goes through the module stored in the
    // address, here stub_b's.
    EXPECT_TRUE(NET_AddressSend(&stub_b.address, packet));
    EXPECT_EQ(stub_b.sent_to.back(), &stub_b.address);
    NET_PacketRelease(packet);
}

TEST_F(NetContextTest, ReleaseFreesAtTheLastReferenceAndIgnoresNull)
{
    // Two references need two releases; Free runs at the second and not before.
    NET_AddressRetain(&stub_a.address);
    NET_AddressRetain(&stub_a.address);
    NET_AddressRelease(&stub_a.address);
    EXPECT_EQ(stub_a.frees, 0);
    NET_AddressRelease(&stub_a.address);
    EXPECT_EQ(stub_a.frees, 1);
    NET_AddressRetain(nullptr);
    NET_AddressRelease(nullptr);
}

TEST_F(NetContextTest, SeventeenthModuleEndsTheProgram)
{
    // SetUp has already added two modules, so the loop starts at 2 and fills the context to its
    // limit of sixteen. The line printed before the last call is part of the expected output,
    // which shows that the program ended at the seventeenth module and not earlier.
    EXPECT_EXIT(
        {
            NoGui();
            for (int i = 2; i < NET_MAX_MODULES; ++i) {
                NET_AddModule(context, &module_a);
            }
            fprintf(stderr, "sixteen added\n");
            NET_AddModule(context, &module_a);
        },
        ::testing::ExitedWithCode(kFatal),
        "^sixteen added\nNET_AddModule: No more modules for context\n\n$");
}

TEST(NetError, KeepsTheLastReportedTextUntilCleared)
{
    // The error text is kept globally, so one left by an earlier test has to be cleared before the
    // first check. A new report replaces the old text instead of adding to it.
    NET_ClearError();
    EXPECT_EQ(NET_LastError(), nullptr);
    NET_SetError("NET_X: first %i", 1);
    NET_SetError("NET_X: second %s", "two");
    ASSERT_NE(NET_LastError(), nullptr);
    EXPECT_STREQ(NET_LastError(), "NET_X: second two");
    NET_ClearError();
    EXPECT_EQ(NET_LastError(), nullptr);
}

} // namespace
