// Reading the server-information record and its protocol list.

#include "net/net_proto.h"

#include <cstring>

// Decodes a server's answer field by field from the packet's cursor, ending with the list of
// protocols the server names. Those names are compared with this table, and the index of a match
// is the identifier.
const char *const net_protocol_names[] = {"TALLOWINE_VORN_0"};
const int net_protocol_count = sizeof(net_protocol_names) / sizeof(net_protocol_names[0]);

bool NET_ReadQueryData(NetPacket *packet, NetQueryData *data)
{
    data->version_text = NET_PacketGetCleanText(packet);
    if (data->version_text == nullptr) {
        return false;
    }
    // This is the order of the bytes in the packet, so it must not be rearranged.
    int32_t *bytes[] = {&data->game_state, &data->player_count, &data->player_limit,
                        &data->game_mode, &data->game_mission};
    for (int32_t *field : bytes) {
        uint32_t value;
        if (!NET_PacketGetU8(packet, &value)) {
            return false;
        }
        *field = static_cast<int32_t>(value);
    }
    // A missing description uses up the packet, so the list read after it finds no count byte and
    // gives the unknown identifier.
    data->description_text = NET_PacketGetCleanText(packet);
    data->protocol_id = NET_ReadProtocolList(packet);
    return data->description_text != nullptr;
}

int NET_ReadProtocolList(NetPacket *packet)
{
    uint32_t count;
    if (!NET_PacketGetU8(packet, &count) || count == 0) {
        return NET_PROTOCOL_UNKNOWN;
    }
    int result = NET_PROTOCOL_UNKNOWN;
    for (uint32_t i = 0; i < count; ++i) {
        const char *name = NET_PacketGetText(packet);
        if (name == nullptr) {
            return NET_PROTOCOL_UNKNOWN;
        }
        // The first match is kept, but the outer loop still reads the remaining names, so a list
        // cut short after a match counts as unknown.
        for (int id = 0; id < net_protocol_count && result == NET_PROTOCOL_UNKNOWN; ++id) {
            if (strcmp(name, net_protocol_names[id]) == 0) {
                result = id;
            }
        }
    }
    return result;
}
