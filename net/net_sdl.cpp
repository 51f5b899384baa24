// The UDP transport. An address record is the NetAddress header followed by the SDL2_net
// endpoint its handle points at; the table holds every record handed out, so that one endpoint
// has exactly one record and addresses compare by identity. While the receiver runs, a thread of
// this module empties the socket into a queue as soon as datagrams arrive, and RecvPacket takes
// them from there on the main thread (the address table is the main thread's alone).

#include "net/net_sdl.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL_net.h>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "core/z_zone.h"
#include "platform/platform.h"

namespace
{

// The header must stay the first member: RecordOf casts a NetAddress pointer straight to this
// type, so both must begin at the same address.
struct UdpAddress {
    NetAddress header;
    IPaddress endpoint; // host and port in network byte order
};

// Payload bytes the receive buffer can hold; a longer datagram does not arrive whole.
constexpr int receive_size = 1500;
constexpr int initial_table_size = 16;

int port = NET_DEFAULT_PORT;
UDPsocket udp_socket = nullptr;
UDPpacket *receive_packet = nullptr;
bool initialised = false;
bool bound_as_server = false;
std::vector<UdpAddress *> address_table; // empty slots are null
// Indexes of the table, so that a burst of thousands of senders costs no search of it per
// datagram: the slot of each endpoint and of each record, and the empty slots (lowest first).
std::unordered_map<uint64_t, size_t> slot_of_endpoint;
std::unordered_map<const NetAddress *, size_t> slot_of_record;
std::set<size_t> free_slots;

uint64_t EndpointKey(const IPaddress &endpoint)
{
    return uint64_t{endpoint.host} << 16 | endpoint.port;
}

void GrowTable(size_t size)
{
    for (size_t i = address_table.size(); i < size; ++i) {
        free_slots.insert(i);
    }
    address_table.resize(size, nullptr);
}

// The system's handle of the open socket (-1 when unknown) and the receive buffer it granted.
PL_Socket socket_handle = -1;
int receive_buffer_bytes = -1;
uint32_t last_receive_ms = 0;

// A datagram the receiver read, with the clock time it was read.
struct Arrival {
    IPaddress from;
    uint32_t at;
    std::string bytes;
};

// Shared by the receiver thread and the main thread; everything below is guarded by queue_lock
// except the atomics.
SDL_mutex *queue_lock = nullptr;
std::deque<Arrival> arrivals;
size_t queued_bytes = 0;
long dropped_arrivals = 0;
std::string receiver_error;
SDL_Thread *receiver = nullptr;
SDL_atomic_t receiver_stop;
// 1 from the arrival hook's call until the main thread finds the queue empty, so that the hook
// runs once per batch the main thread has not seen yet rather than once per datagram.
SDL_atomic_t hook_called;
void (*arrival_hook)(void) = nullptr;
UDPpacket *receiver_packet = nullptr;

// The leading decimal digits of text as a 16-bit port (0 when there are none).
int ReadPort(const char *text)
{
    // Unsigned arithmetic may wrap on a long digit string, but wrapping modulo 2^32 leaves the low
    // 16 bits right. "65616" gives 65616 & 0xFFFF = 80.
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint32_t>(*text - '0');
    }
    return static_cast<int>(value & 0xFFFF);
}

// SDL2_net leaves the reason for a failed send unsaid, so the system's own text comes first.
// Both are cleared before each call, so that an older, unrelated text is never reported.
std::string Reason()
{
    // Read before anything else here can make a system call that would replace the recorded error.
    // The text is a new string, hence the free below, which also accepts NULL.
    char *system_text = PL_SocketErrorText();
    std::string reason;
    if (system_text != nullptr) {
        reason = system_text;
    } else if (const char *sdl_text = SDLNet_GetError(); sdl_text != nullptr && sdl_text[0]) {
        reason = sdl_text;
    } else {
        reason = "the system gave no reason";
    }
    free(system_text);
    return reason;
}

void ClearReason()
{
    SDL_ClearError();
    PL_ClearSocketError();
}

// SDL2_net keeps the system's socket right after the ready flag of its socket record and offers
// no call that returns it; the candidate is used only when the system confirms that it is a UDP
// socket bound to this socket's own port.
PL_Socket SystemHandleOf(UDPsocket sock)
{
    struct Head {
        int ready;
        int channel;
    };
    PL_Socket candidate = reinterpret_cast<const Head *>(sock)->channel;
    IPaddress *local = SDLNet_UDP_GetPeerAddress(sock, -1);
    if (local == nullptr || !PL_SocketIsUdpOnPort(candidate, SDLNet_Read16(&local->port))) {
        return -1;
    }
    return candidate;
}

// The receiver: waits for datagrams and moves every one that waits into the queue, so that a
// burst meets room in memory however long the main thread takes between two passes.
int RunReceiver(void *)
{
    while (SDL_AtomicGet(&receiver_stop) == 0) {
        // The wait is bounded so that a stop request is seen within a tenth of a second.
        int ready = PL_SocketWaitReadable(socket_handle, 100);
        if (ready == 0) {
            continue;
        }
        int taken = 0;
        for (;;) {
            PL_ClearSocketError();
            int got = ready > 0 ? SDLNet_UDP_Recv(udp_socket, receiver_packet) : -1;
            if (got == 0) {
                break;
            }
            SDL_LockMutex(queue_lock);
            if (got < 0) {
                char *reason = PL_SocketErrorText();
                receiver_error = reason != nullptr ? reason : "the socket cannot be read";
                free(reason);
            } else if (arrivals.size() < NET_SDL_MAX_QUEUED_DATAGRAMS &&
                       queued_bytes + static_cast<size_t>(receiver_packet->len) <=
                           NET_SDL_MAX_QUEUED_BYTES) {
                arrivals.push_back(
                    Arrival{receiver_packet->address, I_MillisecondsSinceStart(),
                            std::string(reinterpret_cast<const char *>(receiver_packet->data),
                                        static_cast<size_t>(receiver_packet->len))});
                queued_bytes += static_cast<size_t>(receiver_packet->len);
            } else {
                ++dropped_arrivals;
            }
            SDL_UnlockMutex(queue_lock);
            ++taken;
            if (got < 0) {
                break;
            }
        }
        if (taken > 0 && arrival_hook != nullptr && SDL_AtomicCAS(&hook_called, 0, 1)) {
            arrival_hook();
        }
        if (ready < 0) {
            break;
        }
    }
    return 0;
}

bool OpenSocket(bool server)
{
    if (initialised) {
        return true;
    }
    int p = M_ArgIndexWithValues("-port", 1);
    if (p > 0) {
        port = ReadPort(myargv[p + 1]);
    }
    SDLNet_Init();
    udp_socket = SDLNet_UDP_Open(server ? static_cast<Uint16>(port) : 0);
    if (udp_socket == nullptr) {
        if (server) {
            NET_SetError("NET_SDL_InitServer: Unable to bind to port %i", port);
        } else {
            NET_SetError("NET_SDL_InitClient: Unable to open a socket!");
        }
        return false;
    }
    receive_packet = SDLNet_AllocPacket(receive_size);
    if (receive_packet == nullptr) {
        I_Error("NET_SDL_InitClient: failed on allocation of the receive buffer");
    }
    socket_handle = SystemHandleOf(udp_socket);
    receive_buffer_bytes =
        socket_handle >= 0 ? PL_SocketSetReceiveBuffer(socket_handle, NET_SDL_RECEIVE_BUFFER_BYTES)
                           : -1;
    initialised = true;
    bound_as_server = server;
    return true;
}

void CloseSocket()
{
    NET_SDL_StopReceiver();
    if (udp_socket != nullptr) {
        SDLNet_UDP_Close(udp_socket);
        udp_socket = nullptr;
    }
    if (receive_packet != nullptr) {
        SDLNet_FreePacket(receive_packet);
        receive_packet = nullptr;
    }
    socket_handle = -1;
    receive_buffer_bytes = -1;
    initialised = false;
    bound_as_server = false;
}

// Takes the oldest queued datagram: true with it in *arrival. A read error of the receiver is
// reported once the datagrams read before it are taken.
bool TakeArrival(Arrival *arrival, bool *failed)
{
    SDL_LockMutex(queue_lock);
    bool took = !arrivals.empty();
    if (took) {
        *arrival = std::move(arrivals.front());
        arrivals.pop_front();
        queued_bytes -= arrival->bytes.size();
    } else {
        SDL_AtomicSet(&hook_called, 0);
        if (!receiver_error.empty()) {
            NET_SetError("NET_SDL_RecvPacket: Error receiving packet: %s", receiver_error.c_str());
            receiver_error.clear();
            *failed = true;
        }
    }
    SDL_UnlockMutex(queue_lock);
    return took;
}

UdpAddress *RecordOf(NetAddress *addr)
{
    return reinterpret_cast<UdpAddress *>(addr);
}

const UdpAddress *RecordOf(const NetAddress *addr)
{
    return reinterpret_cast<const UdpAddress *>(addr);
}

NetAddress *FindOrAdd(const IPaddress &endpoint)
{
    if (address_table.empty()) {
        GrowTable(initial_table_size);
    }
    auto found = slot_of_endpoint.find(EndpointKey(endpoint));
    if (found != slot_of_endpoint.end()) {
        return &address_table[found->second]->header;
    }
    if (free_slots.empty()) {
        GrowTable(address_table.size() * 2);
    }
    size_t free_slot = *free_slots.begin();
    free_slots.erase(free_slots.begin());
    auto *record = static_cast<UdpAddress *>(Z_Malloc(sizeof(UdpAddress), PU_STATIC, nullptr));
    record->header.module = &NET_SDL_Transport;
    record->header.refs = 0;
    record->header.handle = &record->endpoint;
    record->endpoint = endpoint;
    address_table[free_slot] = record;
    slot_of_endpoint[EndpointKey(endpoint)] = free_slot;
    slot_of_record[&record->header] = free_slot;
    return &record->header;
}

} // namespace

NetModule NET_SDL_Transport = {
    NET_SDL_InitClient,    NET_SDL_InitServer,  NET_SDL_SendPacket, NET_SDL_RecvPacket,
    NET_SDL_FormatAddress, NET_SDL_FreeAddress, NET_SDL_LookupHost,
};

bool NET_SDL_InitClient(void)
{
    return OpenSocket(false);
}

bool NET_SDL_InitServer(void)
{
    return OpenSocket(true);
}

bool NET_SDL_SendPacket(NetAddress *addr, NetPacket *packet)
{
    if (udp_socket == nullptr) {
        NET_SetError("NET_SDL_SendPacket: Error transmitting packet: %s", "no socket is open");
        return false;
    }
    IPaddress destination;
    // Tested before RecordOf, because the broadcast address is not a table record and has no
    // endpoint behind its header.
    if (addr == &net_broadcast_addr) {
        // Resolving a null host only fills in the port in network byte order; the host is then
        // overwritten. The broadcast host is all one bits, so it needs no byte swap.
        SDLNet_ResolveHost(&destination, nullptr, static_cast<Uint16>(port));
        destination.host = INADDR_BROADCAST;
    } else {
        destination = RecordOf(addr)->endpoint;
    }
    // Borrows the packet's bytes without a copy, for the length of the send. Channel -1 makes
    // SDL2_net use the address given in the datagram.
    UDPpacket datagram = {};
    datagram.channel = -1;
    datagram.data = packet->bytes;
    datagram.len = packet->length;
    datagram.maxlen = packet->capacity;
    datagram.address = destination;
    ClearReason();
    if (SDLNet_UDP_Send(udp_socket, -1, &datagram) == 0) {
        NET_SetError("NET_SDL_SendPacket: Error transmitting packet: %s", Reason().c_str());
        return false;
    }
    return true;
}

bool NET_SDL_RecvPacket(NetAddress **addr, NetPacket **packet)
{
    if (udp_socket == nullptr) {
        return false;
    }
    if (receiver != nullptr) {
        Arrival arrival;
        bool failed = false;
        if (!TakeArrival(&arrival, &failed)) {
            return false;
        }
        NetPacket *received = NET_PacketAlloc(static_cast<int>(arrival.bytes.size()));
        memcpy(received->bytes, arrival.bytes.data(), arrival.bytes.size());
        received->length = static_cast<int>(arrival.bytes.size());
        *packet = received;
        *addr = FindOrAdd(arrival.from);
        last_receive_ms = arrival.at;
        return true;
    }
    ClearReason();
    int result = SDLNet_UDP_Recv(udp_socket, receive_packet);
    if (result < 0) {
        NET_SetError("NET_SDL_RecvPacket: Error receiving packet: %s", Reason().c_str());
        return false;
    }
    if (result == 0) {
        return false;
    }
    NetPacket *received = NET_PacketAlloc(receive_packet->len);
    memcpy(received->bytes, receive_packet->data, static_cast<size_t>(receive_packet->len));
    received->length = receive_packet->len;
    *packet = received;
    *addr = FindOrAdd(receive_packet->address);
    last_receive_ms = I_MillisecondsSinceStart();
    return true;
}

uint32_t NET_SDL_LastReceiveTime(void)
{
    return last_receive_ms;
}

bool NET_SDL_ReopenClient(void)
{
    if (initialised && !bound_as_server) {
        CloseSocket();
    }
    return OpenSocket(false);
}

bool NET_SDL_StartReceiver(void (*arrived)(void))
{
    if (receiver != nullptr) {
        return true;
    }
    if (udp_socket == nullptr || socket_handle < 0) {
        return false;
    }
    if (queue_lock == nullptr) {
        queue_lock = SDL_CreateMutex();
    }
    if (receiver_packet == nullptr) {
        receiver_packet = SDLNet_AllocPacket(receive_size);
    }
    if (queue_lock == nullptr || receiver_packet == nullptr) {
        return false;
    }
    arrival_hook = arrived;
    SDL_AtomicSet(&receiver_stop, 0);
    SDL_AtomicSet(&hook_called, 0);
    receiver = SDL_CreateThread(RunReceiver, "fenlow-net-receive", nullptr);
    return receiver != nullptr;
}

void NET_SDL_StopReceiver(void)
{
    if (receiver == nullptr) {
        return;
    }
    SDL_AtomicSet(&receiver_stop, 1);
    SDL_WaitThread(receiver, nullptr);
    receiver = nullptr;
    arrival_hook = nullptr;
    // What was read and not taken belongs to the search that stopped the receiver: no later
    // search may take it for an answer of its own.
    SDL_LockMutex(queue_lock);
    arrivals.clear();
    queued_bytes = 0;
    receiver_error.clear();
    SDL_UnlockMutex(queue_lock);
}

bool NET_SDL_ReceiverRunning(void)
{
    return receiver != nullptr;
}

int NET_SDL_ReceiveBufferBytes(void)
{
    return receive_buffer_bytes;
}

long NET_SDL_DroppedDatagrams(void)
{
    if (queue_lock == nullptr) {
        return 0;
    }
    SDL_LockMutex(queue_lock);
    long dropped = dropped_arrivals;
    SDL_UnlockMutex(queue_lock);
    return dropped;
}

void NET_SDL_FormatAddress(NetAddress *addr, char *buffer, int size)
{
    uint32_t host = NET_SDL_AddressHost(addr);
    int addr_port = NET_SDL_AddressPort(addr);
    auto bound = static_cast<size_t>(size);
    M_Format(buffer, bound, "%i.%i.%i.%i", static_cast<int>(host >> 24),
             static_cast<int>((host >> 16) & 0xFF), static_cast<int>((host >> 8) & 0xFF),
             static_cast<int>(host & 0xFF));
    // Compared with the protocol's own port, not the one "-port" chose, so that an address
    // without a port names the same server everywhere.
    if (addr_port != NET_DEFAULT_PORT) {
        // The longest text is ":65535", seven bytes with its terminator.
        char port_text[10];
        M_Format(port_text, sizeof(port_text), ":%i", addr_port);
        M_AppendBounded(buffer, port_text, bound);
    }
}

void NET_SDL_FreeAddress(NetAddress *addr)
{
    auto found = slot_of_record.find(addr);
    if (found == slot_of_record.end()) {
        I_Error("NET_SDL_FreeAddress: Attempted to remove an unused address!");
    }
    size_t slot = found->second;
    slot_of_record.erase(found);
    slot_of_endpoint.erase(EndpointKey(address_table[slot]->endpoint));
    Z_Free(address_table[slot]);
    address_table[slot] = nullptr;
    free_slots.insert(slot);
}

NetAddress *NET_SDL_LookupHost(const char *text)
{
    const char *colon = strchr(text, ':');
    std::string host = colon != nullptr ? std::string(text, colon) : std::string(text);
    // A colon without digits after it gives port 0, not the default. Before the first init the
    // default is still 2342, whatever "-port" says.
    int lookup_port = colon != nullptr ? ReadPort(colon + 1) : port;
    // An empty host would mean "any local address" to SDL2_net; it names no server.
    if (host.empty()) {
        return nullptr;
    }
    IPaddress endpoint;
    if (SDLNet_ResolveHost(&endpoint, host.c_str(), static_cast<Uint16>(lookup_port)) != 0) {
        return nullptr;
    }
    return FindOrAdd(endpoint);
}

NetAddress *NET_SDL_AddressFor(uint32_t host, int port_number)
{
    IPaddress endpoint;
    SDLNet_Write32(host, &endpoint.host);
    SDLNet_Write16(static_cast<Uint16>(port_number), &endpoint.port);
    return FindOrAdd(endpoint);
}

// Reads the stored network-order bytes as a host-order number, so the top byte is the first part
// of the dotted address.
uint32_t NET_SDL_AddressHost(const NetAddress *addr)
{
    return SDLNet_Read32(&RecordOf(addr)->endpoint.host);
}

int NET_SDL_AddressPort(const NetAddress *addr)
{
    return SDLNet_Read16(&RecordOf(addr)->endpoint.port);
}

int NET_SDL_Port(void)
{
    return port;
}

int NET_SDL_AddressTableSize(void)
{
    return static_cast<int>(address_table.size());
}

int NET_SDL_AddressSlot(const NetAddress *addr)
{
    auto found = slot_of_record.find(addr);
    return found != slot_of_record.end() ? static_cast<int>(found->second) : -1;
}

void NET_SDL_ShutdownForTest(void)
{
    CloseSocket();
    for (UdpAddress *record : address_table) {
        if (record != nullptr) {
            Z_Free(record);
        }
    }
    address_table.clear();
    slot_of_endpoint.clear();
    slot_of_record.clear();
    free_slots.clear();
    initialised = false;
    port = NET_DEFAULT_PORT;
}
