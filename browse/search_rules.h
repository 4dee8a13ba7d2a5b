// The rules of the searches that need no screen: name patterns and dates.
#pragma once

#include <cstdint>
#include <string_view>

namespace browse {

// True when the upper-case file name matches the pattern (which holds a "."): "?" takes
// any one character, "*" ends its part with a match; the name part before the name's dot
// may be longer than the pattern's.
bool MatchesFileName(std::string_view name, std::string_view pattern);

// Days before the month plus the day (a year divisible by 4 is a leap year).
int DayOfYear(int year, int month, int day);

// A DOS packed date and time (date in the high word).
uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second);

// The packed date and time of a host date MM-DD-YY at 00:00 (years 90 to 99 are 19xx,
// the others 20xx).
uint32_t ParseHostDate(std::string_view text);

struct Day {
    int year;
    int month;
    int day;
};
// The day daysBack days before the given day, stepping back month by month (February
// counted as 28 days).
Day DaysBefore(Day today, int daysBack);

// Days from an earlier day to a later one (negative when "earlier" is later).
int DaysBetween(Day earlier, Day later);

}  // namespace browse
