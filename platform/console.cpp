#include "platform/console.h"

#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/env.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace platform::console {
namespace {

// Without a terminal the screen has the PC's rows.
constexpr int kHeadlessRows = 25;
// How long the rest of an escape sequence may take after a lone ESC ends a read; a person
// cannot type ESC and a letter this fast, a terminal sends a sequence in one burst.
constexpr int kEscapeWaitMs = 25;
// Longer "sequences" are noise, not keys.
constexpr size_t kMaxSequence = 32;
// Unchanged cells between two changes are sent again rather than moving the cursor when
// the gap is this short: a cursor move costs about as many bytes.
constexpr int kMergeGap = 4;
constexpr uint8_t kEsc = 0x1B;

enum class Mode { Undecided, Attached, Headless };

struct SavedTerminal {
    int fd = -1;
    termios settings{};
};

struct ConsoleState {
    Mode mode = Mode::Undecided;
    int inFd = -1;
    int outFd = -1;
    // A terminal this module opened itself and closes again.
    int ownedFd = -1;
    std::vector<SavedTerminal> saved;
    // A child program has the terminal.
    bool suspended = false;
    // The caller's line, where nothing meant for the sysop may go: until the call is known
    // the caller is taken to be on standard input/output; -1 in a local call.
    int callerFd = STDIN_FILENO;
    // Messages for the sysop given before the console was chosen.
    std::vector<std::string> pendingMessages;

    // What the terminal shows, cell for cell, for drawing only the differences.
    std::vector<screen::Cell> shown;
    int shownWidth = 0;
    int shownHeight = 0;
    int termCols = 0;
    int termRows = 0;
    bool fullPaint = true;
    int termAttr = -1;  // -1: unknown
    int termCol = -1;   // -1: unknown
    int termRow = -1;

    // Bytes of a key sequence (escape sequence or UTF-8 character) not complete yet.
    std::string held;
    // The rest of an overlong sequence is being dropped, up to its final byte.
    bool skipping = false;

    // The console's character set and what each code page 437 byte is sent as in it;
    // typed bytes of a set other than UTF-8 map back through fromLocale (0: no key).
    bool tableBuilt = false;
    bool utf8 = true;
    std::string charset;
    std::array<std::string, 256> glyphs;
    std::array<uint8_t, 256> fromLocale{};
};
ConsoleState state;

// ---------------------------------------------------------------- character set

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

// Code point of one UTF-8 character, or -1 when the bytes are not exactly one.
int32_t DecodeUtf8(const std::string& s) {
    if (s.empty()) return -1;
    auto b0 = static_cast<uint8_t>(s[0]);
    size_t len = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || len != s.size() || b0 >= 0xF5) return -1;
    if (len == 1) return b0;
    uint32_t code = b0 & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        auto b = static_cast<uint8_t>(s[i]);
        if ((b & 0xC0) != 0x80) return -1;
        code = code << 6 | (b & 0x3F);
    }
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[len] || code > 0x10FFFF) return -1;
    return static_cast<int32_t>(code);
}

bool NamesUtf8(std::string_view charset) {
    std::string plain;
    for (char c : charset)
        if (c != '-' && c != '_')
            plain.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
    return plain == "UTF8";
}

// A plain stand-in of one column for a glyph of code page 437 that the console's set
// lacks, so that the screen's columns stay where they are: lines and corners of boxes,
// blocks, arrows.
char PlainSubstitute(char32_t code) {
    switch (code) {
        case U'─':
        case U'▬':
            return '-';
        case U'═':
            return '=';
        case U'│':
        case U'║':
        case U'↕':
        case U'↨':
            return '|';
        case U'░':
            return '.';
        case U'▒':
            return ':';
        case U'↑':
        case U'▲':
            return '^';
        case U'↓':
        case U'▼':
            return 'v';
        case U'→':
        case U'►':
            return '>';
        case U'←':
        case U'◄':
            return '<';
        case U'↔':
            return '-';
        case U'√':
            return 'x';  // the tag's check mark, as in [x]
        case U'•':
        case U'○':
        case U'◘':
        case U'◙':
            return 'o';
        default:
            break;
    }
    if (code >= 0x2500 && code <= 0x257F) return '+';  // corners, tees and crossings
    if (code >= 0x2580 && code <= 0x25A0) return '#';  // blocks and squares
    return 0;
}

// One converted character of a set that is not UTF-8; only a single byte is taken, since
// the multi-byte sets show most of these glyphs two columns wide.
std::optional<char> ConvertOne(iconv_t cd, const std::string& utf8) {
    if (cd == kNoConversion) return std::nullopt;
    std::string in = utf8;
    char out[8];
    char* inp = in.data();
    char* outp = out;
    size_t inLeft = in.size();
    size_t outLeft = sizeof out;
    size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    size_t length = sizeof out - outLeft;
    if (done != static_cast<size_t>(-1)) {
        // The shift state back to the start (stateful sets).
        size_t more = iconv(cd, nullptr, nullptr, &outp, &outLeft);
        if (more == static_cast<size_t>(-1)) done = more;
        length = sizeof out - outLeft;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (done == static_cast<size_t>(-1) || inLeft != 0 || length != 1) return std::nullopt;
    auto byte = static_cast<uint8_t>(out[0]);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;  // a control code is no glyph
    return out[0];
}

void BuildTable() {
    if (state.tableBuilt) return;
    state.tableBuilt = true;
    if (state.charset.empty()) state.charset = LocaleCharset();
    state.utf8 = NamesUtf8(state.charset);
    state.fromLocale.fill(0);
    if (state.utf8) {
        for (int c = 0; c < 0x100; ++c) state.glyphs[c] = cp437::ToUtf8(static_cast<uint8_t>(c));
        return;
    }
    iconv_t exact = iconv_open(state.charset.c_str(), "UTF-8");
    // The C library's transliteration gives the plain letter for an accented one; its
    // table is the C.UTF-8 locale's (the plain C locale has next to none), taken for this
    // thread while the table is built.
    locale_t translitLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    locale_t previous = translitLocale ? uselocale(translitLocale) : locale_t{};
    // Every set holds ASCII, and a stand-in must be one byte anyway.
    iconv_t translit = iconv_open("ASCII//TRANSLIT", "UTF-8");
    for (int c = 0; c < 0x100; ++c) {
        auto byte = static_cast<uint8_t>(c);
        char32_t code = cp437::ToUnicode(byte);
        std::optional<char> glyph;
        if (code >= 0x20 && code < 0x7F) {
            glyph = static_cast<char>(code);
        } else if ((glyph = ConvertOne(exact, cp437::ToUtf8(byte)))) {
            // Typed text maps back onto the upper half only, as on a UTF-8 console.
            auto typed = static_cast<uint8_t>(*glyph);
            if (c >= 0x80 && typed >= 0x80 && state.fromLocale[typed] == 0)
                state.fromLocale[typed] = byte;
        } else if (char plain = PlainSubstitute(code)) {
            glyph = plain;
        } else {
            glyph = ConvertOne(translit, cp437::ToUtf8(byte));
            if (glyph && *glyph == '?' && code != U'?') glyph.reset();
        }
        state.glyphs[c] = std::string(1, glyph.value_or('?'));
    }
    if (exact != kNoConversion) iconv_close(exact);
    if (translit != kNoConversion) iconv_close(translit);
    if (translitLocale) {
        uselocale(previous);
        freelocale(translitLocale);
    }
}

const std::string& Glyph(uint8_t c) {
    BuildTable();
    return state.glyphs[c];
}

// ---------------------------------------------------------------- key decoding

void PushChar(uint8_t c) {
    if (c == 0x7F)
        keyboard::Push(0x08, 0);  // the PC's Backspace
    else if (c == 0)
        keyboard::Push(0, 0x03);  // Ctrl-@, as the PC gives it
    else
        keyboard::Push(c, 0);
}

void PushScan(uint8_t scan) {
    keyboard::Push(0, scan);
}

void PushFunctionKey(int n, bool alt) {
    PushScan(static_cast<uint8_t>((alt ? keyboard::kAltF1 : keyboard::kF1) + n - 1));
}

// Result of looking at the held bytes.
enum class Parse { NeedMore, Done };

struct Outcome {
    Parse parse = Parse::NeedMore;
    // Bytes of the held text used up; the rest is fed again.
    size_t consumed = 0;
    bool skipRest = false;
};

Outcome Done(size_t consumed) {
    return Outcome{Parse::Done, consumed};
}

// The keys of "ESC [ n ~" (and rxvt's "^ $ @" ends, which carry other modifiers).
bool PushTildeKey(int n, bool alt) {
    switch (n) {
        case 1:
        case 7:
            PushScan(keyboard::kHome);
            return true;
        case 2:
            PushScan(keyboard::kInsert);
            return true;
        case 3:
            PushScan(keyboard::kDelete);
            return true;
        case 4:
        case 8:
            PushScan(keyboard::kEnd);
            return true;
        case 5:
            PushScan(keyboard::kPageUp);
            return true;
        case 6:
            PushScan(keyboard::kPageDown);
            return true;
        default:
            break;
    }
    if (n >= 11 && n <= 15) {
        PushFunctionKey(n - 10, alt);
        return true;
    }
    if (n >= 17 && n <= 21) {
        PushFunctionKey(n - 11, alt);
        return true;
    }
    return false;
}

// The keys that end in a letter: cursor keys, Home, End and F1-F4.
bool PushLetterKey(char last, bool alt) {
    switch (last) {
        case 'A':
            PushScan(keyboard::kUp);
            return true;
        case 'B':
            PushScan(keyboard::kDown);
            return true;
        case 'C':
            PushScan(keyboard::kRight);
            return true;
        case 'D':
            PushScan(keyboard::kLeft);
            return true;
        case 'H':
            PushScan(keyboard::kHome);
            return true;
        case 'F':
            PushScan(keyboard::kEnd);
            return true;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            PushFunctionKey(last - 'P' + 1, alt);
            return true;
        default:
            return false;
    }
}

// Numbers of a parameter text "n;m"; false when it holds anything else.
bool SplitParams(const std::string& text, std::vector<int>& params) {
    params.clear();
    int value = 0;
    bool any = false;
    for (char c : text) {
        if (c == ';') {
            params.push_back(any ? value : -1);
            value = 0;
            any = false;
        } else if (c >= '0' && c <= '9') {
            value = std::min(value * 10 + (c - '0'), 9999);
            any = true;
        } else {
            return false;
        }
    }
    if (!text.empty()) params.push_back(any ? value : -1);
    return true;
}

// A complete CSI or SS3 sequence: the parameters, the last byte, whether an ESC ESC
// prefix came first. Unknown sequences push nothing.
void PushSequence(bool csi, const std::string& paramText, char last, bool escPrefix) {
    std::vector<int> params;
    if (!SplitParams(paramText, params)) return;
    auto param = [&](size_t i, int fallback) {
        return i < params.size() && params[i] >= 0 ? params[i] : fallback;
    };
    int first = param(0, 1);
    // xterm puts the modifier second ("1;3P"); older forms send it alone after SS3 ("3P").
    int modifier = !csi && params.size() == 1 ? first : param(1, 1);
    bool alt = escPrefix || modifier == 3;
    if (csi && (last == '~' || last == '^' || last == '$' || last == '@')) {
        PushTildeKey(first, alt && last == '~');
        return;
    }
    if (csi && first != 1) return;  // reports and other answers, not keys
    PushLetterKey(last, alt);
}

// CSI or SS3 starting at held[start] (the '[' or 'O').
Outcome ParseSequence(size_t start, bool escPrefix) {
    const std::string& s = state.held;
    bool csi = s[start] == '[';
    if (s.size() == start + 1) return Outcome{};
    if (csi && static_cast<uint8_t>(s[start + 1]) == '[') {
        // Linux console F1-F5: ESC [ [ A..E.
        if (s.size() == start + 2) return Outcome{};
        auto c = static_cast<uint8_t>(s[start + 2]);
        if (c >= 'A' && c <= 'E') {
            PushFunctionKey(c - 'A' + 1, escPrefix);
            return Done(start + 3);
        }
        return Done(c >= 0x20 && c < 0x7F ? start + 3 : start + 2);
    }
    for (size_t j = start + 1; j < s.size(); ++j) {
        auto c = static_cast<uint8_t>(s[j]);
        // rxvt ends some keys in '$', which is otherwise an intermediate byte.
        bool isLast = (c >= 0x40 && c <= 0x7E) || (csi && c == '$' && j > start + 1);
        if (!isLast && csi && c >= 0x20 && c <= 0x3F) continue;
        if (!isLast && !csi && ((c >= '0' && c <= '9') || c == ';')) continue;
        if (isLast) {
            PushSequence(csi, s.substr(start + 1, j - start - 1), static_cast<char>(c), escPrefix);
            return Done(j + 1);
        }
        if (!csi && j == start + 1) {
            // ESC O and then no sequence: the sysop pressed Alt-O.
            if (escPrefix) PushChar(kEsc);
            PushScan(keyboard::AltLetterScan('O'));
            return Done(start + 1);
        }
        // A control byte breaks the sequence off: drop it, then read the byte afresh.
        return Done(j);
    }
    if (s.size() > kMaxSequence) return Outcome{Parse::Done, s.size(), true};
    return Outcome{};
}

bool IsLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

Outcome ParseEscape() {
    const std::string& s = state.held;
    if (s.size() < 2) return Outcome{};
    auto second = static_cast<uint8_t>(s[1]);
    if (second == kEsc) {
        if (s.size() < 3) return Outcome{};
        if (s[2] == '[' || s[2] == 'O') return ParseSequence(2, true);
        // Two escapes and no sequence: the first was a key of its own.
        PushChar(kEsc);
        return Done(1);
    }
    if (second == '[' || second == 'O') return ParseSequence(1, false);
    if (IsLetter(second)) {
        PushScan(keyboard::AltLetterScan(static_cast<char>(second)));
        return Done(2);
    }
    PushChar(kEsc);
    return Done(1);
}

size_t Utf8Length(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

Outcome ParseUtf8() {
    const std::string& s = state.held;
    size_t len = Utf8Length(static_cast<uint8_t>(s[0]));
    if (len == 0) return Done(1);
    for (size_t i = 1; i < s.size(); ++i)
        if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return Done(i);
    if (s.size() < len) return Outcome{};
    int32_t code = DecodeUtf8(s.substr(0, len));
    if (code >= 0) {
        if (std::optional<uint8_t> c = cp437::FromUnicode(static_cast<char32_t>(code)))
            PushChar(*c);
    }
    return Done(len);
}

void FeedByte(uint8_t b);

// Works off the held bytes as far as they go.
void ResolveHeld() {
    Outcome outcome = static_cast<uint8_t>(state.held[0]) == kEsc ? ParseEscape() : ParseUtf8();
    if (outcome.parse == Parse::NeedMore) return;
    state.skipping = outcome.skipRest;
    std::string rest = state.held.substr(outcome.consumed);
    state.held.clear();
    for (char c : rest) FeedByte(static_cast<uint8_t>(c));
}

void FeedByte(uint8_t b) {
    if (state.skipping) {
        if (b >= 0x20 && b <= 0x7E) {
            state.skipping = b < 0x40;
            return;
        }
        state.skipping = false;
    }
    if (state.held.empty() && b != kEsc && b < 0x80) {
        PushChar(b);
        return;
    }
    BuildTable();
    if (!state.utf8 && state.held.empty() && b >= 0x80) {
        // A character of the console's own set.
        if (uint8_t c = state.fromLocale[b]) PushChar(c);
        return;
    }
    state.held.push_back(static_cast<char>(b));
    ResolveHeld();
}

// ---------------------------------------------------------------- terminals

// The device a descriptor stands for; for /dev/tty that is the terminal behind it.
bool DeviceOf(int fd, dev_t& device) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    unsigned int real = 0;
    if (isatty(fd) && ioctl(fd, TIOCGDEV, &real) == 0) {
        device = static_cast<dev_t>(real);
        return true;
    }
    device = st.st_rdev;
    return true;
}

bool SameDevice(int a, int b) {
    dev_t da = 0;
    dev_t db = 0;
    return DeviceOf(a, da) && DeviceOf(b, db) && da == db;
}

bool SameFile(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) || SameDevice(a, b);
}

int RowsOf(int fd) {
    winsize ws{};
    if (fd < 0 || ioctl(fd, TIOCGWINSZ, &ws) != 0) return 0;
    return ws.ws_row;
}

// Opens a terminal without making it the controlling terminal and without waiting for a
// modem's carrier.
int OpenTerminal(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!isatty(fd)) {
        close(fd);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void MakeRaw(int fd) {
    termios settings{};
    if (fd < 0 || !isatty(fd) || tcgetattr(fd, &settings) != 0) return;
    for (const SavedTerminal& s : state.saved)
        if (SameDevice(s.fd, fd)) return;
    state.saved.push_back(SavedTerminal{fd, settings});
    // Every key reaches the program (Ctrl-C, Ctrl-S and Enter as CR included), nothing is
    // echoed, and output goes out as written.
    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &settings);
}

void Release() {
    for (const SavedTerminal& s : state.saved) tcsetattr(s.fd, TCSANOW, &s.settings);
    state.saved.clear();
    if (state.ownedFd >= 0) close(state.ownedFd);
    state.ownedFd = -1;
    state.inFd = -1;
    state.outFd = -1;
    state.held.clear();
    state.suspended = false;
    state.mode = Mode::Headless;
}

void AttachOwned(int fd) {
    AttachFds(fd, fd);
    state.ownedFd = fd;
}

// Writes all bytes; a terminal that is gone (hung up, closed pipe) is not drawn on again.
void WriteAll(const std::string& bytes) {
    size_t done = 0;
    int stalls = 0;
    while (done < bytes.size() && state.outFd >= 0) {
        ssize_t n = write(state.outFd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && ++stalls < 50) {
            pollfd p{state.outFd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        state.outFd = -1;
    }
}

// ---------------------------------------------------------------- messages

// The console shows the sysop's messages: it has a screen, or it was attached with
// neither side on purpose (tests and fuzzing), to show nothing. A keyboard without a
// screen (a local call whose output is not a terminal) shows nothing: standard error does.
bool ScreenShown() {
    return state.mode == Mode::Attached && (state.outFd >= 0 || state.inFd < 0);
}

bool StandardErrorIsCallersLine() {
    if (state.callerFd < 0) return false;
    // On standard input/output the caller also has standard output.
    return SameFile(STDERR_FILENO, state.callerFd) ||
           (state.callerFd == STDIN_FILENO && SameFile(STDERR_FILENO, STDOUT_FILENO));
}

void ToStandardError(const std::string& text) {
    if (StandardErrorIsCallersLine()) return;
    std::string line;
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        line += byte >= 0x80 ? Glyph(byte) : std::string(1, c);
    }
    line += '\n';
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The console is chosen: what it does not show goes to standard error.
void SettleMessages() {
    if (!ScreenShown())
        for (const std::string& text : state.pendingMessages) ToStandardError(text);
    state.pendingMessages.clear();
}

// ---------------------------------------------------------------- drawing

std::string Sgr(uint8_t attr) {
    // PC colour order (blue first) to terminal colour order (red first).
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = ((attr & 0x08) ? 90 : 30) + kAnsi[attr & 7];
    int bg = 40 + kAnsi[(attr >> 4) & 7];
    std::string text = "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg);
    if (attr & 0x80) text += ";5";
    return text + "m";
}

void MoveTo(std::string& out, int col, int row) {
    if (col == state.termCol && row == state.termRow) return;
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    state.termCol = col;
    state.termRow = row;
}

void UpdateTerminalSize(int width, int height) {
    winsize ws{};
    int cols = width;
    int rows = height;
    if (isatty(state.outFd) && ioctl(state.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
        ws.ws_row > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
    }
    if (cols != state.termCols || rows != state.termRows) state.fullPaint = true;
    state.termCols = cols;
    state.termRows = rows;
}

void PlaceCursor(std::string& out, int visCols, int visRows) {
    MoveTo(out, std::min(screen::CursorCol(), visCols - 1),
           std::min(screen::CursorRow(), visRows - 1));
}

void Draw() {
    if (state.outFd < 0) {
        screen::ClearDirty();
        return;
    }
    int width = screen::Width();
    int height = screen::Height();
    UpdateTerminalSize(width, height);
    if (width != state.shownWidth || height != state.shownHeight) state.fullPaint = true;
    if (!state.fullPaint && !screen::Dirty()) return;

    std::string out;
    bool full = state.fullPaint;
    if (full) {
        out += "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
        state.shown.assign(static_cast<size_t>(width * height), screen::Cell{});
        state.shownWidth = width;
        state.shownHeight = height;
        state.termAttr = -1;
        state.termCol = 0;
        state.termRow = 0;
    }
    int visCols = std::min(width, state.termCols);
    int visRows = std::min(height, state.termRows);
    for (int row = 0; row < visRows; ++row) {
        screen::Cell* shownRow = &state.shown[static_cast<size_t>(row * width)];
        auto changed = [&](int col) {
            const screen::Cell& now = screen::CellAt(col, row);
            return full || now.ch != shownRow[col].ch || now.attr != shownRow[col].attr;
        };
        int col = 0;
        while (col < visCols) {
            if (!changed(col)) {
                ++col;
                continue;
            }
            int last = col;
            for (int j = col + 1; j < visCols && j - last <= kMergeGap; ++j)
                if (changed(j)) last = j;
            MoveTo(out, col, row);
            for (int k = col; k <= last; ++k) {
                const screen::Cell& cell = screen::CellAt(k, row);
                if (cell.attr != state.termAttr) {
                    out += Sgr(cell.attr);
                    state.termAttr = cell.attr;
                }
                out += Glyph(cell.ch);
                shownRow[k] = cell;
            }
            // Without autowrap the cursor stays in the last column; treat it as unknown.
            state.termCol = last + 1 < state.termCols ? last + 1 : -1;
            col = last + 1;
        }
    }
    if (visCols > 0 && visRows > 0) PlaceCursor(out, visCols, visRows);
    state.fullPaint = false;
    screen::ClearDirty();
    WriteAll(out);
}

// ---------------------------------------------------------------- input

void InputGone() {
    // End of input or a hung-up terminal: without this, every wait would wake at once.
    state.inFd = -1;
    state.held.clear();
    state.skipping = false;
}

void ReadInput() {
    // Bounded so that a flood of input cannot keep the program from its work.
    for (int round = 0; round < 64 && state.inFd >= 0; ++round) {
        pollfd p{state.inFd, POLLIN, 0};
        int ready = poll(&p, 1, state.held.empty() ? 0 : kEscapeWaitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (ready == 0) {
            if (!state.held.empty()) FlushPendingEscape();
            return;
        }
        if (p.revents & POLLNVAL) {
            InputGone();
            return;
        }
        uint8_t buffer[256];
        ssize_t n = read(state.inFd, buffer, sizeof buffer);
        if (n > 0) {
            FeedInput(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            InputGone();
            return;
        }
    }
}

void ChooseForCall(bool localCall, int callerFd) {
    if (state.mode == Mode::Attached) return;
    state.mode = Mode::Headless;
    if (localCall) {
        int in = isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
        int out = isatty(STDOUT_FILENO) ? STDOUT_FILENO : -1;
        if (in >= 0 || out >= 0) AttachFds(in, out);
        return;
    }
    std::string named = env::Get("ZOVUVARA_CONSOLE");
    if (!named.empty()) {
        int fd = named == "none" ? -1 : OpenTerminal(named);
        if (fd >= 0) AttachOwned(fd);
        return;
    }
    int fd = OpenTerminal("/dev/tty");
    if (fd < 0) return;
    // Without a known caller's line the caller is on standard input/output.
    bool callersLine = callerFd >= 0
                           ? SameDevice(fd, callerFd)
                           : SameDevice(fd, STDIN_FILENO) || SameDevice(fd, STDOUT_FILENO);
    if (callersLine) {
        close(fd);
        return;
    }
    AttachOwned(fd);
}

}  // namespace

int ProbableRows() {
    int rows = 0;
    std::string named = env::Get("ZOVUVARA_CONSOLE");
    if (!named.empty()) {
        if (named != "none") {
            int fd = OpenTerminal(named);
            rows = RowsOf(fd);
            if (fd >= 0) close(fd);
        }
    } else if (isatty(STDOUT_FILENO)) {
        rows = RowsOf(STDOUT_FILENO);
    } else {
        int fd = OpenTerminal("/dev/tty");
        rows = RowsOf(fd);
        if (fd >= 0) close(fd);
    }
    return rows > 0 ? rows : kHeadlessRows;
}

void AttachForCall(bool localCall, int callerFd) {
    state.callerFd = localCall ? -1 : callerFd >= 0 ? callerFd : STDIN_FILENO;
    ChooseForCall(localCall, callerFd);
    SettleMessages();
}

void AttachFds(int inFd, int outFd) {
    if (state.mode == Mode::Attached) Release();
    state.mode = Mode::Attached;
    state.inFd = inFd;
    state.outFd = outFd;
    state.ownedFd = -1;
    state.held.clear();
    state.fullPaint = true;
    state.termAttr = -1;
    state.termCol = -1;
    state.termRow = -1;
    MakeRaw(inFd);
    MakeRaw(outFd);
}

bool Attached() {
    return state.mode == Mode::Attached;
}

int InputFd() {
    return state.mode == Mode::Attached && !state.suspended ? state.inFd : -1;
}

int OutputFd() {
    return state.mode == Mode::Attached ? state.outFd : -1;
}

void Suspend() {
    if (state.mode != Mode::Attached || state.suspended) return;
    Draw();
    // The child starts on a terminal in its ordinary state, at the cursor of the screen.
    if (state.outFd >= 0) WriteAll("\x1b[0m\x1b[?7h\x1b[?25h");
    for (const SavedTerminal& s : state.saved) tcsetattr(s.fd, TCSANOW, &s.settings);
    state.saved.clear();
    state.held.clear();
    state.skipping = false;
    state.suspended = true;
}

void Resume() {
    if (!state.suspended) return;
    state.suspended = false;
    if (state.mode != Mode::Attached) return;
    MakeRaw(state.inFd);
    MakeRaw(state.outFd);
    // The child drew what it liked: nothing on the terminal is known any more.
    state.fullPaint = true;
    state.termAttr = -1;
    state.termCol = -1;
    state.termRow = -1;
}

void Pump() {
    if (state.mode != Mode::Attached || state.suspended) return;
    Draw();
    ReadInput();
}

void Restore() {
    if (state.mode == Mode::Undecided) {
        // The program ends before the call was known: show the sysop why, once.
        state.mode = Mode::Headless;
        std::string named = env::Get("ZOVUVARA_CONSOLE");
        if (!named.empty()) {
            int fd = named == "none" ? -1 : OpenTerminal(named);
            if (fd >= 0) AttachOwned(fd);
        } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
            AttachFds(STDIN_FILENO, STDOUT_FILENO);
        }
        SettleMessages();
    }
    if (state.mode != Mode::Attached) return;
    Draw();
    if (state.outFd >= 0) {
        std::string out = "\x1b[0m\x1b[?7h\x1b[?25h";
        int visCols = std::min(screen::Width(), state.termCols);
        int visRows = std::min(screen::Height(), state.termRows);
        if (visCols > 0 && visRows > 0) PlaceCursor(out, visCols, visRows);
        // The shell's prompt starts on a line of its own.
        if (screen::CursorCol() != 0) out += "\r\n";
        WriteAll(out);
    }
    Release();
}

void SysopMessage(std::string_view text) {
    if (state.mode == Mode::Undecided)
        state.pendingMessages.emplace_back(text);
    else if (!ScreenShown())
        ToStandardError(std::string(text));
}

void Bell() {
    if (state.mode == Mode::Attached) WriteAll("\a");
}

void FeedInput(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) FeedByte(bytes[i]);
}

void FlushPendingEscape() {
    const std::string held = state.held;
    state.held.clear();
    state.skipping = false;
    if (held.empty() || static_cast<uint8_t>(held[0]) != kEsc) return;  // broken UTF-8
    // What a timeout leaves: lone escapes are keys, ESC O is Alt-O, the start of a
    // sequence that never ended is dropped.
    size_t escapes = 0;
    while (escapes < held.size() && static_cast<uint8_t>(held[escapes]) == kEsc) ++escapes;
    if (escapes == held.size()) {
        for (size_t i = 0; i < escapes; ++i) PushChar(kEsc);
    } else if (held.size() == escapes + 1 && held[escapes] == 'O') {
        for (size_t i = 1; i < escapes; ++i) PushChar(kEsc);
        PushScan(keyboard::AltLetterScan('O'));
    }
}

std::string LocaleCharset() {
    // The locale as the C library would take it from the environment, without making it
    // the program's own: upper-casing and the like stay those of the C locale.
    if (locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{})) {
        std::string charset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        if (!charset.empty()) return charset;
    }
    // A locale that is not installed still names its set ("en_US.UTF-8").
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = env::Get(variable);
        if (!name.empty()) break;
    }
    size_t dot = name.find('.');
    if (dot != std::string::npos) {
        std::string charset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
        if (NamesUtf8(charset)) return "UTF-8";
        iconv_t cd = charset.empty() ? kNoConversion : iconv_open(charset.c_str(), "UTF-8");
        if (cd != kNoConversion) {
            iconv_close(cd);
            return charset;
        }
    }
    return "ANSI_X3.4-1968";
}

void UseCharset(const std::string& charset) {
    state.charset = charset;
    state.tableBuilt = false;
    state.held.clear();
}

const std::string& Charset() {
    BuildTable();
    return state.charset;
}

std::string ConsoleGlyph(uint8_t c) {
    return Glyph(c);
}

}  // namespace platform::console
