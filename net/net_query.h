// net_query: the stepwise server search. It keeps the targets (game servers, the master server,
// the local-network broadcast), asks each in turn, asks again on silence, gives up after three
// tries, and reports every server that answers once, with its response time. It never blocks:
// host names are looked up on threads of their own, and the caller starts a search and then calls
// NET_SearchStep, when NET_SearchNextStepMs says or a reply arrives, until it answers false.
#pragma once

#include <cstdint>

#include "net/net_io.h"
#include "net/net_proto.h"

enum NetPeerKind {
    NET_PEER_SERVER = 0,
    NET_PEER_MASTER = 1,
    NET_PEER_BROADCAST = 2,
};

enum NetQueryPhase {
    NET_PHASE_WAITING = 0,  // no request sent yet
    NET_PHASE_ASKED = 1,    // request sent, no answer yet
    NET_PHASE_ANSWERED = 2, // answered; later answers are dropped
    NET_PHASE_SILENT = 3,   // given up
};

struct NetQueryTarget {
    int32_t peer_kind; // a NetPeerKind
    int32_t phase;     // a NetQueryPhase
    NetAddress *peer;  // holds one reference; NULL for the broadcast target
    NetQueryData info; // the answer; its texts are the search's own copies
    int32_t ping_ms;   // from the last request to the answer
    uint32_t sent_ms;  // clock time of the last request
    uint32_t tries;    // requests sent
};

// Timing of the search, in milliseconds of I_MillisecondsSinceStart.
constexpr uint32_t NET_QUERY_SPACING_MS = 50;  // least time between two requests of any targets
constexpr uint32_t NET_QUERY_RESEND_MS = 2000; // silence before asking again or giving up
constexpr uint32_t NET_QUERY_MAX_TRIES = 3;    // requests before a target is given up
// Most replies one step reads (it stops earlier when none waits), so that a flood of datagrams
// cannot hold up the caller's loop.
constexpr int NET_QUERY_MAX_REPLIES_PER_STEP = 1024;
// The most work a peer can cause: targets of one search (a longer list, or more answers to a
// broadcast, are cut with a line on standard error) and host names waiting to be looked up.
constexpr int NET_QUERY_MAX_TARGETS = 8192;
constexpr int NET_QUERY_MAX_PENDING_NAMES = 256;
// A host name whose look-up has not answered this long after it started is left out (a line on
// standard error); look-ups are checked this often while any runs or waits.
constexpr uint32_t NET_QUERY_LOOKUP_LIMIT_MS = 5000;
constexpr uint32_t NET_QUERY_LOOKUP_POLL_MS = 20;
// Look-up threads that listed names leave free for the master's own name, so that names a master
// listed, hanging in the name service past their limit, never keep the next search's master from
// being looked up.
constexpr int NET_QUERY_LOOKUPS_KEPT_FOR_MASTER = 2;
// A name waits for a free look-up thread (threads given up on hold theirs until the system's own
// time-out) while any look-up thread is alive, but no longer than this after it was listed; then,
// or when no thread can be started at all, it is left out with a line on standard error.
constexpr uint32_t NET_QUERY_LOOKUP_WAIT_LIMIT_MS = 30000;
// NET_SearchNextStepMs's answer when nothing is due sooner.
constexpr uint32_t NET_QUERY_IDLE_STEP_MS = 1000;

// Called once for each server that answers. info's texts stay valid until the next search
// begins; sender is valid during the call (retain it to keep it).
typedef void (*NetQueryCallback)(NetAddress *sender, NetQueryData *info, uint32_t ping_ms,
                                 void *user_data);

// The master server's address text: the environment variable FENLOW_MASTER_SERVER when set and
// not empty ("host" or "host:port"; without a port 2342 is taken), else the built-in host with
// port 2342. A pointer to a buffer of this module, valid until the next call.
const char *NET_MasterServerAddress(void);
constexpr const char *NET_MASTER_SERVER_HOST = "master.fenlow-games.net";
constexpr const char *NET_MASTER_SERVER_ENV = "FENLOW_MASTER_SERVER";

// Empties the target list and forgets the last search's error. The first call creates the query
// context with NET_SDL_Transport; every call opens its socket if it is not open yet.
void NET_SearchReset(void);
// Resets, opens a fresh client socket (nothing sent to an earlier search's is read) and adds the
// broadcast target. False when no socket could be opened (NET_SearchError says why; the list is
// then empty, so the first step answers false).
bool NET_BeginLanSearch(void);
// Resets, opens a fresh client socket and adds the master server's target: at once for a numeric
// address, after its look-up for a host name (which the steps wait for). False, with the list
// empty, when no socket could be opened (NET_SearchError says why) or when the master's address
// names no host; a look-up that fails or passes its time limit ends the search later. Either way
// NET_MasterServerError then says why, and a warning goes to standard error.
bool NET_BeginMasterSearch(void);
// "The master server <address> could not be found: <reason>" when that ended the current search;
// NULL otherwise. Valid until the next search begins.
const char *NET_MasterServerError(void);
// One step: take finished look-ups, give up on silent targets, send at most one request, read the
// replies that wait and report each answer through callback. True while any target is waiting or
// asked or any name is being looked up; false when every target has answered or been given up,
// when the list is empty, or when a socket error ended the search (then NET_SearchError is set and
// every open target is given up).
bool NET_SearchStep(NetQueryCallback callback, void *user_data);
// Milliseconds until the search's clock makes the next step worth taking (a request due after the
// spacing, a resend or a give-up after the resend interval, a look-up to check): 0 when the last
// step left replies waiting, at most NET_QUERY_IDLE_STEP_MS. Replies arriving earlier are a
// reason to step at once too (see NET_SDL_StartReceiver).
uint32_t NET_SearchNextStepMs(void);
// Host names of the current search that wait for their look-ups, running or waiting for a thread.
int NET_SearchPendingNames(void);
// The socket error that ended (or kept from starting) the current search, such as
// "NET_SDL_SendPacket: Error transmitting packet: Network is unreachable"; NULL when the search
// runs or ended without one. Valid until the next search begins.
const char *NET_SearchError(void);

// The first target whose peer is the given one (NULL matches the broadcast target); when none
// and create is set, a new waiting server target holding a reference to peer. NULL when none and
// not create. The pointer is valid only until the next step or target creation.
NetQueryTarget *NET_TargetFor(NetAddress *peer, bool create);
// The target list, for the caller's inspection; valid as NET_TargetFor's answer.
int NET_TargetCount(void);
NetQueryTarget *NET_TargetAt(int index);

// Test support: the clock the search reads (NULL restores I_MillisecondsSinceStart).
void NET_SetQueryClockForTest(uint32_t (*clock)(void));
// Test support: the most targets of one search, in place of NET_QUERY_MAX_TARGETS (0 restores it).
void NET_SetMaxTargetsForTest(int most);
