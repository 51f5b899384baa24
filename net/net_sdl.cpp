// The UDP transport. An address record is the NetAddress header followed by the SDL2_net
// endpoint its handle points at; the table holds every record handed out, so that one endpoint
// has exactly one record and addresses compare by identity.

#include "net/net_sdl.h"

#include <cstdlib>
#include <cstring>
#include <string>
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

// Serves three ends: the port a server binds, the destination port of broadcasts, and the port of
// looked-up hosts that name none.
int port = NET_DEFAULT_PORT;
UDPsocket udp_socket = nullptr;
UDPpacket *receive_packet = nullptr;
// Set only once both the socket and the receive buffer exist, so an open that failed is tried
// again by the next init.
bool initialised = false;
std::vector<UdpAddress *> address_table; // empty slots are null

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

// The first successful call settles how the socket is bound; every later call, for client or
// server, returns true and keeps that socket.
bool OpenSocket(bool server)
{
    if (initialised) {
        return true;
    }
    // Read for clients too, since broadcasts and lookups use the port even when the socket is not
    // bound to it.
    int p = M_ArgIndexWithValues("-port", 1);
    if (p > 0) {
        port = ReadPort(myargv[p + 1]);
    }
    SDLNet_Init();
    // Port 0 lets the system pick any free port, so a client can run beside a server on one
    // machine.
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
    initialised = true;
    return true;
}

UdpAddress *RecordOf(NetAddress *addr)
{
    return reinterpret_cast<UdpAddress *>(addr);
}

const UdpAddress *RecordOf(const NetAddress *addr)
{
    return reinterpret_cast<const UdpAddress *>(addr);
}

// Returns the one record for an endpoint, creating it if needed. A new record starts with no
// references, so a caller that keeps it must take one. Host and port are compared in network byte
// order, as SDL2_net delivers them.
NetAddress *FindOrAdd(const IPaddress &endpoint)
{
    if (address_table.empty()) {
        address_table.assign(initial_table_size, nullptr);
    }
    // The table size stands for "no free slot found". The scan goes on past a free slot, because
    // the endpoint's existing record may lie behind a gap left by NET_SDL_FreeAddress.
    size_t free_slot = address_table.size();
    for (size_t i = 0; i < address_table.size(); ++i) {
        UdpAddress *record = address_table[i];
        if (record == nullptr) {
            if (free_slot == address_table.size()) {
                free_slot = i;
            }
        } else if (record->endpoint.host == endpoint.host &&
                   record->endpoint.port == endpoint.port) {
            return &record->header;
        }
    }
    // Growing keeps free_slot correct: with 16 full slots it is 16, which after doubling to 32 is
    // the first new, empty slot. Only pointers move, so addresses already handed out stay valid.
    if (free_slot == address_table.size()) {
        address_table.resize(address_table.size() * 2, nullptr);
    }
    auto *record = static_cast<UdpAddress *>(Z_Malloc(sizeof(UdpAddress), PU_STATIC, nullptr));
    record->header.module = &NET_SDL_Transport;
    record->header.refs = 0;
    // The handle points into the record itself, so a record must never be copied to another place.
    record->header.handle = &record->endpoint;
    record->endpoint = endpoint;
    address_table[free_slot] = record;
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

// False means either that nothing waits or that receiving failed; only a failure calls
// NET_SetError. Both outputs are left untouched then.
bool NET_SDL_RecvPacket(NetAddress **addr, NetPacket **packet)
{
    if (udp_socket == nullptr) {
        return false;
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
    // Each datagram gets a packet of its own, because the next receive overwrites the shared
    // buffer.
    NetPacket *received = NET_PacketAlloc(receive_packet->len);
    memcpy(received->bytes, receive_packet->data, static_cast<size_t>(receive_packet->len));
    received->length = receive_packet->len;
    *packet = received;
    *addr = FindOrAdd(receive_packet->address);
    return true;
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

// Only pointers are compared until a slot matches, so an unknown address is never read. The slot
// is emptied, not erased, which keeps the other records' slots and lets FindOrAdd reuse this one.
void NET_SDL_FreeAddress(NetAddress *addr)
{
    for (UdpAddress *&slot : address_table) {
        if (slot != nullptr && &slot->header == addr) {
            Z_Free(slot);
            slot = nullptr;
            return;
        }
    }
    I_Error("NET_SDL_FreeAddress: Attempted to remove an unused address!");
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
    for (size_t i = 0; i < address_table.size(); ++i) {
        if (address_table[i] != nullptr && &address_table[i]->header == addr) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void NET_SDL_ShutdownForTest(void)
{
    if (udp_socket != nullptr) {
        SDLNet_UDP_Close(udp_socket);
        udp_socket = nullptr;
    }
    if (receive_packet != nullptr) {
        SDLNet_FreePacket(receive_packet);
        receive_packet = nullptr;
    }
    // Frees every record whatever its reference count.
    for (UdpAddress *record : address_table) {
        if (record != nullptr) {
            Z_Free(record);
        }
    }
    address_table.clear();
    initialised = false;
    // Needed because OpenSocket assigns the port only when "-port" is present; an earlier value
    // would otherwise survive.
    port = NET_DEFAULT_PORT;
}
