// net_packet: the growable byte buffer every datagram is written into and read out of. Integers
// travel big-endian, strings with their terminating zero. The record and its storage come from
// zone memory (static tag, no owner) and are released together.
#pragma once

#include <cstdint>

struct NetPacket {
    uint8_t *bytes;   // capacity bytes of storage
    int32_t length;   // bytes written so far; reads never pass it
    int32_t capacity; // size of bytes; only grows
    int32_t cursor;   // read position; only reads move it
};
// Invariant: 0 <= cursor <= length <= capacity.

// A new empty packet of the given capacity (256 when 0). Never returns NULL; release it with
// NET_PacketRelease.
NetPacket *NET_PacketAlloc(int32_t initial_capacity);
// A new packet holding a copy of the source's length bytes, cursor 0, capacity the source's
// length (256 when that is 0).
NetPacket *NET_PacketClone(const NetPacket *packet);
// Releases the storage, then the record.
void NET_PacketRelease(NetPacket *packet);

// Integer reads at the cursor. On success the value is stored through result, the cursor moves
// past it and the answer is true. When fewer bytes than the width remain before length, the
// answer is false and neither *result nor the cursor changes.
bool NET_PacketGetU8(NetPacket *packet, uint32_t *result);
bool NET_PacketGetS8(NetPacket *packet, int32_t *result);   // sign-extended
bool NET_PacketGetU16(NetPacket *packet, uint32_t *result); // big-endian
bool NET_PacketGetS16(NetPacket *packet, int32_t *result);  // big-endian, sign-extended
bool NET_PacketGetU32(NetPacket *packet, uint32_t *result); // big-endian
bool NET_PacketGetS32(NetPacket *packet, int32_t *result);  // big-endian, two's complement

// The zero-terminated string at the cursor, pointing into the packet's own storage (valid until
// the packet is released); the cursor moves past its zero. NULL when no zero byte comes before
// length: the rest of the packet is then consumed (cursor = length).
const char *NET_PacketGetText(NetPacket *packet);
// As NET_PacketGetText, then filtered in place so that only printable ASCII (0x20-0x7E) and
// newline remain, in their order. For texts that are shown to the user.
const char *NET_PacketGetCleanText(NetPacket *packet);

// Appends at length, doubling the storage as often as needed first.
void NET_PacketPutU8(NetPacket *packet, uint32_t value);     // the low 8 bits
void NET_PacketPutU16(NetPacket *packet, uint32_t value);    // the low 16 bits, big-endian
void NET_PacketPutU32(NetPacket *packet, uint32_t value);    // big-endian
void NET_PacketPutText(NetPacket *packet, const char *text); // its bytes and the zero
