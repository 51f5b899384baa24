// The server search. The target list is one array grown entry by entry, so entries move: code
// here keeps indices, not pointers, across anything that may add a target. Host names (the
// master's own and those in its lists) are looked up on threads of the platform layer while the
// search goes on; they join the list when they resolve.

#include "net/net_query.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/i_system.h"
#include "core/m_misc.h"
#include "net/net_sdl.h"
#include "platform/platform.h"

namespace
{

NetContext *query_context = nullptr;
NetQueryTarget *targets = nullptr;
int num_targets = 0;
// The index of each peer's target (the broadcast target's peer is null), so that a burst of
// answers costs no search of the list per datagram.
std::unordered_map<const NetAddress *, int> index_of;
uint32_t last_request_ms = 0; // survives resets: the spacing holds across searches

bool search_failed = false;
std::string search_error;

std::string master_address;
std::string master_error; // why the master could not be found; empty when it could

// A host name waiting for its look-up: listed by the master, or the master's own.
struct PendingName {
    std::string host;
    int port;
    bool master;
    uint32_t listed_ms;          // the wait for a free thread is bounded from here
    uint32_t started_ms = 0;     // the look-up's time limit runs from here
    PL_Lookup *lookup = nullptr; // none until a look-up thread is free
    bool no_thread = false;      // none could be started with no other thread alive
};
std::vector<PendingName> pending_names;

// The broadcast addresses of the local interfaces' subnets, read when a search begins.
std::vector<uint32_t> local_broadcasts;

bool targets_cut = false;  // the target limit cut a list in this search (said once)
bool names_cut = false;    // the look-up limit did
bool replies_left = false; // the last step stopped at its reply limit with replies waiting

uint32_t (*query_clock)(void) = I_MillisecondsSinceStart;
int max_targets = NET_QUERY_MAX_TARGETS;

void FreeInfoTexts(NetQueryData *info)
{
    free(const_cast<char *>(info->version_text));
    free(const_cast<char *>(info->description_text));
    info->version_text = nullptr;
    info->description_text = nullptr;
}

int IndexFor(NetAddress *peer)
{
    auto found = index_of.find(peer);
    return found != index_of.end() ? found->second : -1;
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
        // The spacing runs from when the request left: a step held up between reading the clock
        // and sending must not bring the next request closer.
        last_request_ms = query_clock();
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
// input: an entry naming the local broadcast, a multicast group, "this network" (0.0.0.0/8), the
// reserved range or the broadcast address of a local interface's subnet would turn a single query
// into one to many hosts, or to this one.
bool NamesOneHost(const NetAddress *addr)
{
    if (addr->module != &NET_SDL_Transport) {
        return true;
    }
    uint32_t host = NET_SDL_AddressHost(addr);
    uint32_t first_octet = host >> 24;
    if (first_octet == 0 || first_octet >= 224) {
        return false;
    }
    for (uint32_t broadcast : local_broadcasts) {
        if (host == broadcast) {
            return false;
        }
    }
    return true;
}

void ReadLocalBroadcasts()
{
    uint32_t found[64];
    int count = PL_InterfaceBroadcasts(found, 64);
    local_broadcasts.assign(found, found + count);
}

// A dotted quad of four numbers 0-255 and nothing else.
bool ParseDottedQuad(const std::string &text, uint32_t *host)
{
    uint32_t value = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        size_t start = i;
        uint32_t part = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
            part = part * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
        }
        if (i == start || part > 255) {
            return false;
        }
        value = value << 8 | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.') {
                return false;
            }
            ++i;
        }
    }
    *host = value;
    return i == text.size();
}

// Splits "host" or "host:port" (the transport's port when absent, cut to 16 bits as the
// transport does).
void SplitHostPort(const char *text, std::string *host, int *port)
{
    const char *colon = strchr(text, ':');
    *host = colon != nullptr ? std::string(text, colon) : std::string(text);
    *port = NET_SDL_Port();
    if (colon != nullptr) {
        uint32_t value = 0;
        for (const char *c = colon + 1; *c >= '0' && *c <= '9'; ++c) {
            value = value * 10 + static_cast<uint32_t>(*c - '0');
        }
        *port = static_cast<int>(value & 0xFFFF);
    }
}

// Adds a server target for the address unless it names no single host; false (said once on
// standard error) when the search already holds its most targets.
bool AddListedServer(NetAddress *addr)
{
    if (!NamesOneHost(addr) || IndexFor(addr) >= 0) {
        return true;
    }
    if (num_targets >= max_targets) {
        if (!targets_cut) {
            targets_cut = true;
            fprintf(stderr,
                    "NET_SearchStep: the search holds its most servers (%i); the rest of "
                    "the list is left out\n",
                    max_targets);
        }
        return false;
    }
    NET_TargetFor(addr, true);
    return true;
}

void AddMasterTarget(NetAddress *addr)
{
    NET_TargetFor(addr, true)->peer_kind = NET_PEER_MASTER;
}

// A name for the look-up threads; false (said once) when the search already waits on its most.
void QueueName(const std::string &host, int port, bool master)
{
    if (pending_names.size() >= static_cast<size_t>(NET_QUERY_MAX_PENDING_NAMES)) {
        if (!names_cut) {
            names_cut = true;
            fprintf(stderr,
                    "NET_SearchStep: %i host names wait to be looked up; the rest of the "
                    "list's names are left out\n",
                    NET_QUERY_MAX_PENDING_NAMES);
        }
        return;
    }
    pending_names.push_back(PendingName{host, port, master, query_clock()});
}

void MasterNotFound(const std::string &reason)
{
    fprintf(stderr, "Warning: Failed to resolve address for master server: %s (%s)\n",
            master_address.c_str(), reason.c_str());
    master_error = "The master server " + master_address + " could not be found: " + reason;
}

// Starts the name's look-up when a thread is free. Only this module's caller starts look-ups,
// so with no look-up thread alive a start that fails twice cannot be for want of a free one:
// then no_thread is set, since waiting would wait for nothing.
void StartLookup(PendingName *name, uint32_t now)
{
    int keep_free = name->master ? 0 : NET_QUERY_LOOKUPS_KEPT_FOR_MASTER;
    name->lookup = PL_LookupStart(name->host.c_str(), keep_free);
    if (name->lookup == nullptr && PL_LookupThreadsAlive() == 0) {
        // Every thread may have ended since the first try: a second one tells.
        name->lookup = PL_LookupStart(name->host.c_str(), keep_free);
        name->no_thread = name->lookup == nullptr;
    }
    name->started_ms = now;
}

std::string Seconds(uint32_t ms)
{
    return std::to_string(ms / 1000) + " seconds";
}

// Starts look-ups for names that wait for a thread (the master's own first, and it alone may take
// the threads kept for it), takes the answers of finished ones and drops those past their limits.
void ServePendingNames(uint32_t now)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (PendingName &name : pending_names) {
            if (name.lookup == nullptr && name.master == (pass == 0)) {
                StartLookup(&name, now);
            }
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < pending_names.size(); ++i) {
        PendingName &name = pending_names[i];
        uint32_t address = 0;
        char *reason = nullptr;
        int state = name.lookup != nullptr ? PL_LookupPoll(name.lookup, &address, &reason) : 0;
        std::string why;
        if (name.lookup != nullptr) {
            if (state == 0 && now - name.started_ms >= NET_QUERY_LOOKUP_LIMIT_MS) {
                why = "no answer within " + Seconds(NET_QUERY_LOOKUP_LIMIT_MS);
            } else if (state == -1) {
                why = reason != nullptr ? reason : "not found";
            }
        } else if (name.no_thread) {
            why = "no look-up thread could be started";
        } else if (now - name.listed_ms >= NET_QUERY_LOOKUP_WAIT_LIMIT_MS) {
            why = "no look-up thread came free within " + Seconds(NET_QUERY_LOOKUP_WAIT_LIMIT_MS);
        }
        free(reason);
        if (state == 1) {
            NetAddress *addr = NET_SDL_AddressFor(address, name.port);
            NET_AddressRetain(addr);
            if (name.master) {
                AddMasterTarget(addr);
            } else {
                AddListedServer(addr);
            }
            NET_AddressRelease(addr);
        } else if (!why.empty()) {
            if (name.master) {
                MasterNotFound(why);
            } else {
                fprintf(stderr, "NET_SearchStep: the listed server %s is left out: %s\n",
                        name.host.c_str(), why.c_str());
            }
        }
        if (state == 0 && why.empty()) {
            if (kept != i) {
                pending_names[kept] = std::move(name);
            }
            ++kept;
        } else {
            PL_LookupEnd(name.lookup);
        }
    }
    pending_names.resize(kept);
}

void DropPendingNames()
{
    for (PendingName &name : pending_names) {
        PL_LookupEnd(name.lookup);
    }
    pending_names.clear();
}

void ReadMasterList(int master, NetPacket *packet)
{
    uint32_t type;
    if (!NET_PacketGetU16(packet, &type) || type != NET_MSG_MASTER_LIST) {
        return;
    }
    // Numeric addresses join at once; names wait for their look-ups, which never hold up the
    // caller. A list that would pass the limit is cut there.
    for (const char *text; (text = NET_PacketGetText(packet)) != nullptr;) {
        std::string host;
        int port;
        SplitHostPort(text, &host, &port);
        uint32_t numeric;
        if (host.empty()) {
            continue;
        }
        if (ParseDottedQuad(host, &numeric)) {
            NetAddress *addr = NET_SDL_AddressFor(numeric, port);
            NET_AddressRetain(addr);
            bool room = AddListedServer(addr);
            NET_AddressRelease(addr);
            if (!room) {
                break;
            }
        } else if (strspn(host.c_str(), "0123456789.") != host.size()) {
            // Something all digits and dots that is no dotted quad names no host.
            QueueName(host, port, false);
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
        if (num_targets >= max_targets) {
            if (!targets_cut) {
                targets_cut = true;
                fprintf(stderr,
                        "NET_SearchStep: the search holds its most servers (%i); later "
                        "answers are left out\n",
                        max_targets);
            }
            return;
        }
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
    // From the request to the moment the reply was read off the socket, which may be earlier
    // than this step (a test's clock has no such moment: its own reading stands in).
    uint32_t read_ms =
        query_clock == I_MillisecondsSinceStart ? NET_SDL_LastReceiveTime() : query_clock();
    target.ping_ms = static_cast<int32_t>(read_ms - target.sent_ms);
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
    index_of.clear();
    search_failed = false;
    search_error.clear();
    master_error.clear();
    DropPendingNames();
    targets_cut = false;
    names_cut = false;
    replies_left = false;
    // A socket that failed to open is tried again by the next search.
    NET_ClearError();
    if (!NET_SDL_InitClient()) {
        EndSearch(NET_LastError());
    }
}

namespace
{

// A search begins on a fresh socket, so that no answer sent to an earlier search is read by it.
bool BeginFresh()
{
    NET_SearchReset();
    if (search_failed) {
        return false;
    }
    NET_ClearError();
    if (!NET_SDL_ReopenClient()) {
        EndSearch(NET_LastError());
        return false;
    }
    ReadLocalBroadcasts();
    return true;
}

} // namespace

bool NET_BeginLanSearch(void)
{
    if (!BeginFresh()) {
        return false;
    }
    NET_TargetFor(nullptr, true)->peer_kind = NET_PEER_BROADCAST;
    return true;
}

bool NET_BeginMasterSearch(void)
{
    if (!BeginFresh()) {
        return false;
    }
    std::string host;
    int port;
    SplitHostPort(NET_MasterServerAddress(), &host, &port);
    uint32_t numeric;
    if (host.empty()) {
        MasterNotFound("no host is named");
        return false;
    }
    if (ParseDottedQuad(host, &numeric)) {
        NetAddress *addr = NET_SDL_AddressFor(numeric, port);
        NET_AddressRetain(addr);
        AddMasterTarget(addr);
        NET_AddressRelease(addr);
        return true;
    }
    QueueName(host, port, true);
    ServePendingNames(query_clock());
    return master_error.empty();
}

const char *NET_MasterServerError(void)
{
    return master_error.empty() ? nullptr : master_error.c_str();
}

bool NET_SearchStep(NetQueryCallback callback, void *user_data)
{
    if (search_failed || (num_targets == 0 && pending_names.empty())) {
        return false;
    }
    NET_ClearError();
    uint32_t now = query_clock();
    ServePendingNames(now);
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

    // Every reply that waits, not only one, up to the step's limit: a burst of answers to one
    // broadcast arrives faster than any caller steps.
    NET_ClearError(); // a send to one unreachable server is not the receive's failure
    replies_left = false;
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
        replies_left = n + 1 == NET_QUERY_MAX_REPLIES_PER_STEP;
    }
    return AnyOpen() || !pending_names.empty();
}

uint32_t NET_SearchNextStepMs(void)
{
    uint32_t now = query_clock();
    if (replies_left) {
        return 0;
    }
    uint32_t wait = NET_QUERY_IDLE_STEP_MS;
    auto sooner = [&wait, now](uint32_t due) {
        uint32_t left = static_cast<int32_t>(due - now) > 0 ? due - now : 0;
        wait = left < wait ? left : wait;
    };
    // A request may leave once the spacing has passed since the last one.
    uint32_t next_request = last_request_ms + NET_QUERY_SPACING_MS;
    for (int i = 0; i < num_targets; ++i) {
        const NetQueryTarget &target = targets[i];
        if (target.phase == NET_PHASE_WAITING) {
            sooner(next_request);
        } else if (target.phase == NET_PHASE_ASKED) {
            // Asked again, or given up, once more than the resend interval has passed.
            uint32_t due = target.sent_ms + NET_QUERY_RESEND_MS + 1;
            sooner(target.tries >= NET_QUERY_MAX_TRIES ||
                           static_cast<int32_t>(next_request - due) <= 0
                       ? due
                       : next_request);
        }
    }
    for (const PendingName &name : pending_names) {
        sooner(now + NET_QUERY_LOOKUP_POLL_MS);
        sooner(name.lookup != nullptr ? name.started_ms + NET_QUERY_LOOKUP_LIMIT_MS
                                      : name.listed_ms + NET_QUERY_LOOKUP_WAIT_LIMIT_MS);
    }
    return wait;
}

int NET_SearchPendingNames(void)
{
    return static_cast<int>(pending_names.size());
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
    index_of[peer] = num_targets;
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

void NET_SetMaxTargetsForTest(int most)
{
    max_targets = most > 0 ? most : NET_QUERY_MAX_TARGETS;
}
