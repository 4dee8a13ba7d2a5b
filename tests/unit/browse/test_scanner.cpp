/*
 * Drives ScanNextArea over file areas that the BrowseTest fixture writes to disk, and checks the
 * result list it fills, the scanner's position and end flags, and the processing line it draws on
 * row 24. A call reads areas from Scanner.ScanPosition until one yields entries or the areas run
 * out. Each entry it appends records the area's place in the area list and whether it opens that
 * area. The tests reset EndOfAreas, ScanPosition and StopRequested by hand so that the scan
 * resumes. Search kinds S, N and K pick name-pattern, new-since-date and keyword matching.
 * KeywordInLines is also checked on its own against lists of lines.
 */
#include <gtest/gtest.h>

#include "browse/questions.h"
#include "browse/result_list.h"
#include "browse/scanner.h"
#include "browse/search_rules.h"
#include "exec/arena.h"
#include "filebase/areas.h"
#include "filebase/database.h"
#include "host/config.h"
#include "host/start_options.h"
#include "platform/screen.h"
#include "tests/unit/browse/browse_fixture.h"

namespace {

using browsetest::FileSpec;
using browsetest::Line;

// Collects the record names of the result list in list order, so the outcome of a whole scan
// compares as one vector; comment records give an empty name.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const filebase::FileEntry& e : browse::ResultList.Entries) names.push_back(e.Record.Name);
    return names;
}

using Scanner = browsetest::BrowseTest;

TEST_F(Scanner, BrowsingTakesEveryListedRecord) {
    std::vector<FileSpec> files(6);
    files[0].name = "one.zip";
    files[1].name = "HIDDEN1.ZIP";
    // The expected names show that records with attribute bits 0x01, 0x02 or 0x20 are left out,
    // while 0x04, 0x08 and 0x40 together do not hide a file.
    files[1].attributes = 0x01;
    files[2].name = "HIDDEN2.ZIP";
    files[2].attributes = 0x02;
    files[3].name = "HIDDEN3.ZIP";
    files[3].attributes = 0x20;
    files[4].name = "";  // a comment
    files[5].name = "FREE.ZIP";
    files[5].attributes = 0x04 | 0x08 | 0x40;
    AddArea(3, "Utilities", files);
    // The cursor is parked at column 5, row 7 so the test can check that drawing the processing
    // line puts it back there.
    platform::screen::GotoXY(5, 7);

    browse::ScanNextArea();
    // The lower-case name one.zip comes back upper-cased.
    EXPECT_EQ(Names(), (std::vector<std::string>{"ONE.ZIP", "", "FREE.ZIP"}));
    const auto& e = browse::ResultList.Entries;
    EXPECT_TRUE(e[0].FirstOfArea);
    EXPECT_FALSE(e[1].FirstOfArea);
    EXPECT_TRUE(e[1].IsComment);
    // AreaIndex is the area's place in the area list, 0 for the only area, not its area number 3.
    EXPECT_EQ(e[2].AreaIndex, 0);
    EXPECT_EQ(e[2].LineCount, -1);
    EXPECT_TRUE(browse::Scanner.EndOfAreas);
    // Reading the one area moves the position to 1, and with no area left EndOfAreas is set in the
    // same call.
    EXPECT_EQ(browse::Scanner.ScanPosition, 1);
    // The processing line on the caller's last row; the cursor back where it was.
    EXPECT_EQ(Row(24).substr(2, 34), " Processing (S to stop): Utilities");
    EXPECT_EQ(platform::screen::WhereX(), 5);
    EXPECT_EQ(platform::screen::WhereY(), 7);
    const host::Colour& status = host::Config.Status;
    // The prefix " Processing (S to stop): " is 25 characters from index 2, so column 28 (index
    // 27) is the first letter of the area name, in the highlight; column 4 is the P of Processing,
    // in the plain status colour.
    EXPECT_EQ(AttrAt(28, 24), browsetest::Attr(status.hi, status.bg));
    EXPECT_EQ(AttrAt(4, 24), browsetest::Attr(status.fg, status.bg));
    // The spinner sits in column 2.
    EXPECT_NE(std::string("\\|/-").find(Row(24)[1]), std::string::npos) << Row(24);
}

// Hundreds of areas are read in a moment: the caller is not sent a processing line for
// each, but the line names the first area at once and the last one read at the end.
TEST_F(Scanner, AreasReadInAMomentAreNotEachNamedToTheCaller) {
    // Every area holds only A.TXT, which *.ZIP never matches, so one call reads all 40 areas
    // without yielding an entry.
    SearchKind('S');
    browse::Search.NamePattern = "*.ZIP";
    std::vector<FileSpec> none(3);
    for (FileSpec& f : none) f.name = "A.TXT";
    for (uint16_t n = 1; n <= 40; ++n) AddArea(n, "Area " + std::to_string(n), none);
    // Cleared so that only output of the scan below is counted.
    Line.sent.clear();

    browse::ScanNextArea();
    EXPECT_TRUE(browse::Scanner.EndOfAreas);
    size_t lines = 0;
    // Counts each "Processing" in the sent text, every search starting one character past the last
    // hit.
    for (size_t at = Line.sent.find("Processing"); at != std::string::npos;
         at = Line.sent.find("Processing", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << Line.sent;
    EXPECT_NE(Line.sent.find("Area 1"), std::string::npos);
    EXPECT_EQ(Line.sent.find("Area 2"), std::string::npos);
    // The screen row itself still ends up naming the last area read, even though that name was not
    // sent.
    EXPECT_EQ(Row(24).substr(2, 34), " Processing (S to stop): Area 40");
    EXPECT_NE(std::string("\\|/-").find(Row(24)[1]), std::string::npos) << Row(24);
    // The next call names its first area at once again.
    browse::Scanner.EndOfAreas = false;
    // Position 30 makes the next call start at the 31st area, whose list index is 30.
    browse::Scanner.ScanPosition = 30;
    Line.sent.clear();
    browse::ScanNextArea();
    EXPECT_NE(Line.sent.find("Area 31"), std::string::npos);
    EXPECT_EQ(Line.sent.find("Area 32"), std::string::npos);
    EXPECT_EQ(Row(24).substr(2, 34), " Processing (S to stop): Area 40");
}

// What a run of another program swaps out: the entries, their texts and their description
// lines are the arena's.
TEST_F(Scanner, EntriesAndDescriptionsLiveInTheArena) {
    // A 16 MiB arena (16 << 20 bytes) is set up before CreateResultList and the scan, so that
    // their allocations can come from it.
    ASSERT_TRUE(exec::ArenaInit(size_t{16} << 20));
    // Two files whose descriptions have 3 and 2 lines, as the size checks below bear out.
    std::vector<FileSpec> files = browsetest::FilesWithLines({3, 2});
    // Too long for std::string to hold inside the record, so its text gets its own allocation and
    // InArena checks where that allocation went.
    files[0].uploader = "An uploader with a name far too long to fit";
    AddArea(3, "Utilities", files);
    browse::CreateResultList();
    browse::ScanNextArea();
    ASSERT_EQ(browse::ResultList.Entries.size(), 2u);
    filebase::FileEntry& first = browse::ResultList.Entries[0];
    // Description lines are loaded only on demand, after the scan; the check below shows they come
    // from the arena as well.
    filebase::LoadDescription(first);
    ASSERT_TRUE(first.Lines.has_value());
    ASSERT_EQ(first.Lines->size(), 3u);
    EXPECT_TRUE(exec::InArena(browse::ResultList.Entries.data()));
    EXPECT_TRUE(exec::InArena(first.Record.Uploader.data()));
    EXPECT_TRUE(exec::InArena(first.Lines->data()));
}

TEST_F(Scanner, NewFlagFromEitherDateAgainstTheLastCall) {
    std::vector<FileSpec> files(4);
    for (size_t i = 0; i < files.size(); ++i)
        files[i].name = std::string("F") + std::to_string(i) + ".ZIP";
    // These first two dates lie two seconds apart around midnight, and the expectations put the
    // last-call boundary between them: the earlier file is not new, the later one is.
    files[0].fileDate = browse::PackDosDateTime(2026, 12, 4, 23, 59, 58);
    files[1].fileDate = browse::PackDosDateTime(2026, 12, 5, 0, 0, 0);
    files[2].fileDate = browse::PackDosDateTime(2026, 11, 1, 0, 0, 0);
    // A second date past the boundary makes this file new even though its file date is a month
    // earlier.
    files[2].secondDate = browse::PackDosDateTime(2026, 12, 9, 0, 0, 0);
    files[3].fileDate = browse::PackDosDateTime(2026, 12, 30, 0, 0, 0);
    AddArea(1, "A", files);
    browse::ScanNextArea();
    const auto& e = browse::ResultList.Entries;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_FALSE(e[0].IsNew);
    EXPECT_TRUE(e[1].IsNew);
    EXPECT_TRUE(e[2].IsNew);
    EXPECT_TRUE(e[3].IsNew);
}

TEST_F(Scanner, ReadsOnUntilAnAreaYieldsEntries) {
    SearchKind('S');
    browse::Search.NamePattern = "*.ZIP";
    std::vector<FileSpec> none(1), some(2);
    none[0].name = "A.TXT";
    some[0].name = "B.ZIP";
    some[1].name = "C.ZIP";
    AddArea(1, "First", none);
    AddArea(2, "Second", some);
    AddArea(7, "Third", some);

    browse::ScanNextArea();
    EXPECT_EQ(Names(), (std::vector<std::string>{"B.ZIP", "C.ZIP"}));
    // Position 2: the first area, which yields nothing, was passed over within the same call.
    EXPECT_EQ(browse::Scanner.ScanPosition, 2);
    EXPECT_FALSE(browse::Scanner.EndOfAreas);
    EXPECT_EQ(filebase::AreaLists.Current.AreaNumber, 2);
    // The entries carry list index 1, while Current holds that area's number, 2.
    EXPECT_EQ(browse::ResultList.Entries[0].AreaIndex, 1);

    browse::ScanNextArea();
    EXPECT_EQ(browse::ResultCount(), 4);
    EXPECT_TRUE(browse::ResultList.Entries[2].FirstOfArea);
    // Area number 7 has list index 2, so the index counts places in the list rather than area
    // numbers.
    EXPECT_EQ(browse::ResultList.Entries[2].AreaIndex, 2);
    EXPECT_TRUE(browse::Scanner.EndOfAreas);

    // At the end every further call returns at once.
    browse::ScanNextArea();
    EXPECT_EQ(browse::ResultCount(), 4);
}

TEST_F(Scanner, MissingHeaderFileIsAnAreaWithoutFiles) {
    std::vector<FileSpec> some(1);
    some[0].name = "B.ZIP";
    AddArea(1, "Gone", some);
    AddArea(2, "Here", some);
    // With area 1's header file deleted, that area reads as empty and the same call goes on to
    // area 2.
    std::remove((Root() + "/FDB/HDR/FDB1.HDR").c_str());
    browse::ScanNextArea();
    ASSERT_EQ(browse::ResultCount(), 1);
    EXPECT_EQ(browse::ResultList.Entries[0].AreaIndex, 1);
}

TEST_F(Scanner, NewFilesFromTheCutOffOn) {
    SearchKind('N');
    browse::Search.NewFilesDate = browse::PackDosDateTime(2026, 12, 2, 0, 0, 0);
    std::vector<FileSpec> files(4);
    for (size_t i = 0; i < files.size(); ++i)
        files[i].name = std::string("F") + std::to_string(i) + ".ZIP";
    // An hour before the cut-off: left out.
    files[0].fileDate = browse::PackDosDateTime(2026, 12, 1, 23, 0, 0);
    // Exactly at the cut-off: taken.
    files[1].fileDate = browse::PackDosDateTime(2026, 12, 2, 0, 0, 0);
    files[2].fileDate = browse::PackDosDateTime(2026, 11, 2, 0, 0, 0);
    // The second date past the cut-off brings in a file whose own date is a month before it.
    files[2].secondDate = browse::PackDosDateTime(2026, 12, 3, 0, 0, 0);
    // DOS dates keep the year minus 1980 in the top seven bits; 2107 gives 127, which sets the top
    // bit.
    files[3].fileDate =
        browse::PackDosDateTime(2107, 1, 1, 0, 0, 0);  // negative as a signed number
    AddArea(1, "A", files);
    browse::ScanNextArea();
    EXPECT_EQ(Names(), (std::vector<std::string>{"F1.ZIP", "F2.ZIP"}));
}

TEST_F(Scanner, KeywordInNameKeywordsOrDescription) {
    SearchKind('K');
    // Matching ignores case, so DISK finds "disks" in a keyword and "Disk" in a description.
    browse::Search.Keyword = "DISK";
    std::vector<FileSpec> files(6);
    files[0].name = "DISKUTIL.ZIP";
    files[1].name = "KW.ZIP";
    files[1].keywords[2] = "hard disks";
    files[2].name = "DESC.ZIP";
    files[2].lines = {"A tool", "for the hard Disk."};
    files[3].name = "NONE.ZIP";
    files[3].lines = {"Nothing here", "at all"};
    files[4].name = "SPLIT.ZIP";
    files[4].lines = {"Tools for the DI", "SK"};  // no blank in the keyword: not across lines
    // A comment record, with an empty name, is searched through its lines like a file.
    files[5].name = "";
    files[5].lines = {"Disk comments count too"};
    AddArea(1, "A", files);
    browse::ScanNextArea();
    EXPECT_EQ(Names(), (std::vector<std::string>{"DISKUTIL.ZIP", "KW.ZIP", "DESC.ZIP", ""}));
}

TEST_F(Scanner, KeywordWithABlankRunsAcrossTwoLines) {
    SearchKind('K');
    browse::Search.Keyword = "HARD DISK";
    std::vector<FileSpec> files(2);
    files[0].name = "OLD.ZIP";
    // The two lines join with one blank between them as "Old hard disk tools"; in NEW.ZIP an empty
    // line between them breaks the pair.
    files[0].lines = {"Old hard", "disk tools"};
    files[1].name = "NEW.ZIP";
    files[1].lines = {"Old hard", "", "disk tools"};
    AddArea(1, "A", files);
    browse::ScanNextArea();
    EXPECT_EQ(Names(), (std::vector<std::string>{"OLD.ZIP"}));
}

TEST_F(Scanner, WithoutTheDescriptionFileOnlyNamesAndKeywordsMatch) {
    SearchKind('K');
    browse::Search.Keyword = "DISK";
    std::vector<FileSpec> files(2);
    files[0].name = "A.ZIP";
    files[0].lines = {"disk"};
    files[1].name = "B.ZIP";
    files[1].keywords[0] = "DISK";
    AddArea(1, "A", files);
    // With the description file gone, A.ZIP's "disk" is never read, and only the keyword field of
    // B.ZIP matches.
    std::remove((Root() + "/FDB/TXT/FDB1.TXT").c_str());
    browse::ScanNextArea();
    EXPECT_EQ(Names(), (std::vector<std::string>{"B.ZIP"}));
}

TEST(KeywordInLines, PairsOfLines) {
    struct Case {
        std::vector<std::string> lines;
        const char* keyword;
        bool found;
    } cases[] = {
        {{"Hard disk tools"}, "DISK", true},
        {{"Old hard", "disk tools"}, "HARD DISK", true},
        {{"x", "Old hard", "disk"}, "HARD DISK", true},
        {{"Old hard ", "disk"}, "HARD DISK", false},  // two blanks between them
        {{"a", "b", "c"}, "A B C", false},            // three lines are never joined
        {{"abc"}, "ABCD", false},
        {{"end with *"}, "*", true},
        {{}, "X", false},
    };
    // The table shows the rules: a keyword is found within one line or across two adjacent lines
    // joined by a single blank, a star is matched as a plain character, and an empty list finds
    // nothing.
    for (const Case& c : cases)
        EXPECT_EQ(browse::KeywordInLines(c.lines, c.keyword), c.found) << c.keyword;
}

TEST_F(Scanner, StopKeyEndsTheScanAfterTheCurrentArea) {
    SearchKind('S');
    browse::Search.NamePattern = "*.ZIP";
    std::vector<FileSpec> none(1), some(1);
    none[0].name = "A.TXT";
    some[0].name = "B.ZIP";
    AddArea(1, "First", none);
    AddArea(2, "Second", none);
    AddArea(3, "Third", some);
    // Both keys are waiting before the call; the scan reads all pending keys, and the last one, s,
    // is the one that stops it.
    Line.input.push_back('x');
    Line.input.push_back('s');
    browse::ScanNextArea();
    EXPECT_TRUE(browse::Scanner.StopRequested);
    // The stop takes effect once the first area is read, so the position is 1 and A.TXT gave
    // nothing.
    EXPECT_EQ(browse::Scanner.ScanPosition, 1);
    EXPECT_EQ(browse::ResultCount(), 0);
    EXPECT_TRUE(Line.input.empty());

    // A key other than S or Escape last does not stop it.
    browse::Scanner.StopRequested = false;
    // The second call resumes at position 1, passes the second area and takes B.ZIP from the
    // third.
    Line.input.push_back('s');
    Line.input.push_back('x');
    browse::ScanNextArea();
    EXPECT_FALSE(browse::Scanner.StopRequested);
    EXPECT_EQ(browse::ResultCount(), 1);
}

}  // namespace
