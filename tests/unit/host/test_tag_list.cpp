/*
 * Covers host::Tags: loading TAGLIST.RA, optionally filtered by the names in BBSTAGFL.<node>, and
 * keeping entries sorted by area and then by name with duplicates refused. It also checks the
 * running counts and byte totals and the byte layout of a newly made entry. Each fixture test uses
 * node 2 and starts with an empty list and default Config.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/call.h"
#include "host/config.h"
#include "host/tag_list.h"
#include "tests/unit/host/host_fixtures.h"
#include "tests/unit/support.h"

namespace {

// BBSTAGFL.node: a header record and one record per name, 101 bytes each.
std::string BbsTagFile(const std::vector<std::string>& names) {
    std::string file(101, '\0');
    // The header record is zeros with the header text at offset 0.
    hostfix::PokeText(file, 0, "FDTAG201");
    for (const std::string& name : names) {
        // The bytes after each name are 0x7E, so only the length-prefixed name itself can match.
        std::string rec(101, '\x7E');
        hostfix::PokeText(rec, 0, name);
        file += rec;
    }
    return file;
}

// Flattens the entries to (area, name) pairs, in list order.
std::vector<std::pair<uint16_t, std::string>> Listed() {
    std::vector<std::pair<uint16_t, std::string>> out;
    for (const host::TaggedFile& t : host::Tags.Entries)
        out.emplace_back(host::TagArea(t), host::TagName(t));
    return out;
}

class TagList : public testsupport::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        host::Config = host::ListerConfig{};
        host::Tags = host::TagListState{};
        door::Call = door::CallInfo{};
        door::Call.node = 2;
    }
};

TEST_F(TagList, LoadsSortedWithoutDuplicatesAndCountsWhatItKeeps) {
    // The second ZED.ZIP duplicates the first and is dropped, and the 20 trailing bytes are too
    // short to be a record. 1000 + 2000 + 300 = 3300 are kept. The two entries made with 0x04 and
    // 0x44 count as free: 2000 + 300.
    WriteFile("TAGLIST.RA", hostfix::TagRecord("ZED.ZIP", 4, 1000) +
                                hostfix::TagRecord("ALPHA.ZIP", 4, 2000, 0x04) +
                                hostfix::TagRecord("ZED.ZIP", 4, 5000) +  // again: dropped
                                hostfix::TagRecord("LAST.ZIP", 2, 300, 0x44) +
                                std::string(20, '\x01'));  // a cut record at the end
    host::LoadTagList();
    using P = std::pair<uint16_t, std::string>;
    EXPECT_EQ(Listed(), (std::vector<P>{{2, "LAST.ZIP"}, {4, "ALPHA.ZIP"}, {4, "ZED.ZIP"}}));
    EXPECT_EQ(host::Tags.TaggedCount, 3);
    EXPECT_EQ(host::Tags.TaggedBytes, 3300);
    EXPECT_EQ(host::Tags.FreeTaggedCount, 2);
    EXPECT_EQ(host::Tags.FreeTaggedBytes, 2300);
    EXPECT_EQ(host::Tags.TaggedCost, 0);
    // Entries stay exactly as read: the first ZED.ZIP, its undefined bytes included.
    size_t at = 0;
    // IsTagged writes the matching index through its pointer argument.
    ASSERT_TRUE(host::IsTagged(4, "ZED.ZIP", &at));
    std::string first = hostfix::TagRecord("ZED.ZIP", 4, 1000);
    EXPECT_EQ(host::Tags.Entries[at].Record, util::Bytes(first.begin(), first.end()));
}

// Earlier tags past 2 GiB: the totals hold them as they are.
TEST_F(TagList, TotalsPastTwoGibibytesDoNotWrap) {
    // The totals are 64-bit, so sums past INT32_MAX do not wrap. The -5 file still counts as
    // tagged but adds 0 bytes.
    WriteFile("TAGLIST.RA", hostfix::TagRecord("A.ZIP", 1, 1000000000) +
                                hostfix::TagRecord("B.ZIP", 1, 1000000000, 0x04) +
                                hostfix::TagRecord("C.ZIP", 1, 2147483647) +
                                hostfix::TagRecord("D.ZIP", 1, 2147483647, 0x04) +
                                hostfix::TagRecord("E.ZIP", 1, -5));  // damaged: adds nothing
    host::LoadTagList();
    EXPECT_EQ(host::Tags.TaggedCount, 5);
    EXPECT_EQ(host::Tags.TaggedBytes, 2000000000 + 2 * int64_t{2147483647});
    EXPECT_EQ(host::Tags.FreeTaggedCount, 2);
    EXPECT_EQ(host::Tags.FreeTaggedBytes, 1000000000 + int64_t{2147483647});
    // Taking a tag away takes off what it added.
    size_t at = 0;
    ASSERT_TRUE(host::IsTagged(1, "D.ZIP", &at));
    // Removing D.ZIP's counting takes 2147483647 off both byte totals and one off the free count.
    host::UncountTag(host::Tags.Entries[at]);
    EXPECT_EQ(host::Tags.TaggedBytes, 2000000000 + int64_t{2147483647});
    EXPECT_EQ(host::Tags.FreeTaggedBytes, 1000000000);
    EXPECT_EQ(host::Tags.FreeTaggedCount, 1);
}

// KilobytesUp rounds up to whole 1024s: 1025 gives 2, and 3000000000 / 1024 = 2929687.5 gives
// 2929688. The INT64_MAX row must not overflow. CountedBytes turns every negative size into 0.
TEST(TagArithmetic, KilobytesRoundUpAndSizesBelowZeroCountNothing) {
    struct Case {
        int64_t bytes, kilobytes;
    } cases[] = {
        {0, 0},
        {1, 1},
        {1023, 1},
        {1024, 1},
        {1025, 2},
        {102400, 100},
        {102500, 101},
        {2147483647, 2097152},
        {2147483648, 2097152},
        {2147483649, 2097153},
        {3000000000, 2929688},
        {4294967296, 4194304},
        {int64_t{1} << 50, int64_t{1} << 40},
        {INT64_MAX, (INT64_MAX >> 10) + 1},
    };
    for (const Case& c : cases) EXPECT_EQ(host::KilobytesUp(c.bytes), c.kilobytes) << c.bytes;
    for (auto [size, counted] : {std::pair<int32_t, int64_t>{-1, 0},
                                 {INT32_MIN, 0},
                                 {0, 0},
                                 {1, 1},
                                 {INT32_MAX, INT32_MAX}})
        EXPECT_EQ(host::CountedBytes(size), counted) << size;
}

// Only names found in disp/BBSTAGFL.2 survive, compared with case, and the 50 loose bytes at the
// end are ignored. Totals cover only the kept entries: 100 + 400.
TEST_F(TagList, WithDispDirOnlyNamesInTheSecondTagFileAreKept) {
    host::Config.DispDirGiven = true;
    host::Config.DispDir = "disp/";
    WriteFile("TAGLIST.RA", hostfix::TagRecord("PROG.ZIP", 1, 100) +
                                hostfix::TagRecord("prog2.zip", 1, 200) +
                                hostfix::TagRecord("OTHER.ZIP", 3, 400, 0x04));
    WriteFile("disp/BBSTAGFL.2",
              BbsTagFile({"PROG.ZIP", "PROG2.ZIP", "OTHER.ZIP"}) + std::string(50, 'x'));
    host::LoadTagList();
    using P = std::pair<uint16_t, std::string>;
    // prog2.zip differs in case from PROG2.ZIP: dropped, and not counted.
    EXPECT_EQ(Listed(), (std::vector<P>{{1, "PROG.ZIP"}, {3, "OTHER.ZIP"}}));
    EXPECT_EQ(host::Tags.TaggedCount, 2);
    EXPECT_EQ(host::Tags.TaggedBytes, 500);
    EXPECT_EQ(host::Tags.FreeTaggedCount, 1);
    EXPECT_EQ(host::Tags.FreeTaggedBytes, 400);
}

// The second tag file is missing, so no name matches and every tag is dropped.
TEST_F(TagList, WithDispDirAndNoSecondTagFileEveryTagIsDropped) {
    host::Config.DispDirGiven = true;
    WriteFile("TAGLIST.RA", hostfix::TagRecord("PROG.ZIP", 1, 100));
    host::LoadTagList();
    EXPECT_TRUE(host::Tags.Entries.empty());
    EXPECT_EQ(host::Tags.TaggedCount, 0);
    EXPECT_EQ(host::Tags.TaggedBytes, 0);
}

// Areas compare as unsigned 16-bit values, so 40000 comes last. Names compare as unsigned bytes: a
// prefix sorts first, capitals come before lower case, and 0x81 sorts after 'a'.
TEST_F(TagList, OrderIsAreaThenNameBytes) {
    auto tag = [](const char* name, uint16_t area) {
        return host::MakeTaggedFile(name, "", 0, area, 0, 1, 0, 0, false);
    };
    for (auto [name, area] : std::vector<std::pair<const char*, uint16_t>>{{"ABC.ZIP", 40000},
                                                                           {"ABCD.ZIP", 2},
                                                                           {"ABC", 2},
                                                                           {"abc", 2},
                                                                           {"\x81X.ZIP", 2},
                                                                           {"ZZZ", 1}})
        EXPECT_TRUE(host::InsertTag(tag(name, area)));
    // The same area and name again is refused.
    EXPECT_FALSE(host::InsertTag(tag("ABC", 2)));
    using P = std::pair<uint16_t, std::string>;
    EXPECT_EQ(Listed(), (std::vector<P>{{1, "ZZZ"},
                                        {2, "ABC"},
                                        {2, "ABCD.ZIP"},
                                        {2, "abc"},
                                        {2, "\x81X.ZIP"},
                                        {40000, "ABC.ZIP"}}));
}

// Each name must be found at an index holding that name, and not in the next area or with a
// lower-case first letter.
TEST_F(TagList, IsTaggedFindsAnyEntryOfAHundredAndOnlyInItsArea) {
    for (int i = 0; i < 100; ++i)
        host::InsertTag(host::MakeTaggedFile(std::string("F") + std::to_string(i) + ".ZIP", "", 0,
                                             static_cast<uint16_t>(i % 7), 0, i, 0, 0, false));
    for (int i = 0; i < 100; ++i) {
        size_t at = 999;
        std::string name = "F" + std::to_string(i) + ".ZIP";
        ASSERT_TRUE(host::IsTagged(static_cast<uint16_t>(i % 7), name, &at)) << name;
        EXPECT_EQ(host::TagName(host::Tags.Entries[at]), name);
        EXPECT_FALSE(host::IsTagged(static_cast<uint16_t>(i % 7 + 1), name));
        EXPECT_FALSE(host::IsTagged(static_cast<uint16_t>(i % 7), "f" + name.substr(1)));
    }
    EXPECT_EQ(host::Tags.Entries.size(), 100u);
    size_t at = 0;
    ASSERT_TRUE(host::IsTagged(3, "F3.ZIP", &at));
    // Removing by index means the entry is no longer found.
    host::RemoveTagAt(at);
    EXPECT_FALSE(host::IsTagged(3, "F3.ZIP"));
    EXPECT_EQ(host::Tags.Entries.size(), 99u);
}

TEST_F(TagList, NewEntryLayout) {
    // The new record is 50 bytes long. The name is length-prefixed at 0, the password at 13, and
    // the attribute byte sits at 29. The area is at 30, and 0x2A654321 is stored low word first at
    // 38. A flag byte sits at 46, followed by three zero bytes.
    host::TaggedFile t =
        host::MakeTaggedFile("NEW.ZIP", "SESAME", 0x44, 513, 70, 123456, 0x2A654321, 7, true);
    std::string rec(t.Record.begin(), t.Record.end());
    ASSERT_EQ(rec.size(), 50u);
    EXPECT_EQ(rec.substr(0, 8), std::string("\x07NEW.ZIP"));
    EXPECT_EQ(rec.substr(13, 7), std::string("\x06SESAME"));
    EXPECT_EQ(static_cast<uint8_t>(rec[29]), 0x44);
    EXPECT_EQ(hostfix::Peek16(rec, 30), 513);
    EXPECT_EQ(hostfix::Peek16(rec, 32), 70);
    EXPECT_EQ(host::TagSize(t), 123456);
    EXPECT_EQ(hostfix::Peek16(rec, 38), 0x4321);
    EXPECT_EQ(hostfix::Peek16(rec, 40), 0x2A65);
    EXPECT_EQ(host::TagCost(t), 7);
    EXPECT_EQ(rec[46], 1);
    EXPECT_EQ(rec.substr(47), std::string(3, '\0'));
    EXPECT_TRUE(host::TagIsFree(t));
}

}  // namespace
