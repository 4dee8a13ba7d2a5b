/*
 * Tests reading DOOR32.SYS and applying it to a call. Each test gets a connected Unix socket pair
 * whose first end serves as the open telnet handle a file can name. SetUp clears both ZOVUVARA_COM
 * variables so no sysop setting overrides the file. ReadDoor32 yields a Door32Info with found,
 * usable, problem, kind and handle. UseDoor32 then changes the CallInfo port, Terminal.LocalMode
 * and the line layer's handed-over state. TearDown undoes the hand-over on ports 1 and 2 before
 * closing the sockets, so no test sees another test's line.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "door/call.h"
#include "door/door32.h"
#include "door/terminal.h"
#include "platform/line.h"
#include "tests/unit/door/door_fixture.h"

namespace {

class Door32 : public doortest::DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        // A real open descriptor is needed, because a handle that is not open makes the file
        // unusable, as the 987 case shows.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
        SetEnv("ZOVUVARA_COM1", nullptr);
        SetEnv("ZOVUVARA_COM2", nullptr);
    }
    void TearDown() override {
        // Handed-over state lives in the line layer, outside this fixture, so it is reset here for
        // both ports the tests use.
        for (int port = 1; port <= 2; ++port) platform::line::SetHandedOver(port, "", false);
        close(pair_[0]);
        close(pair_[1]);
        DoorTest::TearDown();
    }
    door::Door32Info Read(const std::string& content) {
        // The file is written in capitals and read under a lowercase name, so the lookup must find
        // it whatever the case.
        WriteFile("DOOR32.SYS", content);
        return door::ReadDoor32("door32.sys");
    }
    int Socket() const { return pair_[0]; }

  private:
    int pair_[2] = {-1, -1};
};

TEST_F(Door32, ReadsTypeAndHandleWithEitherLineEnd) {
    std::string fd = std::to_string(Socket());
    struct Case {
        std::string content;
        bool usable;
        door::Door32Kind kind;
        int handle;
    };
    // The first four rows accept CR LF, LF, a lone CR and blanks around numbers. Type 0 is local
    // with no handle, 2 is telnet and 1 is serial, while 3 or a word as the type is rejected.
    const Case cases[] = {
        {"2\r\n" + fd + "\r\nBBS\r\n", true, door::Door32Kind::Telnet, Socket()},
        {"2\n" + fd + "\n", true, door::Door32Kind::Telnet, Socket()},
        {"2\r" + fd + "\r", true, door::Door32Kind::Telnet, Socket()},
        {" 2 \r\n " + fd + "\r\n", true, door::Door32Kind::Telnet, Socket()},
        {"0\r\n0\r\n", true, door::Door32Kind::Local, -1},
        // Junk and short files name no connection.
        {"", false, door::Door32Kind::Local, -1},
        {"2\r\n", false, door::Door32Kind::Local, -1},
        {"telnet\r\n" + fd + "\r\n", false, door::Door32Kind::Local, -1},
        {"3\r\n" + fd + "\r\n", false, door::Door32Kind::Local, -1},
        {"2\r\nsocket\r\n", false, door::Door32Kind::Telnet, -1},
        {"2\r\n-1\r\n", false, door::Door32Kind::Telnet, -1},
        // A descriptor the program does not have, and a socket that is no serial line.
        {"2\r\n987\r\n", false, door::Door32Kind::Telnet, 987},
        {"1\r\n" + fd + "\r\n", false, door::Door32Kind::Serial, Socket()},
    };
    for (const Case& c : cases) {
        door::Door32Info info = Read(c.content);
        SCOPED_TRACE(doortest::Visible(c.content));
        EXPECT_TRUE(info.found);
        EXPECT_EQ(info.usable, c.usable);
        EXPECT_EQ(info.usable, info.problem.empty());
        // Kind and handle are compared only when the file was usable or a handle was read; for
        // junk the reader need not fill them.
        if (c.usable || c.handle >= 0) {
            EXPECT_EQ(info.kind, c.kind);
            EXPECT_EQ(info.handle, c.handle);
        }
    }
}

TEST_F(Door32, AMissingFileChangesNothing) {
    door::Door32Info info = door::ReadDoor32("DOOR32.SYS");
    EXPECT_FALSE(info.found);
    door::CallInfo call;
    call.port = 2;
    door::Terminal.LocalMode = false;
    // With found false, UseDoor32 must leave the port, the mode and the screen as they were.
    door::UseDoor32(info, call);
    EXPECT_EQ(call.port, 2);
    EXPECT_FALSE(door::Terminal.LocalMode);
    EXPECT_EQ(testsupport::ScreenText().find("DOOR32"), std::string::npos);
}

TEST_F(Door32, ATelnetSocketBecomesThePortsLine) {
    door::CallInfo call;
    call.port = 2;
    // A telnet handle keeps the port the call already had, and opening that port then reads from
    // and writes to the socket itself.
    door::UseDoor32(Read("2\r\n" + std::to_string(Socket()) + "\r\n"), call);
    EXPECT_EQ(call.port, 2);
    EXPECT_FALSE(door::Terminal.LocalMode);
    EXPECT_TRUE(platform::line::HandedOverTelnet(2));
    ASSERT_TRUE(platform::line::Open(2));
    EXPECT_EQ(platform::line::InputFd(2), Socket());
    EXPECT_EQ(platform::line::OutputFd(2), Socket());
    platform::line::Close(2);
}

TEST_F(Door32, ALocalDoorSysWithASocketIsARemoteCallOnCom1) {
    door::CallInfo call;
    call.port = 0;
    door::Terminal.LocalMode = true;
    // A call that was local on port 0 becomes a remote call on COM1 when the file names a socket.
    door::UseDoor32(Read("2\r\n" + std::to_string(Socket()) + "\r\n"), call);
    EXPECT_EQ(call.port, 1);
    EXPECT_FALSE(door::Terminal.LocalMode);
    EXPECT_TRUE(platform::line::HandedOverTelnet(1));
}

TEST_F(Door32, TypeZeroMakesTheCallLocal) {
    door::CallInfo call;
    call.port = 1;
    door::Terminal.LocalMode = false;
    door::UseDoor32(Read("0\r\n0\r\n"), call);
    EXPECT_EQ(call.port, 0);
    EXPECT_TRUE(door::Terminal.LocalMode);
}

TEST_F(Door32, TheSysopsSettingWins) {
    // With COM1 set to stdio, neither the socket nor a type-0 file may change port 1: the socket
    // is not handed over and the call stays remote.
    SetEnv("ZOVUVARA_COM1", "stdio");
    door::CallInfo call;
    call.port = 1;
    door::Terminal.LocalMode = false;
    door::UseDoor32(Read("2\r\n" + std::to_string(Socket()) + "\r\n"), call);
    EXPECT_FALSE(platform::line::HandedOverTelnet(1));
    door::UseDoor32(Read("0\r\n0\r\n"), call);
    EXPECT_EQ(call.port, 1);
    EXPECT_FALSE(door::Terminal.LocalMode);
}

TEST_F(Door32, AnUnusableFileIsReportedAndDoorSysStands) {
    door::CallInfo call;
    call.port = 2;
    door::Terminal.LocalMode = false;
    // 987 is not an open descriptor here, so the call keeps port 2 and the reason is printed on
    // the local screen.
    door::UseDoor32(Read("2\r\n987\r\n"), call);
    EXPECT_EQ(call.port, 2);
    EXPECT_FALSE(platform::line::HandedOverTelnet(2));
    EXPECT_NE(testsupport::ScreenText().find("DOOR32.SYS not used: handle 987 is not open"),
              std::string::npos);
}

}  // namespace
