#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "browse/browser.h"
#include "browse/key_bar.h"
#include "browse/scanner.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "tests/unit/browse/browse_fixture.h"

namespace {

// The rooms of the bottom bars: the browse and search key bars up to a blank before the
// gauge, and the selection bar up to its three closing blanks.
constexpr size_t kBrowseRoom = 14;
constexpr size_t kSearchRoom = 17;
constexpr size_t kBarRoom = 30;

std::string Shown(const browse::TagCounts& c) {
    return c.count + c.words + c.amount + c.unit;
}

TEST(TagCounters, KilobytesWhileTheyFitThenMegabytesWithADecimalThenLargerUnits) {
    struct Case {
        int32_t count;
        int64_t bytes;
        size_t room;
        const char* shown;
    } cases[] = {
        {1, 0, kBrowseRoom, "1 files 0 KB"},
        {1, 1024, kBrowseRoom, "1 files 1 KB"},
        {3, 2049, kBrowseRoom, "3 files 3 KB"},
        {3, 999 * 1024, kBrowseRoom, "3 files 999 KB"},
        {3, 1198 * 1024, kBrowseRoom, "3 files 1.2 MB"},  // ran into the gauge
        {3, 10000 * 1024, kBrowseRoom, "3 files 9.8 MB"},
        {3, 1024 * 1024 + 1, kBrowseRoom, "3 files 1.1 MB"},  // rounded up, as the KB are
        {12, 1198 * 1024, kBrowseRoom, "12 files 2 MB"},      // no room for the decimal
        {3, 97 * 1024 * 1024 + 700000, kBrowseRoom, "3 files 98 MB"},
        {1, 2147483647, kBrowseRoom, "1 files 2.0 GB"},
        {1, 2147483648, kBrowseRoom, "1 files 2.0 GB"},
        {3, 3000000000, kBrowseRoom, "3 files 2.8 GB"},
        {40, 5 * (int64_t{1} << 40) + 1, kBrowseRoom, "40 files 6 TB"},
        {100000, 1, kBrowseRoom, "100000 files"},
        {INT32_MAX, INT64_MAX, kBrowseRoom, "2147483647"},
        {3, 1198 * 1024, kSearchRoom, "3 files 1198 KB"},
        {3, 10000 * 1024, kSearchRoom, "3 files 10000 KB"},
        {3, 2147483648, kSearchRoom, "3 files 2048.0 MB"},
        {3, 3000000000, kSearchRoom, "3 files 2861.1 MB"},
        {250, 3000000000, kSearchRoom, "250 files 2862 MB"},
        {3, 3000000000, kBarRoom, "3 files 2929688 KB"},
        {INT32_MAX, INT64_MAX, kBarRoom, "2147483647 files 8589934592 GB"},
        {2, -5, kBrowseRoom, "2 files 0 KB"},
    };
    for (const Case& c : cases) {
        browse::TagCounts counts = browse::FormatTagCounts(c.count, c.bytes, c.room);
        EXPECT_EQ(Shown(counts), c.shown) << c.bytes << " in " << c.room;
        EXPECT_LE(counts.Width(), c.room) << c.shown;
    }
}

class KeyBar : public browsetest::BrowseTest {
  protected:
    static std::string Bottom() { return Row(10); }
};

// The counters never reach the gauge: at least one blank stays before it.
TEST_F(KeyBar, CountersLeaveABlankBeforeTheGauge) {
    struct Case {
        bool search;
        int32_t count;
        int64_t bytes;
        const char* counters;  // from the end of the keys on
    } cases[] = {
        {false, 3, 2049, "Restart   3 files 3 KB"},
        {false, 3, 1198 * 1024, "Restart   3 files 1.2 MB"},
        {false, 3, 10000 * 1024, "Restart   3 files 9.8 MB"},
        {false, 3, 3000000000, "Restart   3 files 2.8 GB"},
        {true, 3, 10000 * 1024, "Next   3 files 10000 KB"},
        {true, 3, 3000000000, "Next   3 files 2861.1 MB"},
    };
    for (const Case& c : cases) {
        SetUp();
        ScreenLength(10);
        SearchKind(c.search ? 'S' : 0);
        browse::Scanner.EndOfAreas = true;  // the gauge is shown in a search as well
        host::Tags.TaggedCount = c.count;
        host::Tags.TaggedBytes = c.bytes;
        browse::DrawKeyBar();
        std::string row = Bottom();
        // Columns 43 to 66, then the blank and the gauge at column 68.
        std::string expected = c.counters;
        expected.resize(24, ' ');
        EXPECT_EQ(row.substr(42, 24), expected) << row;
        EXPECT_EQ(row.substr(66, 2), " [") << row;
        EXPECT_EQ(row.size(), 79u) << row;
        TearDown();
    }
}

}  // namespace
