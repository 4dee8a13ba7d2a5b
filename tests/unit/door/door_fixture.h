// Fixtures of the door kit's tests: a recording line in place of the serial port, and a
// fresh door kit on a fresh local screen with the test clock.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "comms/port.h"
#include "door/terminal.h"
#include "tests/unit/support.h"

namespace doortest {

// What the caller's line saw and will send. Installed as the port layer's driver.
struct TestLine {
    std::string sent;                // every byte handed to SendText
    std::vector<std::string> texts;  // the texts one by one
    std::deque<uint8_t> input;       // what the caller types
    // What the caller types that reaches the line at a time of the test clock.
    std::deque<std::pair<uint64_t, uint8_t>> later;
    bool carrier = true;
    bool initAnswer = true;  // InitPort's answer when the driver serves as a FOSSIL
    int carrierChecks = 0;
    int hangUps = 0;
    int purges = 0;
    uint16_t openedPort = 0;
    uint16_t openedSpeed = 0;
    std::string openedFormat;  // data bits, parity and stop bits, as "8N1"
};
extern TestLine Line;
extern const comms::Driver kTestDriver;

// Tones sounded on the local speaker, as (frequency, duration).
extern std::vector<std::pair<uint16_t, uint16_t>> Tones;

class DoorTest : public testsupport::TempDirTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A call over the line: nothing is in local mode any more; the snoop is on.
    void Remote(door::Emulation emulation = door::Emulation::Ansi);
    // What the caller has received since the last call, and forget it.
    std::string TakeSent();
    // The caller types.
    void Type(const std::string& keys);
    // The caller's keys reach the line ms milliseconds (of the test clock) from now.
    void TypeAfter(uint32_t ms, const std::string& keys);
    // A key of the local keyboard; scan codes for the extended keys.
    void PressLocal(uint8_t ch);
    void PressLocalExtended(uint8_t scan);
    // Writes the local screen and what the caller received to standard error when the
    // program ends, so that a death test can match them.
    static void ReportAtEnd();
};

// Bytes made readable: control characters as <hex>, the rest as they are.
std::string Visible(const std::string& bytes);

}  // namespace doortest
