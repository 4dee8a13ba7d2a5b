// The emulated PC serial hardware on its own: when an interrupt reaches its routine.
#include <atomic>
#include <string>

#include "platform/pc_hardware.h"
#include "tests/unit/comms/comms_fixture.h"

namespace pc = platform::pc;

namespace {

using commstest::WaitFor;
using commstest::WriteAll;

// COM1's base port on the emulated PC, and the first of the four base addresses the BIOS table
// lists.
constexpr uint16_t kCom1 = 0x3F8;

// Counts how many times CountingRoutine ran; SetUp resets it so each test starts at zero.
std::atomic<int> taken{0};
// When false, the routine leaves IRQ 4 in service at the 8259 so that a test can send the end of
// interrupt itself.
std::atomic<bool> endInterrupt{true};

// Takes the byte and, unless told not to, ends the interrupt.
void CountingRoutine() {
    // Reading the receive register takes the byte, which clears data-ready in the line status
    // register.
    pc::InPort(kCom1);
    ++taken;
    if (endInterrupt) pc::OutPort(pc::kPicCommand, pc::kEndOfInterrupt);
}

// True while a received byte sits unread in COM1, from bit 0 of the line status register at base +
// 5.
bool ByteWaiting() {
    return pc::InPort(kCom1 + 5) & 0x01;
}

class PcHardwareTest : public commstest::CommsTest {
  protected:
    void SetUp() override {
        CommsTest::SetUp();
        taken = 0;
        endInterrupt = true;
        peer_ = SocketLine(1);
    }

    // COM1 set up for received-data interrupts on IRQ 4 with the counting routine.
    void Program(uint8_t mcr) {
        // Vector 0x0C belongs to IRQ 4, COM1's interrupt line.
        pc::SetVector(0x0C, CountingRoutine);
        pc::OutPort(kCom1 + 4, mcr);
        // The interrupt enable register gets 0x01, so only received data raises an interrupt.
        pc::OutPort(kCom1 + 1, 0x01);
        // Clearing bit 4 (0xEF) unmasks IRQ 4 at the 8259 and leaves the other lines as they were.
        pc::OutPort(pc::kPicMask, pc::InPort(pc::kPicMask) & 0xEF);
    }

    int peer_ = -1;
};

TEST_F(PcHardwareTest, PowerOnState) {
    const uint16_t bases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(pc::ReadBiosWord(2 * i), bases[i]);
    // Bits 3 and 4 are IRQ 3 and IRQ 4, so both serial lines start out masked.
    EXPECT_EQ(pc::InPort(pc::kPicMask) & 0x18, 0x18);
    // Nothing answers between the devices.
    EXPECT_EQ(pc::InPort(0x300), 0xFF);
    // The interrupt identification register reads 0x01, meaning no interrupt is pending.
    EXPECT_EQ(pc::InPort(kCom1 + 2), 0x01);
}

TEST_F(PcHardwareTest, InterruptWaitsForOut2) {
    // 0x03 raises DTR and RTS but not OUT2, so the UART's interrupt never reaches the 8259;
    // writing 0x0B at 279 adds OUT2 and releases it.
    Program(0x03);
    WriteAll(peer_, "a");
    ASSERT_TRUE(WaitFor(ByteWaiting));
    EXPECT_EQ(taken, 0);
    pc::OutPort(kCom1 + 4, 0x0B);
    EXPECT_TRUE(WaitFor([] { return taken == 1; }));
}

TEST_F(PcHardwareTest, DisabledInterruptsHoldTheRoutineUntilEnabled) {
    Program(0x0B);
    pc::DisableInterrupts();
    WriteAll(peer_, "a");
    ASSERT_TRUE(WaitFor(ByteWaiting));
    EXPECT_EQ(taken, 0);
    pc::EnableInterrupts();
    EXPECT_TRUE(WaitFor([] { return taken == 1; }));
}

TEST_F(PcHardwareTest, LineStaysInServiceUntilTheEndOfInterrupt) {
    endInterrupt = false;
    Program(0x0B);
    WriteAll(peer_, "ab");
    ASSERT_TRUE(WaitFor([] { return taken == 1; }));
    ASSERT_TRUE(WaitFor(ByteWaiting));
    EXPECT_EQ(taken, 1);
    endInterrupt = true;
    pc::OutPort(pc::kPicCommand, pc::kEndOfInterrupt);
    EXPECT_TRUE(WaitFor([] { return taken == 2; }));
}

// No vector is set here, so IRQ 4 goes to the BIOS default handler, which masks bit 4 again.
TEST_F(PcHardwareTest, UnclaimedInterruptIsMaskedByTheBios) {
    pc::OutPort(kCom1 + 1, 0x01);
    pc::OutPort(pc::kPicMask, pc::InPort(pc::kPicMask) & 0xEF);
    WriteAll(peer_, "a");
    EXPECT_TRUE(WaitFor([] { return pc::InPort(pc::kPicMask) & 0x10; }));
}

}  // namespace
