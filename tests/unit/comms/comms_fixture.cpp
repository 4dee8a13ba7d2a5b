#include "tests/unit/comms/comms_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/int14.h"
#include "platform/line.h"
#include "platform/pc_hardware.h"

namespace commstest {

void CommsTest::SetUp() {
    TempDirTest::SetUp();
    // As platform::Init leaves it: a broken line is an error code, not a signal.
    signal(SIGPIPE, SIG_IGN);
    SetEnv("ZOVUVARA_CONSOLE", "none");
    SetEnv("ZOVUVARA_FOSSIL", nullptr);
    SetEnv("ZOVUVARA_TELNET", nullptr);
    for (int port = 1; port <= 8; ++port) SetEnv("ZOVUVARA_COM" + std::to_string(port), nullptr);
    testsupport::ResetScreenAndClock();
    platform::pc::Reset();
}

void CommsTest::TearDown() {
    platform::pc::Reset();
    // Ports a FOSSIL test initialised are released.
    SetEnv("ZOVUVARA_FOSSIL", "1");
    for (uint16_t index = 0; index < 8; ++index) {
        platform::int14::Registers regs;
        regs.ax = 0x0500;
        regs.dx = index;
        platform::int14::Int14(regs);
    }
    for (int port = 1; port <= platform::line::kMaxPort; ++port) platform::line::Close(port);
    for (int fd : fds_) close(fd);
    fds_.clear();
    platform::clock::UseRealClock();
    TempDirTest::TearDown();
}

int CommsTest::SocketLine(int port, int* lineEnd) {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    Keep(sv[0]);
    Keep(sv[1]);
    if (lineEnd) *lineEnd = sv[0];
    SetEnv("ZOVUVARA_COM" + std::to_string(port), ("fd:" + std::to_string(sv[0])).c_str());
    return sv[1];
}

void CommsTest::PipeLine(int port, int& peerWrite, int& peerRead) {
    int in[2];
    int out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    for (int fd : {in[0], in[1], out[0], out[1]}) Keep(fd);
    std::string value = "fd:" + std::to_string(in[0]) + "," + std::to_string(out[1]);
    SetEnv("ZOVUVARA_COM" + std::to_string(port), value.c_str());
    peerWrite = in[1];
    peerRead = out[0];
}

int CommsTest::PtyDeviceLine(int port, std::string* slavePath) {
    int master = -1;
    int slave = -1;
    char name[256];
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    Keep(master);
    // The slave stays open here too, so that the line's own close is not the last.
    Keep(slave);
    SetEnv("ZOVUVARA_COM" + std::to_string(port), name);
    if (slavePath) *slavePath = name;
    return master;
}

int CommsTest::PtyDescriptorLine(int port, int* slave) {
    int master = -1;
    EXPECT_EQ(openpty(&master, slave, nullptr, nullptr, nullptr), 0);
    Keep(master);
    Keep(*slave);
    SetEnv("ZOVUVARA_COM" + std::to_string(port), ("fd:" + std::to_string(*slave)).c_str());
    return master;
}

void CommsTest::CloseNow(int fd) {
    auto it = std::find(fds_.begin(), fds_.end(), fd);
    if (it != fds_.end()) fds_.erase(it);
    close(fd);
}

void WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        ASSERT_GT(n, 0);
        done += static_cast<size_t>(n);
    }
}

std::string ReadBytes(int fd, size_t size) {
    std::string data;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (data.size() < size && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(fd, buffer, std::min(sizeof buffer, size - data.size()));
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

bool ReadToEnd(int fd, std::string* data) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return true;
        data->append(buffer, static_cast<size_t>(n));
    }
    return false;
}

std::string ReadAvailable(int fd) {
    std::string data;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) break;
        char buffer[4096];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

bool WaitFor(const std::function<bool()>& condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    for (int tries = 0; !condition(); ++tries) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // Most conditions are met within microseconds; then the wait stops spinning.
        if (tries < 1000)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int CommsTest::SlowSocketLine(int port, int* lineEnd) {
    int peer = SocketLine(port, lineEnd);
    int small = 4096;
    setsockopt(*lineEnd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    return peer;
}

int CommsTest::MessageLine(int port) {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv), 0);
    Keep(sv[0]);
    Keep(sv[1]);
    SetEnv("ZOVUVARA_COM" + std::to_string(port), ("fd:" + std::to_string(sv[0])).c_str());
    return sv[1];
}

std::string ReadLine(int port, size_t size) {
    std::string data;
    WaitFor([&] {
        uint8_t buffer[256];
        size_t n = platform::line::Read(port, buffer, sizeof buffer);
        data.append(reinterpret_cast<char*>(buffer), n);
        return data.size() >= size || platform::line::Ended(port);
    });
    return data;
}

void WriteLine(int port, const std::string& text) {
    size_t done = 0;
    ASSERT_TRUE(WaitFor([&] {
        done += platform::line::Write(port, reinterpret_cast<const uint8_t*>(text.data()) + done,
                                      text.size() - done);
        return done == text.size();
    }));
}

std::vector<std::string> ReadMessages(int peer) {
    std::vector<std::string> messages;
    for (;;) {
        pollfd p{peer, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) break;
        char buffer[65536];
        ssize_t n = recv(peer, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        messages.emplace_back(buffer, static_cast<size_t>(n));
    }
    return messages;
}

namespace {

// True once the line's end cannot take more: the sender on it is stalled.
bool LineEndIsFull(int lineEnd) {
    pollfd p{lineEnd, POLLOUT, 0};
    return poll(&p, 1, 0) == 0;
}

// The stalled sender's check, in the child.
std::function<void(const std::string&)> stalledSend;
int checkReportFd = -1;

void EndAsTheIdleLimitDoes() {
    char mark = 'C';
    if (write(checkReportFd, &mark, 1) != 1) _exit(98);
    stalledSend(std::string(1000, '!'));
    platform::exitpath::EndProgram(0);
}

// A stall check that only counts how often it ran.
int stallChecksRun = 0;

void CountStallCheck() {
    ++stallChecksRun;
}

// How a sender ends whose peer stops reading for good. A child process opens COM1 and
// sends `text` in pieces of 255 to a peer that never reads. With a stall check standing in
// for the idle limit: the check sends more (which must be dropped, not waited for) and ends
// the program with exit code 0. With peerCloses, there is no check and the peer closes once
// the sender is stalled: the child ends with exit code 2 when it finds the carrier gone
// after sending. Returns the child's exit code (-1 when it did not end within the bound);
// *checkRan: the stall check ran.
int EndOfStalledSender(int lineEnd, int peer, const std::string& text, const Driver& sender,
                       bool peerCloses, bool* checkRan) {
    int report[2];
    EXPECT_EQ(pipe2(report, O_CLOEXEC), 0);
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        checkReportFd = report[1];
        stalledSend = sender.send;
        if (!sender.open(1)) _exit(98);
        if (!peerCloses) platform::line::AddStallCheck(EndAsTheIdleLimitDoes);
        for (size_t at = 0; at < text.size(); at += 255) sender.send(text.substr(at, 255));
        platform::exitpath::EndProgram(platform::line::Carrier(1) ? 3 : 2);
    }
    close(report[1]);
    if (peerCloses) {
        EXPECT_TRUE(WaitFor([&] { return LineEndIsFull(lineEnd); }));
        // The caller hangs up: the child's side sees the end, whoever still holds a copy.
        shutdown(peer, SHUT_RDWR);
    }
    int code = -1;
    bool ended = WaitFor([&] {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) != child) return false;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    });
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    *checkRan = !ReadAvailable(report[0]).empty();
    close(report[0]);
    return code;
}

// What a slow peer gets: `send` is given the text in pieces of 255 while nobody reads the
// peer until the line's end is full (*stalled: the sender did meet a full line), and for
// pauseMs more; then the peer reads everything that comes.
std::string ReceiveFromSlowPeer(int lineEnd, int peer, const std::string& text,
                                const std::function<void(const std::string&)>& send, bool* stalled,
                                int pauseMs) {
    std::atomic<bool> sending{true};
    std::string received;
    std::thread reader([&] {
        // Nothing is read until the sender has met a full line.
        *stalled = WaitFor([&] { return LineEndIsFull(lineEnd) || !sending; }) && sending;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        received = ReadBytes(peer, text.size());
    });
    for (size_t at = 0; at < text.size(); at += 255) send(text.substr(at, 255));
    sending = false;
    reader.join();
    return received;
}

}  // namespace

void CommsTest::ExpectSlowPeerLosesNothing(const Driver& driver, const std::string& text) {
    platform::line::AddStallCheck(CountStallCheck);
    struct Case {
        uint16_t port;
        int pauseMs;
    };
    for (Case c : {Case{1, 0}, Case{2, 2500}}) {
        SCOPED_TRACE(c.pauseMs);
        int lineEnd = -1;
        int peer = SlowSocketLine(c.port, &lineEnd);
        ASSERT_TRUE(driver.open(c.port));
        stallChecksRun = 0;

        bool stalled = false;
        std::string received =
            ReceiveFromSlowPeer(lineEnd, peer, text, driver.send, &stalled, c.pauseMs);
        EXPECT_TRUE(stalled);
        EXPECT_EQ(received.size(), text.size());
        EXPECT_TRUE(received == text);
        if (c.pauseMs > 0) {
            EXPECT_GE(stallChecksRun, 1);
        }
    }
}

void CommsTest::ExpectStalledPeerEndsTheCall(const Driver& driver, const std::string& text) {
    for (bool peerCloses : {false, true}) {
        SCOPED_TRACE(peerCloses);
        int lineEnd = -1;
        int peer = SlowSocketLine(1, &lineEnd);
        bool checkRan = false;
        int code = EndOfStalledSender(lineEnd, peer, text, driver, peerCloses, &checkRan);
        EXPECT_EQ(code, peerCloses ? 2 : 0);
        EXPECT_EQ(checkRan, !peerCloses);
    }
}

}  // namespace commstest
