// Key input and the sysop's keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace door {

struct KeyState {
    std::string StuffedKeys;  // returned by GetKey before any real input (up to 255)
    uint8_t KickOutKey = 0x2D;
    uint8_t HangUpKey = 0x23;
    uint8_t ShellKey = 0x24;
    uint8_t SnoopKey = 0x1F;
};
extern KeyState Keys;

// Waits for one key: stuffed keys first, then the local keyboard, then the caller. A
// local extended key that is not a sysop key comes as 0, its scan code on the next call.
uint8_t GetKey();
// Discards waiting input: the port's (unless local), the keyboard buffer, StuffedKeys.
void FlushInput();
// Appends keys to StuffedKeys (cut at 255).
void StuffKeys(const std::string& keys);

struct SavedScreen {
    std::vector<uint8_t> copy;
    uint8_t column = 0, row = 0, attribute = 0;
    uint16_t windowMin = 0, windowMax = 0;
};
void SaveScreen(SavedScreen& saved);
void RestoreScreen(SavedScreen& saved);

// Runs a program with the console handed to it and waits; the start error, or else the
// program's exit code.
uint16_t RunWithHeapShrunk(const std::string& program, const std::string& commandLine);

}  // namespace door
