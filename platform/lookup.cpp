// Asynchronous name look-up, shared by both systems: each look-up runs PL_ResolveHostNow on a
// detached thread of its own (PL_SystemStartThread). The record is shared by the caller and the
// thread, and freed by whichever lets go of it last, so a caller may give up a look-up that hangs
// without waiting.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/system_queries.h"

struct PL_Lookup {
    std::string host;
    std::atomic<int> state{0};  // 0 running, 1 resolved, -1 failed; set last by the thread
    std::atomic<int> owners{2}; // the caller and the thread
    uint32_t address = 0;
    char *reason = nullptr;
};

namespace
{

std::atomic<int> threads_alive{0};

void LetGo(PL_Lookup *lookup)
{
    if (lookup->owners.fetch_sub(1) == 1) {
        free(lookup->reason);
        delete lookup;
    }
}

void RunLookup(void *data)
{
    auto *lookup = static_cast<PL_Lookup *>(data);
    uint32_t address = 0;
    char *reason = nullptr;
    int ok = PL_ResolveHostNow(lookup->host.c_str(), &address, &reason);
    lookup->address = address;
    lookup->reason = reason;
    // The atomic store publishes address and reason to the polling thread.
    lookup->state.store(ok ? 1 : -1);
    threads_alive.fetch_sub(1);
    LetGo(lookup);
}

} // namespace

PL_Lookup *PL_LookupStart(const char *host, int keep_free)
{
    if (threads_alive.fetch_add(1) >= PL_MAX_LOOKUP_THREADS - keep_free) {
        threads_alive.fetch_sub(1);
        return nullptr;
    }
    auto *lookup = new PL_Lookup;
    lookup->host = host;
    if (!PL_SystemStartThread(RunLookup, lookup)) {
        threads_alive.fetch_sub(1);
        delete lookup;
        return nullptr;
    }
    return lookup;
}

int PL_LookupPoll(PL_Lookup *lookup, uint32_t *address, char **reason)
{
    int state = lookup->state.load();
    if (state == 1) {
        *address = lookup->address;
    } else if (state == -1) {
        *reason = lookup->reason != nullptr ? strdup(lookup->reason) : strdup("lookup failed");
    }
    return state;
}

void PL_LookupEnd(PL_Lookup *lookup)
{
    if (lookup != nullptr) {
        LetGo(lookup);
    }
}

int PL_LookupThreadsAlive(void)
{
    return threads_alive.load();
}
