/*
 * Reads ZOVUVARA.CFG one line at a time into the shared Config and IgnoreList, and sets the
 * terminal's current attribute byte from colour numbers. ApplyConfigLine takes the upper-cased
 * first word as the keyword and tries the colour table first, then the other keywords. IGNORE
 * names are stored upper-cased and sorted, the form IsIgnoredUploader searches for.
 */
#include "host/config.h"

#include <algorithm>

#include "door/terminal.h"
#include "exec/arena.h"
#include "util/colours.h"
#include "util/text.h"

namespace host {

ListerConfig Config;
std::vector<std::string> IgnoreList;

namespace {

// An absent or unparsable word gives 0, and only the low eight bits are kept, so 300 becomes 44
// and -1 becomes 255.
uint8_t NextNumber(std::string& rest) {
    std::optional<int32_t> value = util::ParseWholeNumber(util::NextWord(rest));
    return static_cast<uint8_t>(value.value_or(0) & 0xFF);
}

// Without a highlight, only two numbers are read and hi keeps its default.
void ReadColour(Colour& colour, std::string& rest, bool withHighlight) {
    colour.fg = NextNumber(rest);
    colour.bg = NextNumber(rest);
    if (withHighlight) colour.hi = NextNumber(rest);
}

std::string WithoutLeadingBlanks(const std::string& text) {
    size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// Inserting at the lower bound keeps the list sorted by bytes, as binary_search needs, and a name
// already present is not added twice.
void AddIgnored(const std::string& name) {
    if (name.empty()) return;
    exec::ArenaScope inArena;
    auto at = std::lower_bound(IgnoreList.begin(), IgnoreList.end(), name);
    if (at == IgnoreList.end() || *at != name) IgnoreList.insert(at, name);
}

// withHighlight is true only for STATUS, TEXT and PROMPT, the entries that read a third number.
struct ColourKeyword {
    const char* keyword;
    Colour ListerConfig::*entry;
    bool withHighlight;
};

const ColourKeyword kColourKeywords[] = {
    {"STATUS", &ListerConfig::Status, true},      {"TOPTITLE", &ListerConfig::TopTitle, false},
    {"TOPAREA", &ListerConfig::TopArea, false},   {"TOPGROUP", &ListerConfig::TopGroup, false},
    {"TEXT", &ListerConfig::Text, true},          {"COMMENT", &ListerConfig::Comment, false},
    {"STOP", &ListerConfig::Stop, false},         {"FILENAME", &ListerConfig::FileName, false},
    {"USERUL", &ListerConfig::UserUl, false},     {"TAG", &ListerConfig::Tag, false},
    {"FILESIZE", &ListerConfig::FileSize, false}, {"FILEDATE", &ListerConfig::FileDate, false},
    {"NEWFILE", &ListerConfig::NewFile, false},   {"COUNTER", &ListerConfig::Counter, false},
    {"PASSWORD", &ListerConfig::Password, false}, {"FREE", &ListerConfig::Free, false},
    {"COST", &ListerConfig::Cost, false},         {"ULTEXT", &ListerConfig::UlText, false},
    {"UPLOADER", &ListerConfig::Uploader, false}, {"SELECTOR", &ListerConfig::Selector, false},
    {"AREA", &ListerConfig::Area, false},         {"PROMPT", &ListerConfig::Prompt, true},
    {"INPUT", &ListerConfig::Input, false},
};

}  // namespace

void ApplyConfigLine(std::string_view lineIn) {
    std::string asWritten = util::Cut(lineIn);
    // Lines starting with a semicolon, and blank lines, change nothing.
    if ((!asWritten.empty() && asWritten[0] == ';') || util::IsBlank(asWritten)) return;
    // SELFUPLOAD and CHATTER go back to asWritten so that their values keep their letter case.
    std::string rest = util::UpperCased(asWritten);
    std::string keyword = util::NextWord(rest);

    for (const ColourKeyword& k : kColourKeywords) {
        if (keyword == k.keyword) {
            ReadColour(Config.*(k.entry), rest, k.withHighlight);
            return;
        }
    }
    if (keyword == "LEFTMARGIN") {
        Config.LeftMargin = NextNumber(rest);
    } else if (keyword == "SHOWUPLOADER") {
        // SHOWUPLOADER and DISPAUTO are on only for YES, while SHOWGROUP, SHOWDL and
        // DISPLAYENDCREDITS are off only for NO, so a missing value leaves those three on.
        Config.ShowUploader = util::NextWord(rest) == "YES";
    } else if (keyword == "SHOWGROUP") {
        Config.ShowGroup = util::NextWord(rest) != "NO";
    } else if (keyword == "SHOWDL") {
        Config.ShowDl = util::NextWord(rest) != "NO";
    } else if (keyword == "IGNORE") {
        // The rest of the line, including any inner blanks, is one name.
        AddIgnored(WithoutLeadingBlanks(rest));
    } else if (keyword == "DISPDIR") {
        Config.DispDir = WithoutLeadingBlanks(rest);
        util::AddSeparator(Config.DispDir);
        Config.DispDirGiven = true;
    } else if (keyword == "DISPAUTO") {
        Config.DispAuto = util::NextWord(rest) == "YES";
    } else if (keyword == "SELFUPLOAD") {
        std::string text = asWritten;
        util::NextWord(text);
        Config.SelfUpload = util::Cut(WithoutLeadingBlanks(text), 30);
    } else if (keyword == "DEFAULTINPUT") {
        std::string value = util::NextWord(rest);
        // Any other value leaves the default scope unchanged.
        if (value == "AREA")
            Options.DefaultScope = Scope::CurrentArea;
        else if (value == "GROUP")
            Options.DefaultScope = Scope::Group;
        else if (value == "ALL")
            Options.DefaultScope = Scope::All;
    } else if (keyword == "CHATTER") {
        // Options and paths of a Linux program are case-sensitive: kept as written.
        std::string text = asWritten;
        util::NextWord(text);
        Config.Chatter = WithoutLeadingBlanks(text);
    } else if (keyword == "DISPLAYENDCREDITS") {
        Config.DisplayEndCredits = util::NextWord(rest) != "NO";
    } else if (keyword == "FILES.RA") {
        std::string value = WithoutLeadingBlanks(rest);
        // A blank value keeps the default file name.
        if (!util::IsBlank(value)) Config.FilesRaName = value;
    } else if (keyword == "FGROUPS.RA") {
        std::string value = WithoutLeadingBlanks(rest);
        if (!util::IsBlank(value)) Config.FGroupsRaName = value;
    }
}

bool IsIgnoredUploader(std::string_view name) {
    std::string upper = util::UpperCased(name);
    // A short list is scanned; a longer one is searched by halving, as it is sorted.
    if (IgnoreList.size() <= 10)
        return std::find(IgnoreList.begin(), IgnoreList.end(), upper) != IgnoreList.end();
    return std::binary_search(IgnoreList.begin(), IgnoreList.end(), upper);
}

void SetColours(uint8_t fg, uint8_t bg) {
    // With fg 14 and bg 1 this gives 14 + 16 = 30, and a foreground of 16 or more carries into the
    // background bits.
    door::CurrentAttribute() = static_cast<uint8_t>(fg + 16 * bg);
    util::SetLocalColours(fg, bg);
}

void SetBackground(uint8_t bg) {
    uint8_t& attr = door::CurrentAttribute();
    // The foreground nibble is kept. Background bits 0 to 2 go to bits 4 to 6 and bit 3 goes to
    // bit 7, so bg 9 on foreground 14 gives 0x9E.
    attr = static_cast<uint8_t>((attr & 0x0F) | ((bg & 7) << 4) | ((bg & 8) ? 0x80 : 0));
}

void SetForeground(uint8_t fg) {
    uint8_t& attr = door::CurrentAttribute();
    // The value is added rather than masked, so 0x1E with fg 3 gives 0x13, and an fg above 15
    // alters the background bits.
    attr = static_cast<uint8_t>((attr & 0xF0) + fg);
}

}  // namespace host
