/*
 * Checks the two readers that decode what a server sends: the list of protocol names and the full
 * query record that ends with such a list. Table tests fix which inputs count as whole, which
 * fields are already set when a record breaks off, and how texts are filtered. The fuzz test then
 * feeds both readers random and damaged datagrams through ReadBoth and checks only bounds and
 * permitted values, not the decoded content. Texts in NetQueryData point into the packet, so they
 * are checked before it is released.
 */
#include "net/net_proto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/fake_udp.h"

namespace
{

using fixtures::FakeServerInfo;
using fixtures::ServerInfoRecord;

NetPacket *PacketOf(const std::string &bytes)
{
    NetPacket *packet = NET_PacketAlloc(static_cast<int32_t>(bytes.size()));
    memcpy(packet->bytes, bytes.data(), bytes.size());
    packet->length = static_cast<int32_t>(bytes.size());
    return packet;
}

// Builds the part of a protocol list after its count byte: each name followed by a zero. The
// callers put the count in front themselves, so it can disagree with the names.
std::string Names(std::initializer_list<std::string> names)
{
    std::string bytes;
    for (const std::string &name : names) {
        bytes += name + '\0';
    }
    return bytes;
}

TEST(NetProto, ProtocolListMatchesTheKnownNameExactlyAndOnlyWhenWhole)
{
    struct Case {
        const char *name;
        std::string bytes;
        int expected;
    };
    // One matching name is enough wherever it stands, but only if all the names counted can be
    // read: with a count of 3 and two names, the known one no longer helps. With a count of 0 the
    // name that follows is not looked at.
    const Case cases[] = {
        {"known alone", "\x01" + Names({"TALLOWINE_VORN_0"}), NET_PROTOCOL_VORN_0},
        {"unknown then known", "\x02" + Names({"OTHER", "TALLOWINE_VORN_0"}), NET_PROTOCOL_VORN_0},
        {"known then unknown", "\x02" + Names({"TALLOWINE_VORN_0", "OTHER"}), NET_PROTOCOL_VORN_0},
        {"known twice", "\x02" + Names({"TALLOWINE_VORN_0", "TALLOWINE_VORN_0"}),
         NET_PROTOCOL_VORN_0},
        {"third name missing", "\x03" + Names({"TALLOWINE_VORN_0", "OTHER"}), NET_PROTOCOL_UNKNOWN},
        {"last name unended", "\x02" + Names({"TALLOWINE_VORN_0"}) + "OTH", NET_PROTOCOL_UNKNOWN},
        {"count 0", std::string("\x00", 1) + Names({"TALLOWINE_VORN_0"}), NET_PROTOCOL_UNKNOWN},
        {"no count", "", NET_PROTOCOL_UNKNOWN},
        {"lower case", "\x01" + Names({"tallowine_vorn_0"}), NET_PROTOCOL_UNKNOWN},
        {"prefix only", "\x01" + Names({"TALLOWINE_VORN"}), NET_PROTOCOL_UNKNOWN},
        {"longer name", "\x01" + Names({"TALLOWINE_VORN_00"}), NET_PROTOCOL_UNKNOWN},
        {"unknown only", "\x01" + Names({"OTHER"}), NET_PROTOCOL_UNKNOWN},
    };
    for (const Case &c : cases) {
        NetPacket *packet = PacketOf(c.bytes);
        EXPECT_EQ(NET_ReadProtocolList(packet), c.expected) << c.name;
        NET_PacketRelease(packet);
    }
}

TEST(NetProto, QueryDataDecodesEveryFieldWithCleanTexts)
{
    FakeServerInfo info;
    info.version = "Vorn 7.0.0\x01";
    info.game_state = 1;
    info.player_count = 3;
    // Above 127, so a reader that took this byte as signed would give -56.
    info.player_limit = 200;
    info.game_mode = 2;
    info.game_mission = 4;
    info.description = "Fen\thall\xC3 two\nlines";
    NetPacket *packet = PacketOf(ServerInfoRecord(info));
    NetQueryData data = {};
    ASSERT_TRUE(NET_ReadQueryData(packet, &data));
    EXPECT_STREQ(data.version_text, "Vorn 7.0.0");
    EXPECT_EQ(data.game_state, 1);
    EXPECT_EQ(data.player_count, 3);
    EXPECT_EQ(data.player_limit, 200);
    EXPECT_EQ(data.game_mode, 2);
    EXPECT_EQ(data.game_mission, 4);
    EXPECT_STREQ(data.description_text, "Fenhall two\nlines");
    EXPECT_EQ(data.protocol_id, NET_PROTOCOL_VORN_0);
    // The protocol list is part of the record too, so nothing may be left over.
    EXPECT_EQ(packet->cursor, packet->length);
    NET_PacketRelease(packet);
}

TEST(NetProto, QueryDataFailsOnlyWhenATextOrAByteIsMissing)
{
    const std::string whole = ServerInfoRecord(FakeServerInfo{});
    // The offsets follow the default record: "7.0.0" and its zero end at 6, the five single bytes
    // at 11, "Fen hall" and its zero at 20, and the protocol list fills the rest. They hold only
    // while FakeServerInfo keeps these default texts.
    const size_t version_end = strlen("7.0.0") + 1;
    const size_t bytes_end = version_end + 5;
    const size_t description_end = bytes_end + strlen("Fen hall") + 1;
    struct Case {
        const char *name;
        std::string bytes;
        bool ok;
        int protocol;
    };
    // A missing or cut protocol list does not fail the record; it only makes the protocol unknown.
    // The id is already set to unknown once the five bytes are read, before the description, which
    // is why the two description failures differ from the earlier ones.
    const Case cases[] = {
        {"whole record", whole, true, NET_PROTOCOL_VORN_0},
        {"empty datagram", "", false, -1},
        {"version unended", "7.0", false, -1},
        {"ends inside the five bytes", whole.substr(0, version_end + 3), false, -1},
        {"ends right after the five bytes", whole.substr(0, bytes_end), false,
         NET_PROTOCOL_UNKNOWN},
        {"description unended", whole.substr(0, bytes_end + 3), false, NET_PROTOCOL_UNKNOWN},
        {"no protocol list", whole.substr(0, description_end), true, NET_PROTOCOL_UNKNOWN},
        {"protocol list cut", whole.substr(0, whole.size() - 1), true, NET_PROTOCOL_UNKNOWN},
    };
    for (const Case &c : cases) {
        NetPacket *packet = PacketOf(c.bytes);
        NetQueryData data = {};
        // A value put in beforehand, to show in which failures the reader never got as far as the
        // id.
        data.protocol_id = -1;
        EXPECT_EQ(NET_ReadQueryData(packet, &data), c.ok) << c.name;
        EXPECT_EQ(data.protocol_id, c.protocol) << c.name;
        NET_PacketRelease(packet);
    }
}

// Every string a reader hands out must lie wholly inside the packet, end before its length, and
// (for the record's texts) hold only what the filter lets through.
void ExpectInside(const NetPacket *packet, const char *text, bool clean)
{
    // A text that was never reached is still null from the caller's initialiser, which is a valid
    // outcome.
    if (text == nullptr) {
        return;
    }
    const char *begin = reinterpret_cast<const char *>(packet->bytes);
    const char *end = begin + packet->length;
    ASSERT_GE(text, begin);
    ASSERT_LT(text, end);
    // The search is limited to the bytes left in the packet, so an unended string is reported here
    // instead of being read past its end.
    const char *zero = static_cast<const char *>(memchr(text, 0, static_cast<size_t>(end - text)));
    ASSERT_NE(zero, nullptr);
    for (const char *c = text; clean && c < zero; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        ASSERT_TRUE((byte >= 0x20 && byte <= 0x7E) || byte == '\n') << int(byte);
    }
}

void ReadBoth(const std::string &datagram)
{
    NetPacket *packet = PacketOf(datagram);
    NetQueryData data = {};
    // The result is ignored because damaged input may succeed or fail; the checks below must hold
    // either way.
    NET_ReadQueryData(packet, &data);
    ASSERT_LE(packet->cursor, packet->length);
    // A record that breaks off early leaves the id at the 0 from the initialiser, so this also
    // relies on 0 being one of the two values.
    ASSERT_TRUE(data.protocol_id == NET_PROTOCOL_VORN_0 ||
                data.protocol_id == NET_PROTOCOL_UNKNOWN);
    ExpectInside(packet, data.version_text, true);
    ExpectInside(packet, data.description_text, true);
    NET_PacketRelease(packet);

    // A fresh packet is needed: the first reader has moved the cursor and may have filtered texts
    // in place.
    packet = PacketOf(datagram);
    int protocol = NET_ReadProtocolList(packet);
    ASSERT_TRUE(protocol == NET_PROTOCOL_VORN_0 || protocol == NET_PROTOCOL_UNKNOWN);
    ASSERT_LE(packet->cursor, packet->length);
    NET_PacketRelease(packet);
}

// Random datagrams and mutations of valid ones (bytes flipped, cut short, zeros removed or
// inserted, counts raised). Each packet's storage is exactly its datagram, so the sanitizer build
// stops at the first byte read past it. Bounded: a fixed seed and count.
TEST(NetProtoFuzz, ReadersSurviveRandomAndMutatedDatagrams)
{
    std::mt19937 random(20261220);
    // Gives 0 to n - 1, and 0 for n = 0, where the remainder would be undefined.
    auto below = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(random() % n); };
    FakeServerInfo rich;
    rich.protocols = {"OTHER", "TALLOWINE_VORN_0", "X"};
    const std::vector<std::string> seeds = {
        ServerInfoRecord(FakeServerInfo{}), ServerInfoRecord(rich),
        "\x02" + Names({"TALLOWINE_VORN_0", "Z"}), std::string("\x00", 1)};
    constexpr int rounds = 20000;
    for (int round = 0; round < rounds; ++round) {
        std::string datagram;
        if (round % 4 == 0) {
            datagram.resize(below(80));
            // About a third of the bytes are zero outright, a sixth take any value and half lie
            // between 0 and 7.
            for (char &c : datagram) {
                // Mostly small values and zeros, so that counts and ends occur often.
                c = static_cast<char>(below(3) == 0 ? 0 : below(4) == 0 ? below(256) : below(8));
            }
        } else {
            datagram = seeds[below(seeds.size())];
            // One to four edits. A cut or an erase can empty the datagram, and then there is no
            // position left to edit.
            for (size_t edits = 1 + below(4); edits > 0 && !datagram.empty(); --edits) {
                size_t at = below(datagram.size());
                switch (below(5)) {
                case 0:
                    datagram[at] = static_cast<char>(random());
                    break;
                case 1:
                    datagram.resize(at);
                    break;
                case 2:
                    datagram.erase(at, 1);
                    break;
                case 3:
                    datagram.insert(at, 1, '\0');
                    break;
                default:
                    // In the place of a count this claims 255 names, far more than the datagram
                    // holds.
                    datagram[at] = static_cast<char>(0xFF);
                    break;
                }
            }
        }
        ReadBoth(datagram);
        // A failed ASSERT inside ReadBoth only leaves that function, so the loop has to stop
        // itself; the round number and the fixed seed let the case be repeated.
        if (HasFatalFailure()) {
            FAIL() << "round " << round << ", datagram of " << datagram.size() << " bytes";
        }
    }
}

} // namespace
