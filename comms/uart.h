// The internal driver: an 8250/16450 UART programmed through port I/O, received through
// its interrupt into a ring buffer, sent by polling the transmitter.
#pragma once

#include <cstdint>
#include <string_view>

#include "comms/port.h"

namespace comms::uart {

extern const Driver kDriver;

// Slots of the receive ring buffer; one always stays free.
constexpr uint16_t kBufferSlots = 2049;

// At start-up, before the FOSSIL detection: the base addresses from the BIOS, no port
// open, CloseUartDriver registered as an end-of-program step.
void PrepareUartDriver();
// At the end: both serial interrupts masked, the UART's interrupt disabled, the vector
// put back. DTR and the line settings stay as they are, so the host keeps the line.
void CloseUartDriver();
// The receive interrupt routine installed by OpenPort.
void ReceiveInterrupt();
// Clears the UART's pending interrupt conditions.
void DrainUart();

bool InitPort(uint16_t port);
// Ports 1 to 4 with a base address from the BIOS are programmed and hooked; for any other
// the port number is kept and nothing is touched, so the carrier reads as absent.
void OpenPort(uint16_t port, uint16_t speed, uint8_t dataBits, char parity, uint8_t stopBits);
void SendText(std::string_view text);
uint8_t ReceiveChar();
bool CharWaiting();
bool CarrierDetect();
void PurgeInput();
void HangUp();
uint16_t PortNumber();

// The line control register's value without DLAB, and the divisor latch for a speed.
uint8_t LineControl(uint8_t dataBits, char parity, uint8_t stopBits);
uint16_t Divisor(uint16_t speed);

}  // namespace comms::uart
