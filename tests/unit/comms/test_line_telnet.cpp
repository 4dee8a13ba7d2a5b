// A line whose connection speaks telnet (ZOVUVARA_TELNET=1): the client sees the
// negotiation and doubled 0xFF bytes, the line's reader sees only the caller's keys.
#include <poll.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/line.h"
#include "tests/unit/comms/comms_fixture.h"

namespace line = platform::line;
using namespace std::string_literals;

namespace {

using commstest::ReadAvailable;
using commstest::ReadBytes;
using commstest::ReadLine;
using commstest::WaitFor;
using commstest::WriteAll;
using commstest::WriteLine;

const std::string kOpening = "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x03"s;

class TelnetLineTest : public commstest::CommsTest {
  protected:
    void SetUp() override {
        CommsTest::SetUp();
        SetEnv("ZOVUVARA_TELNET", "1");
    }
};

TEST_F(TelnetLineTest, SocketsAndPipesCarryTheProtocol) {
    int socketPeer = SocketLine(1);
    int pipeIn = -1;
    int pipeOut = -1;
    PipeLine(2, pipeIn, pipeOut);
    struct Case {
        int port;
        int peerWrite;
        int peerRead;
    };
    for (const Case& c : {Case{1, socketPeer, socketPeer}, Case{2, pipeIn, pipeOut}}) {
        SCOPED_TRACE(c.port);
        ASSERT_TRUE(line::Open(c.port));
        EXPECT_EQ(ReadBytes(c.peerRead, kOpening.size()), kOpening);

        // The client agrees, reports its window, asks for what we refuse; keys between.
        WriteAll(c.peerWrite,
                 "\xff\xfd\x01\xff\xfd\x03"
                 "a\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
                 "b\xff\xfd\x1f\xff\xfb\x18\xff\xf1"
                 "\xff\xff\r\n"
                 "c\r\0d"s);
        EXPECT_EQ(ReadLine(c.port, 7), "ab\xff\rc\rd");
        EXPECT_EQ(ReadBytes(c.peerRead, 6), "\xff\xfc\x1f\xff\xfe\x18");

        WriteLine(c.port, "x\xffy");
        EXPECT_EQ(ReadBytes(c.peerRead, 4), "x\xff\xffy");
        EXPECT_EQ(ReadAvailable(c.peerRead), "");
    }
}

TEST_F(TelnetLineTest, CommandsSplitAcrossReadsAreTakenOut) {
    int peer = SocketLine(1);
    ASSERT_TRUE(line::Open(1));
    ReadBytes(peer, kOpening.size());
    const std::string stream = "k\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0l\xff\xfd\x1fm\xff\xffn"s;
    std::string keys;
    for (char c : stream) {
        WriteAll(peer, std::string(1, c));
        // Each byte is read on its own before the next is sent.
        ASSERT_TRUE(WaitFor([&] {
            pollfd p{line::InputFd(1), POLLIN, 0};
            if (poll(&p, 1, 0) != 1) return true;
            uint8_t buffer[16];
            size_t n = line::Read(1, buffer, sizeof buffer);
            keys.append(reinterpret_cast<char*>(buffer), n);
            return false;
        }));
    }
    EXPECT_EQ(keys, "klm\xffn");
    EXPECT_EQ(ReadBytes(peer, 3), "\xff\xfc\x1f");
}

TEST_F(TelnetLineTest, WithoutTheSettingNothingIsSentOrTakenOut) {
    SetEnv("ZOVUVARA_TELNET", nullptr);
    int peer = SocketLine(1);
    ASSERT_TRUE(line::Open(1));
    EXPECT_EQ(ReadAvailable(peer), "");
    WriteAll(peer, "\xff\xfd\x1f");
    EXPECT_EQ(ReadLine(1, 3), "\xff\xfd\x1f");
    WriteLine(1, "\xff");
    EXPECT_EQ(ReadBytes(peer, 1), "\xff");
    EXPECT_EQ(ReadAvailable(peer), "");
}

// A client that reads slowly: the line takes a part of a doubled pair at a time, and the
// stream still arrives whole and in order.
TEST_F(TelnetLineTest, FullLineKeepsEveryDoubledByteInOrder) {
    int lineEnd = -1;
    int peer = SlowSocketLine(1, &lineEnd);
    ASSERT_TRUE(line::Open(1));
    std::string text;
    std::string expected = kOpening;
    for (int i = 0; i < 60000; ++i) {
        char c = static_cast<char>(i % 7 == 0 ? 0xFF : 'a' + i % 26);
        text.push_back(c);
        expected.push_back(c);
        if (c == '\xff') expected.push_back(c);
    }
    std::thread sender([&] {
        size_t done = 0;
        while (done < text.size()) {
            size_t n = line::Write(1, reinterpret_cast<const uint8_t*>(text.data()) + done,
                                   text.size() - done);
            done += n;
            if (n == 0) line::WaitWritable(1, 100);
        }
    });
    // The sender meets a full line before anything is read.
    EXPECT_TRUE(WaitFor([&] {
        pollfd p{lineEnd, POLLOUT, 0};
        return poll(&p, 1, 0) == 0;
    }));
    std::string received = ReadBytes(peer, expected.size());
    sender.join();
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
}

TEST_F(TelnetLineTest, ClosedConnectionIsLossOfCarrier) {
    int peer = SocketLine(1);
    ASSERT_TRUE(line::Open(1));
    EXPECT_TRUE(line::Carrier(1));
    WriteAll(peer, "\xff\xfb\x1f");
    CloseNow(peer);
    EXPECT_EQ(ReadLine(1, 1), "");
    EXPECT_TRUE(line::Ended(1));
    EXPECT_FALSE(line::Carrier(1));
}

}  // namespace
