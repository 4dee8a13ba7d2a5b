// The lines under the COM ports: pipes, socket pairs, pseudo-terminals, standard I/O.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/line.h"
#include "tests/unit/comms/comms_fixture.h"

namespace line = platform::line;

namespace {

using commstest::ReadAvailable;
using commstest::ReadBytes;
using commstest::ReadLine;
using commstest::WaitFor;
using commstest::WriteAll;
using commstest::WriteLine;

class LineTest : public commstest::CommsTest {};

TEST_F(LineTest, DataGoesBothWaysOnPipesSocketsAndPseudoTerminals) {
    int pipeIn = -1;
    int pipeOut = -1;
    PipeLine(1, pipeIn, pipeOut);
    int socketPeer = SocketLine(2);
    int slave = -1;
    int master = PtyDescriptorLine(3, &slave);
    struct Case {
        int port;
        int peerWrite;
        int peerRead;
    };
    // Every byte value passes untouched: raw mode on the terminal, no CR/LF translation.
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
    for (const Case& c :
         {Case{1, pipeIn, pipeOut}, Case{2, socketPeer, socketPeer}, Case{3, master, master}}) {
        SCOPED_TRACE(c.port);
        ASSERT_TRUE(line::Open(c.port));
        EXPECT_TRUE(line::Carrier(c.port));
        WriteAll(c.peerWrite, "hello\n\r" + bytes);
        EXPECT_EQ(ReadLine(c.port, bytes.size() + 7), "hello\n\r" + bytes);
        WriteLine(c.port, "world\n" + bytes);
        EXPECT_EQ(ReadBytes(c.peerRead, bytes.size() + 6), "world\n" + bytes);
    }
}

TEST_F(LineTest, EndOfInputIsLossOfCarrier) {
    int pipeIn = -1;
    int pipeOut = -1;
    PipeLine(1, pipeIn, pipeOut);
    int socketPeer = SocketLine(2);
    int slave = -1;
    int master = PtyDescriptorLine(3, &slave);
    for (int port = 1; port <= 3; ++port) ASSERT_TRUE(line::Open(port));

    // The peers close while a last byte is still unread: the carrier goes with them.
    WriteAll(pipeIn, "x");
    CloseNow(pipeIn);
    CloseNow(socketPeer);
    CloseNow(master);
    for (int port = 1; port <= 3; ++port) {
        SCOPED_TRACE(port);
        EXPECT_FALSE(line::Carrier(port));
        EXPECT_FALSE(line::Inputs(port).dcd);
        // Writing to a line that is gone loses the bytes without an error or a signal.
        EXPECT_EQ(line::Write(port, reinterpret_cast<const uint8_t*>("abc"), 3), 3u);
    }
}

TEST_F(LineTest, EndOfFileFoundByReadingIsLossOfCarrier) {
    // A regular file as the caller's input: nothing to poll for, the end shows on reading.
    WriteFile("input", "ab");
    int fd = open((Root() + "/input").c_str(), O_RDWR | O_CLOEXEC);
    Keep(fd);
    SetEnv("ZOVUVARA_COM1", ("fd:" + std::to_string(fd)).c_str());
    ASSERT_TRUE(line::Open(1));
    EXPECT_TRUE(line::Carrier(1));
    EXPECT_EQ(ReadLine(1, 3), "ab");
    EXPECT_TRUE(line::Ended(1));
    EXPECT_FALSE(line::Carrier(1));
}

TEST_F(LineTest, BrokenOutputIsLossOfCarrier) {
    int pipeIn = -1;
    int pipeOut = -1;
    PipeLine(1, pipeIn, pipeOut);
    ASSERT_TRUE(line::Open(1));
    CloseNow(pipeOut);
    // Either the status or the write (EPIPE) tells; neither raises SIGPIPE's default.
    line::Write(1, reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_FALSE(line::Carrier(1));
    EXPECT_TRUE(line::Ended(1));
}

TEST_F(LineTest, LoweringDtrHangsUpTheConnection) {
    int socketPeer = SocketLine(1);
    int pipeIn = -1;
    int pipeOut = -1;
    PipeLine(2, pipeIn, pipeOut);
    ASSERT_TRUE(line::Open(1));
    ASSERT_TRUE(line::Open(2));
    line::SetDtr(1, false);
    line::SetDtr(2, false);
    line::SetDtr(1, true);
    for (int port = 1; port <= 2; ++port) EXPECT_FALSE(line::Carrier(port)) << port;
    // The peers see the end: the socket is shut down for every holder, and this side's
    // pipe end is let go (the test's copy was closed by the line's hang-up).
    std::string rest;
    EXPECT_TRUE(commstest::ReadToEnd(socketPeer, &rest));
    EXPECT_EQ(rest, "");
    EXPECT_EQ(send(socketPeer, "x", 1, MSG_NOSIGNAL), -1);
    EXPECT_TRUE(commstest::ReadToEnd(pipeOut, &rest));
}

TEST_F(LineTest, TerminalIsRawWhileOpenAndGivenBackAtTheEnd) {
    int slave = -1;
    PtyDescriptorLine(1, &slave);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);

    ASSERT_TRUE(line::Open(1));
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(during.c_oflag & OPOST);

    line::RestoreAll();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST_F(LineTest, OutputDescriptorOfTheHostKeepsItsFlags) {
    int pipeIn = -1;
    int pipeOut = -1;
    PipeLine(1, pipeIn, pipeOut);
    // The line writes through a description of its own; the one shared with the host
    // stays blocking.
    int shared = -1;
    std::string name = getenv("ZOVUVARA_COM1");
    shared = std::stoi(name.substr(name.find(',') + 1));
    ASSERT_TRUE(line::Open(1));
    EXPECT_FALSE(fcntl(shared, F_GETFL) & O_NONBLOCK);
    line::Close(1);
    EXPECT_FALSE(fcntl(shared, F_GETFL) & O_NONBLOCK);
}

TEST_F(LineTest, DeviceTakesSpeedAndFramingAndIsGivenBack) {
    std::string slavePath;
    PtyDeviceLine(1, &slavePath);
    int probe = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    Keep(probe);
    termios before{};
    ASSERT_EQ(tcgetattr(probe, &before), 0);

    ASSERT_TRUE(line::Open(1));
    // A pseudo-terminal keeps 8 data bits and no parity checking whatever it is told;
    // the speed, the stop bits and the kind of parity stay as set.
    struct Case {
        uint32_t bps;
        int dataBits;
        char parity;
        int stopBits;
        speed_t speed;
        tcflag_t parityKind;
        bool twoStops;
    };
    const Case cases[] = {
        {9600, 8, 'N', 1, B9600, 0, false},
        {2400, 7, 'E', 1, B2400, 0, false},
        {300, 7, 'O', 2, B300, PARODD, true},
        {110, 5, 'M', 1, B110, PARODD | CMSPAR, false},
        {57600, 6, 'S', 1, B57600, CMSPAR, false},
        // A divisor's rounded rate lands on the nearest standard speed.
        {38461, 8, 'N', 1, B38400, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bps);
        line::Configure(1, c.bps, c.dataBits, c.parity, c.stopBits);
        termios t{};
        ASSERT_EQ(tcgetattr(probe, &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parityKind);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_TRUE(t.c_cflag & CLOCAL);
        EXPECT_FALSE(t.c_cflag & CRTSCTS);
    }

    line::RestoreAll();
    termios after{};
    ASSERT_EQ(tcgetattr(probe, &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST_F(LineTest, DeviceWithoutModemLinesHasCarrierWhileConnectedAndNoDtrToDrop) {
    int master = PtyDeviceLine(1);
    ASSERT_TRUE(line::Open(1));
    EXPECT_TRUE(line::Carrier(1));
    line::SetDtr(1, false);
    EXPECT_TRUE(line::Carrier(1));
    WriteLine(1, "still here");
    EXPECT_EQ(ReadBytes(master, 10), "still here");
    CloseNow(master);
    EXPECT_FALSE(line::Carrier(1));
}

TEST_F(LineTest, StandardInputAndOutputAreTheDefault) {
    int in[2];
    int out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    std::fflush(stdout);
    int savedIn = dup(STDIN_FILENO);
    int savedOut = dup(STDOUT_FILENO);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(in[0]);
    close(out[1]);

    // Results are collected first: a failure printed now would go into the pipe.
    bool opened = line::Open(1);
    WriteAll(in[1], "key");
    std::string received = ReadLine(1, 3);
    size_t written = line::Write(1, reinterpret_cast<const uint8_t*>("screen"), 6);
    std::string sent = ReadBytes(out[0], 6);
    bool carrier = line::Carrier(1);
    line::Close(1);

    dup2(savedIn, STDIN_FILENO);
    dup2(savedOut, STDOUT_FILENO);
    close(savedIn);
    close(savedOut);
    close(in[1]);
    close(out[0]);
    EXPECT_TRUE(opened);
    EXPECT_EQ(received, "key");
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(sent, "screen");
    EXPECT_TRUE(carrier);
}

std::string Pattern(size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text.push_back(static_cast<char>((i * 13 + i / 256) & 0xFF));
    return text;
}

// As the drivers hand output over: a byte at a time, waiting for room when there is none.
void WriteByteByByte(int port, const std::string& text) {
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        ASSERT_TRUE(WaitFor([&] {
            if (line::Write(port, &byte, 1) == 1) return true;
            line::WaitWritable(port, 10);
            return false;
        }));
    }
}

TEST_F(LineTest, OutputGoesOutInBurstsInItsOrder) {
    // On a packet socket every write arrives as one message: a byte at a time from the
    // driver becomes a few large writes, and nothing changes places.
    int packets = MessageLine(1);
    int pipeIn = -1;
    int pipeOut = -1;
    PipeLine(2, pipeIn, pipeOut);
    int slave = -1;
    int master = PtyDescriptorLine(3, &slave);
    struct Case {
        int port;
        int peer;
    };
    std::string text = Pattern(10000);
    for (const Case& c : {Case{1, packets}, Case{2, pipeOut}, Case{3, master}}) {
        SCOPED_TRACE(c.port);
        ASSERT_TRUE(line::Open(c.port));
        std::string received;
        std::thread reader([&] { received = ReadBytes(c.peer, text.size()); });
        WriteByteByByte(c.port, text);
        platform::clock::Idle(0);
        reader.join();
        EXPECT_TRUE(received == text);
    }
    // Counted again on a peer that reads only after the writer is done.
    std::string burst = Pattern(3000);
    WriteByteByByte(1, burst);
    platform::clock::Idle(0);
    std::vector<std::string> messages = commstest::ReadMessages(packets);
    std::string joined;
    for (const std::string& m : messages) joined += m;
    EXPECT_TRUE(joined == burst);
    EXPECT_LT(messages.size(), 30u) << "not in bursts";
}

TEST_F(LineTest, EveryWaitForInputSendsWhatIsGatheredFirst) {
    int packets = MessageLine(1);
    ASSERT_TRUE(line::Open(1));
    struct Case {
        const char* wait;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"idle", [] { platform::clock::Idle(0); }},
        {"delay", [] { platform::clock::Delay(0); }},
        {"line input", [] { line::WaitReadable(1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        std::string text = std::string("screen before the ") + c.wait;
        line::Write(1, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        c.run();
        // There the moment the wait began, not a few milliseconds later.
        pollfd p{packets, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 0), 1);
        char buffer[256];
        ssize_t n = recv(packets, buffer, sizeof buffer, 0);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))), text);
    }
}

TEST_F(LineTest, LettingALineGoSendsWhatIsGathered) {
    int socketPeer = SocketLine(1);
    ASSERT_TRUE(line::Open(1));
    line::Write(1, reinterpret_cast<const uint8_t*>("last words"), 10);
    line::Close(1);
    EXPECT_EQ(ReadBytes(socketPeer, 10), "last words");
}

TEST_F(LineTest, NothingGatheredIsLostWhenTheCallerHangsUpMidBurst) {
    // The line's buffers are full and a burst is gathered when the caller's side closes
    // its sending half: the program sees the carrier gone and ends with exit code 2, and
    // the peer, still reading, gets every byte the line took.
    int lineEnd = -1;
    int peer = SlowSocketLine(1, &lineEnd);
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    Keep(report[0]);
    std::string text = Pattern(100000);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!line::Open(1)) _exit(98);
        size_t taken = 0;
        while (taken < text.size()) {
            size_t n = line::Write(1, reinterpret_cast<const uint8_t*>(text.data()) + taken, 1);
            if (n == 0) break;
            taken += n;
        }
        if (write(report[1], &taken, sizeof taken) != sizeof taken) _exit(97);
        while (line::Carrier(1)) line::WaitReadable(1, 10);
        platform::exitpath::EndProgram(2);
    }
    close(report[1]);
    size_t taken = 0;
    ASSERT_TRUE(WaitFor([&] { return read(report[0], &taken, sizeof taken) == sizeof taken; }));
    ASSERT_GT(taken, 0u);
    ASSERT_LT(taken, text.size());
    shutdown(peer, SHUT_WR);
    EXPECT_TRUE(ReadBytes(peer, taken) == text.substr(0, taken));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(LineTest, LineThatCannotBeHadDoesNotOpen) {
    const char* names[] = {"fd:987", "fd:", "fd:x", "fd:3,", "/nonexistent/ttyS0"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        SetEnv("ZOVUVARA_COM4", name);
        EXPECT_FALSE(line::Open(4));
        EXPECT_FALSE(line::IsOpen(4));
        EXPECT_FALSE(line::Carrier(4));
    }
}

}  // namespace
