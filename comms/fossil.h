// The FOSSIL driver: every port operation as a call of interrupt 14h.
#pragma once

#include <cstdint>
#include <string_view>

#include "comms/port.h"

namespace comms::fossil {

extern const Driver kDriver;

// True when a FOSSIL answers; starts the driver's run with no port kept.
bool Detect();
bool InitPort(uint16_t port);
void OpenPort(uint16_t port, uint16_t speed, uint8_t dataBits, char parity, uint8_t stopBits);
void SendText(std::string_view text);
uint8_t ReceiveChar();
bool CharWaiting();
bool CarrierDetect();
void PurgeInput();
// Drops DTR and, when the carrier stays, sends the modem's escape and hang-up command.
// Nothing before a port was opened.
void HangUp();
uint16_t PortNumber();

// The line-parameter byte of service 00h: speed in bits 7-5, parity in bits 4-3, two stop
// bits in bit 2, data bits in bits 1-0.
uint8_t LineParameters(uint16_t speed, uint8_t dataBits, char parity, uint8_t stopBits);

}  // namespace comms::fossil
