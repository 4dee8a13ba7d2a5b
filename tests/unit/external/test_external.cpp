#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "door/call.h"
#include "door/terminal.h"
#include "exec/arena.h"
#include "exec/swap.h"
#include "external/external.h"
#include "filebase/areas.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "platform/clock.h"
#include "platform/ems.h"
#include "tests/unit/support.h"

namespace {

constexpr int32_t kTen = 10 * 3600;  // the test clock starts at 10:00:00

int64_t NoRoom(char) {
    return 0;
}

class External : public testsupport::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        testsupport::ResetScreenAndClock();
        SetEnv("ZOVUVARA_EMS", nullptr);
        SetEnv("COMSPEC", "C:\\COMMAND.COM");
        platform::ems::Reset();
        door::Call = door::CallInfo{};
        door::Call.node = 2;
        door::Call.port = 1;
        door::Call.speed = 2400;
        door::Terminal.LocalMode = true;
        host::HostUser = host::HostUserRecord{};
        host::HostUser.Name = "John Smith";
        host::HostCfg = host::HostConfig{};
        host::Config = host::ListerConfig{};
        host::Host.ExitInfo.assign(host::kExitInfoSize, 0);
        host::Options.TimeLimitEnd = kTen + 600;
        filebase::AreaLists = filebase::AreaState{};
        exec::Swap.diskFree = nullptr;
        // Something of the lister lies in the arena, so there is a region to swap.
        ASSERT_TRUE(exec::ArenaInit(1 << 20));
        if (exec::ArenaTop() == exec::Arena.base) exec::ArenaAllocate(4096);
    }
    void TearDown() override {
        exec::SwapShutdown();
        exec::Swap.diskFree = nullptr;
        TempDirTest::TearDown();
    }
    std::string Expanded(std::string line, size_t capacity = external::kSysopCommandCapacity) {
        flags = external::ExpandMacros(line, capacity);
        return line;
    }
    // A program of the test that writes its arguments, one a line, into args.txt.
    void WriteArgsProgram(const std::string& name) {
        WriteFile(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
        chmod((Root() + "/" + name).c_str(), 0755);
    }
    external::MacroFlags flags;
};

TEST_F(External, MacroValues) {
    host::HostUser.Attribute = 0x08;
    host::HostUser.Offset953 = 4711;
    host::Host.ExitInfo[1299] = static_cast<uint8_t>(-5 & 0xFF);
    host::Host.ExitInfo[1300] = 0xFF;
    struct Case {
        const char* line;
        const char* expanded;
    } cases[] = {
        {"DOOR.EXE *N *P *B", "DOOR.EXE 2 1 2400"},
        {"*F", "John"},
        {"*L", " Smith"},
        {"*F*L", "John Smith"},
        {"X**Y", "X"},
        {"X**", "X*"},
        {"X*", "X*"},
        {"*n", "2"},
        {"a*Zb", "ab"},
        {"*G *1 *R", "1 4711 -5"},
        {"*C /c", "C:\\COMMAND.COM /c"},
        {"[*0]", "[]"},
        {"-v *t", "-v 10"},  // case kept; 600 seconds left
    };
    for (const Case& c : cases) EXPECT_EQ(Expanded(c.line), c.expanded) << c.line;
}

TEST_F(External, MinutesLeftDropTheFraction) {
    for (auto [left, minutes] : {std::pair{95, "1"}, std::pair{59, "0"}, std::pair{120, "2"}}) {
        host::Options.TimeLimitEnd = kTen + left;
        EXPECT_EQ(Expanded("*T"), minutes) << left;
    }
}

TEST_F(External, FlagsComeFromTheirMacros) {
    EXPECT_EQ(Expanded("*!CHAT *m"), "CHAT ");
    EXPECT_TRUE(flags.giveBack);
    EXPECT_TRUE(flags.minimal);
    Expanded("CHAT *N");
    EXPECT_FALSE(flags.giveBack);
    EXPECT_FALSE(flags.minimal);
}

TEST_F(External, StarsFromAReplacementAreMacrosAgain) {
    host::HostUser.Name = "J*N *!";
    EXPECT_EQ(Expanded("*F"), "J2");
    EXPECT_EQ(Expanded("*L"), " ");
    EXPECT_TRUE(flags.giveBack);
}

TEST_F(External, ANameThatPutsItsMacroBackEnds) {
    // Each replacement brings the same macro back at the same length.
    for (const char* name : {"*F x", "*L *L", "**F *F"}) {
        host::HostUser.Name = name;
        std::string line = Expanded("view *F");
        EXPECT_LE(line.size(), external::kSysopCommandCapacity) << name;
    }
}

// *0 is the real path of the caller's area's directory: found on the mapped drive in the
// case it has on disk, kept as written from where it is missing.
TEST_F(External, AreaDirectoryOfTheCallersArea) {
    MakeDir("c/Files/Prog/C");
    SetEnv("ZOVUVARA_DRIVE_C", (Root() + "/c").c_str());
    SetEnv("ZOVUVARA_DRIVE_Q", nullptr);
    filebase::FileArea other;
    other.AreaNumber = 7;
    other.Record.Directory = "C:\\FILES\\SEVEN\\";
    filebase::AreaLists.Areas.push_back(other);
    host::HostUser.CurrentFileArea = 3;
    EXPECT_EQ(Expanded("*0"), "");  // only another area is listed
    filebase::FileArea mine = other;
    mine.AreaNumber = 3;
    filebase::AreaLists.Areas.push_back(mine);
    struct Case {
        const char* directory;
        std::string expanded;
    } cases[] = {
        {"C:\\FILES\\PROG\\C\\", Root() + "/c/Files/Prog/C/"},
        {"C:\\FILES\\PROG\\C", Root() + "/c/Files/Prog/C/"},
        {"C:\\FILES\\THREE\\", Root() + "/c/Files/THREE/"},
        {"c/files/prog/", Root() + "/c/Files/Prog/"},
        {"Q:\\FILES\\", ""},  // a drive that stands for nothing here
        {"", ""},
    };
    for (const Case& c : cases) {
        filebase::AreaLists.Areas.back().Record.Directory = c.directory;
        EXPECT_EQ(Expanded("-d *0"), "-d " + c.expanded) << c.directory;
    }
}

// The real path is whole however long it is, and a "*" in it is no macro; the line's own
// text keeps the capacity.
TEST_F(External, AreaDirectoryIsNeitherCutNorExpanded) {
    const std::string deep = std::string(50, 'a') + "/*N" + std::string(50, 'b');
    MakeDir(deep);
    filebase::FileArea mine;
    mine.AreaNumber = 3;
    mine.Record.Directory = Root() + "/" + deep;
    filebase::AreaLists.Areas.push_back(mine);
    host::HostUser.CurrentFileArea = 3;
    const std::string path = Root() + "/" + deep + "/";
    EXPECT_EQ(Expanded("V.SH *0 *N", external::kShortCommandCapacity), "V.SH " + path + " 2");
    host::HostUser.Name = std::string(35, 'n');
    std::string line = std::string(60, 'x') + " *0 *F";
    EXPECT_EQ(Expanded(line, external::kShortCommandCapacity),
              std::string(60, 'x') + " " + path + " " + std::string(17, 'n'));
}

TEST_F(External, LinesKeepTheirCapacity) {
    host::HostUser.Name = std::string(35, 'n');
    std::string line = std::string(70, 'a') + "*F*N";
    EXPECT_EQ(Expanded(line, external::kShortCommandCapacity),
              std::string(70, 'a') + std::string(9, 'n'));
    EXPECT_EQ(Expanded(line), std::string(70, 'a') + std::string(35, 'n') + "2");
    // A macro cut in two by the capacity is no macro.
    EXPECT_EQ(Expanded(std::string(78, 'a') + "*N", external::kShortCommandCapacity),
              std::string(78, 'a') + "*");
}

TEST_F(External, SplitCommandAtTheFirstBlank) {
    struct Case {
        const char* line;
        const char* program;
        const char* parameters;
    } cases[] = {
        {"C:\\CHAT\\CHAT.EXE", "C:\\CHAT\\CHAT.EXE", ""},
        {"DOOR.EXE 2 1 2400", "DOOR.EXE", "2 1 2400"},
        {" CHAT.EXE x", "", "CHAT.EXE x"},
        {"A  B C ", "A", " B C "},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        external::PreparedCommand command = external::SplitCommand(c.line);
        EXPECT_EQ(command.program, c.program) << c.line;
        EXPECT_EQ(command.parameters, c.parameters) << c.line;
    }
}

TEST_F(External, CallersNameNeverBecomesACommand) {
    WriteArgsProgram("Args.sh");
    WriteFile("x/keep", "kept");
    const char* names[] = {"John;rm -rf x", "$(touch pwned) `touch pwned2`|touch pwned3&&"};
    for (const char* name : names) {
        host::HostUser.Name = name;
        host::HostCfg.SysopCommands[2] = "ARGS.SH *F *L *N";
        ASSERT_TRUE(external::RunSysopProgram(3));
        std::string expected;
        std::string words = std::string(name) + " 2";
        std::string word;
        for (char c : words + " ") {
            if (c == ' ') {
                if (!word.empty()) expected += word + "\n";
                word.clear();
            } else {
                word += c;
            }
        }
        EXPECT_EQ(ReadFile("args.txt"), expected) << name;
    }
    EXPECT_TRUE(Exists("x/keep"));
    for (const char* file : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(Exists(file)) << file;
    EXPECT_FALSE(Exists("ZOVUVARA.$$$"));
}

TEST_F(External, ChatCommandKeepsItsCaseAndIsPreparedOnce) {
    WriteArgsProgram("Chat.sh");
    host::Config.Chatter = "chat.sh -v *F *T";
    host::HostCfg.ChatCommand = "OTHER.EXE";
    external::PrepareExternalCommands();
    host::Options.TimeLimitEnd += 600;  // later changes do not reach the prepared line
    external::RunChatProgram();
    EXPECT_EQ(ReadFile("args.txt"), "-v\nJohn\n10\n");
    // A blank CHATTER takes the host's; a line beginning with a blank runs nothing.
    host::Config.Chatter = "";
    host::HostCfg.ChatCommand = " chat.sh late";
    external::PrepareExternalCommands();
    EXPECT_EQ(external::ChatCommand().program, "");
    external::RunChatProgram();
    EXPECT_EQ(ReadFile("args.txt"), "-v\nJohn\n10\n");
}

TEST_F(External, BlankSysopCommandDoesNothing) {
    host::HostCfg.SysopCommands[0] = "   ";
    EXPECT_FALSE(external::RunSysopProgram(1));
    EXPECT_FALSE(external::RunSysopProgram(11));
    EXPECT_EQ(testsupport::ScreenText(), "");
}

TEST_F(External, ReportsAProgramThatDoesNotStart) {
    host::HostCfg.SysopCommands[4] = "NOSUCH.EXE *N";
    EXPECT_TRUE(external::RunSysopProgram(5));
    std::string screen = testsupport::ScreenText();
    EXPECT_NE(screen.find("Loading, please wait..."), std::string::npos) << screen;
    EXPECT_NE(screen.find("Program returned error 2."), std::string::npos) << screen;
    EXPECT_FALSE(Exists("ZOVUVARA.$$$"));
}

TEST_F(External, NoSwapSpaceRunsNothing) {
    WriteArgsProgram("ARGS.SH");
    exec::Swap.diskFree = NoRoom;
    host::HostCfg.SysopCommands[9] = "ARGS.SH ran";
    EXPECT_TRUE(external::RunSysopProgram(10));
    EXPECT_FALSE(Exists("args.txt"));
    std::string screen = testsupport::ScreenText();
    EXPECT_NE(screen.find("Unable to allocate swap space"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Loading"), std::string::npos) << screen;
}

// Minutes in the chat program are not idle minutes: back in the list the caller is not cut
// for inactivity at the first look at the keys.
TEST_F(External, IdleTimeStartsAgainAfterTheRun) {
    WriteArgsProgram("ARGS.SH");
    host::HostCfg.SysopCommands[0] = "ARGS.SH";
    host::Options.LastKeyTime = door::SecondsOfDay();
    exec::Swap.whileAway = [] { platform::clock::AdvanceTestClock(10 * 60 * 1000); };
    EXPECT_TRUE(external::RunSysopProgram(1));
    exec::Swap.whileAway = nullptr;
    EXPECT_EQ(host::Options.LastKeyTime, door::SecondsOfDay());
    EXPECT_EQ(host::Options.LastKeyTime, kTen + 600);
}

TEST_F(External, GiveBackAddsTheRunTime) {
    // Five minutes in the program, as the clock sees them.
    int32_t start = door::SecondsOfDay();
    platform::clock::AdvanceTestClock(5 * 60 * 1000);
    external::GiveBackTime(start);
    EXPECT_EQ(host::Options.TimeLimitEnd, kTen + 600 + 300);
    EXPECT_EQ(Expanded("*T"), "10");  // 15 minutes granted, 5 of them gone
    // Without *! a run takes nothing back.
    WriteArgsProgram("ARGS.SH");
    host::HostCfg.SysopCommands[1] = "*!ARGS.SH";
    int32_t before = host::Options.TimeLimitEnd;
    external::RunSysopProgram(2);  // the test clock does not move while it runs
    EXPECT_EQ(host::Options.TimeLimitEnd, before);
}

// The run length of the program in the give-back table, as the clock sees it.
uint32_t runSeconds = 0;

void RunTakesItsTime() {
    platform::clock::AdvanceTestClock(runSeconds * 1000);
}

// Time given back with *! moves the call's end as well: a program that runs longer than the
// time left never leaves the door kit to end the call behind the lister's back.
TEST_F(External, GiveBackMovesTheCallEndToo) {
    struct Case {
        const char* what;
        int startHour, startMinute;
        int32_t left;     // the lister's time left at the start
        int32_t callEnd;  // the door kit's end, a time of day
        uint32_t run;
        const char* command;
        int32_t limitAfter, callEndAfter;  // as times of day
    } cases[] = {
        {"150 s with 3 minutes left", 10, 0, 180, kTen + 180, 150, "*!ARGS.SH", kTen + 330,
         kTen + 330},
        {"without *!", 10, 0, 180, kTen + 180, 150, "ARGS.SH", kTen + 180, kTen + 180},
        {"a long chat", 10, 0, 600, kTen + 600, 3600, "ARGS.SH *!", kTen + 4200, kTen + 4200},
        {"never past 23:59:00", 23, 50, 1800, 86340, 120, "*!ARGS.SH", 85800 + 1800 + 120, 86340},
        {"up to 23:59:00", 23, 50, 420, 85800 + 420, 300, "*!ARGS.SH", 85800 + 720, 86340},
        // The clock starts again at midnight: both ends move into the new day alike.
        {"over midnight", 23, 58, 240, 86340, 180, "*!ARGS.SH", 86280 + 420 - 86400,
         86340 + 180 - 86400},
    };
    WriteArgsProgram("ARGS.SH");
    exec::Swap.whileAway = RunTakesItsTime;
    for (const Case& c : cases) {
        platform::clock::UseTestClock({2026, 12, 12, c.startHour, c.startMinute, 0, 0});
        const int32_t start = door::SecondsOfDay();
        host::Options.TimeLimitEnd = start + c.left;
        door::State.CallEnd = c.callEnd;
        host::HostCfg.SysopCommands[0] = c.command;
        runSeconds = c.run;
        EXPECT_TRUE(external::RunSysopProgram(1)) << c.what;
        EXPECT_EQ(host::Options.TimeLimitEnd, c.limitAfter) << c.what;
        EXPECT_EQ(door::State.CallEnd, c.callEndAfter) << c.what;
    }
    exec::Swap.whileAway = nullptr;
}

// Back from a long *! program, the caller's keys are read again: the call goes on.
TEST_F(External, CallGoesOnAfterALongGiveBack) {
    WriteArgsProgram("ARGS.SH");
    host::HostCfg.SysopCommands[0] = "*!ARGS.SH";
    host::Options.TimeLimitEnd = kTen + 180;
    door::State.CallEnd = kTen + 180;
    runSeconds = 150;
    exec::Swap.whileAway = RunTakesItsTime;
    EXPECT_TRUE(external::RunSysopProgram(1));
    exec::Swap.whileAway = nullptr;
    // A minute later the old end has passed; the polls that test the time run through and
    // the call goes on to its code, not to the end of the caller's time.
    platform::clock::AdvanceTestClock(60 * 1000);
    EXPECT_EQ(host::Options.TimeLimitEnd - door::SecondsOfDay(), 120);
    EXPECT_EXIT(
        {
            for (int poll = 0; poll < 512; ++poll) door::InputWaiting();
            std::_Exit(42);
        },
        testing::ExitedWithCode(42), "");
}

}  // namespace
