/*
 * Keeps the two driver tables given by InstallDrivers and forwards each port call to one of them:
 * the FOSSIL table once DetectFossil has seen it answer, otherwise the internal one.
 * InstallDrivers must come first, because forwarding dereferences the chosen table. A new install
 * clears the detection, so calls go to the internal driver until DetectFossil runs again.
 */
#include "comms/port.h"

namespace comms {
namespace {

struct PortState {
    const Driver* fossil = nullptr;
    const Driver* internal = nullptr;
    bool fossilPresent = false;
};
PortState state;

const Driver& Active() {
    return state.fossilPresent ? *state.fossil : *state.internal;
}

}  // namespace

void InstallDrivers(const Driver* fossil, const Driver* internal) {
    state.fossil = fossil;
    state.internal = internal;
    state.fossilPresent = false;
}

bool FossilPresent() {
    return state.fossilPresent;
}

bool DetectFossil() {
    // A FOSSIL table that was never installed counts as no FOSSIL, so Detect is only called on a
    // table that exists.
    state.fossilPresent = state.fossil != nullptr && state.fossil->Detect();
    return state.fossilPresent;
}

bool InitPort(uint16_t port) {
    // The internal driver needs no preparation per port.
    return state.fossilPresent ? state.fossil->InitPort(port) : true;
}

void OpenPort(uint16_t port, uint16_t speed, uint8_t dataBits, char parity, uint8_t stopBits) {
    Active().OpenPort(port, speed, dataBits, parity, stopBits);
}

void SendText(std::string_view text) {
    Active().SendText(text);
}
uint8_t ReceiveChar() {
    return Active().ReceiveChar();
}
bool CharWaiting() {
    return Active().CharWaiting();
}
bool CarrierDetect() {
    return Active().CarrierDetect();
}
void PurgeInput() {
    Active().PurgeInput();
}
void HangUp() {
    Active().HangUp();
}
uint16_t PortNumber() {
    return Active().PortNumber();
}

}  // namespace comms
