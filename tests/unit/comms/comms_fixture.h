// Shared fixture of the communications tests: a fresh machine (emulated UARTs, 8259,
// vectors), the test clock, no console, and the peers of the lines made for a test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/unit/support.h"

namespace commstest {

// Generous bound for anything that waits on another thread or on the kernel.
constexpr int kBoundMs = 10000;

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
// What a slow peer gets: `send` is given the text in pieces of 255 while nobody reads the
// peer until the line's end is full (*stalled: the sender did meet a full line), and for
// pauseMs more; then the peer reads everything that comes.
std::string ReceiveFromSlowPeer(int lineEnd, int peer, const std::string& text,
                                const std::function<void(const std::string&)>& send, bool* stalled,
                                int pauseMs = 0);
// Everything COM<port> has within the bound, as the program reads it: until `size` bytes
// came or the line ended.
std::string ReadLine(int port, size_t size);
// Writes all of `text` to COM<port> as the program does, waiting for room when there is
// none; fails the test when the line stays full past the bound.
void WriteLine(int port, const std::string& text);
// The messages of a MessageLine's peer that come within a short moment.
std::vector<std::string> ReadMessages(int peer);

// How a sender ends whose peer stops reading for good. A child process opens its line
// (`open`) and sends `text` with `send` in pieces of 255 to a peer that never reads. With
// a stall check standing in for the idle limit: the check sends more (which must be
// dropped, not waited for) and ends the program with exit code 0. With peerCloses, there
// is no check and the peer closes once the sender is stalled: the child ends with exit
// code 2 when it finds the carrier gone after sending. Returns the child's exit code (-1
// when it did not end within the bound); *checkRan: the stall check ran.
struct StalledSender {
    std::function<void()> open;
    std::function<void(const std::string&)> send;
};
int EndOfStalledSender(int lineEnd, int peer, const std::string& text, const StalledSender& sender,
                       bool peerCloses, bool* checkRan);
// A stall check that only counts how often it ran.
extern int stallChecksRun;
void CountStallCheck();

// Waits until the condition holds, up to the bound.
bool WaitFor(const std::function<bool()>& condition);

}  // namespace commstest
