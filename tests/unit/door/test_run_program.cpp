// A program run from the door gets the sysop's console as its terminal, in the
// terminal's own settings, and nothing else of the door's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "door/keys.h"
#include "platform/console.h"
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

}  // namespace
