// The FOSSIL driver against the platform's interrupt 14h service.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "comms/fossil.h"
#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/int14.h"
#include "platform/line.h"
#include "tests/unit/comms/comms_fixture.h"

namespace fossil = comms::fossil;
namespace int14 = platform::int14;

namespace {

using commstest::ReadAvailable;
using commstest::ReadBytes;
using commstest::WaitFor;
using commstest::WriteAll;

// Each test starts with the service switched on through ZOVUVARA_FOSSIL and a successful Detect;
// the fixture's TearDown releases ports 0 to 7 through the same service.
class FossilTest : public commstest::CommsTest {
  protected:
    void SetUp() override {
        CommsTest::SetUp();
        // The variable has to be set before Detect. Without it the service leaves every register
        // as it was and Detect returns false, as UnloadedServiceAnswersNothing checks.
        SetEnv("ZOVUVARA_FOSSIL", "1");
        ASSERT_TRUE(fossil::Detect());
    }
};

// Byte i is i*31 + i/256, truncated to a char. The i/256 term shifts each block of 256, so blocks
// do not repeat: byte 0 is 0x00 and byte 256 is (7936+1)&0xFF = 0x01.
std::string Pattern(size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text.push_back(static_cast<char>(i * 31 + i / 256));
    return text;
}

// Drains everything waiting on each round and stops at `size` bytes or at kBoundMs. A short string
// then fails the comparison instead of hanging the test.
std::string Receive(size_t size) {
    std::string got;
    WaitFor([&] {
        while (fossil::CharWaiting()) got.push_back(static_cast<char>(fossil::ReceiveChar()));
        return got.size() >= size;
    });
    return got;
}

// In the expected bytes the top three bits carry the speed code, 0x04 marks two stop bits, bits
// 4-3 the parity and the low two bits the data length. For 2400 7E1 that is 0xA0 | 0x18 | 0x02 =
// 0xBA. Lowercase parity letters give the same byte, and mark parity or 5 and 6 data bits add
// nothing.
TEST(FossilTables, LineParameterByte) {
    struct Case {
        uint16_t speed;
        uint8_t dataBits;
        char parity;
        uint8_t stopBits;
        uint8_t expected;
    };
    const Case cases[] = {
        {9600, 8, 'N', 1, 0xE3},
        {19200, 8, 'N', 1, 0x03},
        {38400, 8, 'N', 1, 0x23},
        {300, 8, 'N', 1, 0x43},
        {600, 8, 'N', 1, 0x63},
        {1200, 8, 'N', 1, 0x83},
        {2400, 8, 'N', 1, 0xA3},
        {4800, 8, 'N', 1, 0xC3},
        // Speeds without a code of their own take the code of 19200.
        {57600, 8, 'N', 1, 0x03},
        {110, 8, 'N', 1, 0x03},
        {150, 8, 'N', 1, 0x03},
        {2400, 7, 'E', 1, 0xBA},
        {2400, 7, 'e', 1, 0xBA},
        {2400, 8, 'O', 1, 0xAB},
        {2400, 8, 'o', 2, 0xAF},
        {2400, 8, 'M', 1, 0xA3},
        {2400, 8, 'N', 2, 0xA7},
        {2400, 6, 'N', 1, 0xA0},
        {2400, 5, 'N', 1, 0xA0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fossil::LineParameters(c.speed, c.dataBits, c.parity, c.stopBits), c.expected)
            << c.speed << " " << int(c.dataBits) << c.parity << int(c.stopBits);
}

// None of the three functions may be answered while the service is unloaded, so both Detect and
// InitPort must fail.
TEST_F(FossilTest, UnloadedServiceAnswersNothing) {
    SetEnv("ZOVUVARA_FOSSIL", nullptr);
    for (uint16_t ax : {0x0400, 0x0300, 0x0041}) {
        int14::Registers regs;
        regs.ax = ax;
        regs.bx = 0x1234;
        regs.cx = 0x5678;
        regs.dx = ax == 0x0400 ? 0x00FF : 0;
        int14::Registers before = regs;
        int14::Int14(regs);
        EXPECT_EQ(regs.ax, before.ax);
        EXPECT_EQ(regs.bx, before.bx);
        EXPECT_EQ(regs.cx, before.cx);
        EXPECT_EQ(regs.dx, before.dx);
    }
    EXPECT_FALSE(fossil::Detect());
    EXPECT_FALSE(fossil::InitPort(1));
}

// Because 13 is odd, i*13 runs through all 256 byte values in every 256 bytes, so no value is
// dropped or altered unnoticed.
TEST_F(FossilTest, DataGoesBothWays) {
    int peer = SocketLine(2);
    ASSERT_TRUE(fossil::InitPort(2));
    fossil::OpenPort(2, 9600, 8, 'N', 1);
    EXPECT_TRUE(fossil::CarrierDetect());
    EXPECT_FALSE(fossil::CharWaiting());
    std::string text;
    for (int i = 0; i < 5000; ++i) text.push_back(static_cast<char>(i * 13));
    WriteAll(peer, text);
    EXPECT_EQ(Receive(text.size()), text);
    EXPECT_FALSE(fossil::CharWaiting());
    fossil::SendText("ATZ\r\n");
    // An empty text must send nothing; ReadAvailable below finds nothing after the five bytes.
    fossil::SendText("");
    EXPECT_EQ(ReadBytes(peer, 5), "ATZ\r\n");
    EXPECT_EQ(ReadAvailable(peer), "");
}

// Descriptor 987 is not open in the test, so COM3's line cannot be opened and the port is refused.
TEST_F(FossilTest, PortWhoseLineCannotBeHadIsRefused) {
    SetEnv("ZOVUVARA_COM3", "fd:987");
    EXPECT_FALSE(fossil::InitPort(3));
}

// The probe is a second handle on the slave, so tcgetattr sees what OpenPort set. 57600 has no
// code of its own in the parameter byte and lands on B19200.
TEST_F(FossilTest, LineParametersReachTheDevice) {
    std::string slavePath;
    PtyDeviceLine(1, &slavePath);
    int probe = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    Keep(probe);
    ASSERT_TRUE(fossil::InitPort(1));
    // A pseudo-terminal keeps 8 data bits and no parity checking whatever it is told;
    // the speed, the stop bits and odd parity show.
    struct Case {
        uint16_t speed;
        uint8_t dataBits;
        char parity;
        uint8_t stopBits;
        speed_t termiosSpeed;
        bool odd;
        bool twoStops;
    };
    const Case cases[] = {
        {9600, 8, 'N', 1, B9600, false, false}, {2400, 7, 'e', 2, B2400, false, true},
        {300, 8, 'O', 1, B300, true, false},    {57600, 8, 'N', 1, B19200, false, false},
        {4800, 8, 'o', 1, B4800, true, false},  {600, 8, 'N', 1, B600, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        fossil::OpenPort(1, c.speed, c.dataBits, c.parity, c.stopBits);
        termios t{};
        ASSERT_EQ(tcgetattr(probe, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.termiosSpeed);
        EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
    }
}

// InitPort alone leaves PortNumber at 0; only OpenPort records the port.
TEST_F(FossilTest, PortNumberIsKeptFromOpenPort) {
    SocketLine(2);
    EXPECT_EQ(fossil::PortNumber(), 0);
    ASSERT_TRUE(fossil::InitPort(2));
    EXPECT_EQ(fossil::PortNumber(), 0);
    fossil::OpenPort(2, 19200, 8, 'N', 1);
    EXPECT_EQ(fossil::PortNumber(), 2);
}

// Closing the peer ends the line's input. ReceiveChar then returns 0 at once instead of waiting
// for a character that cannot come.
TEST_F(FossilTest, CarrierFollowsTheLineAndAWaitForInputEndsWithIt) {
    int peer = SocketLine(1);
    ASSERT_TRUE(fossil::InitPort(1));
    fossil::OpenPort(1, 9600, 8, 'N', 1);
    EXPECT_TRUE(fossil::CarrierDetect());
    CloseNow(peer);
    EXPECT_FALSE(fossil::CarrierDetect());
    EXPECT_FALSE(fossil::CharWaiting());
    // The service's wait gives up when nothing more can come.
    EXPECT_EQ(fossil::ReceiveChar(), 0);
}

// Closing the read end of the output pipe makes the write fail with EPIPE, not a signal, since
// SetUp ignores SIGPIPE. The driver reports that as a lost carrier.
TEST_F(FossilTest, BrokenOutputIsLossOfCarrier) {
    int peerWrite = -1;
    int peerRead = -1;
    PipeLine(1, peerWrite, peerRead);
    ASSERT_TRUE(fossil::InitPort(1));
    fossil::OpenPort(1, 9600, 8, 'N', 1);
    CloseNow(peerRead);
    fossil::SendText("anyone there?");
    EXPECT_FALSE(fossil::CarrierDetect());
}

TEST_F(FossilTest, PurgeDiscardsWhatWasReceived) {
    int peer = SocketLine(1);
    ASSERT_TRUE(fossil::InitPort(1));
    fossil::OpenPort(1, 9600, 8, 'N', 1);
    WriteAll(peer, "typed");
    // Waiting here puts the first bytes in the service's buffer before the second write, so the
    // purge meets input in both places.
    ASSERT_TRUE(WaitFor([] { return fossil::CharWaiting(); }));
    // Part in the service's buffer, part still with the line: both are received input.
    WriteAll(peer, " ahead");
    fossil::PurgeInput();
    EXPECT_FALSE(fossil::CharWaiting());
    WriteAll(peer, "Y");
    EXPECT_EQ(Receive(1), "Y");
}

// The difference is exact because the test clock only advances on the program's own waits. On a
// socket, lowering DTR shuts the connection down, so the carrier is gone and no modem command
// follows.
TEST_F(FossilTest, HangUpWithoutCarrierAfterDtrDropSendsNothing) {
    int peer = SocketLine(1);
    ASSERT_TRUE(fossil::InitPort(1));
    fossil::OpenPort(1, 9600, 8, 'N', 1);
    uint64_t start = platform::clock::MonotonicMs();
    fossil::HangUp();
    EXPECT_EQ(platform::clock::MonotonicMs() - start, 1150u);
    std::string rest;
    EXPECT_TRUE(commstest::ReadToEnd(peer, &rest));
    EXPECT_EQ(rest, "");
    EXPECT_FALSE(fossil::CarrierDetect());
}

// A pseudo-terminal has no DTR to drop, so the carrier survives. HangUp then waits a further 1500
// ms (2650 against 1150) and sends the escape and hang-up command.
TEST_F(FossilTest, HangUpWithCarrierStillThereSendsTheModemCommands) {
    int master = PtyDeviceLine(1);
    ASSERT_TRUE(fossil::InitPort(1));
    fossil::OpenPort(1, 9600, 8, 'N', 1);
    uint64_t start = platform::clock::MonotonicMs();
    fossil::HangUp();
    EXPECT_EQ(platform::clock::MonotonicMs() - start, 2650u);
    EXPECT_EQ(ReadBytes(master, 7), "+++ATH\r");
}

TEST_F(FossilTest, HangUpBeforeAnyPortWasOpenedTouchesNothing) {
    // COM1 is standard I/O here: in a local call that is the sysop's own terminal.
    fossil::HangUp();
    // A clock still at 0 shows that HangUp made no waits at all.
    EXPECT_EQ(platform::clock::MonotonicMs(), 0u);
    EXPECT_FALSE(platform::line::IsOpen(1));
}

// The driver as the slow and stalled peer tests drive it.
bool OpenAt38400(uint16_t port) {
    if (!fossil::InitPort(port)) return false;
    fossil::OpenPort(port, 38400, 8, 'N', 1);
    return true;
}

const commstest::Driver kFossilDriver = {OpenAt38400, fossil::SendText};

// 20000 bytes is far more than the 4096-byte socket buffers of SlowSocketLine, so the sender meets
// a full line.
TEST_F(FossilTest, SlowPeerLosesNothing) {
    ExpectSlowPeerLosesNothing(kFossilDriver, Pattern(20000));
}

TEST_F(FossilTest, StalledPeerEndsTheCallByItsLimitsAndAClosedOneAsLostCarrier) {
    ExpectStalledPeerEndsTheCall(kFossilDriver, Pattern(100000));
}

// The child ends through EndProgram(0). The parent still holds lineEnd, and bytes written on it
// reaching the peer show the socket was not shut down.
TEST_F(FossilTest, EndOfProgramLeavesThePortUpWithTheHost) {
    int lineEnd = -1;
    int peer = SocketLine(1, &lineEnd);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!fossil::InitPort(1)) _exit(98);
        fossil::OpenPort(1, 9600, 8, 'N', 1);
        fossil::SendText("bye");
        platform::exitpath::EndProgram(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(peer, 3), "bye");
    // Not hung up: the host's end still reaches the caller.
    WriteAll(lineEnd, "host again");
    EXPECT_EQ(ReadBytes(peer, 10), "host again");
}

}  // namespace
