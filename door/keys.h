// Key input and the sysop's keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/caller_keys.h"

namespace door {

// A copy of the local screen: character and attribute bytes of every cell.
struct SavedScreen {
    std::vector<uint8_t> copy;
    uint8_t column = 0, row = 0, attribute = 0;
    uint16_t windowMin = 0, windowMax = 0;
};

// Where the key GetKey returned last came from: the program's own StuffedKeys, the
// sysop's keyboard or the caller's line.
enum class KeySource { Program, Local, Caller };

struct KeyState {
    std::string StuffedKeys;  // returned by GetKey before any real input (up to 255)
    // The first restLength characters of StuffedKeys are the rest of the key GetKey is
    // returning (a scan code, the rest of a caller's sequence).
    size_t restLength = 0;
    KeySource lastSource = KeySource::Program;
    CallerLine callerLine;
    uint8_t KickOutKey = 0x2D;
    uint8_t HangUpKey = 0x23;
    uint8_t ShellKey = 0x24;
    uint8_t SnoopKey = 0x1F;
    // The local screen while a shell or a display file's program runs.
    SavedScreen shellScreen;
};
extern KeyState Keys;

// Waits for one key: stuffed keys first, then the local keyboard, then the caller. A
// local extended key that is not a sysop key comes as 0, its scan code on the next call;
// a key of several characters (a caller's escape sequence) comes one character a call.
// A 0 never comes from the caller's line, and a sysop key acts only from the keyboard.
uint8_t GetKey();
// True while the rest of the key GetKey returned last waits to be read: an extended key's
// scan code, the rest of a caller's sequence, or (after a stuffed key) more stuffed keys.
bool KeyContinues();
// Drops what is left of the key GetKey returned last, for a reader that needs only its
// first character.
void DropRestOfKey();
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

// A child's standard input and output; -1, -1: the sysop's console.
struct ChildStreams {
    int in = -1;
    int out = -1;
};
// Where a program run for the caller reads and writes: the caller's line in a call over
// one (the program talks to the caller itself), else the console.
ChildStreams CallerStreams();

// Runs a program (found by the DOS path rules; never through a shell) with the arguments
// split from the command line, on the given streams, and waits. The start error (2 when
// the program is not found), or else the program's exit code.
uint16_t RunWithHeapShrunk(const std::string& program, const std::string& commandLine,
                           ChildStreams streams = {});

}  // namespace door
