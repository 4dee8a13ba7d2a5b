// Shared fixture of the communications tests: a fresh machine (emulated UARTs, 8259,
// vectors), the test clock, no console, and the peers of the lines made for a test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/support.h"

namespace commstest {

// Generous bound for anything that waits on another thread or on the kernel.
constexpr int kBoundMs = 10000;

// How a driver sends to a peer that is slow or stops reading: `open` opens COM<port>
// (false: the driver could not have it), `send` hands text over.
struct Driver {
    std::function<bool(uint16_t port)> open;
    std::function<void(const std::string&)> send;
};

class CommsTest : public testsupport::TempDirTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A socket pair: COM<port> on one end (fd:N, also in *lineEnd); returns the peer's end.
    int SocketLine(int port, int* lineEnd = nullptr);
    // Two pipes: COM<port> reads one and writes the other (fd:N,M). peerWrite feeds the
    // line's input, peerRead gets its output.
    void PipeLine(int port, int& peerWrite, int& peerRead);
    // A socket pair as COM<port> with small socket buffers, so that a sender soon meets a
    // full line; returns the peer's end, the line's end in *lineEnd.
    int SlowSocketLine(int port, int* lineEnd);
    // A socket pair of SOCK_SEQPACKET as COM<port>: every write of the line arrives at the
    // peer as one message. Returns the peer's end.
    int MessageLine(int port);
    // A pseudo-terminal named as the device of COM<port>; returns the master.
    int PtyDeviceLine(int port, std::string* slavePath = nullptr);
    // A pseudo-terminal's slave as COM<port> (fd:N); returns the master, slave in *slave.
    int PtyDescriptorLine(int port, int* slave);

    // A peer that stops reading for a while gets every byte of `text` when it reads again;
    // while it does not, the stall checks run (and here let the call go on). Checked on
    // COM1 without a pause and on COM2 with one.
    void ExpectSlowPeerLosesNothing(const Driver& driver, const std::string& text);
    // No write waits on a peer that takes nothing: a stall check standing in for the idle
    // limit ends the call (exit code 0), and what it sends is dropped; a peer that hangs up
    // while the sender is stalled is a lost carrier (exit code 2). The driver runs in a
    // child process on COM1, sending `text`.
    void ExpectStalledPeerEndsTheCall(const Driver& driver, const std::string& text);

    // Closes a descriptor made here before the fixture would.
    void CloseNow(int fd);
    // Descriptors closed at the end of the test.
    void Keep(int fd) { fds_.push_back(fd); }

  private:
    std::vector<int> fds_;
};

// Writes every byte or fails the test.
void WriteAll(int fd, const std::string& data);
// Reads until `size` bytes came, the peer closed, or the bound passed.
std::string ReadBytes(int fd, size_t size);
// Reads until the peer closed (true) or the bound passed (false); what came in *data.
bool ReadToEnd(int fd, std::string* data);
// Reads what is there within a short moment, for "nothing was sent" checks after the
// sender has returned.
std::string ReadAvailable(int fd);
// Everything COM<port> has within the bound, as the program reads it: until `size` bytes
// came or the line ended.
std::string ReadLine(int port, size_t size);
// Writes all of `text` to COM<port> as the program does, waiting for room when there is
// none; fails the test when the line stays full past the bound.
void WriteLine(int port, const std::string& text);
// The messages of a MessageLine's peer that come within a short moment.
std::vector<std::string> ReadMessages(int peer);

// Waits until the condition holds, up to the bound.
bool WaitFor(const std::function<bool()>& condition);

}  // namespace commstest
