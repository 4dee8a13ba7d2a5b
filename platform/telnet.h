// Telnet on the caller's line, for a BBS that hands the door its telnet connection.
//
// A filter per connection stands where a modem would: the caller's keys come out of what
// the client sends, and what the program sends goes out as a telnet stream, so that the
// drivers and everything above them see plain bytes.
//   - Start queues the opening: WILL ECHO and WILL SUPPRESS-GO-AHEAD (the client stops
//     echoing and sends every key at once), WILL BINARY and DO BINARY (8-bit screens), and
//     DO SUPPRESS-GO-AHEAD (the client need not send go-aheads).
//   - The client's requests are answered: ECHO, SUPPRESS-GO-AHEAD and BINARY are agreed to,
//     every other option is refused. Only requests that would change an option are
//     answered, so two sides can never keep acknowledging each other.
//   - Every command and subnegotiation is taken out of the input; IAC IAC is one 0xFF key.
//     CR NUL and CR LF (the client's Enter) are one CR. A command may end in a later read.
//   - Every 0xFF sent is doubled; should the client refuse binary output, a CR goes out as
//     CR NUL, as a plain network terminal needs it.
// The filter holds no descriptor: the line layer reads and writes, and hands the bytes
// through here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::telnet {

// Telnet's own bytes.
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kNop = 241;
constexpr uint8_t kSe = 240;
constexpr uint8_t kOptionBinary = 0;
constexpr uint8_t kOptionEcho = 1;
constexpr uint8_t kOptionSuppressGoAhead = 3;

// Answers waiting for a client that reads nothing are not kept beyond this; a client
// that keeps asking without reading loses the answers, the program loses no memory.
constexpr size_t kMaxPending = 4096;

// Where one option stands, on one side of the connection.
enum class Option : uint8_t { Off, On, Asked };

struct Filter {
    // Where the last byte received left the parser.
    enum class Parse : uint8_t { Data, Command, Option, Sub, SubCommand };
    Parse parse = Parse::Data;
    uint8_t verb = 0;      // WILL, WONT, DO or DONT, waiting for its option
    bool afterCr = false;  // the last key was CR: a NUL or LF right after it belongs to it
    std::array<Option, 256> ours{};    // what this side does (WILL / WONT)
    std::array<Option, 256> theirs{};  // what the client does (DO / DONT)
    // Bytes of the telnet stream the line has not taken yet, in order: answers, and the
    // second half of a pair whose first half went out.
    std::vector<uint8_t> pending;
    std::vector<uint8_t> wire;  // a send's encoded bytes (kept for its capacity)
};

// Takes bytes of the telnet stream, as many as the line can take now, and says how many.
using Writer = std::function<size_t(const uint8_t* data, size_t size)>;

// A fresh filter with the opening negotiation waiting in pending.
void Start(Filter& filter);

// Filters what came off the line in place: the caller's keys are left at the front of
// bytes and their number returned (never more than size). Answers wait in pending.
size_t Receive(Filter& filter, uint8_t* bytes, size_t size);

// Sends what waits in pending; true when nothing is left.
bool Flush(Filter& filter, const Writer& write);

// Sends the program's bytes, after what waits in pending. Returns how many of them are on
// their way: all, unless the line filled up; none when what waited could not all go.
size_t Send(Filter& filter, const uint8_t* data, size_t size, const Writer& write);

}  // namespace platform::telnet
