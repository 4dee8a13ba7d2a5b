// A program run from the door gets the sysop's console as its terminal, in the
// terminal's own settings, or, run for the caller, the caller's line; and nothing else of
// the door's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "door/call.h"
#include "door/keys.h"
#include "door/sysop_keys.h"
#include "door/terminal.h"
#include "platform/console.h"
#include "platform/line.h"
#include "platform/screen.h"
#include "tests/unit/door/door_fixture.h"

namespace {

class RunProgram : public doortest::DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        platform::console::AttachFds(slave_, slave_);
    }
    void TearDown() override {
        platform::console::AttachFds(-1, -1);
        close(master_);
        close(slave_);
        DoorTest::TearDown();
    }
    bool Canonical() {
        termios t{};
        tcgetattr(slave_, &t);
        return (t.c_lflag & ICANON) != 0;
    }
    std::string Drain() {
        std::string data;
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) return data;
            char buffer[4096];
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return data;
            data.append(buffer, static_cast<size_t>(n));
        }
    }
    int master_ = -1;
    int slave_ = -1;
};

TEST_F(RunProgram, TheChildHasTheConsoleInItsOwnSettingsAndTheDoorTakesItBack) {
    ASSERT_FALSE(Canonical()) << "the console is in raw mode";
    int secret = open("secret.txt", O_WRONLY | O_CREAT, 0644);  // no close-on-exec
    ASSERT_GE(secret, 3);
    WriteFile("child.sh",
              "#!/bin/sh\n"
              "stty -a | grep -q -- '-icanon' && echo raw > mode.txt || echo cooked > mode.txt\n"
              "[ -t 0 ] && [ -t 1 ] && echo tty > tty.txt\n"
              "[ -e /proc/self/fd/" +
                  std::to_string(secret) +
                  " ] && echo leaked > leak.txt\n"
                  "echo hello-console\n");
    chmod((Root() + "/child.sh").c_str(), 0755);
    Drain();

    EXPECT_EQ(door::RunWithHeapShrunk("CHILD.SH", ""), 0);

    EXPECT_EQ(ReadFile("mode.txt"), "cooked\n");
    EXPECT_EQ(ReadFile("tty.txt"), "tty\n");
    EXPECT_FALSE(Exists("leak.txt")) << "the door's own descriptors stay with the door";
    EXPECT_NE(Drain().find("hello-console"), std::string::npos);
    EXPECT_FALSE(Canonical()) << "raw again afterwards";
    close(secret);
}

TEST_F(RunProgram, TheScreenIsDrawnAnewAfterTheChild) {
    platform::screen::Write("door screen");
    platform::console::Pump();
    Drain();
    WriteFile("scribble.sh", "#!/bin/sh\nprintf 'scribbled over'\n");
    chmod((Root() + "/scribble.sh").c_str(), 0755);
    door::RunWithHeapShrunk("scribble.sh", "");
    Drain();
    platform::console::Pump();
    EXPECT_NE(Drain().find("door screen"), std::string::npos)
        << "the whole screen again, although none of it changed";
}

// In a call over a line a program run for the caller (a display file's program) talks to
// the caller on the line; the sysop's shell stays on the console, so the caller never
// gets a command interpreter.
TEST_F(RunProgram, CallersProgramsGetTheLineTheShellNever) {
    int toDoor[2];
    int fromDoor[2];
    ASSERT_EQ(pipe(toDoor), 0);
    ASSERT_EQ(pipe(fromDoor), 0);
    SetEnv("ZOVUVARA_COM2",
           ("fd:" + std::to_string(toDoor[0]) + "," + std::to_string(fromDoor[1])).c_str());
    ASSERT_TRUE(platform::line::Open(2));
    door::Call.port = 2;
    Remote();
    door::ChildStreams line = door::CallerStreams();
    EXPECT_EQ(line.in, platform::line::InputFd(2));
    EXPECT_EQ(line.out, platform::line::OutputFd(2));

    WriteFile("ECHO.SH", "#!/bin/sh\nread word; echo \"caller said $word\"\n");
    chmod((Root() + "/ECHO.SH").c_str(), 0755);
    ASSERT_EQ(write(toDoor[1], "hi\n", 3), 3);
    EXPECT_EQ(door::RunWithHeapShrunk("ECHO.SH", "", line), 0);
    char reply[64] = {};
    EXPECT_EQ(read(fromDoor[0], reply, sizeof reply), 15);
    EXPECT_STREQ(reply, "caller said hi\n");

    WriteFile("SHELL.SH", "#!/bin/sh\n[ -t 0 ] && [ -t 1 ] && echo console > shell.txt\n");
    chmod((Root() + "/SHELL.SH").c_str(), 0755);
    SetEnv("COMSPEC", "SHELL.SH");
    EXPECT_TRUE(door::CarryOutSysopKey(0x24));  // Alt-J
    EXPECT_EQ(ReadFile("shell.txt"), "console\n");

    // A local call has no line to give: the console.
    door::Terminal.LocalMode = true;
    line = door::CallerStreams();
    EXPECT_EQ(line.in, -1);
    EXPECT_EQ(line.out, -1);
    platform::line::Close(2);
    for (int fd : {toDoor[0], toDoor[1], fromDoor[0], fromDoor[1]}) close(fd);
}

}  // namespace
