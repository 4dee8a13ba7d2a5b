// Interrupt 14h: the platform's FOSSIL service over the lines of platform/line.h.
//
// It is loaded when the environment variable ZOVUVARA_FOSSIL is "1", as a sysop loads a
// FOSSIL before starting the BBS; unloaded, interrupt 14h answers nothing (the registers
// come back unchanged). Loaded, it answers these services (AH), for the port index in DX
// (0 = COM1):
//   00h  set line parameters from AL (speed, parity, stop bits, data bits); AX = status
//   01h  send AL, waiting until the line takes it; AX = status as last seen (the line is
//        not looked at again for it)
//   02h  receive a character into AL, waiting for one; AH = 80h when the carrier is gone
//        and nothing is left to read
//   03h  status: AH bit 0 data waiting, bits 5-6 output empty; AL bit 7 carrier, bit 3 set
//   04h  initialise the port (its line is opened, DTR raised): AX = 1954h, BL the highest
//        service, BH the revision; DX = 00FFh only asks whether the service is there
//   05h  release the port: its line is let go
//   06h  AL = 0 lowers DTR, 1 raises it
//   0Ah  purge the received input
// A port that was not initialised with 04h sends and receives nothing, and its status
// shows no data and no carrier. Each port keeps a receive buffer that the line fills when
// the status or a character is asked for.
#pragma once

#include <cstdint>

namespace platform::int14 {

struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
};

inline uint8_t High(uint16_t word) {
    return static_cast<uint8_t>(word >> 8);
}
inline uint8_t Low(uint16_t word) {
    return static_cast<uint8_t>(word & 0xFF);
}
inline uint16_t Word(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>(high << 8 | low);
}

// The FOSSIL signature that 04h answers in AX.
constexpr uint16_t kFossilSignature = 0x1954;

void Int14(Registers& regs);

}  // namespace platform::int14
