/*
 * Checks the packet buffer byte by byte: writes add at the length and leave the cursor alone,
 * while reads start at the cursor and must stop at the length. PacketOf fills a packet directly,
 * so the read tests do not depend on the write functions, and BytesOf turns the written part back
 * into a string. The integer and text tests run tables whose entries give the input, the result
 * and the cursor afterwards.
 */
#include "net/net_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// A packet holding exactly these bytes (capacity = length, so a read past them is caught by the
// sanitizer build).
NetPacket *PacketOf(const std::string &bytes)
{
    // An empty string asks for 0 and so gets the default 256 bytes; in that case only the length
    // of 0 stops a read.
    NetPacket *packet = NET_PacketAlloc(static_cast<int32_t>(bytes.size()));
    memcpy(packet->bytes, bytes.data(), bytes.size());
    // The bytes went straight into the storage, so the length has to be set by hand; left at 0, it
    // would make the integer reads fail.
    packet->length = static_cast<int32_t>(bytes.size());
    return packet;
}

std::string BytesOf(const NetPacket *packet)
{
    // The length is passed on because packets hold zero bytes; a string built from the pointer
    // alone would end at the first one.
    return std::string(reinterpret_cast<const char *>(packet->bytes),
                       static_cast<size_t>(packet->length));
}

TEST(NetPacket, AllocGivesTheCapacityAskedForOr256)
{
    for (auto [asked, capacity] : {std::pair{0, 256}, {1, 1}, {10, 10}, {1500, 1500}}) {
        NetPacket *packet = NET_PacketAlloc(asked);
        EXPECT_EQ(packet->capacity, capacity) << asked;
        EXPECT_EQ(packet->length, 0);
        EXPECT_EQ(packet->cursor, 0);
        NET_PacketRelease(packet);
    }
}

TEST(NetPacket, WritesGrowTheStorageByDoublingAndKeepEveryByte)
{
    NetPacket *packet = NET_PacketAlloc(1);
    // Four bytes do not fit in one, so the capacity doubles twice, from 1 to 2 to 4.
    NET_PacketPutU32(packet, 0xDEADBEEF);
    EXPECT_EQ(packet->capacity, 4);
    EXPECT_EQ(BytesOf(packet), std::string("\xDE\xAD\xBE\xEF", 4));

    NET_PacketPutU8(packet, 0x1FF); // only the low 8 bits
    EXPECT_EQ(packet->capacity, 8);
    NET_PacketPutU16(packet, 0xABCD1234);
    // Two letters and the closing zero bring the length from 7 to 10, so the storage doubles from
    // 8 to 16. The empty text after it still adds its zero, the eleventh byte.
    NET_PacketPutText(packet, "hi");
    NET_PacketPutText(packet, "");
    EXPECT_EQ(packet->capacity, 16);
    EXPECT_EQ(BytesOf(packet), std::string("\xDE\xAD\xBE\xEF\xFF\x12\x34hi\0\0", 11));
    EXPECT_EQ(packet->cursor, 0);
    NET_PacketRelease(packet);
}

struct IntegerCase {
    const char *name;
    std::string bytes;
    bool (*read)(NetPacket *, int64_t *);
    bool ok;
    // Wide enough for uint32_t and int32_t results alike; 0xFF000001 would not fit in 32 signed
    // bits.
    int64_t value;
    int32_t cursor_after;
};

// Runs one read into a result holding 77 beforehand, so that a failed read shows it left it.
template <typename T, bool (*Read)(NetPacket *, T *)> bool Widen(NetPacket *packet, int64_t *out)
{
    T value = 77;
    bool ok = Read(packet, &value);
    *out = value;
    return ok;
}

TEST(NetPacket, IntegerReadsAreBigEndianAndNeverPassTheLength)
{
    // Widen gives readers with two different result types one signature, so that a single table
    // can hold them all.
    const auto u8 = Widen<uint32_t, NET_PacketGetU8>;
    const auto s8 = Widen<int32_t, NET_PacketGetS8>;
    const auto u16 = Widen<uint32_t, NET_PacketGetU16>;
    const auto s16 = Widen<int32_t, NET_PacketGetS16>;
    const auto u32 = Widen<uint32_t, NET_PacketGetU32>;
    const auto s32 = Widen<int32_t, NET_PacketGetS32>;
    // The same bytes are read signed and unsigned: FF FE is 65534, or 65534 - 65536 = -2. Inputs
    // with a zero byte need an explicit length, since a plain literal would end there. The short
    // inputs expect 77 and cursor 0, so a failed read may not consume the bytes it did find.
    const IntegerCase cases[] = {
        {"u8", "\xFF", u8, true, 255, 1},
        {"s8 sign-extends", "\xFF", s8, true, -1, 1},
        {"s8 positive", "\x7F", s8, true, 127, 1},
        {"u16", "\x12\x34", u16, true, 0x1234, 2},
        {"s16 of 0x1234", "\x12\x34", s16, true, 4660, 2},
        {"s16 of FF FE", "\xFF\xFE", s16, true, -2, 2},
        {"u16 of FF FE", "\xFF\xFE", u16, true, 65534, 2},
        {"s16 lowest", std::string("\x80\x00", 2), s16, true, -32768, 2},
        {"u32", "\x01\x02\x03\x04", u32, true, 0x01020304, 4},
        {"u32 high bit", std::string("\xFF\x00\x00\x01", 4), u32, true, 0xFF000001, 4},
        {"s32", "\xFF\xFF\xFF\xFE", s32, true, -2, 4},
        {"u8 of nothing", "", u8, false, 77, 0},
        {"u16 of one byte", "\x01", u16, false, 77, 0},
        {"s16 of one byte", "\x01", s16, false, 77, 0},
        {"u32 of three bytes", "\x01\x02\x03", u32, false, 77, 0},
        {"s32 of three bytes", "\x01\x02\x03", s32, false, 77, 0},
    };
    for (const IntegerCase &c : cases) {
        NetPacket *packet = PacketOf(c.bytes);
        int64_t value = 0;
        EXPECT_EQ(c.read(packet, &value), c.ok) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(packet->cursor, c.cursor_after) << c.name;
        NET_PacketRelease(packet);
    }
}

TEST(NetPacket, FailedReadLeavesResultAndCursorForAShorterReadToSucceed)
{
    NetPacket *packet = PacketOf("\x0A\x0B\x0C");
    uint32_t value = 99;
    EXPECT_FALSE(NET_PacketGetU32(packet, &value));
    EXPECT_EQ(value, 99u);
    EXPECT_EQ(packet->cursor, 0);
    // Two of the three bytes go here, which leaves one, too few for the signed read below.
    EXPECT_TRUE(NET_PacketGetU16(packet, &value));
    EXPECT_EQ(value, 0x0A0Bu);
    EXPECT_EQ(packet->cursor, 2);
    int32_t signed_value = 5;
    EXPECT_FALSE(NET_PacketGetS16(packet, &signed_value));
    EXPECT_EQ(signed_value, 5);
    EXPECT_EQ(packet->cursor, 2);
    NET_PacketRelease(packet);
}

TEST(NetPacket, TextReadsPointIntoThePacketOrConsumeAnUnendedRest)
{
    struct Case {
        const char *name;
        std::string bytes;
        bool clean;
        const char *expected; // nullptr: no string
        int32_t cursor_after;
    };
    // The cursor counts bytes as they arrived, not as they were kept: "clean filter" keeps four
    // characters but moves by 7, past the zero. Some literals are split because a hex escape would
    // otherwise swallow a following b or c.
    const Case cases[] = {
        {"plain", std::string("ab\0cd", 5), false, "ab", 3},
        {"empty string", std::string("\0", 1), false, "", 1},
        {"no zero", "ab", false, nullptr, 2},
        {"nothing left", "", false, nullptr, 0},
        {"raw keeps control bytes", std::string("a\x07\xE9\0", 4), false, "a\x07\xE9", 4},
        {"clean filter",
         std::string("a\x07"
                     "b\n\xE9"
                     "c\0",
                     7),
         true, "ab\nc", 7},
        {"clean of tab and 0xC3", std::string("x\ty\xC3z\0", 6), true, "xyz", 6},
        {"clean keeps space and tilde", std::string(" ~\0", 3), true, " ~", 3},
        {"clean of only control bytes", std::string("\x01\x7F\0", 3), true, "", 3},
        {"clean with no zero", "ab\x07", true, nullptr, 3},
    };
    for (const Case &c : cases) {
        NetPacket *packet = PacketOf(c.bytes);
        const char *text = c.clean ? NET_PacketGetCleanText(packet) : NET_PacketGetText(packet);
        if (c.expected == nullptr) {
            EXPECT_EQ(text, nullptr) << c.name;
        } else {
            ASSERT_NE(text, nullptr) << c.name;
            EXPECT_STREQ(text, c.expected) << c.name;
            EXPECT_GE(text, reinterpret_cast<const char *>(packet->bytes)) << c.name;
            EXPECT_LT(text, reinterpret_cast<const char *>(packet->bytes + packet->length))
                << c.name;
        }
        EXPECT_EQ(packet->cursor, c.cursor_after) << c.name;
        NET_PacketRelease(packet);
    }
}

TEST(NetPacket, CleanTextFiltersOnlyItsOwnString)
{
    // The filter closes gaps inside the packet itself, so it could damage what follows. The first
    // string ends at the fourth byte, and the 01 after it must still be there for the raw read.
    NetPacket *packet = PacketOf(std::string("a\x01"
                                             "b\0\x01"
                                             "c\0",
                                             7));
    EXPECT_STREQ(NET_PacketGetCleanText(packet), "ab");
    EXPECT_STREQ(NET_PacketGetText(packet), "\x01"
                                            "c");
    NET_PacketRelease(packet);
}

TEST(NetPacket, CloneCopiesTheWrittenBytesWithTheirLengthAsCapacity)
{
    NetPacket *source = NET_PacketAlloc(0);
    NET_PacketPutText(source, "vorn");
    uint32_t ignored;
    // Moves the source's cursor to 1, so that the clone's cursor of 0 shows it was not copied.
    NET_PacketGetU8(source, &ignored);
    NetPacket *copy = NET_PacketClone(source);
    EXPECT_EQ(copy->capacity, 5);
    EXPECT_EQ(copy->cursor, 0);
    EXPECT_EQ(BytesOf(copy), BytesOf(source));
    EXPECT_NE(copy->bytes, source->bytes);
    NET_PacketRelease(copy);
    NET_PacketRelease(source);

    // The clone asks for the length, not the source's capacity of 8; a length of 0 then gives the
    // default 256.
    NetPacket *empty = NET_PacketAlloc(8);
    NetPacket *empty_copy = NET_PacketClone(empty);
    EXPECT_EQ(empty_copy->capacity, 256);
    EXPECT_EQ(empty_copy->length, 0);
    NET_PacketRelease(empty_copy);
    NET_PacketRelease(empty);
}

} // namespace
