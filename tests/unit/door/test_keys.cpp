/*
 * Tests the door's key input, the sysop's local function keys, screen saving and the running of
 * outside programs. They drive these through the fixture's simulated caller, local keyboard, line
 * and screen. GetKey takes stuffed keys first, then local keys, then the caller's, and gives an
 * extended local key as 0 followed by its scan code. Some scan codes act inside the wait before a
 * key is returned, such as the snoop toggle and the shell; others end the process, such as
 * kick-out and hang-up. Script writes executable shell scripts so that RunWithHeapShrunk and the
 * shell key start real processes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "door/call.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/unit/door/door_fixture.h"

namespace {

namespace screen = platform::screen;
namespace keyboard = platform::keyboard;

class Keys : public doortest::DoorTest {
  protected:
    // An executable shell script in the test directory; returns its path.
    std::string Script(const std::string& name, const std::string& body) {
        WriteFile(name, "#!/bin/sh\n" + body);
        std::string path = Root() + "/" + name;
        // Without the execute bits the script cannot run; a file that is not executable makes
        // RunWithHeapShrunk return nonzero.
        chmod(path.c_str(), 0755);
        return path;
    }
};
using KeysDeathTest = Keys;

TEST_F(Keys, StuffedKeysComeFirstThenLocalKeysThenTheCaller) {
    Remote();
    Type("c");
    PressLocal('l');
    door::StuffKeys("s");
    EXPECT_EQ(door::GetKey(), 's');
    EXPECT_EQ(door::GetKey(), 'l');
    EXPECT_EQ(door::GetKey(), 'c');
}

TEST_F(Keys, ExtendedLocalKeysComeAsZeroAndTheirScanCode) {
    PressLocalExtended(0x2E);  // Alt-C: the lister's chat key, not one of the door kit's
    PressLocalExtended(keyboard::kF1);
    EXPECT_EQ(door::GetKey(), 0);
    EXPECT_EQ(door::GetKey(), 0x2E);
    EXPECT_EQ(door::GetKey(), 0);
    EXPECT_EQ(door::GetKey(), keyboard::kF1);
}

TEST_F(Keys, SnoopKeyInALocalCallIsAnOrdinaryKey) {
    // In a local call 0x1F comes back like any other extended key: no tone sounds and snoop stays
    // on.
    PressLocalExtended(0x1F);
    EXPECT_EQ(door::GetKey(), 0);
    EXPECT_EQ(door::GetKey(), 0x1F);
    EXPECT_TRUE(doortest::Tones.empty());
    EXPECT_TRUE(door::Terminal.SnoopOn);
}

TEST_F(Keys, SnoopSwitchesTheLocalPictureOffAndOnInARemoteCall) {
    Remote();
    door::WriteText("before");
    door::CurrentAttribute() = 0x1E;
    // The colour is set to 0x1E first, so the test can check that switching snoop off resets the
    // local colour to 0x07.
    PressLocalExtended(0x1F);
    Type("k");
    EXPECT_EQ(door::GetKey(), 'k') << "the sysop key acts inside the wait and the wait goes on";
    EXPECT_FALSE(door::Terminal.SnoopOn);
    ASSERT_EQ(doortest::Tones.size(), 1u);
    // Switching off sounds 1500 and leaves only the hint on the local screen, while output still
    // goes to the caller.
    EXPECT_EQ(doortest::Tones[0].first, 1500);
    EXPECT_EQ(testsupport::ScreenText(), "Hit Alt-S to snoop in on caller");
    EXPECT_EQ(door::CurrentAttribute(), 0x07);
    TakeSent();
    door::WriteText("hidden");
    EXPECT_EQ(testsupport::ScreenText(), "Hit Alt-S to snoop in on caller");
    EXPECT_NE(TakeSent().find("hidden"), std::string::npos) << "the caller sees everything";

    // Pressing the key again switches snoop on with a 2000 tone and a cleared local screen.
    PressLocalExtended(0x1F);
    Type("k");
    door::GetKey();
    EXPECT_TRUE(door::Terminal.SnoopOn);
    EXPECT_EQ(doortest::Tones.back().first, 2000);
    EXPECT_EQ(testsupport::ScreenText(), "") << "switching on starts with an empty screen";
    door::WriteText("shown");
    EXPECT_EQ(testsupport::ScreenText(), "shown");
    EXPECT_EQ(TakeSent(), "shown") << "nothing of the snoop reaches the caller";
}

TEST_F(KeysDeathTest, KickOutSendsTheTextAndEndsWithCode0) {
    Remote();
    // With the last sent attribute at 0x07, the message is expected after two line ends and only
    // ESC[1m.
    door::Terminal.LastSentAttribute = 0x07;
    PressLocalExtended(0x2D);
    EXPECT_EXIT(
        {
            ReportAtEnd();
            door::GetKey();
        },
        ::testing::ExitedWithCode(0),
        "SENT\\[<0D><0A><0D><0A><1B>\\[1mA higher power has decided that he wishes you to "
        "leave immediately!<0D><0A>\\]");
}

TEST_F(KeysDeathTest, HangUpDropsTheLineAndSendsNothingMore) {
    Remote();
    // Hang-up drops the line once and sends the caller nothing before exiting with code 0.
    PressLocalExtended(0x23);
    EXPECT_EXIT(
        {
            ReportAtEnd();
            door::GetKey();
        },
        ::testing::ExitedWithCode(0), "SENT\\[\\]\nHANGUPS\\[1\\]");
}

TEST_F(KeysDeathTest, HangUpInALocalCallStillAsksTheDriver) {
    // Even with no remote line, hang-up asks the driver to hang up once.
    PressLocalExtended(0x23);
    EXPECT_EXIT(
        {
            ReportAtEnd();
            door::GetKey();
        },
        ::testing::ExitedWithCode(0), "HANGUPS\\[1\\]");
}

TEST_F(Keys, FlushInputDiscardsEverythingWaiting) {
    Remote();
    Type("abc");
    PressLocal('x');
    door::StuffKeys("yz");
    // In a remote call, flushing purges the port once and leaves no caller, local or stuffed key
    // waiting.
    door::FlushInput();
    EXPECT_EQ(doortest::Line.purges, 1);
    EXPECT_FALSE(door::InputWaiting());
}

TEST_F(Keys, FlushInputInALocalCallLeavesThePortAlone) {
    door::StuffKeys("q");
    // In a local call the port is not purged, but the stuffed keys are still emptied.
    door::FlushInput();
    EXPECT_EQ(doortest::Line.purges, 0);
    EXPECT_EQ(door::Keys.StuffedKeys, "");
}

TEST_F(Keys, StuffedKeysHoldAt255) {
    // 400 keys are offered in two calls and the buffer holds 255 at most.
    door::StuffKeys(std::string(200, 'a'));
    door::StuffKeys(std::string(200, 'b'));
    EXPECT_EQ(door::Keys.StuffedKeys.size(), 255u);
}

// ---------------------------------------------------------------- saving the screen

TEST_F(Keys, SaveAndRestoreGiveBackCellsCursorWindowAndColour) {
    screen::Window(5, 3, 60, 20);
    door::CurrentAttribute() = 0x1E;
    screen::Write("inside the window");
    screen::GotoXY(7, 4);
    std::vector<uint8_t> before = screen::ReadVideo();
    uint16_t min = screen::WindowMin();
    uint16_t max = screen::WindowMax();

    door::SavedScreen saved;
    // SaveScreen records cells, cursor, window and attribute; RestoreScreen puts them all back and
    // empties the copy.
    door::SaveScreen(saved);
    screen::Window(1, 1, 80, 25);
    door::CurrentAttribute() = 0x70;
    screen::ClrScr();
    screen::Write("something else entirely");
    door::RestoreScreen(saved);

    EXPECT_EQ(screen::ReadVideo(), before);
    EXPECT_EQ(screen::WindowMin(), min);
    EXPECT_EQ(screen::WindowMax(), max);
    EXPECT_EQ(screen::WhereX(), 7);
    EXPECT_EQ(screen::WhereY(), 4);
    EXPECT_EQ(door::CurrentAttribute(), 0x1E);
    EXPECT_TRUE(saved.copy.empty()) << "the copy is given back";
}

// ---------------------------------------------------------------- running programs

TEST_F(Keys, RunWithHeapShrunkSplitsArgumentsWithoutAShell) {
    std::string script =
        Script("args.sh", "for a in \"$@\"; do echo \"[$a]\"; done > out.txt\nexit 7\n");
    // The name in capitals finds args.sh. Arguments split at blanks, double quotes group words,
    // and $HOME;ls arrives literally, so no shell expands it. The result is the script's exit
    // code, 7.
    EXPECT_EQ(door::RunWithHeapShrunk("ARGS.SH", " one \"two words\" $HOME;ls"), 7);
    EXPECT_EQ(ReadFile("out.txt"), "[one]\n[two words]\n[$HOME;ls]\n");
}

TEST_F(Keys, RunWithHeapShrunkReportsAMissingProgramAsDosError2) {
    // A missing program or an empty name gives the DOS file-not-found code.
    EXPECT_EQ(door::RunWithHeapShrunk("NOSUCH.EXE", ""), door::kDosFileNotFound);
    EXPECT_EQ(door::RunWithHeapShrunk("", ""), door::kDosFileNotFound);
    WriteFile("plain.txt", "not a program");
    EXPECT_NE(door::RunWithHeapShrunk("plain.txt", ""), 0) << "not executable";
}

TEST_F(Keys, ShellRunsTheCommandInterpreterAndTheCallGoesOn) {
    SetEnv("COMSPEC", Script("shell.sh", "echo ran > shell-ran.txt\n").c_str());
    Remote();
    door::Terminal.LastSentAttribute = 0x07;
    // The test later reads the bottom row from WindowMax's high byte, 0-based, so this 24-row
    // window gives 23.
    screen::Window(1, 1, 80, 24);
    door::WriteText("Your choice? ");

    // The shell key runs COMSPEC inside the wait, and the x typed afterwards is then returned.
    PressLocalExtended(0x24);
    Type("x");
    EXPECT_EQ(door::GetKey(), 'x');
    EXPECT_EQ(ReadFile("shell-ran.txt"), "ran\n");

    // The caller saw the waiting line overwritten by the thank-you, cleared to its end.
    std::string sent = TakeSent();
    EXPECT_EQ(doortest::Visible(sent),
              "Your choice? <1B>[1;32m<0D><0A>Please wait while Sysop is shelling to dos.."
              "<0D>Thank-you for waiting, please continue..<1B>[K<0D><0A>");
    // Locally the same, over what the screen held before.
    EXPECT_EQ(screen::RowText(0).substr(0, 13), "Your choice? ");
    EXPECT_EQ(screen::RowText(1).substr(0, 41), "Thank-you for waiting, please continue..\x20");
    EXPECT_EQ(screen::WindowMax() >> 8, 23) << "the window is as before";
}

TEST_F(Keys, ShellFallsBackToTheSysopsShellWithoutComspec) {
    // With COMSPEC unset, the program in SHELL is run instead.
    SetEnv("COMSPEC", nullptr);
    SetEnv("SHELL", Script("mysh", "touch sysop-shell\n").c_str());
    PressLocalExtended(0x24);
    PressLocal('z');
    EXPECT_EQ(door::GetKey(), 'z');
    EXPECT_TRUE(Exists("sysop-shell"));
}

TEST_F(Keys, AShellThatDoesNotStartStillThanksTheCaller) {
    // This path does not exist, yet the caller is still thanked and the wait goes on to return z.
    SetEnv("COMSPEC", "C:\\NOWHERE\\COMMAND.COM");
    PressLocalExtended(0x24);
    PressLocal('z');
    EXPECT_EQ(door::GetKey(), 'z');
    EXPECT_NE(testsupport::ScreenText().find("Thank-you for waiting, please continue.."),
              std::string::npos);
}

}  // namespace
