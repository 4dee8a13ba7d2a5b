#include "platform/line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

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
};

struct HandedOver {
    std::string spec;
    bool telnet = false;
};

struct LineState {
    std::array<Line, kMaxPort + 1> lines;
    std::array<HandedOver, kMaxPort + 1> handedOver;
    bool stepRegistered = false;
};
LineState state;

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

// Our copies of the connection are replaced by /dev/null (the numbers stay taken, so no
// later open lands on them) after a socket is shut down for every holder.
void HangUpConnection(Line& line) {
    RestoreSettings(line);
    line.lost = true;
    clock::UnwatchInput(line.inFd);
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

// What the descriptor takes now of the bytes.
size_t WriteRaw(Line& line, const uint8_t* data, size_t size) {
    for (;;) {
        ssize_t n = line.socketOut ? send(line.writeFd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                   : write(line.writeFd, data, size);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        // EPIPE, a reset, an I/O error: the caller is gone.
        line.lost = true;
        return size;
    }
}

// Telnet is spoken on whatever carries the caller (stdio, a descriptor, a device): the
// setting says what the bytes are, not where they come from. Without it, a connection the
// BBS handed over says so itself.
bool TelnetWanted(int port) {
    if (env::IsSet("ZOVUVARA_TELNET")) return env::Get("ZOVUVARA_TELNET") == "1";
    return HandedOverTelnet(port);
}

telnet::Writer RawWriter(Line& line) {
    return [&line](const uint8_t* data, size_t size) { return WriteRaw(line, data, size); };
}

void StartTelnet(Line& line) {
    std::lock_guard<std::mutex> lock(line.telnetLock);
    line.telnetOn = true;
    telnet::Start(line.telnet);
    telnet::Flush(line.telnet, RawWriter(line));
}

// The caller's keys out of what was read; the client's requests are answered at once.
size_t FromTelnet(Line& line, uint8_t* buffer, size_t size) {
    std::lock_guard<std::mutex> lock(line.telnetLock);
    size_t keys = telnet::Receive(line.telnet, buffer, size);
    telnet::Flush(line.telnet, RawWriter(line));
    return keys;
}

size_t WriteTelnet(Line& line, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> lock(line.telnetLock);
    return telnet::Send(line.telnet, data, size, RawWriter(line));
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
    line.open = true;
    if (TelnetWanted(port)) StartTelnet(line);

    if (!state.stepRegistered) {
        state.stepRegistered = true;
        exitpath::RegisterStep(RestoreAll);
    }
    clock::WatchInput(line.inFd);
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
    RestoreSettings(*line);
    clock::UnwatchInput(line->inFd);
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

bool WaitWritable(int port, int ms) {
    Line* line = Find(port);
    if (!line || line->lost) return true;
    pollfd p{line->writeFd, POLLOUT, 0};
    return poll(&p, 1, ms) > 0;
}

bool WaitReadable(int port, int ms) {
    Line* line = Find(port);
    if (!line || line->lost) return true;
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
