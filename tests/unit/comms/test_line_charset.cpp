// A line whose caller's terminal shows UTF-8: the program's code page 437 bytes go out as
// their glyphs, typed UTF-8 comes back as code page 437, with or without telnet.
#include <string>

#include "platform/line.h"
#include "tests/unit/comms/comms_fixture.h"

namespace line = platform::line;
using namespace std::string_literals;

namespace {

using commstest::ReadAvailable;
using commstest::ReadLine;
using commstest::WaitFor;
using commstest::WriteAll;
using commstest::WriteLine;

class Utf8LineTest : public commstest::CommsTest {
  protected:
    void TearDown() override {
        for (int port = 1; port <= 2; ++port) line::SetUtf8(port, false);
        CommsTest::TearDown();
    }
};

TEST_F(Utf8LineTest, GlyphsGoOutAsUtf8AndTypedLettersComeBack) {
    for (bool telnet : {false, true}) {
        SCOPED_TRACE(telnet ? "telnet" : "plain");
        SetEnv("ZOVUVARA_TELNET", telnet ? "1" : "0");
        int peer = SocketLine(1);
        ASSERT_TRUE(line::Open(1));
        line::SetUtf8(1, true);
        std::string opening = ReadAvailable(peer);
        const std::string screen = "\x1b[1mA\xc4\xdb\xfb\r\n"s;
        ASSERT_NO_FATAL_FAILURE(WriteLine(1, screen));
        std::string sent;
        WaitFor([&] {
            sent += ReadAvailable(peer);
            return sent.size() >= 16;
        });
        EXPECT_EQ(sent, "\x1b[1mA─█√\r\n");
        // Typed in pieces: "é" cut between its two bytes, then a letter code page 437
        // lacks, then Enter.
        WriteAll(peer, "M\xc3");
        WriteAll(peer, "\xa9€\r");
        EXPECT_EQ(ReadLine(1, 3), "M\x82\r");
        line::Close(1);
    }
}

TEST_F(Utf8LineTest, ALineWithoutUtf8IsUnchanged) {
    int peer = SocketLine(2);
    ASSERT_TRUE(line::Open(2));
    const std::string screen = "\xc4\xdb"s;
    ASSERT_EQ(line::Write(2, reinterpret_cast<const uint8_t*>(screen.data()), screen.size()), 2u);
    std::string sent;
    WaitFor([&] {
        sent += ReadAvailable(peer);
        return sent.size() >= 2;
    });
    EXPECT_EQ(sent, screen);
    WriteAll(peer, "\xc3\xa9");
    EXPECT_EQ(ReadLine(2, 2), "\xc3\xa9");
}

}  // namespace
