// The internal driver against the emulated UARTs, 8259 and vectors.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "comms/uart.h"
#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/line.h"
#include "platform/pc_hardware.h"
#include "platform/process.h"
#include "tests/unit/comms/comms_fixture.h"

namespace pc = platform::pc;
namespace uart = comms::uart;

namespace {

using commstest::ReadAvailable;
using commstest::ReadBytes;
using commstest::WaitFor;
using commstest::WriteAll;

constexpr uint16_t kCom1 = 0x3F8;
constexpr uint16_t kCom2 = 0x2F8;

// What a host left in a vector: a routine that only ends the interrupt.
void HostRoutineA() {
    pc::OutPort(pc::kPicCommand, pc::kEndOfInterrupt);
}
void HostRoutineB() {
    pc::OutPort(pc::kPicCommand, pc::kEndOfInterrupt);
}

struct Programmed {
    uint16_t divisor;
    uint8_t lineControl;
};

// Reads the divisor latch back as a program would: DLAB on, the two bytes, DLAB off.
Programmed ReadBack(uint16_t base) {
    uint8_t lcr = pc::InPort(base + 3);
    pc::OutPort(base + 3, lcr | 0x80);
    uint16_t divisor = static_cast<uint16_t>(pc::InPort(base) | pc::InPort(base + 1) << 8);
    pc::OutPort(base + 3, lcr);
    return {divisor, lcr};
}

std::string Pattern(size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
    return text;
}

// Everything received within the bound, until `size` characters came.
std::string Receive(size_t size) {
    std::string got;
    WaitFor([&] {
        while (uart::CharWaiting()) got.push_back(static_cast<char>(uart::ReceiveChar()));
        return got.size() >= size;
    });
    return got;
}

class UartTest : public commstest::CommsTest {
  protected:
    void SetUp() override {
        CommsTest::SetUp();
        uart::PrepareUartDriver();
    }
    void TearDown() override {
        uart::CloseUartDriver();
        CommsTest::TearDown();
    }

    // Keeps COM1's interrupts from the processor; the test runs the routine itself for
    // each byte once it is in the receive buffer register.
    void DeliverByHand(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(WaitFor([] { return pc::InPort(kCom1 + 5) & 0x01; })) << i;
            uart::ReceiveInterrupt();
        }
    }
    // COM1 over pipes, opened and receiving; the caller's ends in peerWrite and peerRead.
    void OpenReceivingLine(int& peerWrite, int& peerRead) {
        PipeLine(1, peerWrite, peerRead);
        uart::OpenPort(1, 19200, 8, 'N', 1);
        WriteAll(peerWrite, "door");
        EXPECT_EQ(Receive(4), "door");
    }
};

TEST(UartTables, LineControlBits) {
    struct Case {
        uint8_t dataBits;
        char parity;
        uint8_t stopBits;
        uint8_t expected;
    };
    const Case cases[] = {
        {8, 'N', 1, 0x03}, {7, 'E', 1, 0x1A}, {7, 'e', 1, 0x1A}, {8, 'O', 1, 0x0B},
        {8, 'o', 2, 0x0F}, {8, 'M', 1, 0x2B}, {8, 's', 1, 0x3B}, {8, 'N', 2, 0x07},
        {8, 'N', 0, 0x07}, {5, 'N', 1, 0x00}, {6, 'X', 1, 0x01}, {4, 'N', 1, 0x03},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uart::LineControl(c.dataBits, c.parity, c.stopBits), c.expected)
            << int(c.dataBits) << c.parity << int(c.stopBits);
}

TEST(UartTables, Divisors) {
    const std::pair<uint16_t, uint16_t> cases[] = {
        {110, 1047}, {150, 768}, {300, 384}, {600, 192}, {1200, 96}, {2400, 48}, {4800, 24},
        {9600, 12},  {19200, 6}, {38400, 3}, {57600, 2}, {14400, 6}, {0, 6},     {28800, 6}};
    for (auto [speed, divisor] : cases) EXPECT_EQ(uart::Divisor(speed), divisor) << speed;
}

TEST_F(UartTest, OpenPortProgramsTheUart) {
    SocketLine(2);
    uart::OpenPort(2, 57600, 7, 'E', 1);
    Programmed p = ReadBack(kCom2);
    EXPECT_EQ(p.divisor, 2);
    EXPECT_EQ(p.lineControl, 0x1A);
    EXPECT_EQ(pc::InPort(kCom2 + 4), 0x0B);  // DTR, RTS, OUT2
    EXPECT_EQ(pc::InPort(kCom2 + 1), 0x01);  // received data only
    EXPECT_EQ(uart::PortNumber(), 2);
    EXPECT_TRUE(uart::CarrierDetect());
}

TEST_F(UartTest, InterruptLinesAndVectorsOpenedAndGivenBack) {
    struct Case {
        uint16_t port;
        uint8_t vector;
        uint8_t otherVector;
        uint8_t maskBefore;
        uint8_t maskOpen;
    };
    const Case cases[] = {
        // COM2 unmasks IRQ 3 only and leaves IRQ 4 as it was.
        {2, 0x0B, 0x0C, 0xB8, 0xB0}, {2, 0x0B, 0x0C, 0x18, 0x10}, {2, 0x0B, 0x0C, 0x00, 0x00},
        {4, 0x0B, 0x0C, 0xFF, 0xF7}, {1, 0x0C, 0x0B, 0xB8, 0xA8}, {3, 0x0C, 0x0B, 0x08, 0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        SCOPED_TRACE(int(c.maskBefore));
        pc::Reset();
        uart::PrepareUartDriver();
        int peer = SocketLine(c.port);
        pc::OutPort(pc::kPicMask, c.maskBefore);
        pc::SetVector(c.vector, HostRoutineA);
        pc::SetVector(c.otherVector, HostRoutineB);

        uart::OpenPort(c.port, 9600, 8, 'N', 1);
        EXPECT_EQ(pc::GetVector(c.vector), uart::ReceiveInterrupt);
        EXPECT_EQ(pc::GetVector(c.otherVector), HostRoutineB);
        EXPECT_EQ(pc::InPort(pc::kPicMask), c.maskOpen);

        uart::CloseUartDriver();
        // Both serial lines end masked, whichever was used.
        EXPECT_EQ(pc::InPort(pc::kPicMask), c.maskOpen | 0x18);
        EXPECT_EQ(pc::GetVector(c.vector), HostRoutineA);
        EXPECT_EQ(pc::GetVector(c.otherVector), HostRoutineB);
        uint16_t base = pc::ReadBiosWord(static_cast<uint16_t>(2 * (c.port - 1)));
        EXPECT_EQ(pc::InPort(base + 1), 0x00);
        // DTR stays up and the line stays with the host.
        EXPECT_EQ(pc::InPort(base + 4), 0x0B);
        EXPECT_TRUE(platform::line::Carrier(c.port));
        uart::SendText("after the end");
        EXPECT_EQ(ReadAvailable(peer), "");
    }
}

TEST_F(UartTest, DataGoesBothWaysThroughTheInterrupt) {
    int peer = SocketLine(1);
    // Typed before the door took the line: kept by the line until the UART is programmed.
    WriteAll(peer, "early");
    uart::OpenPort(1, 19200, 8, 'N', 1);
    EXPECT_EQ(Receive(5), "early");
    // Three rounds of less than a buffer each take the indices round the ring.
    std::string text = Pattern(1500);
    for (int round = 0; round < 3; ++round) {
        WriteAll(peer, text);
        EXPECT_EQ(Receive(text.size()), text) << round;
    }
    EXPECT_FALSE(uart::CharWaiting());

    std::string out = Pattern(255);
    uart::SendText(out);
    EXPECT_EQ(ReadBytes(peer, out.size()), out);
}

TEST_F(UartTest, FullBufferLosesTheByteThatDoesNotFitAndTakesTheNextAgain) {
    int peer = SocketLine(1);
    uart::OpenPort(1, 9600, 8, 'N', 1);
    pc::OutPort(pc::kPicMask, pc::InPort(pc::kPicMask) | 0x10);

    std::string sent = Pattern(uart::kBufferSlots);
    WriteAll(peer, sent);
    DeliverByHand(sent.size());
    ASSERT_TRUE(uart::CharWaiting());
    EXPECT_EQ(uart::ReceiveChar(), static_cast<uint8_t>(sent[0]));

    WriteAll(peer, "Z");
    DeliverByHand(1);
    std::string rest;
    while (uart::CharWaiting()) rest.push_back(static_cast<char>(uart::ReceiveChar()));
    // The first 2048 in order, the 2049th lost, and the one after a read stored again.
    EXPECT_EQ(rest, sent.substr(1, uart::kBufferSlots - 2) + "Z");
}

TEST_F(UartTest, PurgeDiscardsWhatWasReceived) {
    int peer = SocketLine(1);
    uart::OpenPort(1, 9600, 8, 'N', 1);
    pc::OutPort(pc::kPicMask, pc::InPort(pc::kPicMask) | 0x10);
    WriteAll(peer, "abc");
    DeliverByHand(3);
    uart::PurgeInput();
    EXPECT_FALSE(uart::CharWaiting());
    WriteAll(peer, "d");
    DeliverByHand(1);
    ASSERT_TRUE(uart::CharWaiting());
    EXPECT_EQ(uart::ReceiveChar(), 'd');
    EXPECT_FALSE(uart::CharWaiting());
}

TEST_F(UartTest, NothingIsTouchedBeforeOpenPort) {
    int peer = SocketLine(1);
    uart::SendText("hello");
    uart::HangUp();
    EXPECT_EQ(uart::PortNumber(), 0);
    EXPECT_FALSE(uart::CarrierDetect());
    // No UART register was touched: the UART never reached for its line.
    for (int port = 1; port <= 4; ++port) EXPECT_FALSE(platform::line::IsOpen(port)) << port;
    EXPECT_EQ(platform::clock::MonotonicMs(), 0u);
    EXPECT_EQ(ReadAvailable(peer), "");
}

TEST_F(UartTest, PortWithoutUartIsKeptButNotProgrammed) {
    struct Case {
        uint16_t port;
        bool biosHasNone;
    };
    for (const Case& c : {Case{5, false}, Case{2, true}, Case{0, false}}) {
        SCOPED_TRACE(c.port);
        pc::Reset();
        if (c.biosHasNone) pc::WriteBiosWord(static_cast<uint16_t>(2 * (c.port - 1)), 0);
        uart::PrepareUartDriver();
        pc::SetVector(0x0B, HostRoutineA);
        pc::SetVector(0x0C, HostRoutineB);
        uint8_t mask = pc::InPort(pc::kPicMask);

        uart::OpenPort(c.port, 9600, 8, 'N', 1);
        EXPECT_EQ(uart::PortNumber(), c.port);
        EXPECT_FALSE(uart::CarrierDetect());
        EXPECT_EQ(pc::InPort(pc::kPicMask), mask);
        EXPECT_EQ(pc::GetVector(0x0B), HostRoutineA);
        EXPECT_EQ(pc::GetVector(0x0C), HostRoutineB);
        uart::SendText("x");
        uart::HangUp();
        uart::CloseUartDriver();
        EXPECT_EQ(pc::InPort(pc::kPicMask), mask);
        for (int port = 1; port <= 4; ++port) EXPECT_FALSE(platform::line::IsOpen(port));
    }
}

TEST_F(UartTest, CarrierFollowsTheLine) {
    int peer = SocketLine(1);
    uart::OpenPort(1, 9600, 8, 'N', 1);
    EXPECT_TRUE(uart::CarrierDetect());
    CloseNow(peer);
    EXPECT_FALSE(uart::CarrierDetect());
}

TEST_F(UartTest, HangUpWithoutCarrierAfterDtrDropSendsNothing) {
    int peer = SocketLine(1);
    uart::OpenPort(1, 9600, 8, 'N', 1);
    uint64_t start = platform::clock::MonotonicMs();
    uart::HangUp();
    EXPECT_EQ(platform::clock::MonotonicMs() - start, 250u);
    // Dropping DTR hung the connection up: the peer sees its end and no "+++".
    std::string rest;
    EXPECT_TRUE(commstest::ReadToEnd(peer, &rest));
    EXPECT_EQ(rest, "");
    EXPECT_FALSE(uart::CarrierDetect());
    EXPECT_EQ(pc::InPort(kCom1 + 4) & 0x01, 0x01);
}

TEST_F(UartTest, HangUpWithCarrierStillThereSendsTheModemCommands) {
    // A device without a DTR line keeps its carrier, as a modem that ignores DTR.
    int master = PtyDeviceLine(1);
    uart::OpenPort(1, 9600, 8, 'N', 1);
    uint64_t start = platform::clock::MonotonicMs();
    uart::HangUp();
    EXPECT_EQ(platform::clock::MonotonicMs() - start, 1250u);
    EXPECT_EQ(ReadBytes(master, 8), "+++ATH0\r");
}

// The driver as the slow and stalled peer tests drive it.
bool OpenAt38400(uint16_t port) {
    uart::OpenPort(port, 38400, 8, 'N', 1);
    return true;
}

const commstest::Driver kUartDriver = {OpenAt38400, uart::SendText};

TEST_F(UartTest, SlowPeerLosesNothing) {
    ExpectSlowPeerLosesNothing(kUartDriver, Pattern(20000));
}

TEST_F(UartTest, StalledPeerEndsTheCallByItsLimitsAndAClosedOneAsLostCarrier) {
    ExpectStalledPeerEndsTheCall(kUartDriver, Pattern(100000));
}

// The end-of-program steps run in a child that ends the way the program does; a step
// registered before the driver's runs after it and reports what the machine looks like.
int reportFd = -1;

void ReportMachine() {
    uint8_t report[4] = {pc::InPort(pc::kPicMask), pc::InPort(kCom1 + 1), pc::InPort(kCom1 + 4),
                         static_cast<uint8_t>(pc::GetVector(0x0C) == HostRoutineA)};
    if (write(reportFd, report, sizeof report) != sizeof report) _exit(99);
}

TEST_F(UartTest, EndOfProgramRestoresTheMachineAndTheDevice) {
    std::string slavePath;
    PtyDeviceLine(1, &slavePath);
    int probe = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    Keep(probe);
    termios before{};
    ASSERT_EQ(tcgetattr(probe, &before), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        reportFd = report[1];
        platform::exitpath::RegisterStep(ReportMachine);
        pc::SetVector(0x0C, HostRoutineA);
        uart::PrepareUartDriver();
        uart::OpenPort(1, 2400, 7, 'E', 1);
        platform::exitpath::EndProgram(2);
    }
    close(report[1]);
    uint8_t seen[4] = {};
    std::string got = ReadBytes(report[0], sizeof seen);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    ASSERT_EQ(got.size(), sizeof seen);
    EXPECT_EQ(got[0] & 0x18, 0x18);  // IRQ 3 and 4 masked
    EXPECT_EQ(got[1], 0x00);         // no UART interrupt enabled
    EXPECT_EQ(got[2], 0x0B);         // DTR and RTS left up
    EXPECT_EQ(got[3], 1);            // the host's vector back

    termios after{};
    ASSERT_EQ(tcgetattr(probe, &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

}  // namespace

namespace {

// While a child program has the caller's line, what the caller types stays on the line
// for the child; afterwards the door receives again.
TEST_F(UartTest, HeldReceptionLeavesTheCallersBytesOnTheLine) {
    int peerWrite = -1;
    int peerRead = -1;
    OpenReceivingLine(peerWrite, peerRead);

    pc::HoldReception(true);
    WriteAll(peerWrite, "child");
    // Give the interrupt context a moment in which it could take the bytes, as it did
    // the door's above; then the child's read of the line must still get every one.
    pollfd idle{peerRead, POLLIN, 0};
    poll(&idle, 1, 200);
    EXPECT_FALSE(uart::CharWaiting());
    EXPECT_EQ(ReadBytes(platform::line::InputFd(1), 5), "child");
    pc::HoldReception(false);

    WriteAll(peerWrite, "again");
    EXPECT_EQ(Receive(5), "again");
}

// A program run on the caller's line reads what the caller types while it runs; the door
// takes none of it and receives again afterwards.
TEST_F(UartTest, AChildOnTheLineGetsTheCallersBytes) {
    int peerWrite = -1;
    int peerRead = -1;
    OpenReceivingLine(peerWrite, peerRead);

    std::string echoed;
    std::thread caller([&] {
        EXPECT_EQ(ReadBytes(peerRead, 5), "ready");
        WriteAll(peerWrite, "child");
        echoed = ReadBytes(peerRead, 5);
    });
    // The pause gives the interrupt context its chance to take the bytes first; a child
    // that finds none gives up instead of waiting for ever.
    platform::process::ChildResult child =
        platform::process::Run("/bin/sh", {"-c", "printf ready; sleep 0.2; timeout 3 head -c 5"},
                               platform::line::InputFd(1), platform::line::OutputFd(1));
    caller.join();
    EXPECT_TRUE(child.started);
    EXPECT_EQ(echoed, "child");
    EXPECT_FALSE(uart::CharWaiting());

    WriteAll(peerWrite, "again");
    EXPECT_EQ(Receive(5), "again");
}

}  // namespace
