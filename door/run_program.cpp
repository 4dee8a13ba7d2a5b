// Running another program while the caller waits. On DOS the lister gave the free top
// of its heap back first; here the program is a child process that gets the sysop's
// console or the caller's line, and nothing else of ours.
#include <optional>
#include <string>
#include <vector>

#include "door/call.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "platform/dosfs.h"
#include "platform/line.h"
#include "platform/process.h"

namespace door {
namespace {

// The arguments of a command line: separated by blanks, with "..." holding blanks in one
// argument. No shell ever sees the line.
std::vector<std::string> SplitArguments(const std::string& line) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) args.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument) args.push_back(current);
    return args;
}

}  // namespace

ChildStreams CallerStreams() {
    int port = Call.port;
    if (Terminal.LocalMode || !platform::line::IsOpen(port)) return {};
    return {platform::line::InputFd(port), platform::line::OutputFd(port)};
}

uint16_t RunWithHeapShrunk(const std::string& program, const std::string& commandLine,
                           ChildStreams streams) {
    // Found by the rules of every other file: drive letters, either separator, names in
    // any letter case, relative to the current directory; no search of a path.
    std::optional<std::string> host = platform::dosfs::MapExisting(program);
    if (program.empty() || !host) return kDosFileNotFound;
    platform::process::ChildResult child =
        platform::process::Run(*host, SplitArguments(commandLine), streams.in, streams.out);
    return child.started ? static_cast<uint16_t>(child.exitCode) : child.dosError;
}

}  // namespace door
