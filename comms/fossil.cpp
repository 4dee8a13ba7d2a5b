#include "comms/fossil.h"

#include "platform/clock.h"
#include "platform/int14.h"

namespace comms::fossil {
namespace {

namespace int14 = platform::int14;

enum : uint8_t {
    kSetParameters = 0x00,
    kSendWait = 0x01,
    kReceiveWait = 0x02,
    kStatus = 0x03,
    kInitialise = 0x04,
    kDtr = 0x06,
    kPurgeInput = 0x0A,
};

constexpr uint16_t kNoPort = 0x00FF;
constexpr uint8_t kCarrierBit = 0x80;      // in AL of the status
constexpr uint8_t kDataWaitingBit = 0x01;  // in AH of the status

constexpr uint32_t kDtrLowMs = 150;
constexpr uint32_t kAfterDtrMs = 1000;
constexpr uint32_t kEscapeGuardMs = 1500;

struct FossilState {
    uint16_t portNumber = 0;  // as given to OpenPort; 0 before
    uint16_t portIndex = 0;   // the port number minus 1, placed in DX
};
FossilState state;

int14::Registers Call(uint8_t service, uint8_t al, uint16_t dx) {
    int14::Registers regs;
    regs.ax = int14::Word(service, al);
    regs.dx = dx;
    int14::Int14(regs);
    return regs;
}

void SetDtr(bool raised) {
    Call(kDtr, raised ? 1 : 0, state.portIndex);
}

}  // namespace

const Driver kDriver = {Detect,      InitPort,      OpenPort,   SendText, ReceiveChar,
                        CharWaiting, CarrierDetect, PurgeInput, HangUp,   PortNumber};

uint8_t LineParameters(uint16_t speed, uint8_t dataBits, char parity, uint8_t stopBits) {
    struct SpeedCode {
        uint16_t speed;
        uint8_t code;
    };
    // Speeds without a code of their own keep 000, the code of 19200.
    static constexpr SpeedCode kSpeeds[] = {{38400, 0x20}, {300, 0x40},  {600, 0x60}, {1200, 0x80},
                                            {2400, 0xA0},  {4800, 0xC0}, {9600, 0xE0}};
    uint8_t byte = 0;
    for (const SpeedCode& s : kSpeeds)
        if (s.speed == speed) byte = s.code;
    if (parity == 'O' || parity == 'o') byte |= 0x08;
    if (parity == 'E' || parity == 'e') byte |= 0x18;
    if (stopBits == 2) byte |= 0x04;
    if (dataBits == 8) byte |= 0x03;
    if (dataBits == 7) byte |= 0x02;
    return byte;
}

bool Detect() {
    // Detection starts the driver's run: no port yet.
    state = FossilState{};
    return Call(kInitialise, 0, kNoPort).ax == int14::kFossilSignature;
}

bool InitPort(uint16_t port) {
    return Call(kInitialise, 0, static_cast<uint16_t>(port - 1)).ax == int14::kFossilSignature;
}

void OpenPort(uint16_t port, uint16_t speed, uint8_t dataBits, char parity, uint8_t stopBits) {
    state.portNumber = port;
    state.portIndex = static_cast<uint16_t>(port - 1);
    Call(kSetParameters, LineParameters(speed, dataBits, parity, stopBits), state.portIndex);
}

void SendText(std::string_view text) {
    for (char c : text) Call(kSendWait, static_cast<uint8_t>(c), state.portIndex);
}

uint8_t ReceiveChar() {
    return int14::Low(Call(kReceiveWait, 0, state.portIndex).ax);
}

bool CharWaiting() {
    return int14::High(Call(kStatus, 0, state.portIndex).ax) & kDataWaitingBit;
}

bool CarrierDetect() {
    return int14::Low(Call(kStatus, 0, state.portIndex).ax) & kCarrierBit;
}

void PurgeInput() {
    Call(kPurgeInput, 0, state.portIndex);
}

void HangUp() {
    // No port was opened (the sysop's key in a local call): there is no line of ours to
    // drop, and the FOSSIL's first port may be the host's.
    if (state.portNumber == 0) return;
    SetDtr(false);
    platform::clock::Delay(kDtrLowMs);
    SetDtr(true);
    platform::clock::Delay(kAfterDtrMs);
    if (CarrierDetect()) {
        SendText("+++");
        platform::clock::Delay(kEscapeGuardMs);
        SendText("ATH\r");
    }
}

uint16_t PortNumber() {
    return state.portNumber;
}

}  // namespace comms::fossil
