/*
 * Checks the file base's database layer: splitting zero-terminated descriptions into lines,
 * loading them into file entries, stepping through and decoding header records, the quick keyword
 * test and the building of database paths. Each test writes its files under a temporary root. The
 * fixture maps drive C to that root and sets the file base to C:\BBS\FDB\, so files written as
 * BBS/FDB/... are the ones the code opens. Host options and area lists are global, so every test
 * starts from fresh copies of both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "filebase/areas.h"
#include "filebase/database.h"
#include "host/start_options.h"
#include "tests/unit/filebase/filebase_fixtures.h"
#include "tests/unit/support.h"

namespace {

using Lines = std::vector<std::string>;

class Database : public testsupport::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Options and area lists are globals shared by all tests, so each test resets them before
        // use.
        host::Options = host::StartOptions{};
        filebase::AreaLists = filebase::AreaState{};
        // Set before any file is opened, so the DOS-style file base directory set next resolves
        // under this test's temporary root.
        SetEnv("ZOVUVARA_DRIVE_C", Root().c_str());
        host::Options.FileBaseDirectory = "C:\\BBS\\FDB\\";
    }
    // Writes the bytes as D.TXT and reads the description at offset; EXPECT rather than ASSERT
    // because gtest's ASSERT macros only work in functions returning void.
    filebase::DescriptionText Read(const std::string& bytes, int64_t offset) {
        WriteFile("D.TXT", bytes);
        filebase::DescriptionFile file;
        EXPECT_TRUE(filebase::OpenDescriptionFileAt(file, "D.TXT"));
        return filebase::ReadDescriptionLines(file, offset);
    }
    // Puts one area (number) into the area list, as the scanner's entries refer to it.
    void UseArea(uint16_t number) {
        // Only the number and a name are set; the area's position in the list is what
        // MakeFileEntry's second argument picks, as the LoadDescription test shows.
        filebase::FileArea area;
        area.Record.Name = "Area " + std::to_string(number);
        area.AreaNumber = number;
        filebase::AreaLists.Areas.push_back(area);
    }
};

// Each case gives the file's bytes, the lines expected from offset 0 and BytesExamined, which
// counts the bytes read including the terminating zero: "ABC\r\nDEF\0" examines all 9.
TEST_F(Database, DescriptionLines) {
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
        int64_t examined;
    };
    const std::string longLine(300, 'x');
    // An empty description or empty line reads as one blank " ", a line without an end is dropped
    // though its bytes still count (8 for "ABC\r\nDEF"), and a 300-byte line keeps 255 characters
    // while all 303 bytes are examined.
    const Case cases[] = {
        {"CR LF and a zero", std::string("ABC\r\nDEF\0", 9), {"ABC", "DEF"}, 9},
        {"the zero first", std::string("\0ABC\0", 5), {" "}, 1},
        {"only CR LF", std::string("\r\n\0", 3), {" ", " "}, 3},
        {"blank line", std::string("   \nX\0", 6), {" ", "X"}, 6},
        {"tab and escape dropped",
         std::string("A\tB\x1b"
                     "C\0",
                     6),
         {"ABC"},
         6},
        {"28 and code page 437 kept", std::string("\x1c\x81\xfb\0", 4), {"\x1c\x81\xfb"}, 4},
        {"unterminated last line", "ABC\r\nDEF", {"ABC"}, 8},
        {"nothing but an unterminated line", "ABC", {}, 3},
        {"a long line keeps 255",
         longLine + "\nY" + std::string(1, '\0'),
         {std::string(255, 'x'), "Y"},
         303},
        {"stops at the first zero", std::string("A\0B\0", 4), {"A"}, 2},
    };
    // The same fixture file D.TXT is rewritten for each case, and every read starts at offset 0.
    for (const Case& c : cases) {
        filebase::DescriptionText text = Read(c.bytes, 0);
        EXPECT_EQ(text.Lines, c.lines) << c.what;
        EXPECT_EQ(text.BytesExamined, c.examined) << c.what;
    }
}

TEST_F(Database, DescriptionsAtTheirOffsetsAndAcrossTheReadWindow) {
    // The second description starts just before the 64 KiB window boundary and runs over
    // it; the third is longer than a window.
    std::string bytes = std::string("FIRST\0", 6);
    // 6 bytes of "FIRST\0", then 65520 dots and a newline bring the size to 65527, so the second
    // description starts 9 bytes before 65536 and its 16 bytes cross that boundary.
    bytes += std::string(65536 - 10 - bytes.size(), '.') + "\n";
    const int64_t second = static_cast<int64_t>(bytes.size());
    bytes += "ONE\r\nTWO\r\nTHREE" + std::string(1, '\0');
    // The third starts at 65527 + 16 = 65543, past the first window.
    const int64_t third = static_cast<int64_t>(bytes.size());
    std::string big;
    for (int i = 0; i < 5000; ++i) big += (i ? "\r\nline " : "line ") + std::to_string(i);
    bytes += big + std::string(1, '\0');

    WriteFile("D.TXT", bytes);
    filebase::DescriptionFile file;
    ASSERT_TRUE(filebase::OpenDescriptionFileAt(file, "D.TXT"));
    // One open file serves many reads, in any order.
    EXPECT_EQ(filebase::ReadDescriptionLines(file, second).Lines, (Lines{"ONE", "TWO", "THREE"}));
    // Reading back at offset 0 after a read near the boundary checks that the earlier window does
    // not leak into this one.
    EXPECT_EQ(filebase::ReadDescriptionLines(file, 0).Lines, Lines{"FIRST"});
    Lines lines = filebase::ReadDescriptionLines(file, third).Lines;
    ASSERT_EQ(lines.size(), 5000u);
    EXPECT_EQ(lines[4999], "line 4999");
    // second + 5 skips "ONE\r\n", so a read may start inside a description and returns only the
    // lines after that point.
    EXPECT_EQ(filebase::ReadDescriptionLines(file, second + 5).Lines, (Lines{"TWO", "THREE"}));
    // Offsets past the end of the file and negative offsets both yield no lines rather than
    // failing.
    EXPECT_TRUE(filebase::ReadDescriptionLines(file, static_cast<int64_t>(bytes.size()) + 10)
                    .Lines.empty());
    EXPECT_TRUE(filebase::ReadDescriptionLines(file, -1).Lines.empty());
}

TEST_F(Database, LoadDescriptionSetsLinesCountAndCurrentArea) {
    // Two areas, so that index 1 in MakeFileEntry selects area 7 and index 0 selects area 3.
    UseArea(3);
    UseArea(7);
    // Byte 0 is a zero, an empty description at offset 0; "Hello\r\nWorld" follows from offset 1.
    WriteFile("BBS/FDB/TXT/FDB7.TXT", std::string("\0Hello\r\nWorld\0", 14));
    filebase::FileRecord record;
    record.Name = "HELLO.ZIP";
    record.DescriptionOffset = 1;
    filebase::FileEntry entry = filebase::MakeFileEntry(record, 1, true, false);
    // LineCount -1 and no Lines mark a description not yet loaded.
    EXPECT_EQ(entry.LineCount, -1);
    EXPECT_FALSE(entry.Lines.has_value());
    filebase::LoadDescription(entry);
    // Loading reads FDB7.TXT of the entry's area and makes that area current.
    EXPECT_EQ(entry.LineCount, 2);
    ASSERT_TRUE(entry.Lines.has_value());
    EXPECT_EQ(*entry.Lines, (Lines{"Hello", "World"}));
    EXPECT_EQ(filebase::AreaLists.Current.AreaNumber, 7);
    // Dropping frees the lines but keeps the count, so the count stays known without the text.
    filebase::DropDescription(entry);
    EXPECT_FALSE(entry.Lines.has_value());
    EXPECT_EQ(entry.LineCount, 2);

    // A description whose first byte is its zero: no lines, count 0.
    entry.Record.DescriptionOffset = 0;
    // At offset 0 the zero comes first: count 0 and Lines stays unset, unlike the missing-file
    // case below.
    filebase::LoadDescription(entry);
    EXPECT_EQ(entry.LineCount, 0);
    EXPECT_FALSE(entry.Lines.has_value());

    // No description file: no lines, and the entry still takes its own row.
    filebase::FileEntry other = filebase::MakeFileEntry(record, 0, false, true);
    // Area 3 has no FDB3.TXT; Lines is set but empty, count 0, and area 3 becomes current.
    filebase::LoadDescription(other);
    EXPECT_EQ(other.LineCount, 0);
    ASSERT_TRUE(other.Lines.has_value());
    EXPECT_TRUE(other.Lines->empty());
    EXPECT_EQ(filebase::AreaLists.Current.AreaNumber, 3);
}

TEST_F(Database, HeaderRecordsFieldByFieldAcrossReads) {
    std::string file;
    // 300 records so that stepping through the file has to read more than once; record 150 gets an
    // empty name to become a comment entry.
    for (int i = 0; i < 300; ++i) {
        fbfix::File f;
        f.name = i == 150 ? "" : "F" + std::to_string(i) + ".ZIP";
        f.size = 1000 + i;
        f.uploader = "Cora Vaszi";
        f.secondDate = 0x2A650000u + static_cast<uint32_t>(i);
        f.fileDate = 0x1E211234;
        f.downloads = static_cast<uint16_t>(i * 3);
        f.attributes = 0x4C;
        f.password = "SESAME";
        f.keywords = {"ONE", "", "THREE", "", "FIVE"};
        f.cost = 17;
        f.offset = 70000 + i;
        file += fbfix::FileRecord(f);
    }
    // The 100 bytes of 0x01 after the last record must not yield a 301st record, as the count of
    // 300 checks.
    WriteFile("BBS/FDB/HDR/FDB4.HDR", file + std::string(100, '\x01'));

    filebase::HeaderFile header;
    ASSERT_TRUE(filebase::OpenHeaderFile(header, host::Options.FileBaseDirectory, 4));
    util::Bytes raw;
    std::vector<filebase::FileRecord> records;
    // NextFileRecord hands out the raw bytes of one record per call until it returns false;
    // decoding is a separate step.
    while (filebase::NextFileRecord(header, raw))
        records.push_back(filebase::DecodeFileRecord(raw));
    ASSERT_EQ(records.size(), 300u);
    // The last record, i = 299, is checked field by field: size 1299, downloads 299 * 3 = 897,
    // offset 70000 + 299 = 70299.
    const filebase::FileRecord& r = records[299];
    EXPECT_EQ(r.Name, "F299.ZIP");
    EXPECT_EQ(r.Size, 1299);
    EXPECT_EQ(r.Uploader, "Cora Vaszi");
    EXPECT_EQ(r.SecondDate, 0x2A650000u + 299);
    EXPECT_EQ(r.FileDate, 0x1E211234u);
    EXPECT_EQ(r.Downloads, 897);
    EXPECT_EQ(r.Attributes, 0x4C);
    EXPECT_EQ(r.Password, "SESAME");
    EXPECT_EQ(r.Keywords, (std::array<std::string, 5>{"ONE", "", "THREE", "", "FIVE"}));
    EXPECT_EQ(r.Cost, 17);
    EXPECT_EQ(r.DescriptionOffset, 70299);
    // A record with an empty name becomes a comment entry, and its neighbour with a name does not.
    EXPECT_TRUE(filebase::MakeFileEntry(records[150], 0, false, false).IsComment);
    EXPECT_FALSE(filebase::MakeFileEntry(records[149], 0, false, false).IsComment);

    // Area 5 has no FDB5.HDR, so opening fails.
    EXPECT_FALSE(filebase::OpenHeaderFile(header, host::Options.FileBaseDirectory, 5));
}

// The last description of a window runs on past it: the part not read yet may hold the
// text, even where the part read holds not even its first letter.
TEST_F(Database, QuickKeywordTestReadsOnPastTheWindow) {
    std::string bytes = std::string("first\0", 6);
    const int64_t second = static_cast<int64_t>(bytes.size());
    // "first\0" is 6 bytes, 65526 x's and a zero end at 65533, so the last description starts 3
    // bytes before 65536: "abc" lies inside the first window and " hard disk" beyond it.
    bytes += std::string(65536 - 6 - 4, 'x') + std::string("\0", 1);
    const int64_t last = static_cast<int64_t>(bytes.size());
    bytes += "abc hard disk" + std::string(1, '\0');
    WriteFile("D.TXT", bytes);
    // Upper-case keywords still match lower-case text; DISK lies wholly past the window, ABC
    // wholly inside it, C HARD across it, and FLOPPY nowhere.
    for (const char* keyword : {"DISK", "ABC", "C HARD", "FLOPPY"}) {
        // A fresh file for each keyword, so no state left by an earlier keyword can decide the
        // answer.
        filebase::DescriptionFile file;
        ASSERT_TRUE(filebase::OpenDescriptionFileAt(file, "D.TXT"));
        EXPECT_FALSE(filebase::DescriptionMayContain(file, 0, keyword));
        EXPECT_FALSE(filebase::DescriptionMayContain(file, second, keyword));
        EXPECT_EQ(filebase::DescriptionMayContain(file, last, keyword),
                  std::string(keyword) != "FLOPPY")
            << keyword;
    }
}

// A scan holds the two directories; the files in them are looked up at each open.
TEST_F(Database, FilesThroughTheHeldDirectories) {
    fbfix::File f;
    f.name = "ONE.ZIP";
    WriteFile("BBS/FDB/HDR/FDB1.HDR", fbfix::FileRecord(f));
    // The description file's name is written in lower case and is still opened for area 1.
    WriteFile("BBS/FDB/TXT/fdb1.txt", std::string("Lower-case name\0", 16));
    filebase::DatabaseDirectories dirs;
    // The directories are opened before FDB2.HDR exists, and area 2 is still found, as the
    // looked-up-at-each-open comment above states.
    filebase::OpenDatabaseDirectories(dirs, host::Options.FileBaseDirectory);
    f.name = "TWO.ZIP";
    WriteFile("BBS/FDB/HDR/FDB2.HDR", fbfix::FileRecord(f));

    util::Bytes raw;
    for (uint16_t area : {1, 2}) {
        filebase::HeaderFile header;
        ASSERT_TRUE(filebase::OpenHeaderFile(header, dirs, area)) << area;
        ASSERT_TRUE(filebase::NextFileRecord(header, raw));
        EXPECT_EQ(filebase::DecodeFileRecord(raw).Name, area == 1 ? "ONE.ZIP" : "TWO.ZIP");
    }
    filebase::HeaderFile header;
    EXPECT_FALSE(filebase::OpenHeaderFile(header, dirs, 3));
    filebase::DescriptionFile text;
    ASSERT_TRUE(filebase::OpenDescriptionFile(text, dirs, 1));
    EXPECT_EQ(filebase::ReadDescriptionLines(text, 0).Lines, Lines{"Lower-case name"});
    // Area 2 has a header file but no description file, so this open fails.
    EXPECT_FALSE(filebase::OpenDescriptionFile(text, dirs, 2));
    filebase::CloseDatabaseDirectories(dirs);
    // Closing sets both directory descriptors to -1.
    EXPECT_EQ(dirs.Headers.fd, -1);
    EXPECT_EQ(dirs.Descriptions.fd, -1);
}

TEST_F(Database, FileNames) {
    EXPECT_EQ(filebase::FileDatabaseName(12), "FDB12");
    // The separator before HDR or TXT and the file name follows the base's style: backslashes for
    // C:\BBS\FDB\, slashes for /srv/fdb/; 65535, the largest uint16_t area number, is written out
    // in full.
    EXPECT_EQ(filebase::HeaderFilePath("C:\\BBS\\FDB\\", 7), "C:\\BBS\\FDB\\HDR\\FDB7.HDR");
    EXPECT_EQ(filebase::DescriptionFilePath("C:\\BBS\\FDB\\", 7), "C:\\BBS\\FDB\\TXT\\FDB7.TXT");
    EXPECT_EQ(filebase::DescriptionFilePath("/srv/fdb/", 65535), "/srv/fdb/TXT/FDB65535.TXT");
}

}  // namespace

namespace {

// The quick test may say "may contain" too often, never too seldom: whatever two joined
// lines hold must pass it.
TEST_F(Database, QuickKeywordTestNeverMissesWhatJoinedLinesHold) {
    // Lines are joined with one blank, and an empty or all-blank line becomes one blank: "Old
    // hard", "", "disk tools" gives "OLD HARD   DISK TOOLS", which holds "HARD  " and "  DISK".
    struct Case {
        std::string bytes;
        std::string keyword;
        bool mayContain;
    } cases[] = {
        {std::string("Hard disk tools\r\n\0", 18), "DISK", true},
        {std::string("Old hard\r\ndisk tools\0", 21), "HARD DISK", true},
        {std::string("Old hard\r\n\r\ndisk tools\0", 23), "HARD  ", true},
        {std::string("Old hard\r\n   \r\ndisk\0", 20), "  DISK", true},
        {std::string("di\tsk\0", 6), "DISK", true},  // the tab is dropped from the line
        {std::string("Hard disk tools\0", 16), "FLOPPY", false},
        {std::string("before\0DISK after the zero", 26), "DISK", false},
        {std::string(300, 'x') + "DISK\n\0", "DISK", false},  // beyond the 255 kept
        {std::string(250, 'x') + "DISK\nNEXT\0", "DI", true},
        // A line without its end is not part of the text.
        {std::string("unterminated DISK", 17), "DISK", false},
    };
    // Only offset 0 is asked, with a fresh file for each case.
    for (const Case& c : cases) {
        WriteFile("D.TXT", c.bytes);
        filebase::DescriptionFile file;
        ASSERT_TRUE(filebase::OpenDescriptionFileAt(file, "D.TXT"));
        EXPECT_EQ(filebase::DescriptionMayContain(file, 0, c.keyword), c.mayContain)
            << c.keyword << " in " << c.bytes.substr(0, 40);
    }
}

// A search asks about the descriptions of one file one after another, mostly in file order:
// what it remembers of one answer must never spoil the next, in any order, across windows.
TEST_F(Database, QuickKeywordTestOverManyDescriptionsInAnyOrder) {
    const char* words[] = {"quick", "Quark", "disk", "QUAY", "tools", "q", "Qu", "for", "DOS"};
    std::string bytes;
    std::vector<int64_t> offsets;
    // Here the answer must equal a plain search of these strings, so the quick test is exact for
    // this text.
    std::vector<std::string> joined;  // each description upper-cased, lines joined by blanks
    uint32_t seed = 7;
    // A linear congruential generator seeded with 7, so every run builds the same descriptions and
    // the same shuffle.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // Descriptions of 1 to 4 lines of 1 to 8 words each are added until the file exceeds three 64
    // KiB windows.
    while (bytes.size() < 3 * 65536) {
        offsets.push_back(static_cast<int64_t>(bytes.size()));
        std::string text, upper;
        uint32_t lines = 1 + next(4);
        for (uint32_t l = 0; l < lines; ++l) {
            if (l) {
                text += "\r\n";
                upper += ' ';
            }
            uint32_t count = 1 + next(8);
            for (uint32_t w = 0; w < count; ++w) {
                std::string word = words[next(sizeof words / sizeof words[0])];
                if (w) word = " " + word;
                text += word;
                // Upper-cases ASCII letters only, as the word list holds nothing else.
                for (char c : word) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
            }
        }
        bytes += text;
        bytes += '\0';
        joined.push_back(upper);
    }
    WriteFile("D.TXT", bytes);

    std::vector<size_t> order(offsets.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<size_t> backwards(order.rbegin(), order.rend());
    std::vector<size_t> shuffled = order;
    // Fisher-Yates shuffle using the same generator, giving a third order beside forward and
    // backward.
    for (size_t i = shuffled.size(); i > 1; --i) std::swap(shuffled[i - 1], shuffled[next(i)]);

    for (const char* keyword : {"QUAY", "QUARK Q", "Q", "DOS QUICK", "ZZ", "S F", "1"}) {
        for (const auto* sequence : {&order, &backwards, &shuffled}) {
            // A fresh file for each order, so whatever one order leaves remembered cannot affect
            // another.
            filebase::DescriptionFile file;
            ASSERT_TRUE(filebase::OpenDescriptionFileAt(file, "D.TXT"));
            size_t found = 0;
            for (size_t i : *sequence) {
                bool expected = joined[i].find(keyword) != std::string::npos;
                found += expected;
                ASSERT_EQ(filebase::DescriptionMayContain(file, offsets[i], keyword), expected)
                    << keyword << " in description " << i << ": " << joined[i];
            }
            // ZZ and 1 occur in no word, so they may match nothing; every other keyword must match
            // at least once, so the run does not pass with every answer false.
            if (std::string(keyword) != "ZZ" && std::string(keyword) != "1") {
                EXPECT_GT(found, 0u) << keyword;
            }
        }
    }
}

}  // namespace
