/*
 * Asks the caller the question of the chosen search and then the scope, and stores the answers in
 * Search and the host options. Each Ask* function draws its screen from the configured screen
 * file, reads an edited answer and turns it into a setting through the pure rule functions. It
 * then calls AskScope with the row below that screen. Escape at any question ends the program.
 */
#include "browse/questions.h"

#include "browse/colours.h"
#include "browse/edit_field.h"
#include "browse/key_reader.h"
#include "browse/status_line.h"
#include "door/display_file.h"
#include "door/terminal.h"
#include "host/config.h"
#include "host/exit_codes.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "platform/clock.h"
#include "platform/exit.h"
#include "util/text.h"

namespace browse {

// Filled by the question functions below. AskScope sets only CurrentAreaOnly here; the group limit
// goes to the host options.
SearchSettings Search;

namespace {

// Selectors of the screens in the configured screen file, one for each search question.
constexpr int16_t kDaysScreen = 1;
constexpr int16_t kFileNameScreen = 2;
constexpr int16_t kKeywordScreen = 3;
// Rows at which the scope question is drawn under each question's screen.
constexpr uint8_t kDaysScopeRow = 11;
constexpr uint8_t kFileNameScopeRow = 16;
constexpr uint8_t kKeywordScopeRow = 11;
// The first year a packed DOS date can hold, and the earliest year a cut-off may have.
constexpr int kFirstDosYear = 1980;

Day Today() {
    platform::clock::DateTime now = platform::clock::Now();
    return {now.year, now.month, now.day};
}

// The question's screen: the text of its selector and an empty line under it.
void QuestionScreen(int16_t selector) {
    Use(host::Config.Prompt);
    door::ClearScreen();
    door::ShowDisplayFile(host::Config.ScreenFile, selector);
    DrawStatusLine(true);
    door::WriteLine("");
}

// The prompt at column 1 of the current row, then the field at the column given. Escape
// ends the program without handing anything back.
std::string Ask(std::string_view prompt, uint8_t fieldColumn, std::string answer, size_t capacity) {
    Use(host::Config.Prompt);
    door::MoveToColumn(1);
    door::WriteText(prompt);
    // A longer answer given before must not stay behind the new one.
    door::ClearToEol();
    door::MoveToColumn(fieldColumn);
    Use(host::Config.Input);
    if (EditField(answer, capacity) == kFieldEscaped)
        platform::exitpath::EndProgram(host::kExitNormal);
    return answer;
}

}  // namespace

// The high 16 bits hold the DOS date: years since 1980 in bits 9 to 15, the month in bits 5 to 8
// and the day in bits 0 to 4. For example, 5 March 1997 is 17<<9 | 3<<5 | 5. A month of 0 or above
// 12, or a day of 0, gives 0 days.
int DefaultDaysBack(Day today, std::string_view lastCall) {
    uint32_t packed = ParseHostDate(lastCall);
    uint32_t date = packed >> 16;
    Day last{static_cast<int>(date >> 9) + kFirstDosYear, static_cast<int>((date >> 5) & 0x0F),
             static_cast<int>(date & 0x1F)};
    if (last.month < 1 || last.month > 12 || last.day < 1 || last.day > 31) return 0;
    int days = DaysBetween(last, today);
    return days < 0 ? 0 : days;
}

// Anything other than a whole number from 0 to 65535, such as "70000" or "-1", gives nothing, so
// AskDaysBack asks again.
std::optional<uint16_t> DaysAnswer(std::string_view answer) {
    std::optional<int32_t> value = util::ParseWholeNumber(answer);
    if (!value || *value < 0 || *value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(*value);
}

// A day before 1980 cannot be packed, so it is clamped to 1 January 1980. The time part is always
// midnight.
uint32_t NewFilesCutOff(Day today, uint16_t daysBack) {
    Day day = DaysBefore(today, daysBack);
    if (day.year < kFirstDosYear) day = {kFirstDosYear, 1, 1};
    return PackDosDateTime(day.year, day.month, day.day, 0, 0, 0);
}

// Examples: "readme" gives "README.*". A 13-character name without a dot is cut to 10 characters
// before ".*" is added, making 12. An empty answer gives ".*".
std::string NamePatternFrom(std::string_view answer) {
    std::string pattern = util::UpperCased(answer);
    if (pattern.find('.') == std::string::npos) {
        // The dot that makes it a pattern is kept; the name part gives way.
        if (pattern.size() > kNamePatternLength - 2) pattern.resize(kNamePatternLength - 2);
        pattern += ".*";
    }
    return util::Cut(pattern, kNamePatternLength);
}

// When none of the three options is set, nothing is asked and Search keeps its earlier values.
void AskSearchQuestion() {
    if (host::Options.NewFilesSearch)
        AskDaysBack();
    else if (host::Options.FileNameSearch)
        AskFileName();
    else if (host::Options.KeywordSearch)
        AskKeyword();
}

void AskDaysBack() {
    Day today = Today();
    std::string fallback = std::to_string(DefaultDaysBack(today, host::HostUser.LastCallDate));
    QuestionScreen(kDaysScreen);
    std::optional<uint16_t> days;
    // Each retry starts again from the default number of days, not from the rejected answer.
    while (!days)
        days = DaysAnswer(Ask("Search for how many days back: ", 32, fallback, kDaysFieldLength));
    Search.DaysBack = *days;
    Search.NewFilesDate = NewFilesCutOff(today, *days);
    AskScope(kDaysScopeRow);
}

void AskFileName() {
    QuestionScreen(kFileNameScreen);
    std::string answer =
        Ask("Search for file name (Wild cards allowed):", 44, "", kNamePatternLength);
    // There is no retry here: any answer, including an empty one, becomes a pattern.
    Search.NamePattern = NamePatternFrom(answer);
    AskScope(kFileNameScopeRow);
}

void AskKeyword() {
    QuestionScreen(kKeywordScreen);
    std::string answer =
        Ask("Search for keyword (Wild cards are not allowed):", 50, "", kKeywordLength);
    // Any answer is kept, including an empty one; only its case changes.
    Search.Keyword = util::UpperCased(answer);
    AskScope(kKeywordScopeRow);
}

void AskScope(uint8_t row) {
    using host::Scope;
    Scope scope = Scope::None;
    // The command line settles the scope first: without the question it means all areas, otherwise
    // a preset scope is used if given, and only then is the caller asked.
    if (host::Options.NoScopeQuestion) {
        scope = Scope::All;
    } else if (host::Options.PresetScope != Scope::None) {
        scope = host::Options.PresetScope;
    } else {
        const host::Colour& prompt = host::Config.Prompt;
        door::MoveTo(1, row);
        auto text = [&](const char* s) {
            Use(prompt);
            door::WriteText(s);
        };
        auto letter = [&](const char* s) {
            UseHighlight(prompt);
            door::WriteText(s);
        };
        text("Search in: [");
        letter("C");
        text("] Current area  [");
        letter("G");
        text("] current Group");
        if (!host::Options.GroupOptionGiven) {
            text("  [");
            letter("A");
            text("] All file areas? ");
        }
        // WaitForKey has already upper-cased letters, so c, g and a work too. Enter takes the
        // default scope only when one is set, and any other key rings the bell.
        while (scope == Scope::None) {
            WaitForKey(false);
            KeyCode key = KeyReader.LastKey;
            if (key == kKeyEscape) platform::exitpath::EndProgram(host::kExitNormal);
            if (key == 'C')
                scope = Scope::CurrentArea;
            else if (key == 'G')
                scope = Scope::Group;
            else if (key == 'A' && !host::Options.GroupOptionGiven)
                scope = Scope::All;
            else if (key == kKeyEnter && host::Options.DefaultScope != Scope::None)
                scope = host::Options.DefaultScope;
            else
                door::WriteText("\a");
        }
    }
    // Choosing all areas leaves both flags false.
    Search.CurrentAreaOnly = scope == Scope::CurrentArea;
    host::Options.LimitToGroup = scope == Scope::Group;
}

}  // namespace browse
