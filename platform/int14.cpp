/*
 * Answers interrupt 14h FOSSIL requests by dispatching on AH, with DX choosing the port and line
 * DX+1 carrying it. Each port keeps a receive buffer that is compacted and refilled from its line
 * whenever status or a character is asked for. A port stays inactive until service 04h opens its
 * line; until then sending, receiving and line settings are skipped and its status shows only the
 * fixed bits. While Receive waits for a character it polls signals and pumps the console between
 * 20 ms slices.
 */
#include "platform/int14.h"

#include <array>
#include <chrono>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/exit.h"
#include "platform/line.h"

namespace platform::int14 {
namespace {

// Port indexes 0 to 254; DX = 00FFh is the presence check.
constexpr int kPorts = 255;
// 00FFh lies one past the last port index (254), so the presence check never names a real port.
constexpr uint16_t kPresenceCheck = 0x00FF;
constexpr uint8_t kRevision = 5;
constexpr uint8_t kHighestService = 0x0A;
constexpr size_t kBufferSize = 4096;
constexpr int kSliceMs = 20;
// A peer that takes nothing for this long has stalled; the character is given up rather
// than holding the program for ever.
constexpr auto kStallLimit = std::chrono::seconds(10);
// Purging reads away at most this much of a line that keeps sending.
constexpr int kPurgeRounds = 16;

// AH and AL bits reuse values: 80h means carrier in AL but time-out in AH.
enum : uint8_t {
    kStatusDataWaiting = 0x01,
    kStatusOutputRoom = 0x20,
    kStatusOutputEmpty = 0x40,
    kStatusAlwaysSet = 0x08,
    kStatusCarrier = 0x80,
    kStatusTimeOut = 0x80,
};

// received holds the bytes taken from the line and next indexes the first one not yet handed out.
struct FossilPort {
    bool active = false;
    std::vector<uint8_t> received;
    size_t next = 0;
};

struct FossilState {
    std::array<FossilPort, kPorts> ports;
};
FossilState state;

bool Loaded() {
    return env::Get("ZOVUVARA_FOSSIL") == "1";
}

size_t Waiting(const FossilPort& port) {
    return port.received.size() - port.next;
}

// Takes what the line has into the port's receive buffer.
void Fill(FossilPort& port, int line) {
    // For example, 4096 bytes held with next at 100: the 100 handed-out bytes are erased, leaving
    // room for at most 100 new ones.
    if (port.next > 0) {
        port.received.erase(port.received.begin(),
                            port.received.begin() + static_cast<std::ptrdiff_t>(port.next));
        port.next = 0;
    }
    if (port.received.size() >= kBufferSize) return;
    uint8_t buffer[kBufferSize];
    size_t n = line::Read(line, buffer, kBufferSize - port.received.size());
    port.received.insert(port.received.end(), buffer, buffer + n);
}

void ServeWhileWaiting() {
    exitpath::PollSignals();
    console::Pump();
}

// An inactive port answers 6008h: output room and output empty in AH, only bit 3 in AL.
uint16_t Status(FossilPort& port, int line) {
    uint8_t ah = kStatusOutputRoom | kStatusOutputEmpty;
    uint8_t al = kStatusAlwaysSet;
    if (port.active) {
        Fill(port, line);
        if (Waiting(port) > 0) ah |= kStatusDataWaiting;
        if (line::Carrier(line)) al |= kStatusCarrier;
    }
    return Word(ah, al);
}

// What 01h answers after each character: the status as the port knows it, without a new
// look at the line, so that a character costs no system call (03h looks).
uint16_t KnownStatus(const FossilPort& port, int line) {
    uint8_t ah = kStatusOutputRoom | kStatusOutputEmpty;
    uint8_t al = kStatusAlwaysSet;
    if (Waiting(port) > 0) ah |= kStatusDataWaiting;
    if (!line::Ended(line)) al |= kStatusCarrier;
    return Word(ah, al);
}

void Send(int line, uint8_t c) {
    auto lastProgress = std::chrono::steady_clock::now();
    // The 10-second limit counts from the last time WaitForRoom reported room, not from the first
    // try.
    while (line::Write(line, &c, 1) == 0) {
        if (line::WaitForRoom(line, kSliceMs)) lastProgress = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - lastProgress >= kStallLimit) return;
    }
}

uint16_t Receive(FossilPort& port, int line) {
    if (!port.active) return Word(kStatusTimeOut, 0);
    for (;;) {
        Fill(port, line);
        // AH 0 with the character in AL; next moves past it, and the next Fill erases it.
        if (Waiting(port) > 0) return Word(0, port.received[port.next++]);
        // Nothing more can come: waiting on would never end.
        if (!line::Carrier(line)) return Word(kStatusTimeOut, 0);
        line::WaitReadable(line, kSliceMs);
        ServeWhileWaiting();
    }
}

void SetLineParameters(int line, uint8_t parameters) {
    // Example: parameters E3h gives bits 7-5 = 7, so 9600; bits 4-3 = 0, no parity; bits 1-0 = 3,
    // 8 data bits; bit 2 clear, one stop bit. Parity values 0 and 2 both mean none.
    static constexpr uint32_t kSpeeds[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
    char parity = 'N';
    switch ((parameters >> 3) & 0x03) {
        case 1:
            parity = 'O';
            break;
        case 3:
            parity = 'E';
            break;
        default:
            break;
    }
    line::Configure(line, kSpeeds[parameters >> 5], (parameters & 0x03) + 5, parity,
                    (parameters & 0x04) ? 2 : 1);
}

void Purge(FossilPort& port, int line) {
    port.received.clear();
    port.next = 0;
    // At most 16 reads of up to 4096 bytes each.
    for (int round = 0; round < kPurgeRounds; ++round) {
        uint8_t buffer[kBufferSize];
        if (line::Read(line, buffer, sizeof buffer) == 0) break;
    }
}

}  // namespace

void Int14(Registers& regs) {
    // Unloaded, the registers come back exactly as given.
    if (!Loaded()) return;
    uint8_t service = High(regs.ax);
    if (service == 0x04 && regs.dx == kPresenceCheck) {
        regs.ax = kFossilSignature;
        regs.bx = Word(kRevision, kHighestService);
        return;
    }
    // Indexes 255 and above leave the registers unchanged.
    if (regs.dx >= kPorts) return;
    FossilPort& port = state.ports[regs.dx];
    int line = regs.dx + 1;
    switch (service) {
        case 0x00:
            // An inactive port ignores the parameters but still answers its status.
            if (port.active) SetLineParameters(line, Low(regs.ax));
            regs.ax = Status(port, line);
            break;
        case 0x01:
            if (!port.active) {
                regs.ax = Status(port, line);
                break;
            }
            Send(line, Low(regs.ax));
            regs.ax = KnownStatus(port, line);
            break;
        case 0x02:
            regs.ax = Receive(port, line);
            break;
        case 0x03:
            regs.ax = Status(port, line);
            break;
        case 0x04:
            // When the line cannot be opened, AX is 0, no signature is given and the port stays
            // inactive.
            if (!line::Open(line)) {
                regs.ax = 0;
                break;
            }
            port.active = true;
            // The program's waits for a key end when the caller types.
            clock::WatchInput(line::InputFd(line));
            line::SetDtr(line, true);
            regs.ax = kFossilSignature;
            regs.bx = Word(kRevision, kHighestService);
            break;
        case 0x05:
            if (!port.active) break;
            // Resetting the port clears active and drops buffered input before the line is closed.
            port = FossilPort{};
            clock::UnwatchInput(line::InputFd(line));
            line::Close(line);
            break;
        case 0x06:
            if (port.active) line::SetDtr(line, Low(regs.ax) != 0);
            break;
        case 0x0A:
            if (port.active) Purge(port, line);
            break;
        default:
            break;
    }
}

}  // namespace platform::int14
