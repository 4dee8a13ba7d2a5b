/*
 * Holds the search rules that need no screen: file-name patterns, DOS date packing, the host's
 * MM-DD-YY dates and day arithmetic. The functions share no state; ParseHostDate reads its fields
 * through TwoDigits and packs them with PackDosDateTime, and DaysBetween subtracts two DayNumber
 * values.
 */
#include "browse/search_rules.h"

#include <string>

#include "util/text.h"

namespace browse {
namespace {

// Days before each month, row 0 for common years and row 1 for leap years; index 12 is the year's
// length.
constexpr int kDaysBefore[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

bool IsLeap(int year) {
    return year % 4 == 0;
}

int TwoDigits(std::string_view text, size_t at) {
    // A field past the end, or one that is not a number, reads as 0: "12-31" gives year 2000.
    if (at + 2 > text.size()) return 0;
    std::optional<int32_t> v = util::ParseWholeNumber(text.substr(at, 2));
    return v ? *v : 0;
}

// Whole days since a fixed day, for differences across years.
int64_t DayNumber(Day d) {
    // Days from 1 March of year 0 (civil calendar), so that leap days fall at the end.
    int y = d.year - (d.month <= 2 ? 1 : 0);
    // March is month 0, so 1 March 2000 gives y 2000, m 0, era 5, yoe 0, doy 0 and day number
    // 730485.
    int m = d.month <= 2 ? d.month + 9 : d.month - 3;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * m + 2) / 5 + d.day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

}  // namespace

bool MatchesFileName(std::string_view nameIn, std::string_view patternIn) {
    std::string name = util::UpperCased(nameIn);
    std::string pattern = util::UpperCased(patternIn);
    size_t d = pattern.find('.');
    if (d == std::string::npos) return false;
    size_t e = name.find('.');
    // Positions below count from 0; "no dot" puts the extension at the name's start.
    for (size_t j = 0; j < d; ++j) {
        if (pattern[j] == '*') break;
        if (pattern[j] == '?') continue;
        // Only the pattern's name part is compared, so "AB.*" matches "ABC.TXT" but not "A.TXT".
        if (j >= name.size() || pattern[j] != name[j]) return false;
    }
    size_t j = d + 1;
    size_t i = e == std::string::npos ? 0 : e + 1;
    for (;;) {
        if (j >= pattern.size()) return false;
        if (pattern[j] == '*') return true;
        if (pattern[j] != '?' && (i >= name.size() || pattern[j] != name[i])) return false;
        ++j;
        ++i;
        // The name running out first accepts, so "X.TXT" matches "X.T"; the pattern running out
        // first rejects, so "X.T" does not match "X.TXT".
        if (i >= name.size()) return true;
    }
}

int DayOfYear(int year, int month, int day) {
    if (month < 1 || month > 12) return day;
    return kDaysBefore[IsLeap(year) ? 1 : 0][month - 1] + day;
}

uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
    // Year from 1980 in bits 9-15, month in 5-8, day in 0-4; out-of-range values are masked, not
    // rejected.
    uint32_t date =
        static_cast<uint32_t>(((year - 1980) & 0x7F) << 9 | (month & 0x0F) << 5 | (day & 0x1F));
    uint32_t time =
        static_cast<uint32_t>((hour & 0x1F) << 11 | (minute & 0x3F) << 5 | ((second / 2) & 0x1F));
    return date << 16 | time;
}

uint32_t ParseHostDate(std::string_view text) {
    int month = TwoDigits(text, 0);
    int day = TwoDigits(text, 3);
    int y = TwoDigits(text, 6);
    // "03-15-24" gives 15 March 2024; second 1 halves to 0 in the packed time.
    int year = y >= 90 ? 1900 + y : 2000 + y;
    return PackDosDateTime(year, month, day, 0, 0, 1);
}

Day DaysBefore(Day today, int daysBack) {
    Day d = today;
    // 5 March back 10 days gives day -5; March adds February's 28, giving 23 February.
    d.day -= daysBack;
    while (d.day < 1) {
        switch (d.month) {
            case 1:
                d.month = 12;
                d.year -= 1;
                d.day += 31;
                // January moves straight into December of the year before, so the month decrement
                // below is skipped.
                continue;
            case 2:
            case 4:
            case 6:
            case 8:
            case 9:
            case 11:
                d.day += 31;
                break;
            case 3:
                d.day += 28;
                break;
            default:
                d.day += 30;
                break;
        }
        d.month -= 1;
    }
    return d;
}

int DaysBetween(Day earlier, Day later) {
    return static_cast<int>(DayNumber(later) - DayNumber(earlier));
}

}  // namespace browse
