// The command line and the values derived at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class Scope { None, CurrentArea, Group, All };

struct StartOptions {
    std::string DropDirectory;      // -D:path; empty means the current directory
    bool NewFilesSearch = false;    // -N
    bool FileNameSearch = false;    // -S
    bool KeywordSearch = false;     // -K
    bool TaggingAllowed = false;    // -T
    bool NoScopeQuestion = false;   // -NC
    bool NoLimits = false;          // -NL
    bool StatusLineOff = false;     // -NS
    bool LimitToGroup = false;      // -FG alone
    bool GroupNumberGiven = false;  // -FG with a number
    uint16_t GroupNumber = 0;
    bool GroupOptionGiven = false;    // -FG in either form
    uint16_t StartArea = 0;           // -FA:n; 0 means the caller's current area
    Scope PresetScope = Scope::None;  // -FIC, -FIG, -FIA
    bool SearchActive = false;

    // Derived at start-up.
    std::string SearchDirectories;  // ";"-separated list for LocateFile
    std::string HostDirectory;      // RA, with a separator appended
    std::string FileBaseDirectory;  // from CONFIG.RA, with a separator appended
    int16_t ListLines = 0;
    int32_t TimeLimitEnd = 0;
    int32_t LastKeyTime = 0;
    Scope DefaultScope = Scope::None;
};

// The one instance, read by every module.
extern StartOptions Options;

// Applies the arguments (without the program name) to Options, reporting unknown
// parameters and wrong values on the local screen; start-up goes on after them.
void ParseCommandLine(const std::vector<std::string>& args);

// The directories of the lister's own files: ZOVUVARA's directory when it is set, the
// current directory, the program's own directory, then the installed data directory.
std::string BuildSearchDirectories(const std::string& ownDirectoryVariable,
                                   const std::string& programDirectory);

// Where an installed program keeps its screen file: share/zovuvara/ under the directory
// above the program's own (/usr/bin/ gives /usr/share/zovuvara/), so that a program
// installed under any prefix finds it without copying. Empty when the program's
// directory is unknown.
std::string InstalledDataDirectory(const std::string& programDirectory);

// The directory of the running program, with its separator.
std::string ProgramDirectory();

}  // namespace host
