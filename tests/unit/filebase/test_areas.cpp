/*
 * Tests of how file areas and groups are read from FILES.RA, FGROUPS.RA and FILES.RDX, and of
 * which areas a caller may list or download from. Each test writes the record files byte for byte
 * through the fbfix fixtures, loads them through LoadGroupList, LoadAreaList or LoadAreasForCall,
 * and inspects the global AreaLists. WriteGroups also loads the group list, which area access
 * depends on, so the tests write groups before they load areas. The death tests load inside
 * EXPECT_EXIT with PrintScreen registered as an exit step, so the screen text reaches stderr,
 * where the expected message is matched.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filebase/area_scope.h"
#include "filebase/areas.h"
#include "filebase/database.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "platform/exit.h"
#include "tests/unit/filebase/filebase_fixtures.h"
#include "tests/unit/support.h"

namespace {

using fbfix::Access;
using fbfix::Area;

void PrintScreen() {
    std::fprintf(stderr, "%s\n", testsupport::ScreenText().c_str());
}

// An access block that needs only a security level and no flags.
Access Level(uint16_t level) {
    Access a;
    a.level = level;
    return a;
}

class Areas : public testsupport::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        testsupport::ResetScreenAndClock();
        host::Options = host::StartOptions{};
        filebase::AreaLists = filebase::AreaState{};
        caller_.Security = 20;
        // Flag n of a set is bit n - 1 of its byte: 0x05 sets bits 0 and 2, and 0x80 sets bit 7.
        caller_.Flags = {0x05, 0x00, 0x00, 0x80};  // A1, A3 and D8
    }
    void WriteAreas(const std::vector<Area>& areas) {
        std::string file;
        for (const Area& a : areas) file += fbfix::AreaRecord(a);
        WriteFile("FILES.RA", file);
    }
    void WriteGroups(const std::vector<std::string>& records) {
        std::string file;
        for (const std::string& r : records) file += r;
        WriteFile("FGROUPS.RA", file);
        filebase::LoadGroupList("FGROUPS.RA");
    }
    // Entry i holds the record number of host area i + 1; {1, 2, 3, 4, 12} sends area 5 to record
    // 12.
    void WriteRdx(const std::vector<uint16_t>& numbers) {
        std::string file(numbers.size() * 2, '\0');
        for (size_t i = 0; i < numbers.size(); ++i) fbfix::Poke16(file, 2 * i, numbers[i]);
        WriteFile("FILES.RDX", file);
    }
    filebase::AreaListRequest Single(uint16_t area) {
        filebase::AreaListRequest r;
        r.SingleArea = true;
        r.AreaNumber = area;
        r.Caller = caller_;
        return r;
    }
    filebase::AreaListRequest Several() {
        // A search with AreaNumber 1 as the current area, used by the LimitToGroup cases.
        filebase::AreaListRequest r = Single(1);
        r.SingleArea = false;
        return r;
    }
    std::vector<uint16_t> Numbers() {
        std::vector<uint16_t> numbers;
        for (const auto& a : filebase::AreaLists.Areas) numbers.push_back(a.AreaNumber);
        return numbers;
    }

    filebase::CallerAccess caller_;
};

using AreasDeathTest = Areas;

TEST_F(Areas, FlagTest) {
    struct Case {
        std::array<uint8_t, 4> have, haveNot;
        bool passes;
    };
    // Every bit in have must be held, and no bit in haveNot may be held. With have 0x03 against
    // the caller's 0x05, bit 1 (A2) is missing and the test fails. With haveNot {0x02, 0xFF, 0xFF,
    // 0x7F}, every AND with {0x05, 0, 0, 0x80} is 0 and it passes.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, true},              // all zero: never rejects
        {{0x01, 0, 0, 0}, {0, 0, 0, 0}, true},           // A1 held
        {{0x05, 0, 0, 0}, {0, 0, 0, 0}, true},           // A1 and A3 held
        {{0x03, 0, 0, 0}, {0, 0, 0, 0}, false},          // A2 missing
        {{0, 0, 0, 0x80}, {0, 0, 0, 0}, true},           // D8 held
        {{0, 0x01, 0, 0}, {0, 0, 0, 0}, false},          // B1 missing
        {{0, 0, 0, 0}, {0x04, 0, 0, 0}, false},          // A3 forbidden
        {{0, 0, 0, 0}, {0x02, 0xFF, 0xFF, 0x7F}, true},  // nothing held is forbidden
        {{0x01, 0, 0, 0}, {0, 0, 0, 0x80}, false},       // D8 forbidden
    };
    for (const Case& c : cases) {
        filebase::AccessBlock block;
        block.MustHave = c.have;
        block.MustNotHave = c.haveNot;
        EXPECT_EQ(filebase::FlagTestPasses(block, caller_.Flags), c.passes)
            << int(c.have[0]) << " " << int(c.haveNot[0]);
    }
}

TEST_F(Areas, AccessThroughTheAreaAndItsGroup) {
    Access lowA3;  // level 10, needs A3
    lowA3.level = 10;
    lowA3.have[0] = 0x04;
    Access needsB1 = Level(5);
    needsB1.have[1] = 0x01;
    WriteGroups({fbfix::GroupRecord(1, "Open", Level(5)), fbfix::GroupRecord(2, "High", Level(50)),
                 fbfix::GroupRecord(3, "Flagged", needsB1), fbfix::GroupRecord(4, "A3", lowA3)});

    struct Case {
        const char* what;
        uint16_t group;
        Access list, download;
        bool mayList, mayDownload;
    };
    Access listNeedsA2 = Level(5);
    listNeedsA2.have[0] = 0x02;
    Access downloadForbidsD8 = Level(5);
    downloadForbidsD8.haveNot[3] = 0x80;
    // Listing needs both the area's list access and its group's access, and a group number past
    // the group list counts as no access. Download follows the area's download block alone, even
    // where the group refuses.
    const Case cases[] = {
        {"no group", 0, Level(20), Level(20), true, true},
        {"list level too high", 0, Level(21), Level(5), false, true},
        {"download level too high", 1, Level(5), Level(21), true, false},
        {"group level too high", 2, Level(5), Level(5), false, true},
        {"group flags not held", 3, Level(5), Level(5), false, true},
        {"group flags held", 4, Level(5), Level(5), true, true},
        {"list flags not held", 1, listNeedsA2, Level(5), false, true},
        {"download flags forbid", 1, Level(5), downloadForbidsD8, true, false},
        {"group beyond the group list", 5, Level(5), Level(5), false, true},
    };
    for (const Case& c : cases) {
        Area a;
        a.group = c.group;
        a.list = c.list;
        a.download = c.download;
        std::string raw = fbfix::AreaRecord(a);
        filebase::AreaAccess access = filebase::CheckAreaAccess(
            filebase::DecodeAreaRecord(util::Bytes(raw.begin(), raw.end())), caller_);
        EXPECT_EQ(access.MayList, c.mayList) << c.what;
        EXPECT_EQ(access.MayDownload, c.mayDownload) << c.what;
    }
}

TEST_F(Areas, SingleAreaWithoutRdxFindsGroupsByPosition) {
    // Group number 9 stands first; without FILES.RDX area group 1 is the first record.
    WriteGroups({fbfix::GroupRecord(9, "Nine", Level(5)), fbfix::GroupRecord(1, "One", Level(99))});
    Area first, second;
    first.name = "First";
    second.name = "Second";
    second.group = 1;
    second.cost = 5;
    second.attributes = 0x13;
    second.dir = "C:\\FILES\\TWO\\";
    second.further = {7, 8, 9};
    WriteAreas({first, second});
    ASSERT_TRUE(filebase::LoadAreaList(Single(2)));
    EXPECT_FALSE(filebase::AreaLists.RdxRead);
    ASSERT_EQ(Numbers(), std::vector<uint16_t>{2});
    // The loaded area takes number 2 from the request; attributes 0x13 are read as free and
    // without the tag flag.
    const filebase::FileArea& area = filebase::AreaAt(0);
    EXPECT_EQ(area.Record.Name, "Second");
    EXPECT_EQ(area.Record.Directory, "C:\\FILES\\TWO\\");
    EXPECT_EQ(area.Record.DefaultCost, 5);
    EXPECT_EQ(area.Record.FurtherGroups, (std::array<uint16_t, 3>{7, 8, 9}));
    EXPECT_TRUE(filebase::AreaIsFree(area));
    EXPECT_FALSE(filebase::AreaTagFlag(area));
    EXPECT_EQ(area.Record.Raw.size(), 168u);
    EXPECT_EQ(filebase::AreaLists.Current.AreaNumber, 2);
    EXPECT_EQ(filebase::GroupAt(0).Name, "Nine");
}

TEST_F(Areas, SingleAreaThroughRdxLoadsTheRecordItNames) {
    // Host area 5 is record 12; groups are then found by number.
    std::vector<Area> areas(12);
    for (size_t i = 0; i < areas.size(); ++i) areas[i].name = "Area " + std::to_string(i + 1);
    areas[11].group = 9;
    WriteAreas(areas);
    WriteRdx({1, 2, 3, 4, 12});
    WriteGroups({fbfix::GroupRecord(1, "One", Level(99)), fbfix::GroupRecord(9, "Nine", Level(5))});
    // Area 5 goes through entry 5 of the index to record 12, which becomes the AreaNumber and
    // names the header file FDB12.HDR.
    ASSERT_TRUE(filebase::LoadAreaList(Single(5)));
    EXPECT_TRUE(filebase::AreaLists.RdxRead);
    EXPECT_EQ(filebase::AreaAt(0).Record.Name, "Area 12");
    EXPECT_EQ(filebase::AreaAt(0).AreaNumber, 12);
    EXPECT_EQ(filebase::HeaderFilePath("C:\\BBS\\FDB\\", filebase::AreaAt(0).AreaNumber),
              "C:\\BBS\\FDB\\HDR\\FDB12.HDR");

    // An area beyond FILES.RDX is taken as it is, with groups by position again.
    areas[5].group = 2;
    WriteAreas(areas);
    WriteRdx({1});
    // Area 6 lies past the one-entry index, so record 6 is read directly and RdxRead is false.
    ASSERT_TRUE(filebase::LoadAreaList(Single(6)));
    EXPECT_FALSE(filebase::AreaLists.RdxRead);
    EXPECT_EQ(filebase::AreaAt(0).AreaNumber, 6);
}

TEST_F(Areas, TaggingFollowsTheSingleAreasDownloadAccess) {
    WriteGroups({});
    Area open, closed;
    closed.download = Level(50);
    WriteAreas({open, closed});
    host::HostUser = host::HostUserRecord{};
    host::HostUser.Security = 20;
    // Area 2's download level 50 is above the caller's 20, so loading it alone turns tagging off.
    for (auto [area, tagging] : {std::pair{1, true}, {2, false}}) {
        host::Options.TaggingAllowed = true;
        host::Options.StartArea = static_cast<uint16_t>(area);
        ASSERT_TRUE(filebase::LoadAreasForCall(false));
        EXPECT_EQ(host::Options.TaggingAllowed, tagging) << area;
    }
    // A search over all areas leaves tagging to each area's own access.
    host::Options.SearchActive = host::Options.KeywordSearch = true;
    host::Options.TaggingAllowed = true;
    ASSERT_TRUE(filebase::LoadAreasForCall(false));
    EXPECT_EQ(Numbers(), (std::vector<uint16_t>{1, 2}));
    EXPECT_TRUE(host::Options.TaggingAllowed);
    EXPECT_FALSE(filebase::AreaAt(1).MayDownload);
}

TEST_F(Areas, SeveralAreasSkipBlankHiddenAndNotNewAreas) {
    WriteGroups({fbfix::GroupRecord(1, "One", Level(5))});
    Area normal, blank, hidden, notNew, free;
    blank.name = "   ";
    hidden.list = Level(99);
    notNew.attributes = 0x10;
    free.attributes = 0x11;
    WriteAreas({normal, blank, hidden, notNew, free});
    std::string files = ReadFile("FILES.RA");
    // The trailing 100 zero bytes are shorter than a 168-byte record; a search passes over them,
    // unlike the single-area load in AnAreaRecordCutShortIsAReadFailure.
    WriteFile("FILES.RA", files + std::string(100, '\0'));  // a cut record at the end

    filebase::AreaListRequest r = Several();
    ASSERT_TRUE(filebase::LoadAreaList(r));
    // The blank-named area 2 and area 3 (list level 99) drop out. Area 4 (attributes 0x10) drops
    // out only once NewFilesOnly is set.
    EXPECT_EQ(Numbers(), (std::vector<uint16_t>{1, 4, 5}));
    r.NewFilesOnly = true;
    ASSERT_TRUE(filebase::LoadAreaList(r));
    EXPECT_EQ(Numbers(), (std::vector<uint16_t>{1, 5}));
}

TEST_F(Areas, GroupSearchesAndFurtherGroups) {
    WriteGroups({fbfix::GroupRecord(1, "One", Level(5)), fbfix::GroupRecord(2, "Two", Level(5)),
                 fbfix::GroupRecord(3, "Three", Level(5)),
                 fbfix::GroupRecord(4, "Four", Level(5))});
    Area inThree, zeroWithThree, fourWithThree, zeroPlain, inOne, zeroFlag;
    inThree.group = 3;
    zeroWithThree.further = {0, 3, 0};
    fourWithThree.group = 4;
    fourWithThree.further = {3, 0, 0};
    inOne.group = 1;
    zeroFlag.groupFlags = 0x01;  // a group search from here covers the areas without a group
    WriteAreas({inThree, zeroWithThree, fourWithThree, zeroPlain, inOne, zeroFlag});

    // The current area's group (area 1: group 3).
    filebase::AreaListRequest r = Several();
    r.LimitToGroup = true;
    r.AreaNumber = 1;
    ASSERT_TRUE(filebase::LoadAreaList(r));
    // Area 2 has no group of its own and further group 3, so it comes in. Area 3, in group 4,
    // stays out despite its further group 3.
    EXPECT_EQ(Numbers(), (std::vector<uint16_t>{1, 2}));

    // An explicit group number: the further groups of any area count.
    r = Several();
    r.GroupNumberGiven = true;
    r.GroupNumber = 3;
    ASSERT_TRUE(filebase::LoadAreaList(r));
    // With an explicit group, a further group is enough, so area 3 comes in as well.
    EXPECT_EQ(Numbers(), (std::vector<uint16_t>{1, 2, 3}));

    // From an area with the group-zero flag: the areas without a group.
    r = Several();
    r.LimitToGroup = true;
    r.AreaNumber = 6;
    ASSERT_TRUE(filebase::LoadAreaList(r));
    // Area 6's groupFlags 0x01 turns the search to the areas without a group of their own: 2, 4
    // and 6.
    EXPECT_EQ(Numbers(), (std::vector<uint16_t>{2, 4, 6}));

    // All areas.
    ASSERT_TRUE(filebase::LoadAreaList(Several()));
    EXPECT_EQ(Numbers(), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Areas, ASearchWithRdxFindsGroupsByNumber) {
    // The group records stand out of order; FILES.RDX says groups go by number.
    WriteGroups({fbfix::GroupRecord(2, "Two", Level(99)), fbfix::GroupRecord(1, "One", Level(5))});
    Area one, two;
    one.group = 1;
    two.group = 2;
    WriteAreas({one, two});
    WriteRdx({1, 2});
    ASSERT_TRUE(filebase::LoadAreaList(Several()));
    // By number, group 2 has level 99, so area 2 is hidden. By position it would be "One" at level
    // 5 and would pass.
    EXPECT_EQ(Numbers(), std::vector<uint16_t>{1});
}

TEST_F(Areas, ASearchThatAdmitsNoAreaGivesAnEmptyList) {
    WriteGroups({});
    Area hidden;
    hidden.list = Level(99);
    WriteAreas({hidden});
    // A search that admits no area returns false and leaves the list empty.
    EXPECT_FALSE(filebase::LoadAreaList(Several()));
    EXPECT_TRUE(filebase::AreaLists.Areas.empty());
}

TEST_F(AreasDeathTest, AnAreaTheCallerMayNotSeeEndsTheCall) {
    WriteGroups({});
    Area hidden;
    hidden.list = Level(99);
    WriteAreas({hidden});
    // A single area the caller may not list ends the process with code 0 after the message.
    EXPECT_EXIT(
        {
            platform::exitpath::RegisterStep(PrintScreen);
            filebase::LoadAreaList(Single(1));
        },
        ::testing::ExitedWithCode(0), "You cannot view this area!");
}

TEST_F(AreasDeathTest, AnAreaBeyondFilesRaIsOneThatCannotBeViewed) {
    WriteGroups({});
    WriteAreas({Area{}});
    EXPECT_EXIT(
        {
            platform::exitpath::RegisterStep(PrintScreen);
            filebase::LoadAreaList(Single(2));
        },
        ::testing::ExitedWithCode(0),
        "You cannot view this area!\n.*File area 2 is not in FILES.RA");
}

TEST_F(AreasDeathTest, AnAreaRecordCutShortIsAReadFailure) {
    WriteGroups({});
    // 168 + 100 bytes: area 2 is cut short, which ends with code 100 rather than "cannot view".
    WriteFile("FILES.RA", fbfix::AreaRecord(Area{}) + std::string(100, 'x'));
    EXPECT_EXIT(
        {
            platform::exitpath::RegisterStep(PrintScreen);
            filebase::LoadAreaList(Single(2));
        },
        ::testing::ExitedWithCode(100), "Cannot read .*FILES.RA");
}

TEST_F(AreasDeathTest, MissingFilesRaAndGroupFile) {
    // A missing FILES.RA or group file ends with code 1, and the message names the file asked for.
    EXPECT_EXIT(
        {
            platform::exitpath::RegisterStep(PrintScreen);
            filebase::LoadAreaList(Several());
        },
        ::testing::ExitedWithCode(1), "Cannot find FILES.RA");
    EXPECT_EXIT(
        {
            platform::exitpath::RegisterStep(PrintScreen);
            filebase::LoadGroupList("FGROUPS2.RA");
        },
        ::testing::ExitedWithCode(1), "Cannot find FGROUPS2.RA");
}

}  // namespace
