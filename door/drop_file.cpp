// DOOR.SYS, the host's drop file of the call.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "door/call.h"
#include "door/terminal.h"
#include "platform/dosfs.h"
#include "platform/exit.h"
#include "util/text.h"

namespace door {
namespace {

constexpr size_t kBlockSize = 4096;
constexpr int kCtrlZ = 0x1A;
// Longer runs of digits are no number a drop file holds.
constexpr size_t kMaxNumberText = 32;

// The drop file read as the host wrote it: lines of text, and numbers read from the start
// of a line across blanks and line ends. Once a number does not convert, nothing more is
// read: every later field is empty or 0.
struct DropReader {
    platform::dosfs::File file;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kBlockSize);
    size_t pos = 0;
    size_t end = 0;
    bool atEnd = false;
    bool failed = false;
};

// The next byte without taking it; -1 at the end of the file or at a Ctrl-Z.
int Peek(DropReader& r) {
    if (r.atEnd) return -1;
    if (r.pos == r.end) {
        int64_t n = platform::dosfs::Read(r.file, r.buffer.data(), r.buffer.size());
        if (n <= 0) {
            r.atEnd = true;
            return -1;
        }
        r.pos = 0;
        r.end = static_cast<size_t>(n);
    }
    int c = r.buffer[r.pos];
    if (c == kCtrlZ) {
        r.atEnd = true;
        return -1;
    }
    return c;
}

// The rest of the current line (CR LF, LF or a lone CR ends it), at most 255 characters
// of it kept.
std::string ReadLine(DropReader& r) {
    std::string line;
    if (r.failed) return line;
    for (int c = Peek(r); c >= 0; c = Peek(r)) {
        ++r.pos;
        if (c == '\n') break;
        if (c == '\r') {
            if (Peek(r) == '\n') ++r.pos;
            break;
        }
        if (line.size() < util::kMaxText) line.push_back(static_cast<char>(c));
    }
    return line;
}

// A number at the start of a line, within [low, high]: blanks, control characters and
// line ends before it are skipped, it ends at the next blank or control character, and
// the rest of its line is skipped. Anything else is 0 and stops the reading.
int32_t ReadNumber(DropReader& r, int64_t low, int64_t high) {
    if (r.failed) return 0;
    int c = Peek(r);
    while (c >= 0 && c <= ' ') {
        ++r.pos;
        c = Peek(r);
    }
    std::string text;
    bool tooLong = false;
    while (c > ' ') {
        if (text.size() < kMaxNumberText)
            text.push_back(static_cast<char>(c));
        else
            tooLong = true;
        ++r.pos;
        c = Peek(r);
    }
    std::optional<int32_t> value = util::ParseWholeNumber(text);
    if (tooLong || !value || *value < low || *value > high) {
        r.failed = true;
        return 0;
    }
    ReadLine(r);
    return *value;
}

// A number made of a whole line (leading spaces allowed); anything else is 0.
int32_t WholeLineNumber(std::string_view text) {
    return util::ParseWholeNumber(text).value_or(0);
}

void SkipLines(DropReader& r, int count) {
    for (int i = 0; i < count; ++i) ReadLine(r);
}

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

void ReadDropFile(const std::string& path, CallInfo& record) {
    DropReader r;
    if (path.empty() || !platform::dosfs::OpenRead(r.file, path)) {
        ShowLocalLine(0x0C, "Unable to open DOOR.SYS!");
        platform::exitpath::EndProgram(0);
    }
    record = CallInfo{};
    record.bbsName = "The BBS";

    // Line 1, "COM1:": the characters between the three letters and the closing one.
    std::string portLine = ReadLine(r);
    if (portLine.size() >= 5) {
        int32_t port = WholeLineNumber(std::string_view(portLine).substr(3, portLine.size() - 4));
        if (port >= std::numeric_limits<int16_t>::min() &&
            port <= std::numeric_limits<int16_t>::max())
            record.port = static_cast<int16_t>(port);
    }
    Terminal.LocalMode = record.port == 0;

    record.speed = static_cast<uint16_t>(WholeLineNumber(ReadLine(r)));
    SkipLines(r, 1);
    record.node = static_cast<int16_t>(ReadNumber(r, INT16_MIN, INT16_MAX));
    // Line 5: the locked speed of the line, or "N" when it is not locked.
    std::string locked = ReadLine(r);
    if (locked.empty() || (locked[0] != 'N' && locked[0] != 'n'))
        record.speed = static_cast<uint16_t>(WholeLineNumber(locked));
    SkipLines(r, 4);
    record.name = ReadLine(r);
    record.secondName = record.name;
    record.city = ReadLine(r);
    record.homePhone = ReadLine(r);
    record.dataPhone = ReadLine(r);
    record.password = ReadLine(r);
    record.security = static_cast<int16_t>(ReadNumber(r, INT16_MIN, INT16_MAX));
    SkipLines(r, 3);
    record.minutesLeft = ReadNumber(r, INT32_MIN, INT32_MAX);
    // A drop file's minutes beyond what 32 bits of seconds hold count as that many.
    record.secondsLeft = ClampToInt32(int64_t{record.minutesLeft} * 60);

    // The time of day is compared without regard to midnight: a call ends by 23:59:00.
    int64_t end = int64_t{SecondsOfDay()} + record.secondsLeft;
    State.CallEnd = ClampToInt32(std::min<int64_t>(end, kLatestCallEnd));
}

}  // namespace door
