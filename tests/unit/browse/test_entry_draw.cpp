/*
 * Tests how a file entry is turned into screen text: the size, date and download-counter fields,
 * keyword highlighting that can carry a match across a line break, the marks that follow the file
 * line, and whole entries drawn by DrawEntry with their colour attributes checked column by
 * column. The EntryDrawing fixture builds FileEntry values straight from FileSpecs for the mark
 * tests; the drawing tests add an area, let ScanNextArea load it into ResultList, and draw its
 * first entry from column 1 of row 2.
 */
#include <gtest/gtest.h>

#include "browse/browser.h"
#include "browse/entry_draw.h"
#include "browse/questions.h"
#include "browse/result_list.h"
#include "browse/scanner.h"
#include "browse/search_rules.h"
#include "door/terminal.h"
#include "filebase/areas.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "tests/unit/browse/browse_fixture.h"

namespace {

using browsetest::Attr;
using browsetest::FileSpec;

// Bytes are rounded up to whole units of 1024 (1000 and 1024 give 1k, 1025 gives 2k) and
// right-aligned in six characters; 1073741824 / 1024 = 1048576 needs eight characters and is shown
// whole rather than cut.
TEST(EntryFields, SizeInKilobytesRoundedUp) {
    struct Case {
        int32_t bytes;
        const char* text;
    } cases[] = {{1000, "    1k"}, {0, "    0k"},       {1025, "    2k"},
                 {1024, "    1k"}, {1048576, " 1024k"}, {1073741824, "1048576k"}};
    for (const Case& c : cases) EXPECT_EQ(browse::SizeText(c.bytes), c.text) << c.bytes;
}

// Day-month-year, with the year as its last two digits and no leading zeros (2000 gives 0),
// right-aligned in nine characters.
TEST(EntryFields, DateWithoutLeadingZeros) {
    EXPECT_EQ(browse::DateText(browse::PackDosDateTime(1997, 3, 5, 13, 14, 0)), "   5-3-97");
    EXPECT_EQ(browse::DateText(browse::PackDosDateTime(2026, 12, 31, 0, 0, 0)), " 31-12-26");
    EXPECT_EQ(browse::DateText(browse::PackDosDateTime(2000, 1, 1, 0, 0, 0)), "    1-1-0");
}

TEST(EntryFields, CounterWithThreeDigitsAtLeast) {
    EXPECT_EQ(browse::CounterText(7), " [007]");
    EXPECT_EQ(browse::CounterText(0), " [000]");
    EXPECT_EQ(browse::CounterText(123), " [123]");
    EXPECT_EQ(browse::CounterText(1234), " [1234]");
}

// carryIn is how many characters at the start of the line finish a match begun on the line before,
// and carryOut how many of the next line this line's match runs into. Example: in "Old hard" the
// nine characters of "HARD DISK" start at index 4, take "hard" (4), the blank joining the lines
// (1) and "disk" from the next line (4), so carryOut is 4 and the next line passes 4 back in.
TEST(KeywordHighlight, Examples) {
    struct Case {
        const char* line;
        const char* next;  // nullptr: the entry's last line
        const char* keyword;
        size_t carryIn;
        const char* shown;
        const char* marks;  // '^' for a highlighted character
        size_t carryOut;
    } cases[] = {
        // The keyword as entered stands for the line's own letters.
        {"Hard disk tools", nullptr, "DISK", 0, "Hard DISK tools", "     ^^^^      ", 0},
        // A phrase that runs on into the next line: its first part here ...
        {"Old hard", "disk tools", "HARD DISK", 0, "Old HARD", "    ^^^^", 4},
        // ... and the rest, the line's own letters, on the next line.
        {"disk tools", nullptr, "HARD DISK", 4, "disk tools", "^^^^      ", 0},
        // Only the first match of a line.
        {"disk and disk", nullptr, "DISK", 0, "DISK and disk", "^^^^         ", 0},
        // A match that starts on the line's last character is not the line's.
        {"abc d", "x", "D X", 0, "abc d", "     ", 0},
        // A match that lies wholly in the next line is that line's own: no carry-over.
        {"Tools for the", "hard disk", "HARD DISK", 0, "Tools for the", "             ", 0},
        {"nothing", nullptr, "DISK", 0, "nothing", "       ", 0},
        // A carry-over and a match of the line's own.
        {"sk and disk", nullptr, "DISK", 2, "sk and DISK", "^^     ^^^^", 0},
        // The match ends on the blank between the lines: nothing of the next line.
        {"Old hard", "disk", "HARD ", 0, "Old HARD", "    ^^^^", 0},
    };
    for (const Case& c : cases) {
        std::string next = c.next ? c.next : "";
        // A pointer to the next line is passed only when the case has one; nullptr tells
        // HighlightLine this is the entry's last line.
        browse::HighlightedLine h =
            browse::HighlightLine(c.line, c.next ? &next : nullptr, c.keyword, c.carryIn);
        std::string marks;
        for (bool on : h.highlighted) marks += on ? '^' : ' ';
        EXPECT_EQ(h.text, c.shown) << c.line;
        EXPECT_EQ(marks, c.marks) << c.line;
        EXPECT_EQ(h.carryOut, c.carryOut) << c.line;
    }
}

class EntryDrawing : public browsetest::BrowseTest {
  protected:
    // A spec with no file date is given 5 March 1997, so the date field of these tests always has
    // a value; isNew and areaIndex go straight into MakeFileEntry.
    filebase::FileEntry Entry(const FileSpec& spec, bool isNew = false, uint16_t areaIndex = 0) {
        filebase::FileRecord r;
        r.Name = spec.name;
        r.Size = spec.size;
        r.Uploader = spec.uploader;
        r.FileDate = spec.fileDate ? spec.fileDate : browse::PackDosDateTime(1997, 3, 5, 0, 0, 0);
        r.Downloads = spec.downloads;
        r.Attributes = spec.attributes;
        r.Password = spec.password;
        r.Cost = spec.cost;
        return filebase::MakeFileEntry(r, areaIndex, isNew, false);
    }
    // Returns an empty string when the file line has only its six fixed pieces, so an empty result
    // means no mark was drawn.
    std::string Marks(const FileSpec& spec, const filebase::FileArea& area) {
        std::string text;
        auto pieces = browse::FileLinePieces(Entry(spec), area);
        // After name, tag, size, date, new mark and counter.
        for (size_t i = 6; i < pieces.size(); ++i) text += pieces[i].text;
        return text;
    }
};

// The cases show the order in which marks win: a file cost of 0 falls back to the area's 5, a free
// file or free area shows Free instead of any cost, No Ratio beats Free, PW stands before UNAVAIL,
// and a password of blanks counts as none.
TEST_F(EntryDrawing, CostFreeAndAvailabilityMarks) {
    AddArea(1, "Paid", {}, 0, 1, 5);
    AddArea(2, "Free", {}, 0, 1 | 0x10, 5);
    AddArea(3, "Closed", {}, 0, 1, 0, false);
    const auto& paid = filebase::AreaAt(0);
    const auto& freeArea = filebase::AreaAt(1);
    const auto& closed = filebase::AreaAt(2);
    struct Case {
        uint8_t attributes;
        uint16_t cost;
        std::string password;
        const filebase::FileArea* area;
        const char* marks;
    } cases[] = {
        {0, 0, "", &paid, "  Cost: 5"},    // the area's default cost
        {0, 12, "", &paid, "  Cost: 12"},  // the file's own cost
        {0x04, 12, "", &paid, "  Free"},   // free and costing: free
        {0, 12, "", &freeArea, "  Free"},  // the area is free
        {0x40, 0, "", &freeArea, "  No Ratio"}, {0x40 | 0x04, 0, "", &paid, "  No Ratio"},
        {0, 0, "", &closed, "  UNAVAIL"},       {0x08, 0, "SECRET", &closed, "  PW  UNAVAIL"},
        {0, 3, "   ", &paid, "  Cost: 3"},  // a blank password is none
    };
    for (const Case& c : cases) {
        FileSpec f;
        f.name = "A.ZIP";
        f.attributes = c.attributes;
        f.cost = c.cost;
        f.password = c.password;
        EXPECT_EQ(Marks(f, *c.area), c.marks) << c.marks;
    }
}

// After the IGNORE line, an uploader named Unknown or made only of blanks shows no mark. Once
// SELFUPLOAD is set, an uploader matching the caller's name shows that text instead of the
// Uploader mark.
TEST_F(EntryDrawing, UploaderShownAsConfigured) {
    AddArea(1, "A", {});
    const auto& area = filebase::AreaAt(0);
    host::ApplyConfigLine("IGNORE unknown");
    FileSpec f;
    f.name = "A.ZIP";
    f.uploader = "Brom Kettering";
    EXPECT_EQ(Marks(f, area), "");  // SHOWUPLOADER is off by default
    host::Config.ShowUploader = true;
    EXPECT_EQ(Marks(f, area), "  Uploader: Brom Kettering");
    f.uploader = "Unknown";
    EXPECT_EQ(Marks(f, area), "");
    f.uploader = "  ";
    EXPECT_EQ(Marks(f, area), "");
    f.uploader = "Ada Lindqvist";
    EXPECT_EQ(Marks(f, area), "  Uploader: Ada Lindqvist");
    host::ApplyConfigLine("SELFUPLOAD (you uploaded this file)");
    EXPECT_EQ(Marks(f, area), " (you uploaded this file)");
    f.uploader = "ada lindqvist";  // only the name exactly as the caller's
    EXPECT_EQ(Marks(f, area), "  Uploader: ada lindqvist");
}

// The row traced: the name padded to 12 columns, the tag mark in 13, the size in 14 to 19, the
// date in 20 to 28, the new mark in 29, the counter in 30 to 35 and the cost after it; the cells
// below check one column of each. LeftMargin 3 indents each description line by three blanks.
TEST_F(EntryDrawing, FileLineWithEveryFieldInItsColours) {
    FileSpec f;
    f.name = "NEW.ZIP";
    f.size = 1025;
    f.downloads = 7;
    f.cost = 2;
    std::vector<FileSpec> files{f};
    files[0].lines = {"First line", "Second line"};
    files[0].fileDate = browse::PackDosDateTime(1997, 3, 5, 0, 0, 0);
    AddArea(4, "Area", files);
    host::Config.LeftMargin = 3;
    // Tags NEW.ZIP in area 4 so that its file line shows the tag mark in column 13.
    host::Tags.Entries.push_back(host::MakeTaggedFile("NEW.ZIP", "", 0, 4, 0, 1025, 0, 0, false));
    browse::ScanNextArea();
    filebase::FileEntry& e = browse::ResultList.Entries[0];
    e.IsNew = true;
    door::MoveTo(1, 2);
    browse::DrawEntry(e);
    EXPECT_EQ(Row(2), "NEW.ZIP     \xFB    2k   5-3-97* [007]  Cost: 2");
    EXPECT_EQ(Row(3), "   First line");
    EXPECT_EQ(Row(4), "   Second line");
    const host::ListerConfig& c = host::Config;
    struct Cell {
        int column;
        const host::Colour& colour;
    } cells[] = {{1, c.FileName}, {13, c.Tag},     {14, c.FileSize}, {20, c.FileDate},
                 {29, c.NewFile}, {30, c.Counter}, {37, c.Cost}};
    for (const Cell& cell : cells)
        EXPECT_EQ(AttrAt(cell.column, 2), Attr(cell.colour.fg, cell.colour.bg)) << cell.column;
    EXPECT_EQ(AttrAt(4, 3), Attr(c.Text.fg, c.Text.bg));
    // An old file's blank keeps the date's colour.
    e.IsNew = false;
    door::MoveTo(1, 2);
    browse::DrawEntry(e);
    EXPECT_EQ(AttrAt(29, 2), Attr(c.FileDate.fg, c.FileDate.bg));
    EXPECT_EQ(filebase::AreaLists.Current.AreaNumber, 4);
}

// Every field is long enough to overflow, yet row 2 ends at column 79; the 100-character
// description keeps 77 characters after the two-blank margin, and the rest is dropped instead of
// wrapping onto the row of "next".
TEST_F(EntryDrawing, RowsNeverRunPastColumn79) {
    FileSpec f;
    f.name = "LONG.ZIP";
    f.cost = 50;
    f.password = "PW";
    f.attributes = 0x08;
    f.uploader = "Somebody_With_A_Very_Long_Name_Here";
    f.lines = {std::string(100, 'x'), "next"};
    AddArea(1, "A", {f});
    host::Config.ShowUploader = true;
    host::Config.LeftMargin = 2;
    browse::ScanNextArea();
    door::MoveTo(1, 2);
    browse::DrawEntry(browse::ResultList.Entries[0]);
    EXPECT_EQ(Row(2).size(), 79u);
    EXPECT_EQ(Row(3), "  " + std::string(77, 'x'));
    EXPECT_EQ(Row(4), "  next");
}

// The caller's own upload: the mark stands one blank after the field before it.
TEST_F(EntryDrawing, OwnUploadMarkIsOneBlankAfterTheFieldBeforeIt) {
    struct Case {
        uint16_t cost;
        const char* tail;
    } cases[] = {
        {0, "[240] (you uploaded this file)"},
        {23, "[240]  Cost: 23 (you uploaded this file)"},
    };
    // SetUp and TearDown run for each case because every case adds its own area and config lines
    // to the fixture's shared state.
    for (const Case& c : cases) {
        SetUp();
        FileSpec f;
        f.name = "MINE.ZIP";
        f.downloads = 240;
        f.cost = c.cost;
        f.uploader = host::HostUser.Name;
        AddArea(1, "A", {f});
        host::ApplyConfigLine("SHOWDL YES");
        host::ApplyConfigLine("SHOWUPLOADER YES");
        host::ApplyConfigLine("SELFUPLOAD (you uploaded this file)");
        browse::ScanNextArea();
        door::MoveTo(1, 2);
        browse::DrawEntry(browse::ResultList.Entries[0]);
        std::string row = Row(2);
        ASSERT_GE(row.size(), std::string(c.tail).size()) << row;
        EXPECT_EQ(row.substr(row.size() - std::string(c.tail).size()), c.tail) << row;
        const host::Colour& mark = host::Config.UserUl;
        // find gives the 0-based index of the blank before the mark, so adding 1 gives its 1-based
        // column; that blank is drawn in the UserUl colour, like the mark itself.
        EXPECT_EQ(AttrAt(static_cast<int>(row.find(" (you")) + 1, 2), Attr(mark.fg, mark.bg));
        TearDown();
    }
}

// A search entry that begins an area is drawn as a blank row, then "number - group: area" in the
// area colour, then a rule as long as that heading (22 characters here), then the file line.
TEST_F(EntryDrawing, AreaHeadingInASearch) {
    SearchKind('S');
    browse::Search.NamePattern = "*.*";
    AddGroup(1, "Utilities");
    AddGroup(2, "Games");
    std::vector<FileSpec> files = browsetest::FilesWithLines({1});
    AddArea(12, "Disk Tools", files, 2);
    browse::ScanNextArea();
    ASSERT_EQ(browse::ResultCount(), 1);
    door::MoveTo(1, 2);
    browse::DrawEntry(browse::ResultList.Entries[0]);
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Row(3), "12 - Games: Disk Tools");
    EXPECT_EQ(Row(4), std::string(22, '\xC4'));
    EXPECT_EQ(Row(5).substr(0, 6), "F1.ZIP");
    EXPECT_EQ(AttrAt(1, 3), Attr(host::Config.Area.fg, host::Config.Area.bg));

    host::Config.ShowGroup = false;
    EXPECT_EQ(browse::HeadingText(filebase::AreaAt(0)), "12 - Disk Tools");
}

// SearchActive is cleared so that no area heading is drawn and the two description lines land on
// rows 3 and 4. Columns 5 to 8 of row 3 hold HARD, and the four carried characters fill columns 1
// to 4 of row 4; the blank before each part stays plain.
TEST_F(EntryDrawing, HighlightAcrossLinesInTheKeywordColour) {
    SearchKind('K');
    browse::Search.Keyword = "HARD DISK";
    FileSpec f;
    f.name = "OLD.ZIP";
    f.lines = {"Old hard", "disk tools"};
    AddArea(1, "A", {f});
    host::Options.SearchActive = false;  // no heading, for the rows below
    browse::ScanNextArea();
    door::MoveTo(1, 2);
    browse::DrawEntry(browse::ResultList.Entries[0]);
    EXPECT_EQ(Row(3), "Old HARD");
    EXPECT_EQ(Row(4), "disk tools");
    const host::Colour& text = host::Config.Text;
    uint8_t plain = Attr(text.fg, text.bg), high = Attr(text.hi, text.bg);
    EXPECT_EQ(AttrAt(4, 3), plain);
    EXPECT_EQ(AttrAt(5, 3), high);
    EXPECT_EQ(AttrAt(8, 3), high);
    EXPECT_EQ(AttrAt(1, 4), high);
    EXPECT_EQ(AttrAt(4, 4), high);
    EXPECT_EQ(AttrAt(5, 4), plain);
}

}  // namespace
