#include "comms/uart.h"

#include <array>
#include <atomic>

#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/pc_hardware.h"

namespace comms::uart {
namespace {

namespace pc = platform::pc;

// UART registers, as offsets from the base address.
enum : uint16_t {
    kData = 0,
    kIer = 1,
    kIir = 2,
    kLcr = 3,
    kMcr = 4,
    kLsr = 5,
    kMsr = 6,
};

enum : uint8_t {
    kDlab = 0x80,
    kDtrRtsOut2 = 0x0B,
    kReceiveInterruptOnly = 0x01,
    kNoInterruptPending = 0x01,
    kTransmitterEmpty = 0x20,
    kCarrier = 0x80,
    kDtr = 0x01,
    kMaskBothSerialIrqs = 0x18,
};

struct PortLine {
    uint8_t vector;
    uint8_t enableMask;  // ANDed into the 8259's mask register
};
constexpr PortLine kPortLines[4] = {{0x0C, 0xEF}, {0x0B, 0xF7}, {0x0C, 0xEF}, {0x0B, 0xF7}};

constexpr int kTransmitPolls = 1000;
constexpr uint32_t kDtrLowMs = 250;
constexpr uint32_t kEscapeGuardMs = 1000;
// How long ReceiveChar sleeps between looks at an empty buffer; input on the line wakes
// it earlier.
constexpr uint32_t kReceiveIdleMs = 10;

struct UartState {
    std::array<uint16_t, 4> portBaseTable{};
    uint16_t portNumber = 0;
    // Read by the interrupt routine.
    std::atomic<uint16_t> uartBase{0};
    uint8_t savedVectorNumber = 0;
    pc::InterruptRoutine savedVector = nullptr;
    // The interrupt routine writes the slot at head and then head; the main program reads
    // the slot at tail and then writes tail. Each index has one writer.
    std::array<uint8_t, kBufferSlots> receiveBuffer{};
    std::atomic<uint16_t> receiveHead{0};
    std::atomic<uint16_t> receiveTail{0};
};
UartState state;

uint16_t NextSlot(uint16_t slot) {
    return slot == kBufferSlots - 1 ? 0 : static_cast<uint16_t>(slot + 1);
}

void SetDtr(uint16_t base, bool raised) {
    uint8_t mcr = pc::InPort(base + kMcr);
    pc::OutPort(base + kMcr, raised ? (mcr | kDtr) : (mcr & ~kDtr));
}

}  // namespace

const Driver kDriver = {nullptr,     InitPort,      OpenPort,   SendText, ReceiveChar,
                        CharWaiting, CarrierDetect, PurgeInput, HangUp,   PortNumber};

uint8_t LineControl(uint8_t dataBits, char parity, uint8_t stopBits) {
    uint8_t bits = stopBits == 1 ? 0x00 : 0x04;
    switch (parity) {
        case 'O':
        case 'o':
            bits |= 0x08;
            break;
        case 'E':
        case 'e':
            bits |= 0x18;
            break;
        case 'M':
        case 'm':
            bits |= 0x28;
            break;
        case 'S':
        case 's':
            bits |= 0x38;
            break;
        default:
            break;
    }
    // Only the word-length field: a count outside 5 to 8 must not reach DLAB or break.
    return bits | ((dataBits - 5) & 0x03);
}

uint16_t Divisor(uint16_t speed) {
    struct Rate {
        uint16_t speed;
        uint16_t divisor;
    };
    static constexpr Rate kRates[] = {{110, 1047}, {150, 768}, {300, 384}, {600, 192},
                                      {1200, 96},  {2400, 48}, {4800, 24}, {9600, 12},
                                      {19200, 6},  {38400, 3}, {57600, 2}};
    for (const Rate& rate : kRates)
        if (rate.speed == speed) return rate.divisor;
    return 6;
}

void PrepareUartDriver() {
    for (int i = 0; i < 4; ++i)
        state.portBaseTable[i] = pc::ReadBiosWord(static_cast<uint16_t>(2 * i));
    state.receiveHead = 0;
    state.receiveTail = 0;
    state.uartBase = 0;
    state.portNumber = 0;
    platform::exitpath::RegisterStep(CloseUartDriver);
}

void CloseUartDriver() {
    uint16_t base = state.uartBase;
    if (base == 0) return;
    pc::DisableInterrupts();
    pc::OutPort(pc::kPicMask, pc::InPort(pc::kPicMask) | kMaskBothSerialIrqs);
    pc::OutPort(base + kIer, 0);
    DrainUart();
    state.uartBase = 0;
    pc::SetVector(state.savedVectorNumber, state.savedVector);
    pc::EnableInterrupts();
}

void ReceiveInterrupt() {
    uint16_t head = state.receiveHead.load(std::memory_order_relaxed);
    state.receiveBuffer[head] = pc::InPort(state.uartBase.load(std::memory_order_relaxed));
    uint16_t next = NextSlot(head);
    // A full buffer keeps head where it is: the byte is lost.
    if (next != state.receiveTail.load(std::memory_order_acquire))
        state.receiveHead.store(next, std::memory_order_release);
    pc::OutPort(pc::kPicCommand, pc::kEndOfInterrupt);
}

void DrainUart() {
    uint16_t base = state.uartBase;
    while ((pc::InPort(base + kIir) & kNoInterruptPending) == 0) {
        pc::InPort(base + kLsr);
        pc::InPort(base + kMsr);
        pc::InPort(base + kData);
        pc::OutPort(pc::kPicCommand, pc::kEndOfInterrupt);
    }
}

bool InitPort(uint16_t) {
    return true;
}

void OpenPort(uint16_t port, uint16_t speed, uint8_t dataBits, char parity, uint8_t stopBits) {
    // A second open must not save its own routine as the vector to put back.
    CloseUartDriver();
    state.receiveHead = 0;
    state.receiveTail = 0;
    state.receiveBuffer.fill(0);
    state.portNumber = port;
    uint16_t base = port >= 1 && port <= 4 ? state.portBaseTable[port - 1] : 0;
    // No UART there: nothing is programmed and no vector taken; the carrier reads absent.
    if (base == 0) return;
    state.uartBase = base;
    DrainUart();

    const PortLine& line = kPortLines[port - 1];
    state.savedVectorNumber = line.vector;
    state.savedVector = pc::GetVector(line.vector);
    pc::SetVector(line.vector, ReceiveInterrupt);

    uint8_t control = LineControl(dataBits, parity, stopBits);
    uint16_t divisor = Divisor(speed);
    pc::DisableInterrupts();
    pc::OutPort(base + kLcr, kDlab);
    pc::OutPort(base + kIer, static_cast<uint8_t>(divisor >> 8));
    pc::OutPort(base + kData, static_cast<uint8_t>(divisor & 0xFF));
    pc::OutPort(base + kLcr, control);
    pc::OutPort(base + kMcr, kDtrRtsOut2);
    pc::OutPort(base + kIer, kReceiveInterruptOnly);
    pc::OutPort(pc::kPicMask, pc::InPort(pc::kPicMask) & line.enableMask);
    pc::EnableInterrupts();
}

void SendText(std::string_view text) {
    uint16_t base = state.uartBase;
    if (base == 0) return;
    for (char c : text) {
        for (int poll = 0; poll < kTransmitPolls; ++poll) {
            if (pc::InPort(base + kLsr) & kTransmitterEmpty) {
                pc::OutPort(base + kData, static_cast<uint8_t>(c));
                break;
            }
        }
    }
}

uint8_t ReceiveChar() {
    // No time limit: callers ask CharWaiting first. The wait sleeps instead of spinning.
    while (!CharWaiting()) platform::clock::Idle(kReceiveIdleMs);
    uint16_t tail = state.receiveTail.load(std::memory_order_relaxed);
    uint8_t c = state.receiveBuffer[tail];
    state.receiveTail.store(NextSlot(tail), std::memory_order_release);
    return c;
}

bool CharWaiting() {
    return state.receiveHead.load(std::memory_order_acquire) !=
           state.receiveTail.load(std::memory_order_relaxed);
}

bool CarrierDetect() {
    uint16_t base = state.uartBase;
    // Without an open port there is no modem to report a carrier.
    if (base == 0) return false;
    return pc::InPort(base + kMsr) & kCarrier;
}

void PurgeInput() {
    // Discarded from the reading side, so the interrupt routine stays the only writer of
    // head and a byte arriving meanwhile cannot bring the discarded ones back.
    state.receiveTail.store(state.receiveHead.load(std::memory_order_acquire),
                            std::memory_order_release);
}

void HangUp() {
    uint16_t base = state.uartBase;
    if (base == 0) return;
    SetDtr(base, false);
    platform::clock::Delay(kDtrLowMs);
    SetDtr(base, true);
    if (CarrierDetect()) {
        SendText("+++");
        platform::clock::Delay(kEscapeGuardMs);
        SendText("ATH0\r");
    }
}

uint16_t PortNumber() {
    return state.portNumber;
}

}  // namespace comms::uart
