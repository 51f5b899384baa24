// net_proto: what the query datagrams carry. Every datagram opens with its packet type (16-bit);
// a game server answers a query with the server-information record, whose protocol list tells
// whether this program can join it.
#pragma once

#include <cstdint>

#include "net/net_packet.h"

enum {
    NET_MSG_MASTER_LIST_REQUEST = 2, // to the master server, no body
    NET_MSG_MASTER_LIST = 3,         // from the master: zero-terminated address texts to the end
    NET_MSG_MASTER_FOLLOWUP = 11,    // to the master right after each list request, no body
    NET_MSG_SERVER_QUERY = 13,       // to a game server or broadcast, no body
    NET_MSG_SERVER_INFO = 14,        // from a game server: the server-information record
};

// Protocol identifiers: an index into net_protocol_names, or unknown.
enum {
    NET_PROTOCOL_VORN_0 = 0,
    NET_PROTOCOL_UNKNOWN = 2,
};

// The protocols this program speaks, indexed by identifier.
extern const char *const net_protocol_names[];
extern const int net_protocol_count;

// A decoded server-information record. Both texts are filtered to printable ASCII and newline;
// they point into the packet the record was read from and are valid only as long as it is.
struct NetQueryData {
    const char *version_text;
    int32_t game_state; // 0: no game in progress
    int32_t player_count;
    int32_t player_limit;
    int32_t game_mode;    // a GameMode value
    int32_t game_mission; // a GameMission value
    const char *description_text;
    int32_t protocol_id; // NET_PROTOCOL_VORN_0 or NET_PROTOCOL_UNKNOWN
};

// Reads a server-information record from the cursor into *data. False when the version text,
// one of the five bytes or the description is missing; fields read before the failure (and the
// protocol, when the description alone is missing) are stored all the same.
bool NET_ReadQueryData(NetPacket *packet, NetQueryData *data);
// Reads a protocol list (a count byte, then that many zero-terminated names) and answers the
// identifier of the known protocol named in it, or NET_PROTOCOL_UNKNOWN when the count is
// missing or 0, no name is known, or the list is cut short.
int NET_ReadProtocolList(NetPacket *packet);
