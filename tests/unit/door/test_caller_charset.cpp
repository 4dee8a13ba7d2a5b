/*
 * Checks how cursor position reports are parsed and how the probe decides from two columns that
 * the caller's terminal is UTF-8. A report counts only at the start of the text and with both
 * numbers present. Its length covers that one report and nothing after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "door/caller_charset.h"

namespace {

TEST(CallerCharset, ReadsCursorPositionReports) {
    struct Case {
        std::string text;
        int column;  // 0: no report
        size_t length;
    };
    // For example, "\x1b[24;80Rx" gives column 80 and length 8, because the trailing x is not
    // consumed. A second report after the first is left unread, and a column of seven digits is
    // rejected.
    const Case cases[] = {
        {"\x1b[1;1R", 1, 6}, {"\x1b[24;80Rx", 80, 8}, {"\x1b[3;12R\x1b[3;13R", 12, 7},
        {"\x1b[3;12", 0, 0}, {"\x1b[;12R", 0, 0},     {"\x1b[3R", 0, 0},
        {"\x1b[A", 0, 0},    {"x\x1b[1;1R", 0, 0},    {"\x1b[1;1234567R", 0, 0},
    };
    for (const Case& c : cases) {
        std::optional<door::CursorReport> report = door::ParseCursorReport(c.text);
        if (c.column == 0) {
            // substr(1) drops the escape byte so that the failure message stays printable.
            EXPECT_FALSE(report) << c.text.substr(1);
            continue;
        }
        ASSERT_TRUE(report) << c.text.substr(1);
        EXPECT_EQ(report->column, c.column);
        EXPECT_EQ(report->length, c.length);
    }
}

// In these cases, only an advance of exactly one column, from 1 to 2, means UTF-8.
TEST(CallerCharset, OneColumnOnMeansUtf8) {
    EXPECT_TRUE(door::ProbeSaysUtf8(1, 2));
    EXPECT_FALSE(door::ProbeSaysUtf8(1, 3));
    EXPECT_FALSE(door::ProbeSaysUtf8(5, 5));
}

}  // namespace
