#include "door/caller_keys.h"

#include <optional>

#include "comms/port.h"
#include "door/keys.h"
#include "platform/clock.h"

namespace door {
namespace {

constexpr uint8_t kNul = 0x00;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kAvatarLead = 0x16;
constexpr uint8_t kDelete = 0x7F;

// The wait for the rest of a sequence looks at the line this often.
constexpr uint32_t kPollMs = 5;
// Parameters longer than this are noise, not a key.
constexpr size_t kMaxParameters = 16;
// A flush drops at most this many keys one by one; the port's purge takes the rest.
constexpr size_t kMaxDropped = 4096;

const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kRight = "\x1b[C";
const std::string kLeft = "\x1b[D";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[K";
const std::string kInsert = "\x16\x09";
const std::string kDeleteKey = "\x7f";
const std::string kNoKey = "\x1b[~";

CallerLine& Line() {
    return Keys.callerLine;
}

// The next byte of the caller's that can belong to a key, without waiting. A NUL never
// does (with rawNul, the NUL that is an AVATAR code does), nor the LF after a CR.
std::optional<uint8_t> TakeByte(bool rawNul = false) {
    CallerLine& line = Line();
    if (!line.held.empty()) {
        auto b = static_cast<uint8_t>(line.held.front());
        line.held.erase(0, 1);
        return b;
    }
    while (comms::CharWaiting()) {
        uint8_t b = comms::ReceiveChar();
        if (b == kNul && !rawNul) continue;
        bool endOfReturn = line.afterReturn && b == kLineFeed;
        line.afterReturn = b == kReturn;
        if (endOfReturn) continue;
        return b;
    }
    return std::nullopt;
}

// The next byte of a sequence, waiting for it as long as the rest of a sequence may take.
std::optional<uint8_t> NextByte(bool rawNul = false) {
    uint64_t start = platform::clock::MonotonicMs();
    for (;;) {
        if (std::optional<uint8_t> b = TakeByte(rawNul)) return b;
        if (platform::clock::MonotonicMs() - start >= kSequenceGapMs) return std::nullopt;
        platform::clock::Idle(kPollMs);
    }
}

// A byte that turned out to start the next key.
void PutBack(uint8_t b) {
    Line().held.insert(Line().held.begin(), static_cast<char>(b));
}

const std::string& LetterKey(uint8_t final) {
    switch (final) {
        case 'A':
            return kUp;
        case 'B':
            return kDown;
        case 'C':
            return kRight;
        case 'D':
            return kLeft;
        case 'H':
            return kHome;
        case 'F':
        case 'K':
            return kEnd;
        default:
            return kNoKey;
    }
}

// ESC "[" n "~": the keys of the editing block.
const std::string& TildeKey(int n) {
    switch (n) {
        case 1:
        case 7:
            return kHome;
        case 2:
            return kInsert;
        case 3:
            return kDeleteKey;
        case 4:
        case 8:
            return kEnd;
        case 5:  // Page Up
            return kUp;
        case 6:  // Page Down
            return kDown;
        default:
            return kNoKey;
    }
}

// The first number of "n;m..." (1 when there is none), or -1 when the parameters hold
// anything but numbers (a private report, say).
int FirstParameter(const std::string& parameters) {
    if (parameters.find_first_not_of("0123456789;") != std::string::npos) return -1;
    std::string first = parameters.substr(0, parameters.find(';'));
    if (first.empty()) return 1;
    if (first.size() > 3) return -1;
    return std::stoi(first);
}

// A control sequence after ESC "[", or an SS3 one after ESC "O"; the modifiers a terminal
// adds (Shift, Ctrl) are left out.
std::string SequenceKey(bool csi) {
    std::string parameters;
    size_t length = 0;
    for (;;) {
        std::optional<uint8_t> b = NextByte();
        // Cut off: a terminal never stops inside a sequence; ESC "O" alone is Alt-O.
        if (!b) return csi || length > 0 ? kNoKey : "\x1bO";
        ++length;
        if (*b >= 0x40 && *b <= 0x7E) {
            // After ESC "O" a number can only be a modifier.
            if (!csi) return LetterKey(*b);
            int first = FirstParameter(parameters);
            if (*b == '~') return TildeKey(first);
            // Other answers, such as a cursor position report, are no keys.
            return first == 1 ? LetterKey(*b) : kNoKey;
        }
        bool parameter = csi ? *b >= 0x20 && *b <= 0x3F : (*b >= '0' && *b <= '9') || *b == ';';
        if (!parameter) {
            // A byte that no sequence holds starts the next key.
            PutBack(*b);
            return csi || length > 1 ? kNoKey : "\x1bO";
        }
        if (parameters.size() < kMaxParameters) parameters.push_back(static_cast<char>(*b));
    }
}

std::string EscapeKey() {
    std::optional<uint8_t> b = NextByte();
    if (!b) return "\x1b";
    if (*b == kEscape) {
        PutBack(*b);
        return "\x1b";
    }
    if (*b == '[' || *b == 'O') return SequenceKey(*b == '[');
    return std::string{static_cast<char>(kEscape), static_cast<char>(*b)};
}

// 16h and the code of an AVATAR terminal's key, kept as they are: the readers know them.
// A code that is no key is a key of its own, after a 16h alone.
std::string AvatarKey() {
    std::optional<uint8_t> code = NextByte(true);
    if (!code) return "\x16";
    switch (*code) {
        case 0:  // home
        case 3:  // up
        case 4:  // down
        case 5:  // left
        case 6:  // right
        case 7:  // end
        case 9:  // insert
            return std::string{static_cast<char>(kAvatarLead), static_cast<char>(*code)};
        default:
            PutBack(*code);
            return "\x16";
    }
}

}  // namespace

bool CallerKeyWaiting() {
    if (!Line().held.empty()) return true;
    std::optional<uint8_t> b = TakeByte();
    if (!b) return false;
    PutBack(*b);
    return true;
}

std::string ReadCallerKey() {
    std::optional<uint8_t> first = TakeByte();
    if (!first) return {};
    if (*first == kEscape) return EscapeKey();
    if (*first == kAvatarLead) return AvatarKey();
    if (*first == kDelete) return kDeleteKey;
    return std::string(1, static_cast<char>(*first));
}

void DropWaitingCallerKeys() {
    // Bounded, so that a caller who never stops sending cannot hold the program here.
    for (size_t n = 0; n < kMaxDropped && CallerKeyWaiting(); ++n) ReadCallerKey();
    Line().held.clear();
}

}  // namespace door
