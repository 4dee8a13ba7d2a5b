/*
 * Exercises ToggleTag, which tags or untags one result-list entry. A tag must pass, in order, the
 * password, availability, file-ratio, download-limit and credit checks, and it adds to the shared
 * host::Tags counters. Untagging takes those amounts back off again. The fixture builds the result
 * list from one area and gives entry i screen row 2 + i, so Mark can read a tag column.
 * ToggleSeeing records the bottom row while a refusal message waits for its key. RefusalText and
 * ViewerParameters are checked as plain functions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browse/browser.h"
#include "browse/key_reader.h"
#include "browse/result_list.h"
#include "browse/tagging.h"
#include "filebase/areas.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "tests/unit/browse/browse_fixture.h"

namespace {

using browse::Refusal;
using browsetest::FileSpec;
using browsetest::Line;

constexpr int kBottom = 24;
// The character drawn in the tag column of a tagged row.
constexpr char kCheck = '\xFB';

class Tagging : public browsetest::BrowseTest {
  protected:
    void SetUp() override {
        BrowseTest::SetUp();
        // Every case starts from 1000 KB allowances and no credit, so a test sets only the limit
        // it exercises.
        host::Limits = host::Allowances{};
        host::Limits.DayDownloadLimitK = 1000;
        host::Limits.DownloadLimitK = 1000;
        host::HostUser.Credit = 0;
        host::HostUser.PendingCredit = 0;
    }
    // The area's files in the result list, each on its own row from row 2 on.
    void Prepare() {
        browse::PrepareResultList();
        auto& entries = browse::ResultList.Entries;
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].ScreenRow = static_cast<uint8_t>(2 + i);
    }
    bool Toggle(int32_t index) {
        // The index passed to ToggleTag is the entry's place in the list, which it uses as well as
        // the entry.
        return browse::ToggleTag(browse::ResultList.Entries[static_cast<size_t>(index)], index);
    }
    // Tags of earlier files, as a tag list read at start-up leaves them.
    static void AlreadyTagged(int32_t count, int64_t bytes, int32_t freeCount = 0,
                              int64_t freeBytes = 0) {
        host::Tags.TaggedCount = count;
        host::Tags.TaggedBytes = bytes;
        host::Tags.FreeTaggedCount = freeCount;
        host::Tags.FreeTaggedBytes = freeBytes;
    }
    // Toggles the file; a message line, if any, is captured and acknowledged.
    bool ToggleSeeing(int32_t index, std::string& bottom) {
        std::vector<std::string> screens;
        // Queued before the x, so that the screen is captured when a message waits for a key; with
        // no message, screens stays empty and bottom comes back empty.
        Snap(screens);
        Type("x");
        bool tagged = Toggle(index);
        bottom = screens.empty() ? "" : RowOfScreen(screens[0], kBottom);
        return tagged;
    }
    // The character in the tag column of a row.
    static char Mark(int row) {
        std::string text = Row(row);
        // Index 12 is column 13, the tag column; a shorter row counts as unmarked.
        return text.size() >= 13 ? text[12] : ' ';
    }
    static std::string RowOfScreen(const std::string& screen, int row) {
        size_t start = 0;
        for (int r = 1; r < row; ++r) {
            start = screen.find('\n', start);
            // A screen with fewer rows than asked for gives an empty string.
            if (start == std::string::npos) return {};
            ++start;
        }
        // With no line end after the last row, npos minus start still takes the rest of the
        // string.
        return screen.substr(start, screen.find('\n', start) - start);
    }
};

FileSpec File(const std::string& name, int32_t size, uint8_t attributes = 0, uint16_t cost = 0) {
    FileSpec f;
    f.name = name;
    f.size = size;
    f.attributes = attributes;
    f.cost = cost;
    return f;
}

TEST(RefusalTexts, SpacesAndMessagesAsTheCallerSeesThem) {
    EXPECT_EQ(browse::RefusalText(Refusal::Ratio),
              std::string(18, ' ') + "This will exceed your ratio. Please upload!");
    EXPECT_EQ(browse::RefusalText(Refusal::Credits),
              std::string(17, ' ') + "You do not have enough credits for this file!");
    EXPECT_EQ(browse::RefusalText(Refusal::DownloadLimit),
              std::string(21, ' ') + "This would exceed your download limit!");
    EXPECT_EQ(browse::RefusalText(Refusal::NotAvailable),
              std::string(20, ' ') + "This file is not availabe for download!");
}

// Every limit test, one file at a time, against the counters and allowances of the case.
TEST_F(Tagging, EachLimitRefusesWithItsMessageAndLeavesNothing) {
    struct Case {
        const char* what;
        FileSpec file;
        int32_t taggedCount;
        int64_t taggedBytes;
        int32_t freeCount;
        int64_t freeBytes;
        bool ratioApplies;
        uint16_t ratioLeft, limitK, dayLimitK;
        int32_t credit, pending;
        Refusal expected;
    };
    // Worked limits: 99000 bytes + 3400 = 102400 = 100 × 1024, exactly 100 KB; 3500 makes 102500,
    // which rounds up to 101 KB. Credit 16 minus pending 6 leaves 10, the cost exactly. The credit
    // check is skipped at cost 0 even with credit -5. When the ratio is used up, the refusal reads
    // Ratio if the download limit is above the day limit (1200 over 1000, 100 over 90) and
    // DownloadLimit if they are equal.
    const std::vector<Case> cases = {
        {"not available", File("A.ZIP", 10, 0x08), 0, 0, 0, 0, false, 0, 1000, 1000, 0, 0,
         Refusal::NotAvailable},
        {"no file ratio", File("A.ZIP", 10), 50, 500, 0, 0, false, 0, 1000, 1000, 0, 0,
         Refusal::None},
        {"fourth file of three, limit raised", File("A.ZIP", 10), 3, 30, 0, 0, true, 3, 1200, 1000,
         0, 0, Refusal::Ratio},
        {"fourth file of three, day limit", File("A.ZIP", 10), 3, 30, 0, 0, true, 3, 1000, 1000, 0,
         0, Refusal::DownloadLimit},
        {"free tags do not count for the ratio", File("A.ZIP", 10), 5, 50, 3, 30, true, 3, 1000,
         1000, 0, 0, Refusal::None},
        {"beyond the ratio already", File("A.ZIP", 10), 0, 0, 0, 0, true, 0, 1000, 1000, 0, 0,
         Refusal::DownloadLimit},
        {"exactly 100 KB", File("A.ZIP", 3400), 1, 99000, 0, 0, false, 0, 100, 100, 0, 0,
         Refusal::None},
        {"100.1 KB rounds up to 101", File("A.ZIP", 3500), 1, 99000, 0, 0, false, 0, 100, 100, 0, 0,
         Refusal::DownloadLimit},
        {"101 KB over a raised limit", File("A.ZIP", 3500), 1, 99000, 0, 0, false, 0, 100, 90, 0, 0,
         Refusal::Ratio},
        {"free bytes do not count", File("A.ZIP", 3400), 2, 199000, 1, 100000, false, 0, 100, 100,
         0, 0, Refusal::None},
        {"credit minus pending just enough", File("A.ZIP", 10, 0, 10), 0, 0, 0, 0, false, 0, 1000,
         1000, 16, 6, Refusal::None},
        {"credit minus pending short by one", File("A.ZIP", 10, 0, 10), 0, 0, 0, 0, false, 0, 1000,
         1000, 15, 6, Refusal::Credits},
        {"cost 0 never fails", File("A.ZIP", 10), 0, 0, 0, 0, false, 0, 1000, 1000, -5, 0,
         Refusal::None},
        // Totals past 2 GiB stay totals: no wrap round below the limit.
        {"three earlier gigabytes, 8 KB left", File("A.ZIP", 20000), 3, 3000000000, 0, 0, false, 0,
         8, 8, 0, 0, Refusal::DownloadLimit},
        {"4 GiB of earlier tags exactly", File("A.ZIP", 1), 2, 4294967296, 0, 0, false, 0, 8, 8, 0,
         0, Refusal::DownloadLimit},
        {"2 GiB and a byte of earlier tags", File("A.ZIP", 1), 1, 2147483649, 0, 0, false, 0, 65535,
         65535, 0, 0, Refusal::DownloadLimit},
        {"free gigabytes do not count", File("A.ZIP", 3400), 4, 3000099000, 3, 3000000000, false, 0,
         100, 100, 0, 0, Refusal::None},
        {"free gigabytes leave the rest counted", File("A.ZIP", 3500), 4, 3000099000, 3, 3000000000,
         false, 0, 100, 100, 0, 0, Refusal::DownloadLimit},
        {"one file of 2 GB", File("A.ZIP", 2000000000), 0, 0, 0, 0, false, 0, 65535, 65535, 0, 0,
         Refusal::DownloadLimit},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh fixture and is torn down after it.
        SetUp();
        AddArea(1, "Files", {c.file});
        Prepare();
        AlreadyTagged(c.taggedCount, c.taggedBytes, c.freeCount, c.freeBytes);
        host::Limits.FileRatioApplies = c.ratioApplies;
        host::Limits.FileRatioLeft = c.ratioLeft;
        host::Limits.DownloadLimitK = c.limitK;
        host::Limits.DayDownloadLimitK = c.dayLimitK;
        host::HostUser.Credit = c.credit;
        host::HostUser.PendingCredit = c.pending;
        std::string bottom;
        bool tagged = ToggleSeeing(0, bottom);
        EXPECT_EQ(tagged, c.expected == Refusal::None) << c.what;
        if (c.expected != Refusal::None) {
            EXPECT_EQ(bottom, browse::RefusalText(c.expected)) << c.what;
            // A refusal also sends a bell character.
            EXPECT_NE(Line.sent.find('\a'), std::string::npos) << c.what;
            EXPECT_EQ(host::Tags.TaggedCount, c.taggedCount) << c.what;
            EXPECT_EQ(host::Tags.TaggedBytes, c.taggedBytes) << c.what;
            EXPECT_TRUE(host::Tags.Entries.empty()) << c.what;
            EXPECT_EQ(Mark(2), ' ') << c.what;
        } else {
            EXPECT_EQ(host::Tags.TaggedCount, c.taggedCount + 1) << c.what;
            EXPECT_EQ(host::Tags.TaggedBytes, c.taggedBytes + c.file.size) << c.what;
            EXPECT_EQ(Mark(2), kCheck) << c.what;
        }
        TearDown();
    }
}

// Free by its bit, by no-ratio or by its area: no limit is tested, not even availability.
TEST_F(Tagging, FreeFilesSkipEveryLimit) {
    struct Case {
        const char* what;
        uint8_t fileAttributes;
        uint8_t areaAttributes;
    };
    const std::vector<Case> cases = {
        {"free bit", 0x04 | 0x08, 1},
        {"no-ratio bit", 0x40 | 0x08, 1},
        {"free area", 0x08, 1 | 0x10},
    };
    for (const Case& c : cases) {
        SetUp();
        // Area attribute 0x10 here stands for a free area.
        AddArea(7, "Files", {File("FREE.ZIP", 500000, c.fileAttributes, 50)}, 0, c.areaAttributes);
        Prepare();
        // The limits are set far below what is asked (90000 bytes tagged against 10 KB, ratio left
        // 0, no credit) so that only skipping them lets the tag through.
        AlreadyTagged(3, 90000);
        host::Limits.FileRatioApplies = true;
        host::Limits.FileRatioLeft = 0;
        host::Limits.DownloadLimitK = 10;
        host::Limits.DayDownloadLimitK = 10;
        EXPECT_TRUE(Toggle(0)) << c.what;
        EXPECT_EQ(host::Tags.FreeTaggedCount, 1) << c.what;
        EXPECT_EQ(host::Tags.FreeTaggedBytes, 500000) << c.what;
        ASSERT_EQ(host::Tags.Entries.size(), 1u) << c.what;
        EXPECT_TRUE(host::TagIsFree(host::Tags.Entries[0])) << c.what;
        // The cost of 50 is still added to TaggedCost, even with credit 0.
        EXPECT_EQ(host::Tags.TaggedCost, 50) << c.what;
        TearDown();
    }
}

TEST_F(Tagging, NoLimitsTagsWhatTheLimitsWouldRefuse) {
    // Bit 0x08, a download limit of 0 and a cost of 100 with no credit would each refuse this file
    // without NoLimits.
    AddArea(1, "Files", {File("GONE.ZIP", 900000, 0x08, 100)});
    Prepare();
    host::Options.NoLimits = true;
    host::Limits.FileRatioApplies = true;
    host::Limits.DownloadLimitK = 0;
    EXPECT_TRUE(Toggle(0));
    EXPECT_EQ(host::Tags.TaggedCount, 1);
}

TEST_F(Tagging, AreaWithoutDownloadAccessIgnoresTheKeySilently) {
    // The false argument leaves the area without download access.
    AddArea(1, "Files", {File("A.ZIP", 10)}, 0, 1, 0, false);
    Prepare();
    std::string before = Line.sent;
    EXPECT_FALSE(Toggle(0));
    EXPECT_TRUE(host::Tags.Entries.empty());
    // The search starts at the old length, so only output sent during the toggle is looked at.
    EXPECT_EQ(Line.sent.find('\a', before.size()), std::string::npos);
}

TEST_F(Tagging, TagEntryCarriesTheFileAreaPositionAndCost) {
    FileSpec f = File("B.ZIP", 4321, 0, 0);
    f.fileDate = 0x5A6B1234;
    f.password = "Secret";
    AddArea(12, "Files", {File("A.ZIP", 1), f}, 0, 3, 7);
    Prepare();
    host::HostUser.Credit = 100;
    // Typed in lower case against "Secret"; the tag keeps the file's own spelling.
    Type("secret\r");
    EXPECT_TRUE(Toggle(1));
    ASSERT_EQ(host::Tags.Entries.size(), 1u);
    const host::TaggedFile& tag = host::Tags.Entries[0];
    EXPECT_EQ(host::TagName(tag), "B.ZIP");
    EXPECT_EQ(host::TagPassword(tag), "Secret");
    EXPECT_EQ(host::TagArea(tag), 12);
    // Position 1 is the file's place in its area, after A.ZIP.
    EXPECT_EQ(host::TagPosition(tag), 1);
    EXPECT_EQ(host::TagSize(tag), 4321);
    EXPECT_EQ(host::TagDosTime(tag), 0x5A6B1234u);
    // The file's own cost is 0, so the area's cost of 7 is used, and the credit of 100 covers it.
    EXPECT_EQ(host::TagCost(tag), 7);  // the area's default cost
    EXPECT_TRUE(host::TagAreaFlag(tag));
    EXPECT_FALSE(host::TagIsFree(tag));
    EXPECT_EQ(host::Tags.TaggedCost, 7);
}

TEST_F(Tagging, RightPasswordInAnyCaseTagsWithoutScrollingTheScreen) {
    FileSpec f = File("LOCKED.ZIP", 10);
    f.password = "OPEN";
    AddArea(1, "Files", {f});
    Prepare();
    size_t start = Line.sent.size();
    Type("oPeN\r");
    EXPECT_TRUE(Toggle(0));
    EXPECT_EQ(Mark(2), kCheck);
    std::string sent = Line.sent.substr(start);
    size_t prompt = sent.find("Enter the password:");
    ASSERT_NE(prompt, std::string::npos);
    // On the bottom row a line end would scroll the page away from its rows.
    EXPECT_EQ(sent.find('\n', prompt), std::string::npos);
    EXPECT_EQ(Row(kBottom).substr(0, 19), "Enter the password:");
    // Four dots, one for each of the four characters typed.
    EXPECT_EQ(Row(kBottom).substr(20), "....");
}

TEST_F(Tagging, WrongPasswordIsRefusedBeforeAnyLimit) {
    // The file carries the free bit 0x04, so no limit would refuse it; the password alone does.
    FileSpec f = File("LOCKED.ZIP", 10, 0x04);
    f.password = "OPEN";
    AddArea(1, "Files", {f});
    Prepare();
    std::vector<std::string> screens;
    Type("shut\r");
    Snap(screens);
    Type("x");
    EXPECT_FALSE(Toggle(0));
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(RowOfScreen(screens[0], kBottom), std::string(30, ' ') + "Incorrect password!");
    const host::Colour& s = host::Config.Status;
    // Thirty blanks put the message's first letter at column 31, which is drawn in the status
    // highlight.
    EXPECT_EQ(AttrAt(31, kBottom), browsetest::Attr(s.hi, s.bg));
    EXPECT_TRUE(host::Tags.Entries.empty());
    EXPECT_EQ(host::Tags.TaggedCount, 0);
    EXPECT_EQ(Mark(2), ' ');
}

TEST_F(Tagging, UntagTakesBackEveryCounterOfTheFile) {
    AddArea(1, "Files", {File("PAID.ZIP", 3000, 0, 4), File("FREE.ZIP", 5000, 0x04)});
    Prepare();
    // A credit of 10 covers the cost of 4 of PAID.ZIP.
    host::HostUser.Credit = 10;
    ASSERT_TRUE(Toggle(0));
    ASSERT_TRUE(Toggle(1));
    EXPECT_EQ(host::Tags.TaggedCount, 2);
    EXPECT_EQ(host::Tags.TaggedCost, 4);

    EXPECT_FALSE(Toggle(1));
    EXPECT_EQ(host::Tags.TaggedCount, 1);
    EXPECT_EQ(host::Tags.TaggedBytes, 3000);
    EXPECT_EQ(host::Tags.FreeTaggedCount, 0);
    EXPECT_EQ(host::Tags.FreeTaggedBytes, 0);
    // Row 3 is FREE.ZIP, the second entry.
    EXPECT_EQ(Mark(3), ' ');

    // The counters on the bottom row go with the last tag.
    browse::DrawKeyBar();
    // 3000 bytes is 2.93 KB, shown rounded up as 3 KB.
    EXPECT_NE(Row(kBottom).find("1 files 3 KB"), std::string::npos);
    EXPECT_FALSE(Toggle(0));
    EXPECT_EQ(host::Tags.TaggedCount, 0);
    EXPECT_EQ(host::Tags.TaggedBytes, 0);
    EXPECT_EQ(host::Tags.TaggedCost, 0);
    EXPECT_TRUE(host::Tags.Entries.empty());
    EXPECT_EQ(Row(kBottom).find("files"), std::string::npos);
}

// Untagging takes off what the tag added, whatever the file base says of the file now.
TEST_F(Tagging, UntagOfAnEarlierTagTakesOffItsOwnSizeAndFreeBit) {
    struct Case {
        const char* what;
        int32_t tagSize;
        uint8_t tagAttributes;
        FileSpec file;
    } cases[] = {
        {"the file grew", 100, 0, File("OLD.ZIP", 5000)},
        {"the file shrank", 3000000, 0, File("OLD.ZIP", 10)},
        {"no longer free", 700, 0x04, File("OLD.ZIP", 700)},
        {"free now", 700, 0, File("OLD.ZIP", 700, 0x04)},
    };
    for (const Case& c : cases) {
        SetUp();
        AddArea(1, "Files", {c.file});
        Prepare();
        // An earlier tag made with its own size and attributes, then inserted and counted as a
        // start-up tag list would be.
        host::TaggedFile earlier =
            host::MakeTaggedFile("OLD.ZIP", "", c.tagAttributes, 1, 0, c.tagSize, 0, 0, false);
        ASSERT_TRUE(host::InsertTag(earlier));
        host::CountTag(earlier);
        // Toggling a file that already has a tag removes that tag, so false comes back.
        EXPECT_FALSE(Toggle(0)) << c.what;
        EXPECT_EQ(host::Tags.TaggedCount, 0) << c.what;
        EXPECT_EQ(host::Tags.TaggedBytes, 0) << c.what;
        EXPECT_EQ(host::Tags.FreeTaggedCount, 0) << c.what;
        EXPECT_EQ(host::Tags.FreeTaggedBytes, 0) << c.what;
        TearDown();
    }
}

// A size below 0 (a damaged record) makes no room for other files.
TEST_F(Tagging, ANegativeSizeAddsNothingToTheTotals) {
    AddArea(1, "Files", {File("BAD.ZIP", -2000000000), File("BIG.ZIP", 20000)});
    Prepare();
    host::Limits.DownloadLimitK = 8;
    host::Limits.DayDownloadLimitK = 8;
    // Against 8 KB, that is 8192 bytes.
    AlreadyTagged(1, 5000);
    // The damaged file is tagged, but TaggedBytes stays at 5000.
    EXPECT_TRUE(Toggle(0));
    EXPECT_EQ(host::Tags.TaggedBytes, 5000);
    std::string bottom;
    EXPECT_FALSE(ToggleSeeing(1, bottom));
    // 5000 + 20000 bytes is over 8192; had the negative size been added, the total would have been
    // far below the limit.
    EXPECT_EQ(bottom, browse::RefusalText(Refusal::DownloadLimit));
    EXPECT_FALSE(Toggle(0));
    // Taking the damaged tag back subtracts nothing either.
    EXPECT_EQ(host::Tags.TaggedBytes, 5000);
}

// A tag of an earlier call is not in this call's cost: taking it back spends nothing.
TEST_F(Tagging, UntagOfAnEarlierTagNeverMakesTheCostWrapRound) {
    AddArea(1, "Files", {File("OLD.ZIP", 100, 0, 30)});
    Prepare();
    // An earlier tag with cost 30; TaggedCost, which counts only this call's tags, stays 0.
    host::InsertTag(host::MakeTaggedFile("OLD.ZIP", "", 0, 1, 0, 100, 0, 30, false));
    AlreadyTagged(1, 100);
    EXPECT_FALSE(Toggle(0));
    // Taking 30 off 0 in a 16-bit count would wrap to 65506; the cost stays 0 instead.
    EXPECT_EQ(host::Tags.TaggedCost, 0);
    host::HostUser.Credit = 30;
    // Tagging it again charges the 30 afresh, which the credit of 30 just covers.
    EXPECT_TRUE(Toggle(0));
}

TEST_F(Tagging, CostOfThisCallStopsAtItsTopInsteadOfWrappingRound) {
    AddArea(1, "Files", {File("DEAR.ZIP", 10, 0, 100)});
    Prepare();
    host::Options.NoLimits = true;
    host::Tags.TaggedCost = 65500;
    EXPECT_TRUE(Toggle(0));
    // 65500 + 100 = 65600 is above the 16-bit top of 65535, so the cost stops there.
    EXPECT_EQ(host::Tags.TaggedCost, 65535);
}

// The viewer gets real paths: the directory joined with its own kind of separator, the
// names matched on disk, a file that is not there named where it would be.
TEST_F(Tagging, ViewerParametersNameTheRealFile) {
    WriteFile("q/Files/new.zip", "PK");
    WriteFile("posix/a1/alpha.zip", "PK");
    // Drive letter Q maps to the q directory under the test root; R is unset, so paths on R: give
    // no result.
    SetEnv("ZOVUVARA_DRIVE_Q", (Root() + "/q").c_str());
    SetEnv("ZOVUVARA_DRIVE_R", nullptr);
    const std::string files = Root() + "/q/Files/";
    const std::string posix = Root() + "/posix/a1/";
    struct Case {
        std::string parameters;
        std::string directory;
        const char* name;
        std::optional<std::string> expected;
    };
    // The first @ is replaced with the path and any later @ stays. Directories match with either
    // separator, with or without a trailing one and in any case, as do names on disk. A part not
    // found on disk keeps its spelling. An empty directory puts the name under the test root.
    // Parameters without @ come back unchanged. No result comes for a name with a separator, a
    // drive, a double dot or .., or for an unmapped drive.
    const std::vector<Case> cases = {
        {"-v @", "Q:\\FILES", "NEW.ZIP", "-v " + files + "new.zip"},
        {"-v @", "Q:\\FILES\\", "NEW.ZIP", "-v " + files + "new.zip"},
        {"-v @", "q:/files/", "NEW.ZIP", "-v " + files + "new.zip"},
        {"@ @", "Q:\\FILES", "B.ZIP", files + "B.ZIP @"},
        {"-v @", "Q:\\FILES\\GONE\\", "B.ZIP", "-v " + Root() + "/q/Files/GONE/B.ZIP"},
        {"-v @", posix, "ALPHA.ZIP", "-v " + posix + "alpha.zip"},
        {"-v @", Root() + "/posix/a1", "ALPHA.ZIP", "-v " + posix + "alpha.zip"},
        {"-v @", posix, "MISSING.ZIP", "-v " + posix + "MISSING.ZIP"},
        {"-v @", "", "NEW.ZIP", "-v " + Root() + "/NEW.ZIP"},
        {"-list", "Q:\\FILES", "NEW.ZIP", "-list"},
        {"-v @", "R:\\FILES", "NEW.ZIP", std::nullopt},
        {"-v @", "Q:\\FILES", "..\\X.ZIP", std::nullopt},
        {"-v @", "Q:\\FILES", "SUB/X.ZIP", std::nullopt},
        {"-v @", "Q:\\FILES", "C:X.ZIP", std::nullopt},
        {"-v @", "Q:\\FILES", "A..ZIP", std::nullopt},
        {"-list", "Q:\\FILES", "..", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(browse::ViewerParameters(c.parameters, c.directory, c.name), c.expected)
            << c.parameters << " " << c.directory << " " << c.name;
    // The parameters as the host wrote them keep their width; the path put in does not.
    EXPECT_EQ(browse::ViewerParameters(std::string(90, 'x'), "", "A.ZIP"), std::string(79, 'x'));
    const std::string deep = Root() + "/" + std::string(60, 'd') + "/" + std::string(60, 'e') + "/";
    MakeDir(deep.substr(Root().size() + 1));
    EXPECT_EQ(browse::ViewerParameters(std::string(76, 'x') + " @", deep, "Z.ZIP"),
              std::string(76, 'x') + " " + deep + "Z.ZIP");
}

}  // namespace
