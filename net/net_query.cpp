// The server search. The target list is one array grown entry by entry, so entries move: code
// here keeps indices, not pointers, across anything that may add a target.

#include "net/net_query.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/i_system.h"
#include "core/m_misc.h"
#include "net/net_sdl.h"
#include "platform/platform.h"

namespace
{

NetContext *query_context = nullptr;
NetQueryTarget *targets = nullptr;
int num_targets = 0;
uint32_t last_request_ms = 0; // survives resets: the spacing holds across searches

bool search_failed = false;
std::string search_error;

std::string master_address;

uint32_t (*query_clock)(void) = I_MillisecondsSinceStart;

void FreeInfoTexts(NetQueryData *info)
{
    free(const_cast<char *>(info->version_text));
    free(const_cast<char *>(info->description_text));
    info->version_text = nullptr;
    info->description_text = nullptr;
}

int IndexFor(NetAddress *peer)
{
    for (int i = 0; i < num_targets; ++i) {
        if (targets[i].peer == peer) {
            return i;
        }
    }
    return -1;
}

bool AnyOpen()
{
    for (int i = 0; i < num_targets; ++i) {
        if (targets[i].phase == NET_PHASE_WAITING || targets[i].phase == NET_PHASE_ASKED) {
            return true;
        }
    }
    return false;
}

// A socket error: the search cannot go on, so every open target is given up and the reason
// kept for the caller.
void EndSearch(const char *reason)
{
    search_failed = true;
    search_error = reason != nullptr ? reason : "network error";
    for (int i = 0; i < num_targets; ++i) {
        if (targets[i].phase == NET_PHASE_WAITING || targets[i].phase == NET_PHASE_ASKED) {
            targets[i].phase = NET_PHASE_SILENT;
        }
    }
}

// Sends a packet holding only its type: to peer, or by broadcast when there is none.
bool SendType(NetAddress *peer, int type, int32_t capacity)
{
    NetPacket *packet = NET_PacketAlloc(capacity);
    NET_PacketPutU16(packet, static_cast<uint32_t>(type));
    bool sent = peer != nullptr ? NET_AddressSend(peer, packet)
                                : NET_ContextBroadcast(query_context, packet);
    NET_PacketRelease(packet);
    return sent;
}

bool SendRequest(const NetQueryTarget &target)
{
    if (target.peer_kind == NET_PEER_MASTER) {
        return SendType(target.peer, NET_MSG_MASTER_LIST_REQUEST, 4) &&
               SendType(target.peer, NET_MSG_MASTER_FOLLOWUP, 4);
    }
    return SendType(target.peer, NET_MSG_SERVER_QUERY, 10);
}

// Step 2: at most one request, and none within the spacing of the last one.
void SendOneRequest(uint32_t now)
{
    if (now - last_request_ms < NET_QUERY_SPACING_MS) {
        return;
    }
    for (int i = 0; i < num_targets; ++i) {
        NetQueryTarget &target = targets[i];
        bool due = target.phase == NET_PHASE_WAITING ||
                   (target.phase == NET_PHASE_ASKED && now - target.sent_ms > NET_QUERY_RESEND_MS);
        if (!due) {
            continue;
        }
        bool sent = SendRequest(target);
        ++target.tries;
        target.phase = NET_PHASE_ASKED;
        target.sent_ms = now;
        last_request_ms = now;
        if (!sent) {
            // A listed server whose address leads nowhere is given up alone; a broadcast or a
            // master request that cannot leave means there is no network to search.
            if (target.peer_kind == NET_PEER_SERVER && target.peer != nullptr) {
                target.phase = NET_PHASE_SILENT;
            } else {
                EndSearch(NET_LastError());
            }
        }
        return;
    }
}

// Whether the address names one host that a query may be sent to. The master's list is outside
// input: an entry naming the local broadcast, a multicast group, "this network" (0.0.0.0/8) or the
// reserved range would turn a single query into one to many hosts, or to this one.
bool NamesOneHost(const NetAddress *addr)
{
    if (addr->module != &NET_SDL_Transport) {
        return true;
    }
    uint32_t host = NET_SDL_AddressHost(addr);
    uint32_t first_octet = host >> 24;
    return first_octet != 0 && first_octet < 224;
}

void ReadMasterList(int master, NetPacket *packet)
{
    uint32_t type;
    if (!NET_PacketGetU16(packet, &type) || type != NET_MSG_MASTER_LIST) {
        return;
    }
    for (const char *text; (text = NET_PacketGetText(packet)) != nullptr;) {
        NetAddress *addr = NET_ContextResolve(query_context, text);
        if (addr != nullptr) {
            if (NamesOneHost(addr)) {
                NET_TargetFor(addr, true);
            }
            NET_AddressRelease(addr);
        }
    }
    targets[master].phase = NET_PHASE_ANSWERED;
}

void AcceptServerInfo(NetAddress *sender, NetPacket *packet, NetQueryCallback callback,
                      void *user_data)
{
    uint32_t type;
    NetQueryData data;
    if (!NET_PacketGetU16(packet, &type) || type != NET_MSG_SERVER_INFO ||
        !NET_ReadQueryData(packet, &data)) {
        return;
    }
    int index = IndexFor(sender);
    if (index >= 0) {
        // Only the first answer counts, and an answer to a request never sent (a listed server
        // not asked yet) has no response time to report.
        if (targets[index].phase == NET_PHASE_ANSWERED ||
            targets[index].phase == NET_PHASE_WAITING) {
            return;
        }
    } else {
        int broadcast = IndexFor(nullptr);
        if (broadcast < 0 || targets[broadcast].phase != NET_PHASE_ASKED) {
            return;
        }
        uint32_t sent_ms = targets[broadcast].sent_ms;
        NetQueryTarget *added = NET_TargetFor(sender, true);
        added->phase = NET_PHASE_ASKED;
        added->sent_ms = sent_ms;
        index = num_targets - 1;
    }
    NetQueryTarget &target = targets[index];
    target.phase = NET_PHASE_ANSWERED;
    FreeInfoTexts(&target.info);
    target.info = data;
    target.info.version_text = M_DupString(data.version_text);
    target.info.description_text = M_DupString(data.description_text);
    target.ping_ms = static_cast<int32_t>(query_clock() - target.sent_ms);
    if (callback != nullptr) {
        callback(sender, &target.info, static_cast<uint32_t>(target.ping_ms), user_data);
    }
}

} // namespace

const char *NET_MasterServerAddress(void)
{
    char *configured = PL_GetEnvironment(NET_MASTER_SERVER_ENV);
    if (configured != nullptr && configured[0] != '\0') {
        master_address = configured;
        if (strchr(configured, ':') == nullptr) {
            master_address += ":2342";
        }
    } else {
        master_address = std::string(NET_MASTER_SERVER_HOST) + ":2342";
    }
    free(configured);
    return master_address.c_str();
}

void NET_SearchReset(void)
{
    if (query_context == nullptr) {
        query_context = NET_CreateContext();
        NET_AddModule(query_context, &NET_SDL_Transport);
    }
    for (int i = 0; i < num_targets; ++i) {
        FreeInfoTexts(&targets[i].info);
        NET_AddressRelease(targets[i].peer);
    }
    free(targets);
    targets = nullptr;
    num_targets = 0;
    search_failed = false;
    search_error.clear();
    // A socket that failed to open is tried again by the next search.
    NET_ClearError();
    if (!NET_SDL_InitClient()) {
        EndSearch(NET_LastError());
    }
}

bool NET_BeginLanSearch(void)
{
    NET_SearchReset();
    if (search_failed) {
        return false;
    }
    NET_TargetFor(nullptr, true)->peer_kind = NET_PEER_BROADCAST;
    return true;
}

bool NET_BeginMasterSearch(void)
{
    NET_SearchReset();
    if (search_failed) {
        return false;
    }
    const char *text = NET_MasterServerAddress();
    NetAddress *addr = NET_ContextResolve(query_context, text);
    if (addr == nullptr) {
        fprintf(stderr, "Warning: Failed to resolve address for master server: %s\n", text);
        return false;
    }
    NET_TargetFor(addr, true)->peer_kind = NET_PEER_MASTER;
    NET_AddressRelease(addr);
    return true;
}

bool NET_SearchStep(NetQueryCallback callback, void *user_data)
{
    if (num_targets == 0 || search_failed) {
        return false;
    }
    NET_ClearError();
    uint32_t now = query_clock();
    for (int i = 0; i < num_targets; ++i) {
        NetQueryTarget &target = targets[i];
        if (target.phase == NET_PHASE_ASKED && target.tries >= NET_QUERY_MAX_TRIES &&
            now - target.sent_ms > NET_QUERY_RESEND_MS) {
            target.phase = NET_PHASE_SILENT;
            if (target.peer_kind == NET_PEER_MASTER) {
                fprintf(stderr, "NET_MasterQuery: no response from master server.\n");
            }
        }
    }

    SendOneRequest(query_clock());
    if (search_failed) {
        return false;
    }

    // Every reply that waits, not only one: the caller steps about once a millisecond, and a
    // burst of answers to one broadcast would otherwise overflow the socket's receive buffer.
    NET_ClearError(); // a send to one unreachable server is not the receive's failure
    for (int n = 0; n < NET_QUERY_MAX_REPLIES_PER_STEP; ++n) {
        NetAddress *sender = nullptr;
        NetPacket *packet = nullptr;
        if (!NET_ContextReceive(query_context, &sender, &packet)) {
            if (NET_LastError() != nullptr) {
                EndSearch(NET_LastError());
                return false;
            }
            break;
        }
        int index = IndexFor(sender);
        if (index >= 0 && targets[index].peer_kind == NET_PEER_MASTER) {
            ReadMasterList(index, packet);
        } else {
            AcceptServerInfo(sender, packet, callback, user_data);
        }
        NET_AddressRelease(sender);
        NET_PacketRelease(packet);
    }
    return AnyOpen();
}

const char *NET_SearchError(void)
{
    return search_failed ? search_error.c_str() : nullptr;
}

NetQueryTarget *NET_TargetFor(NetAddress *peer, bool create)
{
    int index = IndexFor(peer);
    if (index >= 0) {
        return &targets[index];
    }
    if (!create) {
        return nullptr;
    }
    targets = static_cast<NetQueryTarget *>(
        I_Realloc(targets, sizeof(NetQueryTarget) * static_cast<size_t>(num_targets + 1)));
    NetQueryTarget &target = targets[num_targets++];
    target = NetQueryTarget{};
    target.peer_kind = NET_PEER_SERVER;
    target.phase = NET_PHASE_WAITING;
    target.peer = peer;
    NET_AddressRetain(peer);
    return &target;
}

int NET_TargetCount(void)
{
    return num_targets;
}

NetQueryTarget *NET_TargetAt(int index)
{
    return index >= 0 && index < num_targets ? &targets[index] : nullptr;
}

void NET_SetQueryClockForTest(uint32_t (*clock)(void))
{
    query_clock = clock != nullptr ? clock : I_MillisecondsSinceStart;
}
