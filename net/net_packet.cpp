// Packet buffers on zone memory. Reads check the remaining bytes before touching any; writes
// double the storage until the bytes fit.

#include "net/net_packet.h"

#include <cstring>

#include "core/z_zone.h"

namespace
{

// Stores integers and strings at the end of a packet and reads them back from its cursor. The
// integer calls share GetInteger and PutBigEndian, both text reads share TakeText, and appends
// first go through Reserve, which may move the storage. A read that finds too few bytes reports
// failure instead of passing length, so a parser can test each result as it goes.
constexpr int32_t default_capacity = 256;

bool Remaining(const NetPacket *packet, int32_t width)
{
    // With cursor never above length the difference is not negative, and unlike cursor + width it
    // cannot overflow.
    return packet->length - packet->cursor >= width;
}

// Reads Width big-endian bytes as the Wire type (whose signedness decides the sign extension)
// into the 32-bit result; false, touching nothing, when fewer bytes remain.
template <int32_t Width, typename Wire, typename Result>
bool GetInteger(NetPacket *packet, Result *result)
{
    if (!Remaining(packet, Width)) {
        return false;
    }
    // Bytes FF FE build 0xFFFE here; the cast through int16_t makes that -2, through uint16_t
    // 65534.
    uint32_t value = 0;
    for (int32_t i = 0; i < Width; ++i) {
        value = (value << 8) | packet->bytes[packet->cursor + i];
    }
    packet->cursor += Width;
    *result = static_cast<Result>(static_cast<Wire>(value));
    return true;
}

void Reserve(NetPacket *packet, int32_t n)
{
    // Capacity must be above 0, as doubling 0 would loop forever. With capacity 4, length 2 and n
    // 10 the storage grows to 8, then to 16.
    while (packet->length + n > packet->capacity) {
        int32_t capacity = packet->capacity * 2;
        auto *bytes = static_cast<uint8_t *>(Z_Malloc(capacity, PU_STATIC, nullptr));
        memcpy(bytes, packet->bytes, static_cast<size_t>(packet->length));
        // Pointers into the old storage, such as a text read earlier, are dead from here on.
        Z_Free(packet->bytes);
        packet->bytes = bytes;
        packet->capacity = capacity;
    }
}

void PutBigEndian(NetPacket *packet, uint32_t value, int32_t width)
{
    Reserve(packet, width);
    for (int32_t i = width - 1; i >= 0; --i) {
        // For 0x1234 and width 2, the shift by 8 stores 0x12, then the shift by 0 stores 0x34.
        packet->bytes[packet->length++] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The string at the cursor, in the packet's own (writable) storage; see NET_PacketGetText.
char *TakeText(NetPacket *packet)
{
    uint8_t *start = packet->bytes + packet->cursor;
    auto *end = static_cast<uint8_t *>(
        memchr(start, 0, static_cast<size_t>(packet->length - packet->cursor)));
    if (end == nullptr) {
        // With nothing left, later reads fail as well, which ends a loop that takes texts until
        // NULL.
        packet->cursor = packet->length;
        return nullptr;
    }
    // The extra 1 skips the zero: "AB" at cursor 5 moves it to 8, an empty string to 6.
    packet->cursor += static_cast<int32_t>(end - start) + 1;
    return reinterpret_cast<char *>(start);
}

} // namespace

NetPacket *NET_PacketAlloc(int32_t initial_capacity)
{
    if (initial_capacity <= 0) {
        initial_capacity = default_capacity;
    }
    auto *packet = static_cast<NetPacket *>(Z_Malloc(sizeof(NetPacket), PU_STATIC, nullptr));
    packet->bytes = static_cast<uint8_t *>(Z_Malloc(initial_capacity, PU_STATIC, nullptr));
    packet->length = 0;
    packet->capacity = initial_capacity;
    packet->cursor = 0;
    return packet;
}

NetPacket *NET_PacketClone(const NetPacket *packet)
{
    NetPacket *copy = NET_PacketAlloc(packet->length);
    memcpy(copy->bytes, packet->bytes, static_cast<size_t>(packet->length));
    // The cursor stays at 0, so a copy of a half-read packet can be read from its start.
    copy->length = packet->length;
    return copy;
}

void NET_PacketRelease(NetPacket *packet)
{
    Z_Free(packet->bytes);
    Z_Free(packet);
}

bool NET_PacketGetU8(NetPacket *packet, uint32_t *result)
{
    return GetInteger<1, uint8_t>(packet, result);
}

bool NET_PacketGetS8(NetPacket *packet, int32_t *result)
{
    return GetInteger<1, int8_t>(packet, result);
}

bool NET_PacketGetU16(NetPacket *packet, uint32_t *result)
{
    return GetInteger<2, uint16_t>(packet, result);
}

bool NET_PacketGetS16(NetPacket *packet, int32_t *result)
{
    return GetInteger<2, int16_t>(packet, result);
}

bool NET_PacketGetU32(NetPacket *packet, uint32_t *result)
{
    return GetInteger<4, uint32_t>(packet, result);
}

bool NET_PacketGetS32(NetPacket *packet, int32_t *result)
{
    return GetInteger<4, int32_t>(packet, result);
}

const char *NET_PacketGetText(NetPacket *packet)
{
    return TakeText(packet);
}

const char *NET_PacketGetCleanText(NetPacket *packet)
{
    char *text = TakeText(packet);
    if (text == nullptr) {
        return nullptr;
    }
    // Writing never overtakes reading, so one buffer serves both. The cursor already stands past
    // the original zero, so a shortened text does not shift the next read.
    char *write = text;
    for (const char *read = text; *read != '\0'; ++read) {
        unsigned char c = static_cast<unsigned char>(*read);
        if ((c >= 0x20 && c <= 0x7E) || c == '\n') {
            *write++ = static_cast<char>(c);
        }
    }
    *write = '\0';
    return text;
}

void NET_PacketPutU8(NetPacket *packet, uint32_t value)
{
    PutBigEndian(packet, value, 1);
}

void NET_PacketPutU16(NetPacket *packet, uint32_t value)
{
    PutBigEndian(packet, value, 2);
}

void NET_PacketPutU32(NetPacket *packet, uint32_t value)
{
    PutBigEndian(packet, value, 4);
}

void NET_PacketPutText(NetPacket *packet, const char *text)
{
    auto n = static_cast<int32_t>(strlen(text) + 1);
    // Growing frees the old storage, so text must not point into this same packet.
    Reserve(packet, n);
    memcpy(packet->bytes + packet->length, text, static_cast<size_t>(n));
    packet->length += n;
}
