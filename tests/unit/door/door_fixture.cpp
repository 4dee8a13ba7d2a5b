/*
 * Provides the fake serial line and the per-test reset that the door kit's tests run on. The
 * driver functions in the anonymous namespace read and write the shared global Line, and
 * kTestDriver bundles them for the port layer, so whatever the door kit sends or polls lands on
 * Line. RecordTone collects speaker tones into Tones. SetUp must run before each test: it clears
 * the screen, clock, local keyboard, Line and Tones, installs the driver and resets the door kit's
 * globals, and TearDown removes the tone observer. The helpers let a test type bytes now or at a
 * later clock time, press local keys, take what was sent, and report output at exit for death
 * tests.
 */
#include "tests/unit/door/door_fixture.h"

#include <cstdio>

#include "door/call.h"
#include "door/display_file.h"
#include "door/keys.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"

namespace doortest {

TestLine Line;
std::vector<std::pair<uint16_t, uint16_t>> Tones;

namespace {

bool Detect() {
    return true;
}
bool InitPort(uint16_t) {
    return Line.initAnswer;
}
void OpenPort(uint16_t port, uint16_t speed, uint8_t dataBits, char parity, uint8_t stopBits) {
    Line.openedPort = port;
    Line.openedSpeed = speed;
    Line.openedFormat = std::to_string(dataBits) + parity + std::to_string(stopBits);
}
void SendText(std::string_view text) {
    Line.sent.append(text);
    Line.texts.emplace_back(text);
}
uint8_t ReceiveChar() {
    // An empty queue reads as 0, so a read made without first checking CharWaiting yields a NUL
    // byte.
    if (Line.input.empty()) return 0;
    uint8_t c = Line.input.front();
    Line.input.pop_front();
    return c;
}
bool CharWaiting() {
    uint64_t now = platform::clock::MonotonicMs();
    // Scheduled keys move into input once the clock has reached their time. For example,
    // TypeAfter(60, "[") at clock 1000 stores time 1060: a poll at 1059 leaves the byte pending,
    // and a poll at 1060 delivers it.
    while (!Line.later.empty() && Line.later.front().first <= now) {
        Line.input.push_back(Line.later.front().second);
        Line.later.pop_front();
    }
    return !Line.input.empty();
}
bool CarrierDetect() {
    // Every carrier query is counted, so tests can check how often a poll looks at the line.
    ++Line.carrierChecks;
    return Line.carrier;
}
void PurgeInput() {
    ++Line.purges;
    Line.input.clear();
}
void HangUp() {
    ++Line.hangUps;
}
uint16_t PortNumber() {
    return Line.openedPort;
}

void RecordTone(uint16_t hz, uint16_t ms) {
    Tones.emplace_back(hz, ms);
}

}  // namespace

// Aggregate initialisation is positional, so this order must follow the field order of
// comms::Driver.
const comms::Driver kTestDriver = {Detect,      InitPort,      OpenPort,   SendText, ReceiveChar,
                                   CharWaiting, CarrierDetect, PurgeInput, HangUp,   PortNumber};

void DoorTest::SetUp() {
    TempDirTest::SetUp();
    testsupport::ResetScreenAndClock();
    // A console without a terminal: nothing is drawn on the one running the tests.
    platform::console::AttachFds(-1, -1);
    while (platform::keyboard::KeyPressed()) platform::keyboard::ReadKey();
    // Queues and counters are reset here so that nothing left over from the previous test is seen
    // by this one.
    Line = TestLine{};
    Tones.clear();
    platform::speaker::SetToneObserver(RecordTone);
    comms::InstallDrivers(nullptr, &kTestDriver);
    comms::DetectFossil();
    door::Terminal = door::TerminalState{};
    door::Keys = door::KeyState{};
    door::Display = door::DisplayState{};
    door::Call = door::CallInfo{};
    door::State = door::CallState{};
    // The latest possible end is set so that polls do not end the call for time unless a test sets
    // an earlier end.
    door::State.CallEnd = door::kLatestCallEnd;
}

void DoorTest::TearDown() {
    platform::speaker::SetToneObserver(nullptr);
    TempDirTest::TearDown();
}

void DoorTest::Remote(door::Emulation emulation) {
    door::Terminal.LocalMode = false;
    door::Terminal.emulation = emulation;
}

std::string DoorTest::TakeSent() {
    // Both the byte string and the per-call texts are cleared, so the next TakeSent sees only
    // later output.
    std::string sent = Line.sent;
    Line.sent.clear();
    Line.texts.clear();
    return sent;
}

void DoorTest::Type(const std::string& keys) {
    for (char c : keys) Line.input.push_back(static_cast<uint8_t>(c));
}

void DoorTest::TypeAfter(uint32_t ms, const std::string& keys) {
    // All the keys share one arrival time, so they reach the line together.
    uint64_t at = platform::clock::MonotonicMs() + ms;
    for (char c : keys) Line.later.emplace_back(at, static_cast<uint8_t>(c));
}

void DoorTest::PressLocal(uint8_t ch) {
    platform::keyboard::Push(ch, 0);
}

void DoorTest::PressLocalExtended(uint8_t scan) {
    platform::keyboard::Push(0, scan);
}

void DoorTest::ReportAtEnd() {
    // The step runs on the exit path, so inside EXPECT_EXIT the child's stderr carries the screen,
    // the bytes sent and the hang-up count for the regex to match.
    platform::exitpath::RegisterStep([] {
        std::fprintf(stderr, "SCREEN[%s]\nSENT[%s]\nHANGUPS[%d]\n",
                     testsupport::ScreenText().c_str(), Visible(Line.sent).c_str(), Line.hangUps);
    });
}

std::string Visible(const std::string& bytes) {
    std::string text;
    for (char ch : bytes) {
        auto c = static_cast<uint8_t>(ch);
        // Bytes below space, DEL and every byte above DEL are shown as hex; for example "\x1b[A"
        // becomes "<1B>[A".
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            // Eight bytes hold "<XX>" and its terminating NUL.
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            text += hex;
        } else {
            text.push_back(ch);
        }
    }
    return text;
}

}  // namespace doortest
