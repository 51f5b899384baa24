// UDP peers for the network tests: a fake game server or master server is one SDL2_net socket
// that the test drives by hand, and the datagrams they speak are built here. They speak only
// where the test puts them: loopback, or a network namespace the test made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL_net.h>

namespace fixtures
{

class FakeUdpPeer
{
  public:
    // A socket on the given port, or on any free one with 0; ok() tells whether it opened.
    explicit FakeUdpPeer(uint16_t port = 0);
    ~FakeUdpPeer();
    FakeUdpPeer(const FakeUdpPeer &) = delete;
    FakeUdpPeer &operator=(const FakeUdpPeer &) = delete;

    bool ok() const { return socket_ != nullptr; }
    int port() const { return port_; }
    // "127.0.0.1:<port>"
    std::string LoopbackText() const;

    // One waiting datagram, waiting up to timeout_ms for it (polling each millisecond): true with
    // its bytes and its sender.
    bool Receive(std::string *bytes, IPaddress *from, int timeout_ms = 0);
    // Every datagram that arrives within timeout_ms, as their bytes.
    std::vector<std::string> ReceiveAll(int timeout_ms);
    // True when the datagram left.
    bool Send(const IPaddress &to, const std::string &bytes);

  private:
    UDPsocket socket_ = nullptr;
    UDPpacket *packet_ = nullptr;
    int port_ = 0;
};

// Big-endian 16-bit value, as every packet type travels.
std::string U16Bytes(unsigned value);

// The fields of a server-information reply, as a game server would send them.
struct FakeServerInfo {
    std::string version = "7.0.0";
    int game_state = 0;
    int player_count = 1;
    int player_limit = 4;
    int game_mode = 0;
    int game_mission = 0;
    std::string description = "Fen hall";
    std::vector<std::string> protocols = {"TALLOWINE_VORN_0"};
};
// The record's bytes without the packet type.
std::string ServerInfoRecord(const FakeServerInfo &info);
// A whole type 14 datagram.
std::string ServerInfoDatagram(const FakeServerInfo &info);
// A type 3 datagram listing the address texts.
std::string MasterListDatagram(const std::vector<std::string> &addresses);

// Game servers on one host answering broadcast queries: one socket listens on the query port
// (2342) and server i answers each query from its own socket on port first_port + i, with the
// description "server <i>". With answer_twice, server 0 answers each query a second time, with
// other content. ready is called once every socket is open (false: one did not open, and nothing
// is served). Serves until max_queries queries were answered or timeout_ms passed; returns the
// number of queries answered.
int ServeLanQueries(int servers, int first_port, bool answer_twice, int max_queries, int timeout_ms,
                    const std::function<void(bool ready)> &ready);

} // namespace fixtures
