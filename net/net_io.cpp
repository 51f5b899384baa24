// Contexts, address reference counts and the recorded socket error.

#include "net/net_io.h"

#include <cstdarg>
#include <string>

#include "core/i_system.h"
#include "core/m_misc.h"
#include "core/z_zone.h"

// Sends, receives and resolves by asking a context's modules in the order they were added, and
// counts the references that keep an address alive. Resolving and receiving hand out an address
// with one reference already taken, to be given back with NET_AddressRelease. The reason for a
// failure travels apart from the results, in one error text for the whole program.
NetAddress net_broadcast_addr = {nullptr, 0, nullptr};

namespace
{

char address_text[128];

bool error_set = false;
std::string error_text;

} // namespace

NetContext *NET_CreateContext(void)
{
    auto *context = static_cast<NetContext *>(Z_Malloc(sizeof(NetContext), PU_STATIC, nullptr));
    context->num_modules = 0;
    return context;
}

void NET_AddModule(NetContext *context, NetModule *module)
{
    if (context->num_modules >= NET_MAX_MODULES) {
        I_Error("NET_AddModule: No more modules for context");
    }
    context->modules[context->num_modules++] = module;
}

NetAddress *NET_ContextResolve(NetContext *context, const char *text)
{
    for (int32_t i = 0; i < context->num_modules; ++i) {
        NetAddress *addr = context->modules[i]->ResolveText(text);
        if (addr != nullptr) {
            NET_AddressRetain(addr);
            return addr;
        }
    }
    return nullptr;
}

bool NET_ContextBroadcast(NetContext *context, NetPacket *packet)
{
    bool sent = true;
    for (int32_t i = 0; i < context->num_modules; ++i) {
        // The send stands left of &&, so a failure in one module does not keep the later ones from
        // sending.
        sent = context->modules[i]->SendPacket(&net_broadcast_addr, packet) && sent;
    }
    return sent;
}

bool NET_ContextReceive(NetContext *context, NetAddress **addr, NetPacket **packet)
{
    for (int32_t i = 0; i < context->num_modules; ++i) {
        if (context->modules[i]->RecvPacket(addr, packet)) {
            NET_AddressRetain(*addr);
            return true;
        }
    }
    return false;
}

bool NET_AddressSend(NetAddress *addr, NetPacket *packet)
{
    return addr->module->SendPacket(addr, packet);
}

const char *NET_AddressText(NetAddress *addr)
{
    // The module is offered 127 bytes, so the last one keeps the zero it has from static storage.
    addr->module->AddressToText(addr, address_text, sizeof(address_text) - 1);
    return address_text;
}

void NET_AddressRetain(NetAddress *addr)
{
    if (addr != nullptr) {
        ++addr->refs;
    }
}

void NET_AddressRelease(NetAddress *addr)
{
    if (addr == nullptr) {
        return;
    }
    // A new address starts at 0, so releasing one that was never retained brings it to -1 and
    // frees it too.
    if (--addr->refs <= 0) {
        addr->module->FreeAddress(addr);
    }
}

void NET_SetError(const char *format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Formatting goes to a local buffer first, so an argument may point into the old error text.
    M_FormatV(buffer, sizeof(buffer), format, args);
    va_end(args);
    error_text = buffer;
    error_set = true;
}

const char *NET_LastError(void)
{
    return error_set ? error_text.c_str() : nullptr;
}

void NET_ClearError(void)
{
    error_set = false;
    error_text.clear();
}
