/*
 * Turns the command line into the shared Options and works out where the lister looks for its own
 * files. ParseCommandLine upper-cases each argument, strips one leading '-' or '/', matches the
 * whole option, and hands any other option starting with F to ApplyFOption. Problems are reported
 * with exit code 0, so ShowError returns and parsing goes on with the next argument. When an
 * option is repeated, the last one wins. BuildSearchDirectories joins the optional ZOVUVARA
 * directory, the current directory, ProgramDirectory's result and InstalledDataDirectory's result
 * into one ";"-separated list.
 */
#include "host/start_options.h"

#include <unistd.h>

#include "host/show_error.h"
#include "util/text.h"

namespace host {

StartOptions Options;

namespace {

// Options of the form -FA:n and -FG:n: the letters and one separator are dropped.
std::optional<uint16_t> NumberAfterThree(const std::string& option) {
    // The third character is dropped whatever it is, so "FA:12" and "FA=12" both read 12. An
    // option of three characters or fewer parses an empty string.
    std::string rest = option.size() > 3 ? option.substr(3) : std::string();
    std::optional<int32_t> value = util::ParseWholeNumber(rest);
    // Negative values and values above 65535 are refused rather than cut down to 16 bits.
    if (!value || *value < 0 || *value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(*value);
}

void ApplyFOption(const std::string& option, const std::string& asTyped) {
    char second = option.size() > 1 ? option[1] : '\0';
    if (second == 'G') {
        Options.GroupOptionGiven = true;
        // "FG" with nothing after it limits the listing to a group, while "FG:3" selects group 3.
        // GroupOptionGiven is set in both cases.
        if (option == "FG") {
            Options.LimitToGroup = true;
            return;
        }
        Options.GroupNumberGiven = true;
        std::optional<uint16_t> number = NumberAfterThree(option);
        // A wrong group number still marks the number as given but leaves GroupNumber 0.
        Options.GroupNumber = number.value_or(0);
        if (!number) ShowError("Wrong value: " + asTyped, 0);
    } else if (second == 'A') {
        std::optional<uint16_t> number = NumberAfterThree(option);
        Options.StartArea = number.value_or(0);
        // Area 0 is refused because StartArea 0 means "take the caller's current area".
        if (!number || *number == 0) ShowError("Wrong value: " + asTyped, 0);
    } else if (second == 'I') {
        char third = option.size() > 2 ? option[2] : '\0';
        // Only the third character is looked at, so "FICX" selects the current area just as "FIC"
        // does.
        if (third == 'C')
            Options.PresetScope = Scope::CurrentArea;
        else if (third == 'G')
            Options.PresetScope = Scope::Group;
        else if (third == 'A')
            Options.PresetScope = Scope::All;
        else
            ShowError("Unknown parameter: " + asTyped, 0);
    } else {
        ShowError("Unknown parameter: " + asTyped, 0);
    }
}

}  // namespace

void ParseCommandLine(const std::vector<std::string>& args) {
    for (const std::string& asTyped : args) {
        std::string option = util::UpperCased(asTyped);
        // An empty argument, or one without '-' or '/', is reported and skipped.
        if (option.empty() || (option[0] != '-' && option[0] != '/')) {
            ShowError("Unknown parameter: " + asTyped, 0);
            continue;
        }
        option.erase(0, 1);
        if (option.compare(0, 2, "D:") == 0) {
            // The path keeps the upper-cased text, and a later -D: replaces an earlier one.
            Options.DropDirectory = option.substr(2);
        } else if (option == "N") {
            Options.NewFilesSearch = true;
        } else if (option == "T") {
            Options.TaggingAllowed = true;
        } else if (option == "S") {
            Options.FileNameSearch = true;
        } else if (option == "K") {
            Options.KeywordSearch = true;
        } else if (option == "NC") {
            Options.NoScopeQuestion = true;
        } else if (option == "NL") {
            Options.NoLimits = true;
        } else if (option == "NS") {
            Options.StatusLineOff = true;
        } else if (!option.empty() && option[0] == 'F') {
            ApplyFOption(option, asTyped);
        }
        // Anything else is ignored without a message.
    }
}

std::string BuildSearchDirectories(const std::string& ownDirectoryVariable,
                                   const std::string& programDirectory) {
    std::string list;
    if (!util::IsBlank(ownDirectoryVariable)) {
        std::string dir = ownDirectoryVariable;
        util::AddSeparator(dir);
        list = dir + ";";
    }
    // Blank ZOVUVARA and program directory "/usr/bin/" give ".;/usr/bin/;/usr/share/zovuvara/".
    list += ".;" + programDirectory;
    std::string installed = InstalledDataDirectory(programDirectory);
    if (!installed.empty()) list += ";" + installed;
    return list;
}

std::string InstalledDataDirectory(const std::string& programDirectory) {
    // An empty directory in the list would stand for the root of the current drive.
    if (programDirectory.empty()) return {};
    // Trailing slashes are skipped before the parent is found: for "/usr/bin/" end is the 'n' at
    // index 7, the slash before it is at 4, and the parent is "/usr/".
    size_t end = programDirectory.find_last_not_of('/');
    // A program in the root directory: the root is its own parent.
    if (end == std::string::npos) return "/share/zovuvara/";
    size_t slash = programDirectory.rfind('/', end);
    std::string parent =
        slash == std::string::npos ? std::string() : programDirectory.substr(0, slash + 1);
    return parent + "share/zovuvara/";
}

std::string ProgramDirectory() {
    char buffer[4096];
    // readlink does not end the buffer with a zero, so the string is built from the returned
    // length; a failure gives an empty directory.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace host
