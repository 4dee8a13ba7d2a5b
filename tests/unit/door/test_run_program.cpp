// A program run from the door gets the sysop's console as its terminal, in the
// terminal's own settings, or, run for the caller, the caller's line; and nothing else of
// the door's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>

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

// A program run for a caller whose line is a terminal finds the line as it was when the
// door opened it (cooked, echoing, CR LF for a line end); the door's raw modes come back
// when it ends, also when it was killed. The line's speed stays as the door set it.
TEST_F(RunProgram, AProgramOnACallersTerminalHasTheLinesOwnModes) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);
    SetEnv("ZOVUVARA_COM2", ("fd:" + std::to_string(slave)).c_str());
    ASSERT_TRUE(platform::line::Open(2));
    door::Call.port = 2;
    Remote();
    auto modes = [&] {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    };
    termios raw = modes();
    ASSERT_FALSE(raw.c_lflag & ICANON);
    cfsetospeed(&raw, B9600);
    cfsetispeed(&raw, B9600);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);

    WriteFile("MODES.SH",
              "#!/bin/sh\n"
              "stty -a > modes.txt\n"
              "printf 'one\\ntwo\\n'\n"
              "answer=$(timeout 5 head -n 1); echo \"$answer\" > answer.txt\n");
    chmod((Root() + "/MODES.SH").c_str(), 0755);
    // The caller answers once the program has asked; the Enter is a CR.
    std::string shown;
    std::thread caller([&] {
        char buffer[256];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
            shown.append(buffer, static_cast<size_t>(n));
            if (shown.find("two") != std::string::npos) break;
        }
        EXPECT_EQ(write(master, "yes\r", 4), 4);
    });
    EXPECT_EQ(door::RunWithHeapShrunk("MODES.SH", "", door::CallerStreams()), 0);
    caller.join();
    std::string stty = ReadFile("modes.txt");
    for (const char* mode : {" icanon", " echo ", " icrnl", " onlcr", "speed 9600"})
        EXPECT_NE(stty.find(mode), std::string::npos) << mode << " in " << stty;
    EXPECT_EQ(ReadFile("answer.txt"), "yes\n");
    EXPECT_NE(shown.find("one\r\ntwo"), std::string::npos) << shown;
    termios after = modes();
    EXPECT_FALSE(after.c_lflag & ICANON);
    EXPECT_EQ(cfgetospeed(&after), B9600);

    WriteFile("KILLED.SH", "#!/bin/sh\nkill -KILL $$\n");
    chmod((Root() + "/KILLED.SH").c_str(), 0755);
    door::RunWithHeapShrunk("KILLED.SH", "", door::CallerStreams());
    EXPECT_FALSE(modes().c_lflag & ICANON);

    platform::line::Close(2);
    EXPECT_TRUE(modes().c_lflag & ICANON) << "given back as it was found";
    close(master);
    close(slave);
}

// The sysop's shell on a console that is not the door's own terminal gets it as its
// controlling terminal, in a session of its own and in the foreground, so that it has job
// control; the console is the door's again afterwards.
TEST_F(RunProgram, TheShellHasTheConsoleAsItsControllingTerminal) {
    WriteFile("SHELL.SH",
              "#!/bin/sh\n"
              "set -- $(sed 's/.*) //' /proc/$$/stat)\n"
              "echo \"$3 $4 $5 $6\" > stat.txt\n");
    chmod((Root() + "/SHELL.SH").c_str(), 0755);
    SetEnv("COMSPEC", "SHELL.SH");
    Remote();
    Drain();
    EXPECT_TRUE(door::CarryOutSysopKey(0x24));  // Alt-J
    std::istringstream stat(ReadFile("stat.txt"));
    long group = 0, session = 0, terminal = 0, foreground = 0;
    stat >> group >> session >> terminal >> foreground;
    struct stat console {};
    ASSERT_EQ(fstat(slave_, &console), 0);
    unsigned long major = ::major(console.st_rdev);
    unsigned long minor = ::minor(console.st_rdev);
    EXPECT_EQ(static_cast<unsigned long>(terminal),
              (minor & 0xFF) | major << 8 | (minor & ~0xFFUL) << 12);
    EXPECT_NE(session, static_cast<long>(getsid(0)));
    EXPECT_EQ(foreground, group);
    // The console is drawn on again, and still in raw mode.
    platform::console::Pump();
    EXPECT_NE(Drain().find("Thank-you for waiting"), std::string::npos);
    EXPECT_FALSE(Canonical());
}

}  // namespace
