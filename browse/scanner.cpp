#include "browse/scanner.h"

#include <algorithm>
#include <array>

#include "browse/colours.h"
#include "browse/questions.h"
#include "browse/result_list.h"
#include "browse/search_rules.h"
#include "door/call.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "exec/arena.h"
#include "filebase/areas.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "util/text.h"

namespace browse {

ScannerState Scanner;

namespace {

// The spinner turns with every record, but is shown, the processing line names the area
// being read, and the keys are looked at, only this often: a look costs a screen update
// and a poll of the line, and a remote caller would otherwise be sent two characters for
// every record and a line for every area read (a search reads hundreds of areas a second).
constexpr uint64_t kLookIntervalMs = 50;
// Reading the clock costs more than testing a record, so it is read only every so many
// records, and with the first record of each area (an area may have waited long for its
// file).
constexpr uint32_t kRecordsPerClockRead = 32;
constexpr char kSpinner[] = {'\\', '|', '/', '-'};
constexpr uint8_t kProcessingColumn = 3;

// Fields of the header record that the filter reads.
constexpr size_t kName = 0;
constexpr size_t kSecondDate = 57;
constexpr size_t kFileDate = 61;
constexpr size_t kAttributes = 71;
constexpr size_t kKeywords = 88;
constexpr size_t kKeywordStep = 16;
constexpr size_t kKeywordFieldLength = 15;
constexpr size_t kDescriptionOffset = 170;

void DrawProcessingLine(const std::string& areaName) {
    const host::Colour& status = host::Config.Status;
    auto bottom = static_cast<uint8_t>(host::CallerScreenLength());
    door::MoveTo(1, bottom);
    Use(status);
    door::WriteText("   Processing (S to stop): ");
    UseHighlight(status);
    door::WriteText(areaName);
    Use(status);
    door::WriteText("   ");
    door::ClearToEol();
    door::MoveTo(kProcessingColumn, bottom);
    UseHighlight(status);
}

// Every waiting key is read; the last one decides whether the caller asked to stop.
void LookAtKeys() {
    if (!door::InputWaiting()) return;
    uint8_t last = 0;
    while (door::InputWaiting()) last = door::GetKey();
    if (last == 27 || last == 'S' || last == 's') Scanner.StopRequested = true;
}

// The processing line for the area being read (the current area).
void ShowProcessingLine() {
    DrawProcessingLine(filebase::AreaLists.Current.Record.Name);
    Scanner.shownPosition = Scanner.ScanPosition;
}

void ShowSpinner() {
    door::WriteText(std::string{'\b', kSpinner[Scanner.spinner - 1]});
}

// One record read; `now` shows the spinner and looks at the keys whatever the time;
// `areaStart`: the area's first record.
void TurnSpinner(bool now, bool areaStart) {
    Scanner.spinner = static_cast<uint8_t>(Scanner.spinner % 4 + 1);
    if (!now && !areaStart && ++Scanner.recordsUnlooked < kRecordsPerClockRead) return;
    Scanner.recordsUnlooked = 0;
    uint64_t ms = platform::clock::MonotonicMs();
    if (!now && ms - Scanner.lastLookMs < kLookIntervalMs) return;
    Scanner.lastLookMs = ms;
    if (Scanner.shownPosition != Scanner.ScanPosition) ShowProcessingLine();
    ShowSpinner();
    LookAtKeys();
}

bool AtOrAfter(uint32_t date, uint32_t cutOff) {
    return static_cast<int32_t>(date) >= static_cast<int32_t>(cutOff);
}

// Every byte upper-cased ("a" to "z" only), looked up rather than tested: the keyword
// search compares six fields of every record.
constexpr std::array<uint8_t, 256> kUpper = [] {
    std::array<uint8_t, 256> table{};
    for (size_t c = 0; c < table.size(); ++c)
        table[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return table;
}();

uint8_t Upper(uint8_t c) {
    return kUpper[c];
}

// A counted text field of the raw record, in place.
std::string_view Field(const util::Bytes& record, size_t offset, size_t max) {
    size_t length = std::min<size_t>(record[offset], max);
    return {reinterpret_cast<const char*>(record.data() + offset + 1), length};
}

// The filter of the search, read straight from the record: most records of a search are
// passed over, and need not be decoded.
bool Taken(const util::Bytes& record) {
    const host::StartOptions& o = host::Options;
    if (o.NewFilesSearch)
        return AtOrAfter(util::GetU32(record, kSecondDate), Search.NewFilesDate) ||
               AtOrAfter(util::GetU32(record, kFileDate), Search.NewFilesDate);
    if (o.FileNameSearch)
        return MatchesFileName(util::UpperCased(Field(record, kName, 12)), Search.NamePattern);
    if (o.KeywordSearch) return MatchesKeyword(record);
    return true;
}

void CloseAreaFiles() {
    if (Scanner.descriptionsOpen) filebase::CloseDescriptionFile(Scanner.descriptions);
    Scanner.descriptionsOpen = false;
    Scanner.descriptionsTried = false;
}

// Reads one area's header file; true when it yielded an entry. `firstLook`: the spinner is
// shown and the keys looked at with the first record. `anyRecord` tells whether the file
// held a record.
bool ScanArea(int32_t index, uint32_t lastCall, bool firstLook, bool& anyRecord) {
    anyRecord = false;
    const filebase::FileArea& area = filebase::AreaAt(static_cast<size_t>(index));
    filebase::HeaderFile header;
    if (!filebase::OpenHeaderFile(header, Scanner.directories, area.AreaNumber)) return false;
    Scanner.areaNumber = area.AreaNumber;
    bool firstOfArea = true;
    bool found = false;
    util::Bytes raw;
    while (filebase::NextFileRecord(header, raw)) {
        TurnSpinner(firstLook && !anyRecord, !anyRecord);
        anyRecord = true;
        if (raw[kAttributes] & filebase::kFileNeverListed) continue;
        if (!Taken(raw)) continue;
        filebase::FileRecord record = filebase::DecodeFileRecord(raw);
        util::UpperCaseInPlace(record.Name);
        bool isNew = AtOrAfter(record.SecondDate, lastCall) || AtOrAfter(record.FileDate, lastCall);
        {
            exec::ArenaScope inArena;
            ResultList.Entries.push_back(
                filebase::MakeFileEntry(record, static_cast<uint16_t>(index), isNew, firstOfArea));
        }
        firstOfArea = false;
        found = true;
    }
    CloseAreaFiles();
    return found;
}

}  // namespace

bool ContainsUpper(std::string_view text, std::string_view keyword) {
    if (keyword.empty()) return true;
    if (keyword.size() > text.size()) return false;
    const auto first = static_cast<uint8_t>(keyword[0]);
    for (size_t at = 0; at + keyword.size() <= text.size(); ++at) {
        if (Upper(static_cast<uint8_t>(text[at])) != first) continue;
        size_t k = 1;
        while (k < keyword.size() &&
               Upper(static_cast<uint8_t>(text[at + k])) == static_cast<uint8_t>(keyword[k]))
            ++k;
        if (k == keyword.size()) return true;
    }
    return false;
}

bool KeywordInLines(const std::vector<std::string>& lines, std::string_view keyword) {
    std::string joint;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (ContainsUpper(lines[k], keyword)) return true;
        if (k + 1 >= lines.size() || keyword.size() < 2) continue;
        // Only the end of this line and the start of the next can hold a match that runs
        // over the blank between them.
        std::string_view line = lines[k];
        size_t tail = std::min(line.size(), keyword.size() - 1);
        joint.assign(line.substr(line.size() - tail));
        joint += ' ';
        joint += std::string_view(lines[k + 1]).substr(0, keyword.size() - 1);
        if (ContainsUpper(joint, keyword)) return true;
    }
    return false;
}

bool MatchesKeyword(const util::Bytes& record) {
    const std::string& key = Search.Keyword;
    if (ContainsUpper(Field(record, kName, 12), key)) return true;
    for (size_t i = 0; i < 5; ++i)
        if (ContainsUpper(Field(record, kKeywords + i * kKeywordStep, kKeywordFieldLength), key))
            return true;
    if (!Scanner.descriptionsTried) {
        Scanner.descriptionsTried = true;
        Scanner.descriptionsOpen = filebase::OpenDescriptionFile(
            Scanner.descriptions, Scanner.directories, Scanner.areaNumber);
    }
    if (!Scanner.descriptionsOpen) return false;
    int32_t offset = util::GetS32(record, kDescriptionOffset);
    // Most descriptions cannot hold the keyword; only those that may are split into lines.
    if (!filebase::DescriptionMayContain(Scanner.descriptions, offset, key)) return false;
    filebase::DescriptionText text = filebase::ReadDescriptionLines(Scanner.descriptions, offset);
    return KeywordInLines(text.Lines, key);
}

void ScanNextArea() {
    if (Scanner.EndOfAreas) return;
    const size_t areaCount = filebase::AreaLists.Areas.size();
    if (static_cast<size_t>(Scanner.ScanPosition) >= areaCount) {
        Scanner.EndOfAreas = true;
        return;
    }
    auto column = static_cast<uint8_t>(platform::screen::WhereX());
    auto row = static_cast<uint8_t>(platform::screen::WhereY());
    uint8_t attribute = door::CurrentAttribute();
    uint32_t lastCall = ParseHostDate(host::HostUser.LastCallDate);
    filebase::OpenDatabaseDirectories(Scanner.directories, host::Options.FileBaseDirectory);
    bool found = false;
    bool firstArea = true;
    bool anyRecord = false;
    int32_t last = Scanner.ScanPosition;
    do {
        last = Scanner.ScanPosition;
        filebase::AreaLists.Current = filebase::AreaAt(static_cast<size_t>(last));
        // The caller sees at once that a scan runs; later areas are named as the spinner turns.
        if (firstArea) ShowProcessingLine();
        found = ScanArea(last, lastCall, firstArea, anyRecord);
        firstArea = false;
        ++Scanner.ScanPosition;
        if (static_cast<size_t>(Scanner.ScanPosition) >= areaCount) {
            Scanner.EndOfAreas = true;
            break;
        }
    } while (!found && !Scanner.StopRequested);
    filebase::CloseDatabaseDirectories(Scanner.directories);
    // The line is left naming the last area read, as if every area had been named.
    if (Scanner.shownPosition != last) {
        DrawProcessingLine(filebase::AreaLists.Current.Record.Name);
        Scanner.shownPosition = last;
        if (anyRecord) ShowSpinner();
    }
    door::MoveTo(column, row);
    door::CurrentAttribute() = attribute;
}

}  // namespace browse
