// Key input and the sysop's keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace door {

// A copy of the local screen: character and attribute bytes of every cell.
struct SavedScreen {
    std::vector<uint8_t> copy;
    uint8_t column = 0, row = 0, attribute = 0;
    uint16_t windowMin = 0, windowMax = 0;
};

struct KeyState {
    std::string StuffedKeys;  // returned by GetKey before any real input (up to 255)
    uint8_t KickOutKey = 0x2D;
    uint8_t HangUpKey = 0x23;
    uint8_t ShellKey = 0x24;
    uint8_t SnoopKey = 0x1F;
    // The local screen while a shell or a display file's program runs.
    SavedScreen shellScreen;
};
extern KeyState Keys;

// Waits for one key: stuffed keys first, then the local keyboard, then the caller. A
// local extended key that is not a sysop key comes as 0, its scan code on the next call.
uint8_t GetKey();
// Discards waiting input: the port's (unless local), the keyboard buffer, StuffedKeys.
void FlushInput();
// Appends keys to StuffedKeys (cut at 255).
void StuffKeys(const std::string& keys);

// The local screen, its cursor (within the window), window and attribute; every
// SaveScreen is followed by one RestoreScreen of the same record, which frees the copy.
void SaveScreen(SavedScreen& saved);
void RestoreScreen(SavedScreen& saved);

// DOS's error for a program that is not there.
constexpr uint16_t kDosFileNotFound = 2;

// Runs a program (found by the DOS path rules; never through a shell) with the arguments
// split from the command line, hands it the console and waits. The start error (2 when
// the program is not found), or else the program's exit code.
uint16_t RunWithHeapShrunk(const std::string& program, const std::string& commandLine);

}  // namespace door
