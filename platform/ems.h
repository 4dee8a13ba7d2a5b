// Interrupt 67h: the platform's expanded-memory manager, emulated.
//
// It is loaded when the environment variable ZOVUVARA_EMS gives the expanded memory in KB
// ("2048"), as a sysop loads an EMS driver before starting the BBS; "2048,noframe" loads
// a driver that reports no page frame. Loaded, the device EMMXXXX0 can be opened and
// interrupt 67h answers these services (AH; AH = 0 on return is success):
//   41h  the page frame's segment in BX (four physical pages of 16 KB)
//   43h  allocate BX logical pages; the handle in DX
//   44h  map logical page BX of handle DX into physical page AL
//   45h  free handle DX
//   47h  save the page map for handle DX
//   48h  restore the page map saved for handle DX
// Unloaded, nothing opens and interrupt 67h answers 84h (unknown function) to everything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::ems {

struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
};

constexpr size_t kPageSize = 16384;
constexpr int kPhysicalPages = 4;

// Status codes in AH.
enum : uint8_t {
    kOk = 0x00,
    kUnknownFunction = 0x84,
    kInvalidHandle = 0x83,
    kNotEnoughPages = 0x87,
    kNoHandles = 0x85,
    kLogicalPageOutOfRange = 0x8A,
    kPhysicalPageOutOfRange = 0x8B,
    kMapAlreadySaved = 0x8D,
    kNoSavedMap = 0x8E,
};

// The driver's device: true when a device of this name opens (and is closed again).
bool DeviceOpens(std::string_view name);

void Int67(Registers& regs);

// The memory at segment:0 inside the page frame, or nullptr when the segment is not the
// frame's. 64 KB from the frame's start are addressable.
uint8_t* FrameAddress(uint16_t segment);

// Reads ZOVUVARA_EMS anew and drops every allocation (a new boot, for tests).
void Reset();

}  // namespace platform::ems
