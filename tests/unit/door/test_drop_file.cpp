/*
 * Tests that ReadDropFile parses a DOOR.SYS into a CallInfo and that OpenComPort opens the line it
 * names. The fixture's Read writes the text and presets the name to "left over", so a field the
 * file does not fill shows up as cleared. DoorSys and FullLines build a 22-line CR LF file that
 * tests alter one index at a time, where index n is file line n+1. Reading also sets
 * Terminal.LocalMode and State.CallEnd. The death tests check the exit codes and messages for a
 * missing file, a refused port and a missing carrier.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/call.h"
#include "door/terminal.h"
#include "platform/clock.h"
#include "tests/unit/door/door_fixture.h"

namespace {

// A DOOR.SYS of the lines given, each ended by CR LF.
std::string DoorSys(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// A complete drop file with the lines that matter filled in.
std::vector<std::string> FullLines() {
    return {"COM2:",    "19200",       "8",        "3",        "38400",    "Y",      "Y",   "Y",
            "Y",        "Jane Caller", "Oslo, NO", "555-0101", "555-0102", "SECRET", "100", "7",
            "01/01/90", "3600",        "60",       "GR",       "23",       "Y"};
}

class DropFile : public doortest::DoorTest {
  protected:
    door::CallInfo Read(const std::string& content) {
        WriteFile("DOOR.SYS", content);
        door::CallInfo record;
        record.name = "left over";
        door::ReadDropFile("DOOR.SYS", record);
        return record;
    }
};

TEST_F(DropFile, ReadsEveryField) {
    door::CallInfo r = Read(DoorSys(FullLines()));
    EXPECT_EQ(r.port, 2);
    EXPECT_FALSE(door::Terminal.LocalMode);
    EXPECT_EQ(r.speed, 38400) << "line 5 replaces line 2";
    EXPECT_EQ(r.node, 3);
    EXPECT_EQ(r.name, "Jane Caller");
    EXPECT_EQ(r.secondName, "Jane Caller");
    EXPECT_EQ(r.city, "Oslo, NO");
    EXPECT_EQ(r.homePhone, "555-0101");
    EXPECT_EQ(r.dataPhone, "555-0102");
    EXPECT_EQ(r.password, "SECRET");
    EXPECT_EQ(r.security, 100);
    EXPECT_EQ(r.minutesLeft, 60);
    EXPECT_EQ(r.secondsLeft, 3600);
    // bbsName comes from no line of the file; the tests expect this value for every input, junk
    // included.
    EXPECT_EQ(r.bbsName, "The BBS");
}

struct PortCase {
    const char* line;
    int16_t port;
};

class PortLine : public DropFile, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortLine, PortNumberAndLocalMode) {
    std::vector<std::string> lines = FullLines();
    lines[0] = GetParam().line;
    door::CallInfo r = Read(DoorSys(lines));
    EXPECT_EQ(r.port, GetParam().port);
    EXPECT_EQ(door::Terminal.LocalMode, GetParam().port == 0);
}

// A port is read only from digits right after "COM" and followed by a colon. "COM2" and "COM3 :"
// give 0, a blank before the digits is skipped so "COM 3:" gives 3, and "COM99999:" also gives 0.
INSTANTIATE_TEST_SUITE_P(Lines, PortLine,
                         ::testing::Values(PortCase{"COM0:", 0}, PortCase{"COM2:", 2},
                                           PortCase{"COM10:", 10}, PortCase{"COM2", 0},
                                           PortCase{"COM 3:", 3}, PortCase{"COM3 :", 0},
                                           PortCase{"COMx:", 0}, PortCase{"", 0},
                                           PortCase{"COM99999:", 0}));

struct SpeedCase {
    const char* line2;
    const char* line5;
    uint16_t speed;
};

class SpeedLines : public DropFile, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedLines, LockedSpeedReplacesTheLineSpeed) {
    std::vector<std::string> lines = FullLines();
    lines[1] = GetParam().line2;
    lines[4] = GetParam().line5;
    EXPECT_EQ(Read(DoorSys(lines)).speed, GetParam().speed);
}

INSTANTIATE_TEST_SUITE_P(Lines, SpeedLines,
                         ::testing::Values(SpeedCase{"2400", "N", 2400},
                                           SpeedCase{"2400", "no", 2400},
                                           SpeedCase{"2400", "57600", 57600},
                                           // Only the low 16 bits reach the port layer.
                                           SpeedCase{"115200", "N", 49664},
                                           SpeedCase{"2400 ", "N", 0},
                                           SpeedCase{"  9600", "N", 9600}));

TEST_F(DropFile, TimeLeftSetsTheEndOfTheCall) {
    // The test clock says 10:00, which is 36000 seconds after midnight; 19 minutes left is 1140
    // seconds, so the call ends at 37140.
    platform::clock::UseTestClock({2026, 12, 12, 10, 0, 0, 0});
    std::vector<std::string> lines = FullLines();
    lines[18] = "19";
    door::CallInfo r = Read(DoorSys(lines));
    EXPECT_EQ(r.secondsLeft, 1140);
    EXPECT_EQ(door::State.CallEnd, 36000 + 1140);
}

TEST_F(DropFile, ACallNeverEndsAfter235900) {
    // At 23:50 (85800), thirty minutes would end at 87600, past 23:59:00, so CallEnd is held at
    // 86340.
    platform::clock::UseTestClock({2026, 12, 12, 23, 50, 0, 0});
    std::vector<std::string> lines = FullLines();
    lines[18] = "30";
    Read(DoorSys(lines));
    EXPECT_EQ(door::State.CallEnd, 86340);
}

TEST_F(DropFile, HugeTimeLeftDoesNotWrap) {
    std::vector<std::string> lines = FullLines();
    // secondsLeft is expected to stay 2147483647 rather than wrap, and CallEnd is capped at 86340.
    // -5 minutes does give -300 and an end five minutes before 10:00.
    lines[18] = "2147483647";
    door::CallInfo r = Read(DoorSys(lines));
    EXPECT_EQ(r.secondsLeft, 2147483647);
    EXPECT_EQ(door::State.CallEnd, 86340);
    lines[18] = "-5";
    r = Read(DoorSys(lines));
    EXPECT_EQ(r.secondsLeft, -300);
    EXPECT_EQ(door::State.CallEnd, 36000 - 300);
}

TEST_F(DropFile, NumbersAreReadAcrossBlanksAndLineEnds) {
    // An empty line 4: the node is read from line 5, whose rest is skipped, so every
    // later line is taken one line early.
    std::vector<std::string> lines = FullLines();
    lines[3] = "";
    lines[4] = "  7 rest of the line";
    door::CallInfo r = Read(DoorSys(lines));
    EXPECT_EQ(r.node, 7);
    EXPECT_EQ(r.speed, 0) << "line 6 (\"Y\") taken as line 5";
    EXPECT_EQ(r.name, "Oslo, NO");
    EXPECT_EQ(r.password, "100");
    EXPECT_EQ(r.security, 7);
}

TEST_F(DropFile, ANodeThatIsNoNumberStopsTheReading) {
    std::vector<std::string> lines = FullLines();
    lines[3] = "3x";
    // "3x" is not a number, so reading stops after the port: the node and every later field stay
    // empty or zero.
    door::CallInfo r = Read(DoorSys(lines));
    EXPECT_EQ(r.port, 2);
    EXPECT_EQ(r.node, 0);
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.password, "");
    EXPECT_EQ(r.security, 0);
    EXPECT_EQ(r.minutesLeft, 0);
}

TEST_F(DropFile, TheNumberEndsAtABlankAndTheRestOfItsLineIsSkipped) {
    std::vector<std::string> lines = FullLines();
    // A blank or a tab ends the number and the rest of the line is dropped, so 250 and 45 are
    // read.
    lines[14] = "250 points";
    lines[18] = "45\tminutes";
    door::CallInfo r = Read(DoorSys(lines));
    EXPECT_EQ(r.security, 250);
    EXPECT_EQ(r.minutesLeft, 45);
}

TEST_F(DropFile, AShortFileLeavesTheRestEmpty) {
    door::CallInfo r = Read(DoorSys({"COM1:", "2400", "8", "5"}));
    EXPECT_EQ(r.port, 1);
    EXPECT_EQ(r.node, 5);
    EXPECT_EQ(r.speed, 0) << "a missing line 5 is no N";
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.name, r.secondName);
    EXPECT_EQ(r.minutesLeft, 0);
    EXPECT_EQ(r.bbsName, "The BBS");
}

TEST_F(DropFile, LinesAreCutAt255AndEndInAnyOfTheDosWays) {
    std::vector<std::string> lines = FullLines();
    lines[9] = std::string(300, 'n');
    std::string text = DoorSys(lines);
    // Unix line ends and a lone CR end lines as well.
    door::CallInfo r = Read(
        "COM1:\n2400\rx\n4\nN\n\n\n\n\nBob\nTown\n\x1a"
        "ignored\n");
    EXPECT_EQ(r.node, 4);
    EXPECT_EQ(r.speed, 2400);
    EXPECT_EQ(r.name, "Bob");
    EXPECT_EQ(r.city, "Town");
    EXPECT_EQ(r.homePhone, "") << "Ctrl-Z ends the file";
    r = Read(text);
    EXPECT_EQ(r.name, std::string(255, 'n'));
    EXPECT_EQ(r.city, "Oslo, NO");
}

TEST_F(DropFile, BinaryJunkGivesSomeCallAndNoCrash) {
    std::string junk;
    // i times 7919 mod 256 gives a fixed byte pattern, so a failure repeats. Only bounds are
    // checked, since the fields it yields are arbitrary.
    for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>((i * 7919) % 256));
    door::CallInfo r = Read(junk);
    EXPECT_LE(r.name.size(), 255u);
    EXPECT_EQ(r.bbsName, "The BBS");
    // An empty file has an empty port line, which gives port 0 and so a local call.
    Read("");
    EXPECT_TRUE(door::Terminal.LocalMode);
}

using DropFileDeathTest = DropFile;

TEST_F(DropFileDeathTest, MissingFileEndsWithCode0) {
    // EXPECT_EXIT runs the block in a child process and matches the pattern against its standard
    // error, here the SCREEN report expected from ReportAtEnd.
    EXPECT_EXIT(
        {
            ReportAtEnd();
            door::ReadDropFile("NOWHERE\\DOOR.SYS", door::Call);
        },
        ::testing::ExitedWithCode(0), "SCREEN\\[Unable to open DOOR.SYS!\\]");
    // An empty path also ends the process with code 0.
    EXPECT_EXIT(door::ReadDropFile("", door::Call), ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------- OpenComPort

using OpenComPort = DropFile;

TEST_F(OpenComPort, LocalCallOpensNothing) {
    door::Call = Read(DoorSys({"COM0:", "2400"}));
    // Port 0 opens no line and checks no carrier.
    door::OpenComPort(door::Call);
    EXPECT_EQ(doortest::Line.openedPort, 0);
    EXPECT_EQ(doortest::Line.carrierChecks, 0);
}

TEST_F(OpenComPort, RemoteCallOpensTheLineAs8N1AtTheDropFileSpeed) {
    door::Call = Read(DoorSys(FullLines()));
    door::OpenComPort(door::Call);
    EXPECT_EQ(doortest::Line.openedPort, 2);
    EXPECT_EQ(doortest::Line.openedSpeed, 38400);
    EXPECT_EQ(doortest::Line.openedFormat, "8N1");
    EXPECT_EQ(doortest::Line.carrierChecks, 1);
}

using OpenComPortDeathTest = DropFile;

TEST_F(OpenComPortDeathTest, APortTheDriverRefusesEndsWithCode1) {
    // The test driver is installed and detected so that initAnswer false makes it refuse port 3,
    // which must end with exit code 1.
    comms::InstallDrivers(&doortest::kTestDriver, nullptr);
    comms::DetectFossil();
    doortest::Line.initAnswer = false;
    std::vector<std::string> lines = FullLines();
    lines[0] = "COM3:";
    door::Call = Read(DoorSys(lines));
    EXPECT_EXIT(
        {
            ReportAtEnd();
            door::OpenComPort(door::Call);
        },
        ::testing::ExitedWithCode(1), "SCREEN\\[Failure turning on comport: 3\\]");
}

TEST_F(OpenComPortDeathTest, NoCarrierAtTheStartEndsWithCode2) {
    door::Call = Read(DoorSys(FullLines()));
    // With the carrier down at the start, the door exits with code 2 and names the port in its
    // message.
    doortest::Line.carrier = false;
    EXPECT_EXIT(
        {
            ReportAtEnd();
            door::OpenComPort(door::Call);
        },
        ::testing::ExitedWithCode(2),
        "SCREEN\\[\nNo carrier detected on remote comport \\(2\\)\\.\\.  Exiting\\.\\.\\]");
}

}  // namespace
