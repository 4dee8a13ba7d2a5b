// Showing a display file: opening, the reading in blocks, the handling of each byte and
// the More prompt. The codes are in display_codes.cpp.
#include "door/display_file.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "door/call.h"
#include "door/display_call.h"
#include "door/keys.h"
#include "door/line_input.h"
#include "door/terminal.h"
#include "platform/dosfs.h"
#include "platform/exit.h"

namespace door {

DisplayState Display;

namespace {

namespace dosfs = platform::dosfs;

constexpr size_t kBlockSize = 2048;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kCodeLead = 0x15;
// A parameter keeps this many characters, and room for its terminator.
constexpr size_t kMaxParameter = 255;
constexpr size_t kMaxCollected = kMaxParameter + 2;

// A text appended to a DOS program starts where the program's image ends, as its header
// gives it: pages of 512 bytes, the last one holding the bytes given (0: a full page).
int64_t StartOffset(dosfs::File& file) {
    uint8_t header[6];
    int64_t size = dosfs::Size(file);
    if (dosfs::Read(file, header, sizeof header) != static_cast<int64_t>(sizeof header)) return 0;
    bool isProgram =
        (header[0] == 'M' && header[1] == 'Z') || (header[0] == 'Z' && header[1] == 'M');
    if (!isProgram) return 0;
    int64_t lastPage = header[2] | (header[3] << 8);
    int64_t pages = header[4] | (header[5] << 8);
    int64_t length = lastPage == 0 ? pages * 512 : (pages - 1) * 512 + lastPage;
    return length > 0 && length < size ? length : 0;
}

// Only an ordinary file: a pipe or a device could keep the call waiting, or never end.
bool OpenDisplayFile(dosfs::File& file, std::string_view name) {
    std::optional<std::string> host = dosfs::MapExisting(name);
    struct stat st {};
    if (!host || stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return dosfs::OpenRead(file, *host);
}

// The caller is told which file is missing by its name alone: where it lies on the
// server is none of the caller's business.
void ReportMissing(std::string_view name) {
    size_t cut = name.find_last_of("\\/:");
    std::string_view shown = cut == std::string_view::npos ? name : name.substr(cut + 1);
    WriteLine(
        "\x16\x01\x0C"
        "An door display file (" +
        std::string(shown) + ") not found!");
}

void MorePrompt(DisplayCall& call) {
    uint8_t attr = CurrentAttribute();
    WriteText("\x16\x01\x07More [Y,n,=]? ");
    CurrentAttribute() = attr;
    uint8_t key = UpCaseChar(GetKey());
    // A cursor key answers once, not once for each of its characters.
    DropRestOfKey();
    // The answer, then the prompt's line blanked and the cursor back at its start.
    if (key == 'N') {
        WriteText("No\r\x19 \x10\r");
        call.stop = true;
    } else if (key == '=') {
        WriteText("=\r\x19 \x0F\r");
        Display.MorePrompting = false;
    } else {
        WriteText("Yes\r\x19 \x11\r");
    }
}

void CountLine(DisplayCall& call) {
    ++call.lineCount;
    uint8_t page = Display.PageLength;
    // A page of no lines never fills.
    if (page != 0 && call.lineCount % page == page - 1) MorePrompt(call);
}

void Collect(DisplayCall& call, uint8_t b) {
    uint8_t c = b == '|' ? kReturn : b;
    ++call.collected;
    if (call.parameter.size() < kMaxCollected) call.parameter.push_back(static_cast<char>(c));
    bool atSpace = c == ' ' && call.collected > 1;
    bool atLineEnd = c == kLineFeed && call.lastCollected == kReturn;
    call.lastCollected = c;
    if (!atSpace && !atLineEnd) return;
    call.collecting = false;
    call.position += static_cast<int64_t>(call.collected);
    // A parameter too long to keep loses its end, not its terminator's place.
    if (call.collected <= kMaxCollected) call.parameter.resize(call.collected - (atSpace ? 1 : 2));
    if (call.parameter.size() > kMaxParameter) call.parameter.resize(kMaxParameter);
    CarryOutParameter(call);
}

void HandleByte(DisplayCall& call, uint8_t b, uint8_t before) {
    if (b == kLineFeed && before == kReturn && !call.collecting) {
        ++call.position;
        if (call.showing) {
            WriteLine("");
            if (Display.MorePrompting) CountLine(call);
        }
        call.showing = true;
        return;
    }
    if (!call.showing) {
        ++call.position;
        return;
    }
    if (call.collecting) {
        Collect(call, b);
        return;
    }
    if (call.inCode) {
        call.inCode = false;
        call.position += 2;
        CarryOutCode(call, b);
        return;
    }
    // Inside an AVATAR sequence 15h is data (an attribute, say).
    if (b == kCodeLead && !CollectingAvatar()) {
        call.inCode = true;
        return;
    }
    PutChar(b);
    ++call.position;
}

void Show(DisplayCall& call) {
    std::vector<uint8_t> buffer(kBlockSize);
    uint8_t before = 0;
    while (!call.stop) {
        int64_t n = dosfs::Read(*call.file, buffer.data(), buffer.size());
        if (n <= 0) break;
        for (int64_t i = 0; i < n && !call.stop && !call.jumped; ++i) {
            HandleByte(call, buffer[static_cast<size_t>(i)], before);
            before = buffer[static_cast<size_t>(i)];
        }
        call.jumped = false;
    }
}

}  // namespace

std::string AllKeys() {
    std::string keys;
    for (int c = 1; c <= 0xFF; ++c) keys.push_back(static_cast<char>(c));
    return keys;
}

void JumpTo(DisplayCall& call, int64_t position) {
    call.position = position;
    call.jumped = true;
    // A file that jumps round in a loop still ends with the call: the caller's time, the
    // carrier and the host's signals are looked at on every jump.
    InputWaiting();
    platform::exitpath::PollSignals();
    if (!dosfs::Seek(*call.file, call.start + position)) call.stop = true;
}

void ShowDisplayFile(std::string_view name, int16_t selector) {
    if (Display.depth >= kMaxDisplayNesting) return;
    dosfs::File file;
    if (!OpenDisplayFile(file, name)) {
        ReportMissing(name);
        return;
    }
    DisplayCall call;
    call.file = &file;
    call.selector = selector;
    call.start = StartOffset(file);
    if (!dosfs::Seek(file, call.start)) {
        ReportMissing(name);
        return;
    }
    ++Display.depth;
    Show(call);
    --Display.depth;
    // An AVATAR sequence cut off by the end of the file would swallow the next text the
    // program writes.
    if (CollectingAvatar()) Terminal.collector = AvatarCollector{};
}

}  // namespace door
