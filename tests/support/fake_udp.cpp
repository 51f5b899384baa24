/*
 * Plays the remote side of UDP exchanges: sockets polled without blocking, builders for the bytes
 * they send, and a loop that answers queries. Each peer reuses one packet buffer, so Receive
 * copies a datagram out before the next overwrites it. The builders nest, a record of NUL-ended
 * strings and single bytes going behind a two-byte type. ServeLanQueries opens its sockets and
 * prepares the replies, reports through ready, and only then starts polling.
 */
#include "tests/support/fake_udp.h"

#include <SDL.h>

namespace fixtures
{

FakeUdpPeer::FakeUdpPeer(uint16_t port)
{
    SDLNet_Init();
    socket_ = SDLNet_UDP_Open(port);
    if (socket_ == nullptr) {
        return;
    }
    packet_ = SDLNet_AllocPacket(2048);
    // Channel -1 asks for the socket's own bound address, which turns a requested port 0 into the
    // port the system chose. It is in network byte order, hence SDLNet_Read16.
    const IPaddress *bound = SDLNet_UDP_GetPeerAddress(socket_, -1);
    port_ = bound != nullptr ? SDLNet_Read16(&bound->port) : port;
}

FakeUdpPeer::~FakeUdpPeer()
{
    if (packet_ != nullptr) {
        SDLNet_FreePacket(packet_);
    }
    if (socket_ != nullptr) {
        SDLNet_UDP_Close(socket_);
    }
}

std::string FakeUdpPeer::LoopbackText() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

bool FakeUdpPeer::Receive(std::string *bytes, IPaddress *from, int timeout_ms)
{
    if (socket_ == nullptr) {
        return false;
    }
    // The first try comes before any sleep, so a timeout of 0 polls once. Sleeps are counted, not
    // clock time, so the real wait can exceed timeout_ms.
    for (int waited = 0;; ++waited) {
        if (SDLNet_UDP_Recv(socket_, packet_) > 0) {
            bytes->assign(reinterpret_cast<const char *>(packet_->data),
                          static_cast<size_t>(packet_->len));
            if (from != nullptr) {
                *from = packet_->address;
            }
            return true;
        }
        if (waited >= timeout_ms) {
            return false;
        }
        SDL_Delay(1);
    }
}

std::vector<std::string> FakeUdpPeer::ReceiveAll(int timeout_ms)
{
    std::vector<std::string> all;
    uint32_t start = SDL_GetTicks();
    std::string bytes;
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps.
    while (SDL_GetTicks() - start < static_cast<uint32_t>(timeout_ms)) {
        if (Receive(&bytes, nullptr, 1)) {
            all.push_back(bytes);
        }
    }
    return all;
}

bool FakeUdpPeer::Send(const IPaddress &to, const std::string &bytes)
{
    // UDPpacket takes a non-const data pointer, so it gets a copy that lives until the send
    // returns.
    std::string copy = bytes;
    UDPpacket datagram = {};
    datagram.channel = -1;
    datagram.data = reinterpret_cast<Uint8 *>(copy.data());
    datagram.len = static_cast<int>(copy.size());
    datagram.maxlen = datagram.len;
    datagram.address = to;
    return socket_ != nullptr && SDLNet_UDP_Send(socket_, -1, &datagram) == 1;
}

std::string U16Bytes(unsigned value)
{
    // High byte first: 2342 is 0x0926 and gives 0x09, 0x26.
    return std::string{static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string ServerInfoRecord(const FakeServerInfo &info)
{
    // The default info gives 6 bytes of version, 5 of numbers, 9 of description, 1 of protocol
    // count and 17 of protocol name, 38 in all. Each number keeps only its low byte.
    std::string bytes = info.version + '\0';
    for (int field : {info.game_state, info.player_count, info.player_limit, info.game_mode,
                      info.game_mission}) {
        bytes += static_cast<char>(field);
    }
    bytes += info.description + '\0';
    bytes += static_cast<char>(info.protocols.size());
    for (const std::string &name : info.protocols) {
        bytes += name + '\0';
    }
    return bytes;
}

std::string ServerInfoDatagram(const FakeServerInfo &info)
{
    return U16Bytes(14) + ServerInfoRecord(info);
}

std::string MasterListDatagram(const std::vector<std::string> &addresses)
{
    std::string bytes = U16Bytes(3);
    for (const std::string &address : addresses) {
        bytes += address + '\0';
    }
    return bytes;
}

int ServeLanQueries(int servers, int first_port, bool answer_twice, int max_queries, int timeout_ms,
                    const std::function<void(bool ready)> &ready)
{
    FakeUdpPeer listener(2342);
    std::vector<std::unique_ptr<FakeUdpPeer>> answerers;
    std::vector<std::string> replies;
    bool opened = listener.ok();
    for (int i = 0; i < servers && opened; ++i) {
        answerers.push_back(std::make_unique<FakeUdpPeer>(static_cast<uint16_t>(first_port + i)));
        opened = answerers.back()->ok();
        FakeServerInfo info;
        info.description = "server " + std::to_string(i);
        replies.push_back(ServerInfoDatagram(info));
    }
    ready(opened);
    if (!opened) {
        return 0;
    }
    FakeServerInfo changed;
    changed.description = "server 0 again";
    changed.player_count = 9;
    const std::string second = ServerInfoDatagram(changed);

    int answered = 0;
    uint32_t start = SDL_GetTicks();
    std::string bytes;
    IPaddress from;
    while (answered < max_queries && SDL_GetTicks() - start < static_cast<uint32_t>(timeout_ms)) {
        // A query is exactly the two bytes 0x00, 0x0D. Other datagrams get no answer and do not
        // count towards max_queries.
        if (!listener.Receive(&bytes, &from, 1) || bytes != U16Bytes(13)) {
            continue;
        }
        for (int i = 0; i < servers; ++i) {
            answerers[static_cast<size_t>(i)]->Send(from, replies[static_cast<size_t>(i)]);
        }
        if (answer_twice) {
            answerers[0]->Send(from, second);
        }
        ++answered;
    }
    return answered;
}

} // namespace fixtures
