// Running another program with the lister's arena swapped out: the used part of the
// arena is written to expanded memory or to a swap file, its memory is given back to the
// system while the child runs, and it is read back afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exec {

// Sizes of one transfer.
constexpr int64_t kFileChunk = 32768;
constexpr int64_t kEmsPage = 16384;

// Ends while the image is out: the lister's memory is not intact, so these end at once,
// without the program's own end steps.
constexpr int kExitGrowFailed = 255;
constexpr int kExitFileReadBack = 254;
constexpr int kExitEmsReadBack = 253;

// DOS's results of a program start, and the result of a run that could not swap.
constexpr uint16_t kNoSwapSpace = 1;
constexpr uint16_t kDosFileNotFound = 2;
constexpr uint16_t kDosAccessDenied = 5;
constexpr uint16_t kDosNoMemory = 8;

struct SwapState {
    int64_t SwapBytes = 0;
    uint8_t* start = nullptr;  // the swap region's start: the arena's base
    bool emsAllocated = false;
    uint16_t emsHandle = 0;
    uint16_t emsFrame = 0;
    bool fileOpen = false;
    int fileFd = -1;
    std::string fileName;      // as given, at most 80 characters
    std::string fileHostPath;  // where it lies on this system
    // The child's standard input and output (standard error goes with output); -1: the
    // sysop's console.
    int childIn = -1;
    int childOut = -1;
    // Free bytes of a drive ('A' to 'Z', 0 the current one); the file system's figure
    // unless a test sets its own.
    int64_t (*diskFree)(char drive) = nullptr;
    // The sizes of the last write-out's pieces, in order, to be checked.
    std::vector<int64_t> transfers;
    // Called after the child has ended, before the image comes back; for tests that make
    // the way back fail.
    void (*whileAway)() = nullptr;
};
extern SwapState Swap;

// Prepares swap space for the arena up to the end address (the arena's top): EMS first,
// else the swap file of this name when its drive has more room than the region. False
// when space is held already, the region is empty, or neither has room.
bool SwapInit(const uint8_t* endAddress, std::string_view swapFileName);
// Runs the program with the parameters split at blanks, never through a shell. 0 when it
// ran (its own exit code is not looked at), DOS's error when it could not start, 1 when
// there was no swap space or the image could not be written out.
uint16_t SwapExec(const std::string& program, const std::string& parameters);
// Gives the EMS pages back or removes the swap file; nothing when neither is held.
void SwapShutdown();
// Registers SwapShutdown as an end-of-program step.
void InitSwap();

// Where the child's standard input and output go (-1, -1: the sysop's console).
void SetChildStreams(int inFd, int outFd);

}  // namespace exec
