#include "external/external.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "door/call.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "exec/arena.h"
#include "exec/swap.h"
#include "filebase/areas.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/show_error.h"
#include "host/start_options.h"
#include "platform/dosfs.h"
#include "platform/env.h"
#include "util/binary.h"
#include "util/text.h"

namespace external {

namespace {
// Where the commands are kept until they are first prepared.
ExternalCommands outsideArena;
}  // namespace

ExternalCommands* External = &outsideArena;

namespace {

constexpr size_t kExitInfoMacroR = 1299;
constexpr uint8_t kAnsiGraphics = 0x08;
constexpr size_t kMaxReplacement = 80;
// Stars that a replacement brings in are macros again, so a caller's name such as "*F x"
// would put itself back for ever; no real command line needs more replacements than this.
constexpr int kMaxReplacements = 256;
const char* kSwapFileName = "ZOVUVARA.$$$";

std::string Number(int64_t value) {
    return std::to_string(value);
}

// The real path of the caller's current area's directory, with its separator: the other
// program runs here and is given a path it can open, also when the directory is not (yet)
// there. Empty when the list holds no such area or its drive stands for nothing here.
std::string CurrentAreaDirectory() {
    for (const filebase::FileArea& area : filebase::AreaLists.Areas) {
        if (area.AreaNumber != host::HostUser.CurrentFileArea) continue;
        std::string dir = area.Record.Directory;
        if (util::IsBlank(dir)) return "";
        util::AddSeparator(dir);
        return platform::dosfs::HostPath(dir).value_or("");
    }
    return "";
}

std::string Replacement(char letter, MacroFlags& flags) {
    std::string name = host::HostUser.Name;
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case '!':
            flags.giveBack = true;
            return "";
        case 'M':
            flags.minimal = true;
            return "";
        case 'B':
            return Number(door::Call.speed);
        case 'C':
            return platform::env::Get("COMSPEC");
        case 'F':
            return util::NextWord(name);
        case 'L':
            util::NextWord(name);
            return name;
        case 'G':
            return (host::HostUser.Attribute & kAnsiGraphics) ? "1" : "0";
        case 'N':
            return Number(door::Call.node);
        case 'P':
            return Number(door::Call.port);
        case 'R':
            return host::Host.ExitInfo.size() >= kExitInfoMacroR + 2
                       ? Number(util::GetS16(host::Host.ExitInfo, kExitInfoMacroR))
                       : "0";
        case 'T':
            return Number((int64_t{host::Options.TimeLimitEnd} - door::SecondsOfDay()) / 60);
        case '0':
            return CurrentAreaDirectory();
        case '1':
            return Number(host::HostUser.Offset953);
        case '*':
            return "*";
        default:
            return "";
    }
}

// The next macro's position at or after from: the first "*" unless it ends the line.
size_t NextMacro(const std::string& line, size_t from) {
    size_t p = line.find('*', from);
    return p == std::string::npos || p + 1 == line.size() ? std::string::npos : p;
}

}  // namespace

MacroFlags ExpandMacros(std::string& line, size_t capacity) {
    MacroFlags flags;
    if (line.size() > capacity) line.resize(capacity);
    // A real path put in by *0 is neither cut nor read for macros: it does not count
    // against the capacity, and the search goes on behind it. Every "*" before it has
    // been replaced already, so this is the search from the line's start.
    size_t pathBytes = 0;
    size_t from = 0;
    int replacements = 0;
    for (size_t p = NextMacro(line, from);
         p != std::string::npos && replacements++ < kMaxReplacements; p = NextMacro(line, from)) {
        bool path = line[p + 1] == '0';
        std::string value = Replacement(line[p + 1], flags);
        if (!path && value.size() > kMaxReplacement) value.resize(kMaxReplacement);
        line.replace(p, 2, value);
        if (path) {
            pathBytes += value.size();
            from = p + value.size();
        }
        if (line.size() - pathBytes > capacity) line.resize(capacity + pathBytes);
    }
    return flags;
}

PreparedCommand SplitCommand(const std::string& line) {
    PreparedCommand command;
    size_t blank = line.find(' ');
    command.program = line.substr(0, blank);
    if (blank != std::string::npos) command.parameters = line.substr(blank + 1);
    return command;
}

void GiveBackTime(int32_t start) {
    // Over midnight the difference is a day short, which moves both ends into the new day.
    int32_t spent = door::SecondsOfDay() - start;
    int64_t limit = int64_t{host::Options.TimeLimitEnd} + spent;
    host::Options.TimeLimitEnd = static_cast<int32_t>(std::clamp<int64_t>(
        limit, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    // The call's own end moves with it, or the door kit would end the call at the old time
    // without handing anything back.
    door::ExtendCallEnd(spent);
}

void RunExternal(const PreparedCommand& command, std::string_view errorText) {
    if (!exec::SwapInit(exec::ArenaTop(), kSwapFileName)) {
        host::ShowError("Unable to allocate swap space", 0);
        return;
    }
    host::SetColours(14, 0);
    door::ClearScreen();
    door::WriteLine("Loading, please wait...");
    int32_t start = door::SecondsOfDay();
    // The caller talks to the program itself: it gets the caller's line, the sysop's
    // console stays ours. In a local call it gets the console.
    door::ChildStreams streams = door::CallerStreams();
    exec::SetChildStreams(streams.in, streams.out);
    uint16_t result = exec::SwapExec(command.program, command.parameters);
    exec::SetChildStreams(-1, -1);
    // The caller's keys went to the program meanwhile: the idle time starts again now.
    host::Options.LastKeyTime = door::SecondsOfDay();
    if (command.flags.giveBack) GiveBackTime(start);
    if (result != 0)
        host::ShowError(std::string(errorText) + std::to_string(static_cast<int16_t>(result)) + ".",
                        0);
    exec::SwapShutdown();
}

namespace {

// A line that the settings give longer than the host's field (a program deep in the
// file system) keeps its length: what names a file here is never cut.
void Store(StoredCommand& stored, std::string line) {
    stored.flags = ExpandMacros(line, std::max(kShortCommandCapacity, line.size()));
    stored.line = line;
}

PreparedCommand Prepared(const StoredCommand& stored) {
    PreparedCommand command = SplitCommand(stored.line);
    command.flags = stored.flags;
    return command;
}

}  // namespace

void PrepareExternalCommands() {
    // Kept in the arena with the lists, so that a run swaps them out as well.
    exec::ArenaScope inArena;
    if (External == &outsideArena) External = new ExternalCommands;
    Store(External->archiver, host::HostCfg.ArchiverCommand);
    Store(External->chat,
          util::IsBlank(host::Config.Chatter) ? host::HostCfg.ChatCommand : host::Config.Chatter);
}

PreparedCommand ArchiverCommand() {
    return Prepared(External->archiver);
}

PreparedCommand ChatCommand() {
    return Prepared(External->chat);
}

void RunChatProgram() {
    PreparedCommand chat = ChatCommand();
    if (!util::IsBlank(chat.program)) RunExternal(chat, "Chatter returned error ");
}

bool RunSysopProgram(int n) {
    if (n < 1 || n > static_cast<int>(host::HostCfg.SysopCommands.size())) return false;
    std::string line = host::HostCfg.SysopCommands[n - 1];
    if (util::IsBlank(line)) return false;
    MacroFlags flags = ExpandMacros(line, kSysopCommandCapacity);
    PreparedCommand command = SplitCommand(line);
    command.flags = flags;
    RunExternal(command, "Program returned error ");
    return true;
}

}  // namespace external
