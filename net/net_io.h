// net_io: network contexts (the transport modules a program speaks through), reference-counted
// addresses owned by the module that made them, and the last socket error a module reported.
// Transports report socket failures here instead of ending the program, so that a caller can
// give up what it was doing and show the reason.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/net_packet.h"

struct NetAddress;

// A transport. Every slot is always filled.
struct NetModule {
    // Opens a socket on any free local port; true at once when a socket is already open. False
    // when no socket can be had (the reason is in NET_LastError).
    bool (*InitClient)(void);
    // As InitClient, on the module's configured port.
    bool (*InitServer)(void);
    // Sends the packet's length bytes to the address (or broadcasts for &net_broadcast_addr).
    // False when the datagram went nowhere (the reason is in NET_LastError).
    bool (*SendPacket)(NetAddress *addr, NetPacket *packet);
    // Takes one waiting datagram without blocking: true with *packet new (the caller releases it)
    // and *addr the sender (refs unchanged). False when none waits, or on a socket error (then
    // NET_LastError holds the reason).
    bool (*RecvPacket)(NetAddress **addr, NetPacket **packet);
    // Writes the address as text into buffer (size bytes, zero-terminated, cut to fit).
    void (*AddressToText)(NetAddress *addr, char *buffer, int size);
    // Frees an address of this module once its last reference is gone.
    void (*FreeAddress)(NetAddress *addr);
    // The address for a text, or NULL when it does not resolve; refs unchanged.
    NetAddress *(*ResolveText)(const char *text);
};

struct NetAddress {
    NetModule *module; // made it and frees it; NULL only for net_broadcast_addr
    int32_t refs;      // a new address starts at 0
    void *handle;      // the module's own data for the address
};

// The local network's broadcast address: belongs to no module, compared only by identity.
extern NetAddress net_broadcast_addr;

constexpr int NET_MAX_MODULES = 16;

struct NetContext {
    NetModule *modules[NET_MAX_MODULES]; // in the order they were added
    int32_t num_modules;
};

// A new empty context from zone memory; lives until the program ends.
NetContext *NET_CreateContext(void);
// Appends the module; a seventeenth ends the program ("NET_AddModule: No more modules for
// context").
void NET_AddModule(NetContext *context, NetModule *module);
// The first module's address for the text with one reference taken for the caller, or NULL.
NetAddress *NET_ContextResolve(NetContext *context, const char *text);
// Broadcasts the packet through every module; false when any of them failed to send it.
bool NET_ContextBroadcast(NetContext *context, NetPacket *packet);
// The first waiting datagram of any module: true with *packet the caller's and *addr carrying one
// reference for the caller (release both). False when nothing waits or a module reported a socket
// error (see NET_LastError).
bool NET_ContextReceive(NetContext *context, NetAddress **addr, NetPacket **packet);

// Sends through the address's module; false when the datagram went nowhere.
bool NET_AddressSend(NetAddress *addr, NetPacket *packet);
// The address as text in one shared 128-byte buffer, overwritten by the next call.
const char *NET_AddressText(NetAddress *addr);
// Raise and lower the reference count; the last release frees the address. NULL is ignored.
void NET_AddressRetain(NetAddress *addr);
void NET_AddressRelease(NetAddress *addr);

// Socket errors. A module records its failure with NET_SetError (printf-style, the text
// beginning with the routine's name); the text stays until NET_ClearError or the next error.
void NET_SetError(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The recorded error's text, or NULL when none is recorded; valid until the next NET_SetError or
// NET_ClearError.
const char *NET_LastError(void);
void NET_ClearError(void);
