/*
 * Table checks of the helpers in search_rules: file-name pattern matching, day of year, parsing a
 * host date into a packed DOS date and time, stepping days back and counting the days between two
 * dates.
 */
#include <gtest/gtest.h>

#include "browse/search_rules.h"

namespace {

TEST(MatchesFileName, Table) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"ZIPTOOL.EXE", "ZIP.*", true}, {"ZIP.ZIP", "ZIP.*", true},
        {"UNZIP.EXE", "ZIP.*", false},  {"FILE.ZIP", "*.ZIP", true},
        {"FILE.ZI", "*.ZIP", true},     {"FILE.ZIPX", "*.ZIP", false},
        {"FILE.ZIP", "*.ZI", false},    {"ABC.TXT", "A?C.*", true},
        {"AXC.DOC", "A?C.*", true},     {"ABD.TXT", "A?C.*", false},
        {"ABCDEF.ZIP", "ABC.*", true},  {"AB.ZIP", "ABCD.*", false},
        {"README", "*.*", true},        {"README", "*.TXT", false},
        {"file.zip", "*.ZIP", true},    {"FILE.ZIP", "*.z?p", true},
        {"FILE.ZIP", "FILE", false},  // no dot: never a match
    };
    // As the table shows, a pattern's name part may be shorter than the name but not longer, its
    // extension may be longer than the name's but not shorter, ? stands for any one character and
    // case is ignored.
    for (const Case& c : cases)
        EXPECT_EQ(browse::MatchesFileName(c.name, c.pattern), c.match)
            << c.name << " " << c.pattern;
}

TEST(DayOfYear, OrdinaryAndLeapYears) {
    EXPECT_EQ(browse::DayOfYear(1997, 1, 1), 1);
    // The 31 days of January, 28 of February and 5 make 64; a leap year adds one.
    EXPECT_EQ(browse::DayOfYear(1997, 3, 5), 64);
    EXPECT_EQ(browse::DayOfYear(1996, 3, 5), 65);
    EXPECT_EQ(browse::DayOfYear(2026, 12, 31), 365);
}

TEST(ParseHostDate, CenturyWindowAndPacking) {
    EXPECT_EQ(browse::ParseHostDate("01-15-95"), browse::PackDosDateTime(1995, 1, 15, 0, 0, 0));
    // Two-digit year 89 lands in the 2000s and 95 in the 1900s, so the window's pivot lies between
    // them.
    EXPECT_EQ(browse::ParseHostDate("12-31-89"), browse::PackDosDateTime(2089, 12, 31, 0, 0, 0));
    // Year 1995: (15 << 9) | (1 << 5) | 15 in the high word.
    EXPECT_EQ(browse::ParseHostDate("01-15-95") >> 16, (15u << 9) | (1u << 5) | 15u);
}

TEST(DaysBefore, StepsBackMonthByMonth) {
    struct Case {
        browse::Day today;
        int back;
        browse::Day expected;
    } cases[] = {
        {{1997, 3, 5}, 10, {1997, 2, 23}},  // February counted as 28 days
        {{1996, 3, 5}, 10, {1996, 2, 23}},  // also in a leap year
        {{1997, 3, 5}, 0, {1997, 3, 5}},    {{1997, 1, 10}, 15, {1996, 12, 26}},
        {{1997, 5, 1}, 1, {1997, 4, 30}},   {{1997, 8, 1}, 1, {1997, 7, 31}},
        {{1997, 3, 1}, 400, {1996, 1, 25}},
    };
    // From March 5th, 10 back gives 5 - 10 = -5, plus February's 28 = 23. From January 10th, 15
    // back gives -5 + 31 = December 26th. 400 days is a 365-day year and then 35 more, which ends
    // on January 25th.
    for (const Case& c : cases) {
        browse::Day d = browse::DaysBefore(c.today, c.back);
        EXPECT_EQ(d.year, c.expected.year) << c.back;
        EXPECT_EQ(d.month, c.expected.month) << c.back;
        EXPECT_EQ(d.day, c.expected.day) << c.back;
    }
}

TEST(DaysBetween, AcrossYears) {
    EXPECT_EQ(browse::DaysBetween({2026, 12, 1}, {2026, 12, 12}), 11);
    EXPECT_EQ(browse::DaysBetween({2025, 12, 31}, {2026, 1, 2}), 2);
    // Unlike DaysBefore, this counts February 29th of a leap year: February 28th to March 1st is 2
    // days.
    EXPECT_EQ(browse::DaysBetween({2024, 2, 28}, {2024, 3, 1}), 2);
    EXPECT_EQ(browse::DaysBetween({2026, 12, 12}, {2026, 12, 12}), 0);
}

}  // namespace
