// net_sdl: the UDP transport over SDL2_net. It owns the one socket (opened on first use and
// kept for the program's life), the receive buffer, and the table of every address it has
// handed out, so that one endpoint always has one record.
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
