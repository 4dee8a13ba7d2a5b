// External programs: the chat program and the sysop's ten programs, their command-line
// macros and the run with the lister swapped out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace external {

// Address space reserved for the lister's arena; only what is used takes memory. Beyond
// it the lists live on the system heap and stay in memory during a run.
constexpr size_t kArenaCapacity = size_t{1} << 30;

// How many characters a command line may hold while its macros are expanded.
constexpr size_t kShortCommandCapacity = 79;  // archive viewer and chat program
constexpr size_t kSysopCommandCapacity = 255;

struct MacroFlags {
    bool minimal = false;   // *M: no effect, the macro only disappears
    bool giveBack = false;  // *!: the program's run time is given back to the caller
};

struct PreparedCommand {
    std::string program;
    std::string parameters;
    MacroFlags flags;
};

// An expanded command line as it is kept for the whole run: in the lister's arena, so
// that it is part of what a swap-out saves.
struct StoredCommand {
    std::string line;
    MacroFlags flags;
};
struct ExternalCommands {
    StoredCommand archiver;
    StoredCommand chat;
};
extern ExternalCommands* External;

// Replaces every "*" and letter by its value, searching again from the line's start after
// each replacement; the line is cut to the capacity. *0 gives the real path of the
// caller's current area's directory, which is kept whole beyond the capacity and is not
// searched for macros.
MacroFlags ExpandMacros(std::string& line, size_t capacity);
// The text before the first blank is the program, the text after it the parameters.
PreparedCommand SplitCommand(const std::string& line);

// With *!: the time since start (a time of day) is added to the caller's time, both the
// lister's limit and the call's end.
void GiveBackTime(int32_t start);
// Swap space, "Loading, please wait...", the run, the give-back, the error report.
void RunExternal(const PreparedCommand& command, std::string_view errorText);

// The archive viewer's and the chat program's commands, expanded once at start-up.
void PrepareExternalCommands();
PreparedCommand ArchiverCommand();
PreparedCommand ChatCommand();
// Alt-C and Alt-F1 to Alt-F10 (n = 1 to 10) of the list screen; the list screen draws its
// status line and page again afterwards. A sysop key without a command does
// nothing at all: false, and the page stays as it is.
void RunChatProgram();
bool RunSysopProgram(int n);

}  // namespace external
