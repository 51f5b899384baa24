// net_sdl: the UDP transport over SDL2_net. It owns the one socket (opened on first use; a search
// may replace it with a fresh one), the receive buffer, the receiver thread that empties the
// socket while a search runs, and the table of every address it has handed out, so that one
// endpoint always has one record.
#pragma once

#include <cstdint>

#include "net/net_io.h"

// The module table: the slots below, in NetModule's order.
extern NetModule NET_SDL_Transport;

// The port the module binds as a server and gives addresses without one: 2342 until "-port N"
// is read by the first init.
constexpr int NET_DEFAULT_PORT = 2342;

bool NET_SDL_InitClient(void); // "NET_SDL_InitClient: Unable to open a socket!" on failure
bool NET_SDL_InitServer(void); // "NET_SDL_InitServer: Unable to bind to port %i" on failure
// "NET_SDL_SendPacket: Error transmitting packet: %s" on failure.
bool NET_SDL_SendPacket(NetAddress *addr, NetPacket *packet);
// "NET_SDL_RecvPacket: Error receiving packet: %s" on failure.
bool NET_SDL_RecvPacket(NetAddress **addr, NetPacket **packet);
// "a.b.c.d", with ":port" appended when the port is not 2342.
void NET_SDL_FormatAddress(NetAddress *addr, char *buffer, int size);
// Empties the address's table slot and frees it; an address not in the table ends the program
// ("NET_SDL_FreeAddress: Attempted to remove an unused address!").
void NET_SDL_FreeAddress(NetAddress *addr);
// "host" or "host:port" (port cut to 16 bits; the module's port when absent). Host names are
// looked up, which may block. NULL when the host does not resolve.
NetAddress *NET_SDL_LookupHost(const char *text);
// The address of a numeric host (host byte order) and port, as LookupHost would give it.
NetAddress *NET_SDL_AddressFor(uint32_t host, int port);

// What the socket asks of the system's receive buffer at open: room for a burst of thousands of
// short replies (the system may grant less; NET_SDL_ReceiveBufferBytes says what it granted).
constexpr int NET_SDL_RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;
// Most datagrams (and bytes) the receiver keeps waiting for the main thread; more are dropped.
constexpr size_t NET_SDL_MAX_QUEUED_DATAGRAMS = 16384;
constexpr size_t NET_SDL_MAX_QUEUED_BYTES = 8 * 1024 * 1024;

// Closes a socket opened by InitClient (one bound by InitServer is kept) and opens a new one on
// a free port, so that nothing sent to the old one is read. As InitClient on failure.
bool NET_SDL_ReopenClient(void);
// Starts the receiver thread on the open socket: from now on datagrams are read as soon as they
// arrive and RecvPacket takes them in order. arrived (may be NULL) is called on the receiver
// thread when datagrams arrive that RecvPacket has not been asked for since it last found none;
// it must be safe to call from any thread. False when no socket is open, its system handle is
// unknown, or no thread can be started: RecvPacket then reads the socket itself.
bool NET_SDL_StartReceiver(void (*arrived)(void));
// Stops the receiver (waiting up to a tenth of a second for it) and drops what it read that was
// not taken. Nothing when it is not running; closing the socket stops it too.
void NET_SDL_StopReceiver(void);
bool NET_SDL_ReceiverRunning(void);
// The clock time (I_MillisecondsSinceStart) at which the datagram RecvPacket handed out last was
// read from the socket: by the receiver when it runs, else at the RecvPacket call.
uint32_t NET_SDL_LastReceiveTime(void);
// The receive buffer the system granted the open socket in bytes, or -1 (none open, or unknown).
int NET_SDL_ReceiveBufferBytes(void);
// Datagrams the receiver dropped because its queue was full, since the program started.
long NET_SDL_DroppedDatagrams(void);

// The address's host (in host byte order, 10.0.0.5 is 0x0A000005) and port.
uint32_t NET_SDL_AddressHost(const NetAddress *addr);
int NET_SDL_AddressPort(const NetAddress *addr);
// The module's current port.
int NET_SDL_Port(void);

// Test support: the address table's size and the slot that holds addr (-1 when none).
int NET_SDL_AddressTableSize(void);
int NET_SDL_AddressSlot(const NetAddress *addr);
// Test support: closes the socket, frees every address and the table, and forgets the port,
// so that the next init starts as the program's first one (in the caller's network namespace).
// No reference may be held across it: empty a search's targets first (NET_SearchReset).
void NET_SDL_ShutdownForTest(void);
