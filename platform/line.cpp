#include "platform/line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/exit.h"
#include "platform/telnet.h"

namespace platform::line {
namespace {

enum class Kind { Stdio, Device, Descriptor };

// A burst: what a full screen line or two of colour codes takes, and what the kernel's
// buffers of a pipe or terminal take in one write.
constexpr size_t kBurstBytes = 4096;
// How long the first byte of a burst may wait for more: below what a caller notices.
constexpr uint64_t kBurstDelayMs = 5;
// While output waits on a line that takes nothing, the stall checks run this often.
constexpr uint64_t kStallCheckMs = 1000;
// The last output of a line that is let go: written while the peer keeps taking it, up to
// this long in all; a peer that takes nothing for a second loses the rest.
constexpr uint64_t kFinishStallMs = 1000;
constexpr uint64_t kFinishMaxMs = 10000;
constexpr int kFinishSliceMs = 50;
constexpr size_t kMaxStallChecks = 4;

// The output of one line. Guarded by LineState::outputLock: the drivers, the flushing
// thread and the waits all reach it.
struct Output {
    std::vector<uint8_t> burst;  // holds kBurstBytes, allocated when the line opens
    uint64_t dueMs = 0;          // when the burst's first byte must go out
    // The descriptor took nothing at the last try: the burst waits for it to take more.
    bool blocked = false;
    // When the descriptor last took bytes (or a burst started after an empty one): how
    // long the line has been stalled.
    uint64_t lastTakenMs = 0;
    uint64_t lastCheckMs = 0;
    // While the stall checks run, output is dropped.
    bool discarding = false;
};

struct SavedTerminal {
    int fd = -1;
    termios settings{};
    termios own{};  // the line's modes while another program has it
    bool lent = false;
};

struct SavedFlags {
    int fd = -1;
    int flags = 0;
};

struct Line {
    bool open = false;
    Kind kind = Kind::Stdio;
    int inFd = -1;
    int outFd = -1;
    // What output is written to: a private non-blocking description of outFd when one
    // could be had, else outFd itself.
    int writeFd = -1;
    bool ownInFd = false;     // a device opened here
    bool ownWriteFd = false;  // the private description
    bool socketOut = false;   // written with send(): no waiting, no SIGPIPE
    bool modemLines = false;  // a device that reports DCD and takes DTR
    bool dtr = true;
    std::vector<SavedTerminal> terminals;
    std::vector<SavedFlags> flags;
    // Set by whichever thread sees the end; read by the others.
    std::atomic<bool> lost{false};
    // The connection speaks telnet. Its filter is used by the reader (answers) and the
    // writer alike, under the lock.
    bool telnetOn = false;
    telnet::Filter telnet;
    std::mutex telnetLock;
    // The caller's terminal shows UTF-8: glyphs go out as UTF-8, typed UTF-8 comes back.
    std::atomic<bool> utf8{false};
    charset::Decoder decoder;
    std::string utf8Pending;  // the rest of a glyph the line did not take whole
    Output out;
};

struct HandedOver {
    std::string spec;
    bool telnet = false;
};

struct LineState {
    std::array<Line, kMaxPort + 1> lines;
    std::array<HandedOver, kMaxPort + 1> handedOver;
    bool stepRegistered = false;

    std::mutex outputLock;
    std::array<StallCheck, kMaxStallChecks> stallChecks{};
    // The flushing thread: started with the first line, in the process that opened it (a
    // child of fork has none, and flushes only when it waits).
    pthread_t flusher{};
    bool flusherRunning = false;
    bool stopFlusher = false;
    int flusherWakeFd = -1;
    bool forkHandlersInstalled = false;
};
LineState state;

uint64_t NowMs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

Line* Find(int port) {
    if (port < 1 || port > kMaxPort) return nullptr;
    Line& line = state.lines[port];
    return line.open ? &line : nullptr;
}

bool IsDescriptor(int fd) {
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

bool SameFile(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && sa.st_rdev == sb.st_rdev;
}

bool IsSocket(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// "N" or "N,M".
bool ParseDescriptors(std::string_view text, int& in, int& out) {
    auto number = [](std::string_view digits, int& value) {
        if (digits.empty()) return false;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return ec == std::errc() && end == digits.data() + digits.size() && value >= 0;
    };
    size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        if (!number(text, in)) return false;
        out = in;
        return true;
    }
    return number(text.substr(0, comma), in) && number(text.substr(comma + 1), out);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

void MakeRaw(Line& line, int fd, bool device) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) return;
    for (const SavedTerminal& saved : line.terminals)
        if (SameFile(saved.fd, fd)) return;
    line.terminals.push_back({fd, settings});
    termios raw = settings;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (device) {
        // The modem's DCD is watched by the program, not by the kernel, and no flow
        // control is spoken; closing must not drop DTR under the host's feet.
        raw.c_cflag |= CLOCAL | CREAD;
        raw.c_cflag &= ~(CRTSCTS | HUPCL);
    }
    tcsetattr(fd, TCSANOW, &raw);
}

void RestoreSettings(Line& line) {
    for (const SavedTerminal& saved : line.terminals) tcsetattr(saved.fd, TCSANOW, &saved.settings);
    line.terminals.clear();
    for (const SavedFlags& saved : line.flags) fcntl(saved.fd, F_SETFL, saved.flags);
    line.flags.clear();
}

// Output must never wait without a bound on a slow peer, so it is written without
// blocking. O_NONBLOCK on an inherited description would reach the BBS's copy as well,
// so a description of our own is opened where the file allows it.
void PrepareOutput(Line& line) {
    line.writeFd = line.outFd;
    struct stat st {};
    if (line.ownInFd || fstat(line.outFd, &st) != 0 || S_ISREG(st.st_mode)) return;
    if (S_ISSOCK(st.st_mode)) {
        line.socketOut = true;
        return;
    }
    // Opening the multiplexer again would make a new pseudo-terminal.
    bool ptmx = S_ISCHR(st.st_mode) && major(st.st_rdev) == 5 && minor(st.st_rdev) == 2;
    if (!ptmx) {
        std::string self = "/proc/self/fd/" + std::to_string(line.outFd);
        int fd = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            line.writeFd = fd;
            line.ownWriteFd = true;
            return;
        }
    }
    int flags = fcntl(line.outFd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) {
        line.flags.push_back({line.outFd, flags});
        fcntl(line.outFd, F_SETFL, flags | O_NONBLOCK);
    }
}

void ResetLine(Line& line) {
    // The flushing thread looks at every line.
    std::lock_guard<std::mutex> lk(state.outputLock);
    line.open = false;
    line.kind = Kind::Stdio;
    line.inFd = line.outFd = line.writeFd = -1;
    line.ownInFd = line.ownWriteFd = line.socketOut = line.modemLines = false;
    line.dtr = true;
    line.terminals.clear();
    line.flags.clear();
    line.lost = false;
    line.telnetOn = false;
    line.telnet = telnet::Filter{};
    line.decoder = charset::Decoder{};
    line.utf8Pending.clear();
    line.out.burst.clear();
    line.out.blocked = false;
    line.out.discarding = false;
}

// A wait for input also ends when the connection hangs up.
void WatchHangUp(const Line& line) {
    clock::WatchInput(line.inFd, clock::Wake::OnHangUp);
    if (line.outFd != line.inFd) clock::WatchInput(line.outFd, clock::Wake::OnHangUp);
}

void UnwatchHangUp(const Line& line) {
    clock::UnwatchInput(line.inFd, clock::Wake::OnHangUp);
    if (line.outFd != line.inFd) clock::UnwatchInput(line.outFd, clock::Wake::OnHangUp);
}

// A connection is alive until its input ends or its output breaks.
bool ConnectionAlive(Line& line) {
    if (line.lost) return false;
    pollfd fds[2] = {{line.inFd, POLLRDHUP, 0}, {line.outFd, 0, 0}};
    nfds_t count = line.outFd == line.inFd ? 1 : 2;
    if (poll(fds, count, 0) < 0) return true;
    for (nfds_t i = 0; i < count; ++i)
        if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) line.lost = true;
    return !line.lost;
}

// ---------------------------------------------------------------- output in bursts

void WakeFlusher() {
    if (state.flusherWakeFd < 0) return;
    uint64_t one = 1;
    if (write(state.flusherWakeFd, &one, sizeof one) < 0) {
        // The counter is already far from zero: the thread wakes anyway.
    }
}

// Writes as much of the burst as the descriptor takes now; true when nothing is left. A
// broken output takes the rest with it; a line whose input ended may still deliver what
// was sent before. The output lock is held.
bool Drain(Line& line) {
    Output& out = line.out;
    if (out.discarding) out.burst.clear();
    size_t done = 0;
    while (done < out.burst.size()) {
        const uint8_t* data = out.burst.data() + done;
        size_t size = out.burst.size() - done;
        ssize_t n = line.socketOut ? send(line.writeFd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                   : write(line.writeFd, data, size);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
        // EPIPE, a reset, an I/O error: the caller is gone.
        line.lost = true;
        out.burst.clear();
        done = 0;
        break;
    }
    if (done > 0) {
        out.burst.erase(out.burst.begin(), out.burst.begin() + static_cast<std::ptrdiff_t>(done));
        out.lastTakenMs = NowMs();
    }
    bool wasBlocked = out.blocked;
    out.blocked = !out.burst.empty();
    // The thread now waits for the descriptor to take more.
    if (out.blocked && !wasBlocked) WakeFlusher();
    return out.burst.empty();
}

// Takes bytes into the burst; a full burst goes out at once. The bytes taken: fewer than
// given when the burst is full and the descriptor takes nothing now. The output lock is
// held.
size_t Gather(Line& line, const uint8_t* data, size_t size) {
    Output& out = line.out;
    size_t taken = 0;
    while (taken < size) {
        if (out.burst.size() == kBurstBytes && !Drain(line) && out.burst.size() == kBurstBytes)
            break;
        if (line.lost) return size;
        if (out.burst.empty()) {
            uint64_t now = NowMs();
            out.dueMs = now + kBurstDelayMs;
            out.lastTakenMs = now;
            WakeFlusher();
        }
        size_t n = std::min(size - taken, kBurstBytes - out.burst.size());
        out.burst.insert(out.burst.end(), data + taken, data + taken + n);
        taken += n;
    }
    if (out.burst.size() == kBurstBytes) Drain(line);
    return taken;
}

// Writes the burst out while the peer takes it (see kFinishStallMs); what is left then is
// dropped.
void Finish(std::unique_lock<std::mutex>& lk, Line& line) {
    uint64_t start = NowMs();
    uint64_t progress = start;
    for (;;) {
        size_t before = line.out.burst.size();
        if (Drain(line)) return;
        uint64_t now = NowMs();
        if (line.out.burst.size() < before) progress = now;
        if (now - progress >= kFinishStallMs || now - start >= kFinishMaxMs) break;
        int fd = line.writeFd;
        lk.unlock();
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, kFinishSliceMs);
        lk.lock();
    }
    line.out.burst.clear();
    line.out.blocked = false;
}

// The flushing thread: sends each burst when it is due, and the rest of a burst that a
// full descriptor could not take as soon as it takes more.
void* FlusherMain(void*) {
    std::array<pollfd, kMaxPort + 2> fds{};
    std::array<int, kMaxPort + 2> ports{};
    std::unique_lock<std::mutex> lk(state.outputLock);
    while (!state.stopFlusher) {
        uint64_t now = NowMs();
        int timeout = -1;
        nfds_t count = 1;
        fds[0] = {state.flusherWakeFd, POLLIN, 0};
        for (int port = 1; port <= kMaxPort; ++port) {
            Line& line = state.lines[port];
            if (!line.open || line.out.burst.empty()) continue;
            if (!line.out.blocked && now >= line.out.dueMs) Drain(line);
            if (line.out.burst.empty()) continue;
            if (line.out.blocked) {
                fds[count] = {line.writeFd, POLLOUT, 0};
                ports[count] = port;
                ++count;
            } else {
                auto wait = static_cast<int>(line.out.dueMs - now);
                timeout = timeout < 0 ? wait : std::min(timeout, wait);
            }
        }
        lk.unlock();
        poll(fds.data(), count, timeout);
        if (fds[0].revents & POLLIN) {
            uint64_t counter = 0;
            if (read(state.flusherWakeFd, &counter, sizeof counter) < 0) {
                // Already read by nobody else; nothing to do.
            }
        }
        lk.lock();
        for (nfds_t i = 1; i < count; ++i) {
            Line& line = state.lines[ports[i]];
            if (fds[i].revents == 0 || !line.open || line.writeFd != fds[i].fd) continue;
            size_t before = line.out.burst.size();
            Drain(line);
            // A descriptor that reports a hang-up and takes nothing will never take more.
            if ((fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) &&
                line.out.burst.size() == before) {
                line.lost = true;
                line.out.burst.clear();
                line.out.blocked = false;
            }
        }
    }
    return nullptr;
}

// While fork copies the process, no thread holds the output lock; the child has no
// flushing thread, and starts its own with a wake-up of its own (the parent's eventfd is
// shared with the child and would wake the parent's thread instead).
void BeforeFork() {
    state.outputLock.lock();
}
void AfterForkInParent() {
    state.outputLock.unlock();
}
void AfterForkInChild() {
    state.flusherRunning = false;
    if (state.flusherWakeFd >= 0) close(state.flusherWakeFd);
    state.flusherWakeFd = -1;
    state.outputLock.unlock();
}

void StartFlusher() {
    if (!state.forkHandlersInstalled) {
        state.forkHandlersInstalled = true;
        pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
    }
    if (state.flusherRunning) return;
    if (state.flusherWakeFd < 0) state.flusherWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state.flusherWakeFd < 0) return;
    state.stopFlusher = false;
    // Signals are for the program's own thread, where its waits act on them.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    state.flusherRunning = pthread_create(&state.flusher, nullptr, FlusherMain, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void StopFlusher() {
    {
        std::lock_guard<std::mutex> lk(state.outputLock);
        if (!state.flusherRunning) return;
        state.stopFlusher = true;
        WakeFlusher();
    }
    pthread_join(state.flusher, nullptr);
    state.flusherRunning = false;
}

// A test program ends by returning from main: the thread stops before the lines it works
// on go away.
struct FlusherGuard {
    ~FlusherGuard() { StopFlusher(); }
};
FlusherGuard flusherGuard;

// End of program: the last output written, the thread stopped, the terminals given back.
void EndOfProgram() {
    FinishAll();
    StopFlusher();
    RestoreAll();
}

// Our copies of the connection are replaced by /dev/null (the numbers stay taken, so no
// later open lands on them) after a socket is shut down for every holder.
void HangUpConnection(Line& line) {
    {
        // What was sent before the hang-up reaches the peer, as far as it takes it now.
        std::lock_guard<std::mutex> lk(state.outputLock);
        Drain(line);
        line.out.burst.clear();
        line.lost = true;
    }
    RestoreSettings(line);
    UnwatchHangUp(line);
    // /dev/null always has input: no wait may look at it.
    clock::UnwatchInput(line.inFd, clock::Wake::OnInput);
    if (IsSocket(line.inFd)) shutdown(line.inFd, SHUT_RDWR);
    if (line.outFd != line.inFd && IsSocket(line.outFd)) shutdown(line.outFd, SHUT_RDWR);
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) return;
    std::vector<int> ours = {line.inFd, line.outFd};
    if (line.ownWriteFd) ours.push_back(line.writeFd);
    // Standard error on the caller's line would keep the connection open.
    if (line.kind == Kind::Stdio &&
        (SameFile(STDERR_FILENO, line.inFd) || SameFile(STDERR_FILENO, line.outFd)))
        ours.push_back(STDERR_FILENO);
    for (int fd : ours) dup2(devNull, fd);
    close(devNull);
}

speed_t SpeedCode(uint32_t bitsPerSecond) {
    struct Rate {
        uint32_t bps;
        speed_t code;
    };
    static constexpr Rate kRates[] = {
        {50, B50},       {75, B75},        {110, B110},   {134, B134},     {150, B150},
        {200, B200},     {300, B300},      {600, B600},   {1200, B1200},   {1800, B1800},
        {2400, B2400},   {4800, B4800},    {9600, B9600}, {19200, B19200}, {38400, B38400},
        {57600, B57600}, {115200, B115200}};
    const Rate* best = &kRates[0];
    for (const Rate& rate : kRates) {
        uint32_t diff =
            rate.bps > bitsPerSecond ? rate.bps - bitsPerSecond : bitsPerSecond - rate.bps;
        uint32_t bestDiff =
            best->bps > bitsPerSecond ? best->bps - bitsPerSecond : bitsPerSecond - best->bps;
        if (diff < bestDiff) best = &rate;
    }
    return best->code;
}

// Telnet is spoken on whatever carries the caller (stdio, a descriptor, a device): the
// setting says what the bytes are, not where they come from. Without it, a connection the
// BBS handed over says so itself.
bool TelnetWanted(int port) {
    if (env::IsSet("ZOVUVARA_TELNET")) return env::Get("ZOVUVARA_TELNET") == "1";
    return HandedOverTelnet(port);
}

// Bytes ready for the wire (every encoding done) go into the burst.
size_t WriteRaw(Line& line, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lk(state.outputLock);
    if (line.lost || line.out.discarding) return size;
    return Gather(line, data, size);
}

telnet::Writer BurstWriter(Line& line) {
    return [&line](const uint8_t* data, size_t size) { return WriteRaw(line, data, size); };
}

void StartTelnet(Line& line) {
    std::lock_guard<std::mutex> lock(line.telnetLock);
    line.telnetOn = true;
    telnet::Start(line.telnet);
    telnet::Flush(line.telnet, BurstWriter(line));
}

// The caller's keys out of what was read; the client's requests are answered at once
// (with the next burst).
size_t FromTelnet(Line& line, uint8_t* buffer, size_t size) {
    std::lock_guard<std::mutex> lock(line.telnetLock);
    size_t keys = telnet::Receive(line.telnet, buffer, size);
    telnet::Flush(line.telnet, BurstWriter(line));
    return keys;
}

size_t WriteTelnet(Line& line, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(line.telnetLock);
    return telnet::Send(line.telnet, data, size, BurstWriter(line));
}

size_t WriteEncoded(Line& line, const uint8_t* data, size_t size) {
    return line.telnetOn ? WriteTelnet(line, data, size) : WriteRaw(line, data, size);
}

// Sends the code page 437 bytes as UTF-8. A glyph is taken whole or not at all: what the
// line left of it goes first next time, so the caller never sees half a letter's bytes
// out of order.
size_t WriteUtf8(Line& line, const uint8_t* data, size_t size) {
    std::string& pending = line.utf8Pending;
    if (!pending.empty()) {
        size_t n =
            WriteEncoded(line, reinterpret_cast<const uint8_t*>(pending.data()), pending.size());
        pending.erase(0, n);
        if (!pending.empty()) return 0;
    }
    std::string encoded;
    std::vector<size_t> ends;  // where each byte's form ends in encoded
    ends.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        charset::EncodeUtf8(data + i, 1, encoded);
        ends.push_back(encoded.size());
    }
    size_t sent =
        WriteEncoded(line, reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size());
    size_t taken = 0;
    while (taken < size && ends[taken] <= sent) ++taken;
    if (taken < size && sent > (taken == 0 ? 0 : ends[taken - 1])) {
        pending.assign(encoded, sent, ends[taken] - sent);
        ++taken;
    }
    return taken;
}

}  // namespace

void SetUtf8(int port, bool on) {
    if (port < 1 || port > kMaxPort) return;
    state.lines[port].utf8 = on;
}

bool Open(int port) {
    if (port < 1 || port > kMaxPort) return false;
    Line& line = state.lines[port];
    if (line.open) return true;
    ResetLine(line);

    std::string variable = "ZOVUVARA_COM" + std::to_string(port);
    std::string name = env::IsSet(variable) ? env::Get(variable) : state.handedOver[port].spec;
    if (name.empty() || (name.size() == 5 && StartsWithNoCase(name, "stdio"))) {
        line.kind = Kind::Stdio;
        line.inFd = STDIN_FILENO;
        line.outFd = STDOUT_FILENO;
    } else if (StartsWithNoCase(name, "fd:")) {
        line.kind = Kind::Descriptor;
        if (!ParseDescriptors(std::string_view(name).substr(3), line.inFd, line.outFd))
            return false;
    } else {
        line.kind = Kind::Device;
        line.inFd = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (line.inFd < 0) return false;
        line.outFd = line.inFd;
        line.ownInFd = true;
    }
    if (!IsDescriptor(line.inFd) || !IsDescriptor(line.outFd)) {
        ResetLine(line);
        return false;
    }

    bool device = line.kind == Kind::Device;
    if (isatty(line.inFd)) MakeRaw(line, line.inFd, device);
    if (line.outFd != line.inFd && isatty(line.outFd)) MakeRaw(line, line.outFd, device);
    int bits = 0;
    line.modemLines = device && isatty(line.inFd) && ioctl(line.inFd, TIOCMGET, &bits) == 0;
    PrepareOutput(line);
    {
        std::lock_guard<std::mutex> lk(state.outputLock);
        line.out.burst.reserve(kBurstBytes);
        line.out.lastTakenMs = line.out.lastCheckMs = NowMs();
        line.open = true;
    }
    if (TelnetWanted(port)) StartTelnet(line);

    if (!state.stepRegistered) {
        state.stepRegistered = true;
        exitpath::RegisterStep(EndOfProgram);
    }
    StartFlusher();
    WatchHangUp(line);
    console::AttachForCall(false, line.inFd);
    return true;
}

void SetHandedOver(int port, std::string_view spec, bool telnet) {
    if (port < 1 || port > kMaxPort) return;
    state.handedOver[port] = HandedOver{std::string(spec), telnet};
}

bool HandedOverTelnet(int port) {
    return port >= 1 && port <= kMaxPort && state.handedOver[port].telnet &&
           !env::IsSet("ZOVUVARA_COM" + std::to_string(port));
}

bool IsOpen(int port) {
    return Find(port) != nullptr;
}

void Close(int port) {
    Line* line = Find(port);
    if (!line) return;
    {
        std::unique_lock<std::mutex> lk(state.outputLock);
        Finish(lk, *line);
        line->open = false;
    }
    RestoreSettings(*line);
    UnwatchHangUp(*line);
    if (line->ownWriteFd) close(line->writeFd);
    if (line->ownInFd) close(line->inFd);
    ResetLine(*line);
}

void RestoreAll() {
    for (Line& line : state.lines)
        if (line.open) RestoreSettings(line);
}

void LendToProgram(bool running) {
    for (Line& line : state.lines) {
        if (!line.open) continue;
        for (SavedTerminal& saved : line.terminals) {
            if (running && !saved.lent) {
                if (tcgetattr(saved.fd, &saved.own) != 0) continue;
                termios lent = saved.settings;
                lent.c_cflag = saved.own.c_cflag;
                cfsetispeed(&lent, cfgetispeed(&saved.own));
                cfsetospeed(&lent, cfgetospeed(&saved.own));
                tcsetattr(saved.fd, TCSANOW, &lent);
                saved.lent = true;
            } else if (!running && saved.lent) {
                // Also after the caller has gone or the program was killed: a line that is
                // gone refuses, which is fine.
                tcsetattr(saved.fd, TCSANOW, &saved.own);
                saved.lent = false;
            }
        }
    }
}

int InputFd(int port) {
    Line* line = Find(port);
    return line ? line->inFd : -1;
}

int OutputFd(int port) {
    Line* line = Find(port);
    return line ? line->writeFd : -1;
}

void Configure(int port, uint32_t bitsPerSecond, int dataBits, char parity, int stopBits) {
    Line* line = Find(port);
    if (!line || line->kind != Kind::Device) return;
    termios settings{};
    if (tcgetattr(line->inFd, &settings) != 0) return;
    speed_t code = SpeedCode(bitsPerSecond);
    cfsetispeed(&settings, code);
    cfsetospeed(&settings, code);
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    settings.c_cflag |= kSizes[dataBits >= 5 && dataBits <= 8 ? dataBits - 5 : 3];
    switch (parity) {
        case 'O':
            settings.c_cflag |= PARENB | PARODD;
            break;
        case 'E':
            settings.c_cflag |= PARENB;
            break;
        case 'M':
            settings.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case 'S':
            settings.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    if (stopBits == 2) settings.c_cflag |= CSTOPB;
    tcsetattr(line->inFd, TCSANOW, &settings);
}

size_t Read(int port, uint8_t* buffer, size_t size) {
    Line* line = Find(port);
    if (!line || line->lost || size == 0) return 0;
    pollfd p{line->inFd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return 0;
    if (p.revents & POLLNVAL) {
        line->lost = true;
        return 0;
    }
    ssize_t n = read(line->inFd, buffer, size);
    if (n > 0) {
        size_t keys = static_cast<size_t>(n);
        if (line->telnetOn) keys = FromTelnet(*line, buffer, keys);
        if (line->utf8) keys = charset::DecodeUtf8(line->decoder, buffer, keys);
        return keys;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) line->lost = true;
    return 0;
}

size_t Write(int port, const uint8_t* data, size_t size) {
    Line* line = Find(port);
    if (!line || line->lost || size == 0) return size;
    if (line->utf8) return WriteUtf8(*line, data, size);
    return WriteEncoded(*line, data, size);
}

void FlushAll() {
    std::lock_guard<std::mutex> lk(state.outputLock);
    for (Line& line : state.lines)
        if (line.open && !line.out.burst.empty()) Drain(line);
}

void FinishAll() {
    std::unique_lock<std::mutex> lk(state.outputLock);
    for (Line& line : state.lines)
        if (line.open) Finish(lk, line);
}

bool WaitWritable(int port, int ms) {
    Line* line = Find(port);
    if (!line) return true;
    int fd = -1;
    {
        std::lock_guard<std::mutex> lk(state.outputLock);
        if (line->lost || line->out.discarding || line->out.burst.size() < kBurstBytes) return true;
        fd = line->writeFd;
    }
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, ms);
    std::lock_guard<std::mutex> lk(state.outputLock);
    Drain(*line);
    return line->lost || line->out.burst.size() < kBurstBytes;
}

bool WaitForRoom(int port, int ms) {
    bool room = WaitWritable(port, ms);
    exitpath::PollSignals();
    console::Pump();
    Line* line = Find(port);
    if (room || !line) return true;
    {
        std::lock_guard<std::mutex> lk(state.outputLock);
        uint64_t now = NowMs();
        if (line->out.discarding || now - line->out.lastTakenMs < kStallCheckMs ||
            now - line->out.lastCheckMs < kStallCheckMs)
            return false;
        line->out.lastCheckMs = now;
        line->out.discarding = true;
    }
    for (StallCheck check : state.stallChecks)
        if (check) check();
    std::lock_guard<std::mutex> lk(state.outputLock);
    line->out.discarding = false;
    return false;
}

void AddStallCheck(StallCheck check) {
    for (StallCheck& slot : state.stallChecks) {
        if (slot == check) return;
        if (!slot) {
            slot = check;
            return;
        }
    }
}

bool WaitReadable(int port, int ms) {
    Line* line = Find(port);
    if (!line || line->lost) return true;
    FlushAll();
    pollfd p{line->inFd, POLLIN | POLLRDHUP, 0};
    return poll(&p, 1, ms) > 0;
}

bool Ended(int port) {
    Line* line = Find(port);
    return !line || line->lost;
}

ModemInputs Inputs(int port) {
    Line* line = Find(port);
    if (!line) return {};
    if (line->modemLines) {
        int bits = 0;
        if (line->lost || ioctl(line->inFd, TIOCMGET, &bits) != 0) return {};
        return {(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0, (bits & TIOCM_RI) != 0,
                (bits & TIOCM_CD) != 0};
    }
    bool alive = ConnectionAlive(*line);
    return {alive, alive, false, alive};
}

bool Carrier(int port) {
    return Inputs(port).dcd;
}

void SetDtr(int port, bool raised) {
    Line* line = Find(port);
    if (!line) return;
    bool was = line->dtr;
    line->dtr = raised;
    if (line->modemLines) {
        int bit = TIOCM_DTR;
        ioctl(line->inFd, raised ? TIOCMBIS : TIOCMBIC, &bit);
        return;
    }
    // A device without modem-control lines has no DTR to drop.
    if (line->kind == Kind::Device) return;
    if (was && !raised) HangUpConnection(*line);
}

void SetRts(int port, bool raised) {
    Line* line = Find(port);
    if (!line || !line->modemLines) return;
    int bit = TIOCM_RTS;
    ioctl(line->inFd, raised ? TIOCMBIS : TIOCMBIC, &bit);
}

}  // namespace platform::line
