// Display files of any content through the interpreter, and their bytes through PutChar.
//
// The first byte chooses the emulation, a local or a remote call, the snoop and the page
// length; the rest is the file. A caller's line that always has a key (all 256 values in
// turn) answers every wait. What a file may do outside its scratch directory, or do for
// ever, is taken out first: no path reaches beyond that directory, no program is run, and
// jumps only go forward, so that every run ends; repeats are kept short.
#include <stdlib.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "comms/port.h"
#include "door/call.h"
#include "door/display_file.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/screen.h"
#include "tests/fuzz/scratch.h"
#include "util/text.h"

namespace {

constexpr uint8_t kCodeLead = 0x15;
constexpr uint8_t kHarmlessParameterCode = 0x1F;  // compares the input text
constexpr uint8_t kNoCode = 0x00;

// The parameter that starts at `at`, as the interpreter collects it; nothing when the
// file ends first.
bool ParameterAt(const std::string& file, size_t at, std::string& parameter) {
    parameter.clear();
    uint8_t last = 0;
    for (size_t i = at, n = 1; i < file.size(); ++i, ++n) {
        auto c = static_cast<uint8_t>(file[i]);
        if (c == '|') c = '\r';
        if (c == ' ' && n > 1) return true;
        if (c == '\n' && last == '\r') {
            parameter.pop_back();
            return true;
        }
        parameter.push_back(static_cast<char>(c));
        last = c;
    }
    return false;
}

// The file with everything taken out that could reach outside the test directory or
// never end. Sets waits when the file can wait for a key.
std::string Tame(const uint8_t* data, size_t size, bool& waits) {
    std::string file(reinterpret_cast<const char*>(data), size);
    for (char& c : file)
        if (c == '/' || c == '\\' || c == ':') c = '_';
    bool nested = false;
    waits = false;
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        if (static_cast<uint8_t>(file[i]) != kCodeLead) continue;
        char& code = file[i + 1];
        std::string parameter;
        switch (static_cast<uint8_t>(code)) {
            case 0x1D:  // a program
                code = static_cast<char>(kHarmlessParameterCode);
                break;
            case 0x20:  // back to the mark: a loop
                code = static_cast<char>(kNoCode);
                break;
            case 0x21:  // one nested file at each level
                if (nested) code = static_cast<char>(kHarmlessParameterCode);
                nested = true;
                break;
            case 0x17:
            case 0x22:
                // Only forward: the jump cannot be reached again.
                if (ParameterAt(file, i + 2, parameter)) {
                    int64_t target = util::ParseWholeNumber(util::Cut(parameter)).value_or(0);
                    if (target >= 0 && target <= static_cast<int64_t>(i))
                        code = static_cast<char>(kHarmlessParameterCode);
                }
                break;
            case 0x12:
                // No allowed key at all: no key could end the wait.
                if (ParameterAt(file, i + 2, parameter) && parameter.empty())
                    code = static_cast<char>(kHarmlessParameterCode);
                break;
            default:
                break;
        }
        uint8_t now = static_cast<uint8_t>(code);
        if (now == 0x0C || now == 0x1E || now == 0x23) waits = true;
    }
    fuzzsupport::ShortenRepeats(file);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::KeepArtifactsHere(argc, argv);
    // A console without a terminal: nothing is drawn and no key comes from it.
    platform::console::AttachFds(-1, -1);
    comms::InstallDrivers(nullptr, &fuzzsupport::kFakeLineDriver);
    comms::DetectFossil();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t mode = data[0];
    bool waits = false;
    std::string file = Tame(data + 1, size - 1, waits);
    // The file and every name it gives lie in the scratch directory, the current one
    // while the input runs.
    fuzzsupport::InScratch here;
    platform::dosfs::ClearMemoryFiles();
    fuzzsupport::PutScratchFile("F", reinterpret_cast<const uint8_t*>(file.data()), file.size());

    platform::clock::UseTestClock({2026, 12, 12, 10, 0, 0, 0});
    platform::screen::Init(25);
    fuzzsupport::Line = fuzzsupport::FakeLine{};
    fuzzsupport::Line.keysWaiting = true;
    door::Terminal = door::TerminalState{};
    door::Keys = door::KeyState{};
    door::Display = door::DisplayState{};
    door::State = door::CallState{};
    door::State.CallEnd = INT32_MAX;  // the caller's time never runs out here
    door::Call = door::CallInfo{};
    door::Call.name = "Fuzz Caller";
    door::Terminal.emulation = (mode & 1) ? door::Emulation::Avatar : door::Emulation::Ansi;
    // A local call has no caller to answer a wait.
    door::Terminal.LocalMode = (mode & 2) && !waits;
    door::Terminal.SnoopOn = (mode & 4) != 0;
    door::Display.PageLength = static_cast<uint8_t>(mode >> 3);

    door::ShowDisplayFile("F", static_cast<int16_t>(mode & 7));
    door::WriteText(file);
    return 0;
}
