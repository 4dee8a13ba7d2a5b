// The port layer: the one way the door kit reaches the caller's line. Every operation
// goes to the FOSSIL driver when one answered at start-up, else to the internal UART
// driver; the choice is made once and nothing overrides it.
#pragma once

#include <cstdint>
#include <string_view>

namespace comms {

// The operations every driver offers. Detect is the FOSSIL driver's check; the internal
// driver has none and its InitPort always answers true.
struct Driver {
    bool (*Detect)();
    bool (*InitPort)(uint16_t port);
    void (*OpenPort)(uint16_t port, uint16_t speed, uint8_t dataBits, char parity,
                     uint8_t stopBits);
    void (*SendText)(std::string_view text);
    uint8_t (*ReceiveChar)();
    bool (*CharWaiting)();
    bool (*CarrierDetect)();
    void (*PurgeInput)();
    void (*HangUp)();
    uint16_t (*PortNumber)();
};

// The two drivers, given once at start-up (tests give drivers of their own).
void InstallDrivers(const Driver* fossil, const Driver* internal);

// True from the start-up detection on when a FOSSIL driver answered.
bool FossilPresent();

bool DetectFossil();
bool InitPort(uint16_t port);
void OpenPort(uint16_t port, uint16_t speed, uint8_t dataBits, char parity, uint8_t stopBits);
void SendText(std::string_view text);
uint8_t ReceiveChar();
bool CharWaiting();
bool CarrierDetect();
void PurgeInput();
void HangUp();
uint16_t PortNumber();

}  // namespace comms
