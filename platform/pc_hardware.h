// The PC serial hardware, emulated: an I/O-port bus with one 8250/16450 UART per COM port,
// the master 8259 interrupt controller, the interrupt vector table and the BIOS data
// area's serial port table.
//
// The UARTs sit at 3F8h, 2F8h, 3E8h and 2E8h (COM1 to COM4, as the BIOS data area lists
// them at 0040h:0000 to 0006) on IRQ 4, 3, 4 and 3. Each is wired to its COM port's line
// (platform/line.h), which is opened when the UART is first accessed. A byte arriving on
// the line appears in the receive buffer register; a byte written to the transmit holding
// register goes out on the line. DTR in the modem control register drives the line's DTR,
// DCD in the modem status register is the line's carrier. The UARTs start as the host BBS
// leaves them: 8N1, DTR, RTS and OUT2 raised, no interrupt enabled.
//
// An interrupt request reaches the installed vector when the UART's interrupt is enabled
// in its IER, OUT2 is raised, the 8259 does not mask the line and the processor's
// interrupts are enabled. The routine then runs on the interrupt context, a thread of the
// platform's own that also moves the lines' bytes; routines run one at a time, and a
// line stays in service until the routine writes the end of interrupt. The 8259 is edge
// triggered, as on a PC.
#pragma once

#include <cstdint>

namespace platform::pc {

// I/O ports of the master 8259.
constexpr uint16_t kPicCommand = 0x20;
constexpr uint16_t kPicMask = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;

uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);

using InterruptRoutine = void (*)();
InterruptRoutine GetVector(uint8_t number);
void SetVector(uint8_t number, InterruptRoutine routine);

// CLI and STI: while disabled, no interrupt routine starts; disabling waits for a routine
// that is running to end, as it could not be running on a single processor.
void DisableInterrupts();
void EnableInterrupts();

// Words of the BIOS data area (segment 0040h); the serial port table is at offsets 0-6.
uint16_t ReadBiosWord(uint16_t offset);
void WriteBiosWord(uint16_t offset, uint16_t value);

// While a child program talks to the caller itself, the UARTs read nothing more from
// their lines, so that no byte meant for the child lands in the lister's buffer.
void HoldReception(bool held);

// Stops the interrupt context after the last bytes held for sending went out (end of
// program, registered when the first UART is used). The registers keep their contents.
void Shutdown();

// The machine as at power-on: interrupt context stopped, the UARTs' lines let go, every
// register, the 8259, the vectors and the BIOS table as at start.
void Reset();

}  // namespace platform::pc
