// Running another program as a child process and waiting for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::process {

// DOS's errors of a program start.
constexpr uint16_t kDosFileNotFound = 2;
constexpr uint16_t kDosAccessDenied = 5;
constexpr uint16_t kDosNoMemory = 8;
constexpr uint16_t kDosBadFormat = 11;

struct ChildResult {
    bool started = false;
    uint16_t dosError = 0;  // why it did not start
    int exitCode = 0;       // 128 + the signal for a child killed by one
};

// Runs the program at a host path with the arguments, no shell involved, and waits for it.
// Its standard input and output (and error) are inFd and outFd, opened anew so that the
// child gets blocking descriptions of its own; with both -1 they are the console's, with
// no console /dev/null. The console is handed over while it runs; no other descriptor of
// ours reaches it. A child given descriptors (the caller's line) reads the line alone:
// the emulated serial hardware takes no bytes off it until the child has ended.
ChildResult Run(const std::string& hostPath, const std::vector<std::string>& args, int inFd,
                int outFd);

}  // namespace platform::process
