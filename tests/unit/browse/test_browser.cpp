#include <gtest/gtest.h>

#include <sstream>

#include "browse/browser.h"
#include "browse/key_bar.h"
#include "browse/key_reader.h"
#include "browse/questions.h"
#include "browse/result_list.h"
#include "browse/scanner.h"
#include "browse/title_line.h"
#include "filebase/areas.h"
#include "host/config.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "platform/screen.h"
#include "tests/unit/browse/browse_fixture.h"

namespace {

using browsetest::FileSpec;
using browsetest::FilesWithLines;
using browsetest::Line;

// Row (1-based) of a screen captured as text.
std::string RowOf(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string line;
    for (int r = 1; std::getline(in, line); ++r)
        if (r == row) return line;
    return {};
}

class Browser : public browsetest::BrowseTest {
  protected:
    // The screen before the key is read, then the key.
    void Key(const std::string& key) {
        Snap(pages);
        Type(key);
    }
    void Run() {
        browse::PrepareResultList();
        browse::RunBrowser();
    }
    std::string Page(size_t i, int row) const {
        return i < pages.size() ? RowOf(pages[i], row) : "?";
    }
    // A page without the local status line, whose clock goes on between two pages.
    std::string CallersPage(size_t i) const {
        const std::string& page = pages.at(i);
        size_t last = page.rfind('\n');
        if (last == std::string::npos || page.find("Sec: ", last) == std::string::npos) return page;
        return page.substr(0, last);
    }
    std::vector<std::string> pages;
};

TEST_F(Browser, FirstPageUsesRowsTwoToTwentyFourOfTwentyFive) {
    // A local screen taller than the caller's keeps the status line below the caller's.
    platform::screen::Init(26);
    ScreenLength(25);
    AddArea(3, "Utilities", FilesWithLines({2, 2, 2, 2, 2, 2, 2, 2}));
    Key("q");
    Run();
    ASSERT_EQ(pages.size(), 1u);
    const int firstRow = 2;
    EXPECT_EQ(Page(0, firstRow).substr(0, 6), "F1.ZIP");
    EXPECT_EQ(Page(0, 22), "F7.ZIP line 2");
    EXPECT_EQ(Page(0, 23), "");  // the eighth entry's three rows would not fit
    EXPECT_EQ(Page(0, 25).substr(0, 49), "Help  Quit  Up/Down  Home/End  Tag  View  Restart");
    // Title: the area name centred, (79 - 9) / 2 blanks in front.
    EXPECT_EQ(Page(0, 1), std::string(35, ' ') + "Utilities");
    EXPECT_EQ(browse::Paging.NextIndex, 7);
    EXPECT_EQ(browse::KeyReader.LastKey, 'Q');
}

TEST_F(Browser, EntryLongerThanAPageContinuesAndPagesBack) {
    ScreenLength(10);  // 8 rows for entries
    AddArea(1, "A", FilesWithLines({1, 20, 1}));
    for (int i = 0; i < 4; ++i) Key("\r");
    Key("x");  // closes "End of list"
    for (int i = 0; i < 3; ++i) Key("8");
    Key("q");
    Run();
    ASSERT_EQ(pages.size(), 9u);
    // Page 1: F1 alone, F2 does not fit below it.
    EXPECT_EQ(Page(0, 2).substr(0, 6), "F1.ZIP");
    EXPECT_EQ(Page(0, 4), "");
    // Page 2: F2 from its first line, cut after seven lines.
    EXPECT_EQ(Page(1, 2).substr(0, 6), "F2.ZIP");
    EXPECT_EQ(Page(1, 3), "F2.ZIP line 1");
    EXPECT_EQ(Page(1, 9), "F2.ZIP line 7");
    // Page 3: its file line again, lines 8 to 14.
    EXPECT_EQ(Page(2, 2).substr(0, 6), "F2.ZIP");
    EXPECT_EQ(Page(2, 3), "F2.ZIP line 8");
    EXPECT_EQ(Page(2, 9), "F2.ZIP line 14");
    // Page 4: the rest; F3 no longer fits.
    EXPECT_EQ(Page(3, 3), "F2.ZIP line 15");
    EXPECT_EQ(Page(3, 8), "F2.ZIP line 20");
    EXPECT_EQ(Page(3, 9), "");
    // Page 5: F3, the last; "End of list" waits for a key, then the key bar.
    EXPECT_EQ(Page(4, 2).substr(0, 6), "F3.ZIP");
    EXPECT_EQ(Page(4, 10), std::string(34, ' ') + "End of list");
    EXPECT_EQ(Page(5, 10).substr(0, 4), "Help");
    // Back from F3: F2 is longer than a page, so the page before starts with it.
    EXPECT_EQ(Page(6, 3), "F2.ZIP line 1");
    EXPECT_EQ(Page(6, 9), "F2.ZIP line 7");
    // Back from there: F1.
    EXPECT_EQ(Page(7, 2).substr(0, 6), "F1.ZIP");
    // Previous page on the first page does nothing: the same screen, then Q.
    EXPECT_EQ(CallersPage(8), CallersPage(7));
}

TEST_F(Browser, PreviousPageInsideAContinuedEntryStepsBackOnePageOfLines) {
    SearchKind('S');
    browse::Search.NamePattern = "*.*";
    ScreenLength(12);  // 10 rows; with the heading 6 lines of a continued entry per page
    AddArea(1, "A", FilesWithLines({20}));
    Key("\r");  // lines 7 to 12
    Key("\r");  // lines 13 to 18
    Key("8");
    Key("8");
    Key("q");
    Run();
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(Page(0, 3), "1 - A");
    EXPECT_EQ(Page(0, 6), "F1.ZIP line 1");
    EXPECT_EQ(Page(0, 11), "F1.ZIP line 6");
    EXPECT_EQ(Page(1, 3), "1 - A");  // heading and file line come again
    EXPECT_EQ(Page(1, 5).substr(0, 6), "F1.ZIP");
    EXPECT_EQ(Page(1, 6), "F1.ZIP line 7");
    EXPECT_EQ(Page(2, 6), "F1.ZIP line 13");
    EXPECT_EQ(Page(3, 6), "F1.ZIP line 7");
    EXPECT_EQ(Page(4, 6), "F1.ZIP line 1");
}

TEST_F(Browser, EnterOnACutLastEntryShowsItsRestBeforeTheEnd) {
    ScreenLength(10);
    AddArea(1, "A", FilesWithLines({12}));
    Key("\r");
    Key("x");   // closes "End of list"
    Key("\r");  // ends the browser
    Run();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(Page(0, 10).substr(0, 4), "Help");
    EXPECT_EQ(Page(1, 3), "F1.ZIP line 8");
    EXPECT_EQ(Page(1, 10), std::string(34, ' ') + "End of list");
    EXPECT_EQ(browse::KeyReader.LastKey, 'Q');
}

TEST_F(Browser, CommentCountsAllItsRowsWhenAPageFills) {
    ScreenLength(10);  // 8 rows
    std::vector<FileSpec> files = FilesWithLines({1, 1});
    FileSpec comment;
    comment.lines = {"c1", "c2", "c3", "c4", "c5"};
    files.insert(files.begin(), comment);
    AddArea(1, "A", files);
    Key("\r");
    Key("x");  // closes "End of list"
    Key("q");
    Run();
    // Five comment rows and F1's two fit; F2 would end on row 10.
    EXPECT_EQ(Page(0, 2), "c1");
    EXPECT_EQ(Page(0, 6), "c5");
    EXPECT_EQ(Page(0, 7).substr(0, 6), "F1.ZIP");
    EXPECT_EQ(Page(0, 9), "");
    EXPECT_EQ(Page(0, 10).substr(0, 4), "Help");
    EXPECT_EQ(Page(1, 2).substr(0, 6), "F2.ZIP");
}

TEST_F(Browser, CommentWithoutLinesIsOneEmptyRow) {
    ScreenLength(10);
    std::vector<FileSpec> files = FilesWithLines({1});
    files.insert(files.begin(), FileSpec{});
    AddArea(1, "A", files);
    Key("x");
    Key("q");
    Run();
    EXPECT_EQ(Page(0, 2), "");
    EXPECT_EQ(Page(0, 3).substr(0, 6), "F1.ZIP");
}

TEST_F(Browser, EndAndHome) {
    ScreenLength(10);
    AddArea(1, "A", FilesWithLines({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    Key("1");
    Key("x");  // closes "End of list"
    Key("1");  // at the end: nothing
    Key("7");
    Key("7");  // on the first page: nothing
    Key("q");
    Run();
    ASSERT_EQ(pages.size(), 6u);
    // The last page holds the last four entries of two rows each.
    EXPECT_EQ(Page(1, 2).substr(0, 6), "F7.ZIP");
    EXPECT_EQ(Page(1, 8).substr(0, 7), "F10.ZIP");
    EXPECT_EQ(Page(1, 10), std::string(34, ' ') + "End of list");
    EXPECT_EQ(Page(2, 2).substr(0, 6), "F7.ZIP");
    // The gauge is full at the end.
    EXPECT_EQ(Page(2, 10).substr(67), "[" + std::string(10, '\xDB') + "]");
    EXPECT_EQ(Page(3, 2).substr(0, 6), "F7.ZIP");
    EXPECT_EQ(Page(4, 2).substr(0, 6), "F1.ZIP");
    EXPECT_EQ(Page(4, 10).substr(67), "[\xDB\xDB\xDB\xDB......]");
    EXPECT_EQ(CallersPage(5), CallersPage(4));
}

TEST_F(Browser, EndKeepsOnlyTheLastPagesDescriptions) {
    SearchKind('S');
    browse::Search.NamePattern = "*.*";
    ScreenLength(10);
    AddArea(1, "A", FilesWithLines({1, 1, 1, 1}));
    AddArea(2, "B", FilesWithLines({1, 1, 1, 1}, "G"));
    AddArea(3, "C", FilesWithLines({1, 1, 1, 1}, "H"));
    Key("1");
    Key("x");
    Then([] {
        const auto& e = browse::ResultList.Entries;
        ASSERT_EQ(e.size(), 12u);
        for (size_t i = 0; i < e.size(); ++i)
            EXPECT_EQ(e[i].Lines.has_value(), i >= static_cast<size_t>(browse::Paging.TopIndex))
                << i;
    });
    Key("q");
    Run();
    EXPECT_TRUE(browse::Scanner.EndOfAreas);
}

TEST_F(Browser, NextAreaInASearch) {
    SearchKind('S');
    browse::Search.NamePattern = "*.*";
    ScreenLength(12);  // 10 rows: a heading and three entries of two rows
    AddArea(1, "A", FilesWithLines({1, 1, 1, 1, 1}));
    AddArea(2, "B", FilesWithLines({1, 1, 1, 1, 1}, "G"));
    AddArea(3, "C", FilesWithLines({1, 1}, "H"));
    Key("n");
    Key("n");  // C is read only now
    Key("x");  // closes "End of list"
    Key("n");  // C is the last area: nothing
    Key("q");
    Run();
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(Page(0, 3), "1 - A");
    EXPECT_EQ(Page(0, 9).substr(0, 6), "F3.ZIP");
    EXPECT_EQ(Page(1, 3), "2 - B");
    EXPECT_EQ(Page(1, 5).substr(0, 6), "G1.ZIP");
    EXPECT_EQ(Page(2, 3), "3 - C");
    EXPECT_EQ(Page(2, 5).substr(0, 6), "H1.ZIP");
    EXPECT_EQ(CallersPage(4), CallersPage(3));
    // The key bar of a search offers the next area.
    EXPECT_EQ(Page(0, 12).substr(42, 4), "Next");
}

TEST_F(Browser, NextAreaToTheLastEntryOfTheList) {
    SearchKind('S');
    browse::Search.NamePattern = "*.*";
    ScreenLength(12);
    AddArea(1, "A", FilesWithLines({1, 1, 1, 1}));
    AddArea(2, "B", FilesWithLines({1}, "G"));
    browse::PrepareResultList();
    browse::ScanNextArea();  // B is read before the first page
    Key("n");
    Key("x");
    Key("q");
    browse::RunBrowser();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(Page(1, 3), "2 - B");
    EXPECT_EQ(Page(1, 5).substr(0, 6), "G1.ZIP");
}

// With every area read and no later area holding a match, N has no area to go to: it does
// nothing, as on the last area, rather than ending the list over the entries still unseen.
TEST_F(Browser, NextAreaWithNoLaterMatchesKeepsThePage) {
    SearchKind('S');
    browse::Search.NamePattern = "F*.*";
    ScreenLength(12);
    AddArea(1, "A", FilesWithLines({1, 1, 1, 1, 1}));
    AddArea(2, "B", FilesWithLines({1}, "G"));
    AddArea(3, "C", FilesWithLines({1}, "H"));
    browse::PrepareResultList();
    browse::ScanNextArea();  // B and C are read before the first page: nothing in them
    ASSERT_TRUE(browse::Scanner.EndOfAreas);
    Key("n");
    Key("\r");
    Key("x");  // "End of list"
    Key("q");
    browse::RunBrowser();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(CallersPage(1), CallersPage(0));
    EXPECT_EQ(Page(2, 2).substr(0, 6), "F4.ZIP");
    EXPECT_EQ(Page(2, 4).substr(0, 6), "F5.ZIP");
    EXPECT_EQ(Page(2, 12), std::string(34, ' ') + "End of list");
    EXPECT_EQ(browse::KeyReader.LastKey, 'Q');
}

TEST_F(Browser, RestartWhileBrowsingGoesBackToTheFirstPage) {
    ScreenLength(10);
    AddArea(1, "A", FilesWithLines({1, 12}));
    Key("\r");
    Key("r");
    Key("q");
    Run();
    EXPECT_EQ(Page(1, 3), "F2.ZIP line 1");
    EXPECT_EQ(Page(2, 2).substr(0, 6), "F1.ZIP");
}

TEST_F(Browser, RestartInASearchAsksAgain) {
    WriteFile("ZOVUVARA.BBS", "\x15&2 File name screen\r\n");
    SearchKind('S');
    host::Options.NoScopeQuestion = true;
    browse::Search.NamePattern = "F*.*";
    ScreenLength(10);
    AddArea(1, "A", FilesWithLines({1, 1}));
    AddArea(2, "B", FilesWithLines({1}, "G"));
    Key("x");  // closes "End of list"
    Key("r");
    Type("g");
    Type("\r");
    Key("x");  // "End of list"
    Key("q");
    Run();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(Page(1, 5).substr(0, 6), "F1.ZIP");
    EXPECT_EQ(Page(2, 3), "2 - B");
    EXPECT_EQ(Page(2, 5).substr(0, 6), "G1.ZIP");
    EXPECT_EQ(browse::ResultCount(), 1);
    EXPECT_EQ(browse::Search.NamePattern, "G.*");
    // The title names the area the page began with: the first of the new area list.
    EXPECT_NE(Page(2, 1).find("File name search: G.*  ---  A"), std::string::npos) << Page(2, 1);
}

TEST_F(Browser, EmptyResultShowsEndOfListAndEnterEnds) {
    SearchKind('S');
    browse::Search.NamePattern = "NONE.*";
    ScreenLength(10);
    AddArea(1, "A", FilesWithLines({1}));
    Key("x");
    Key("2");
    Run();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Page(0, 10), std::string(34, ' ') + "End of list");
    EXPECT_EQ(Page(1, 2), "");
    EXPECT_EQ(Page(1, 10).substr(67), "[" + std::string(10, '\xDB') + "]");
    EXPECT_EQ(browse::KeyReader.LastKey, 'Q');
}

TEST_F(Browser, EndAfterAStoppedScanWithNothingFoundShowsAnEmptyFirstPage) {
    SearchKind('S');
    browse::Search.NamePattern = "G*.*";
    ScreenLength(10);
    for (uint16_t n = 1; n <= 5; ++n) AddArea(n, "Empty", FilesWithLines({1}));
    AddArea(6, "Last", FilesWithLines({1}, "G"));
    // S typed during the first scan: it stops after the first area, and the first page
    // reads no area more.
    Line.input.push_back('s');
    // End, and S again while it scans: it stops after the second area.
    Key("1s");
    Key("q");
    Run();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Page(0, 2), "");
    EXPECT_EQ(Page(1, 2), "");
    EXPECT_EQ(browse::ResultCount(), 0);
    EXPECT_EQ(browse::Scanner.ScanPosition, 2);
    EXPECT_FALSE(browse::Scanner.EndOfAreas);
}

// A scan stopped before anything was found leaves an empty page; the next page starts
// with the first entry found after it, area heading and all.
TEST_F(Browser, PageAfterAStopWithNothingFoundStartsWithTheFirstEntryFound) {
    struct Case {
        const char* what;
        std::vector<FileSpec> areaA;
        const char* keys;  // typed on the first page; S in the first scan when empty
        size_t emptyPage;  // the page the stop leaves empty
    } cases[] = {
        {"stopped in the first scan", FilesWithLines({1}), "", 0},
        // A's last two matches are not on the first page: N passes over them, and its scan
        // of B is stopped.
        {"next area stopped", FilesWithLines({1, 1, 1, 1, 1}, "X0"), "ns", 1},
    };
    for (const Case& c : cases) {
        SetUp();
        pages.clear();
        SearchKind('S');
        browse::Search.NamePattern = "X*.*";
        ScreenLength(12);  // 10 rows: a heading and three entries of two rows
        AddArea(1, "A", c.areaA);
        AddArea(2, "B", FilesWithLines({1, 1}));
        AddArea(3, "C", FilesWithLines({1, 1}, "X"));
        AddArea(4, "D", FilesWithLines({1}));
        if (*c.keys)
            Key(c.keys);
        else
            Line.input.push_back('s');
        Key("\r");
        Key("x");  // "End of list"
        Key("q");
        browse::PrepareResultList();
        browse::RunBrowser();
        const size_t after = c.emptyPage + 1;
        ASSERT_EQ(pages.size(), after + 2) << c.what;
        EXPECT_EQ(Page(c.emptyPage, 2), "") << c.what;
        EXPECT_EQ(Page(c.emptyPage, 3), "") << c.what;
        EXPECT_EQ(Page(after, 3), "3 - C") << c.what;
        EXPECT_EQ(Page(after, 5).substr(0, 6), "X1.ZIP") << c.what;
        EXPECT_EQ(Page(after, 7).substr(0, 6), "X2.ZIP") << c.what;
        TearDown();
    }
}

// A stop leaves the entries found in the list: the page shows as many of them as it holds,
// not just the first, and reads no further area; the next page goes on with the first entry
// not shown.
TEST_F(Browser, PageAfterAStopShowsAllTheEntriesItHolds) {
    struct Case {
        const char* what;
        const char* keys;
        std::vector<std::string> stopped;  // rows 2 to 10 of the page after the stop
        std::vector<std::string> next;     // and of the page after that
    } cases[] = {
        {"End stopped half-way",
         "1s",
         {"G2.ZIP", "G2.ZIP line 1", "G3.ZIP", "G3.ZIP line 1", "G4.ZIP", "G4.ZIP line 1", "G5.ZIP",
          "G5.ZIP line 1", "G6.ZIP"},
         {"", "3 - C", std::string(5, '\xC4'), "H1.ZIP", "H1.ZIP line 1", "H2.ZIP"}},
        {"stopped while the next page reads",
         "\rs",
         {"F4.ZIP", "F4.ZIP line 1", "F5.ZIP", "F5.ZIP line 1", "", "2 - B", std::string(5, '\xC4'),
          "G1.ZIP", "G1.ZIP line 1"},
         {"G2.ZIP", "G2.ZIP line 1", "G3.ZIP"}},
    };
    for (const Case& c : cases) {
        SetUp();
        pages.clear();
        SearchKind('S');
        browse::Search.NamePattern = "*.*";
        ScreenLength(12);
        AddArea(1, "A", FilesWithLines({1, 1, 1, 1, 1}));
        AddArea(2, "B", FilesWithLines({1, 1, 1, 1, 1, 1}, "G"));
        AddArea(3, "C", FilesWithLines({1, 1}, "H"));
        Key(c.keys);
        Key("\r");
        Key("x");  // closes "End of list" where there is one
        Key("q");
        browse::PrepareResultList();
        browse::RunBrowser();
        ASSERT_EQ(pages.size(), 4u) << c.what;
        for (size_t r = 0; r < c.stopped.size(); ++r)
            EXPECT_EQ(Page(1, static_cast<int>(r) + 2).substr(0, c.stopped[r].size()), c.stopped[r])
                << c.what << ", row " << r + 2;
        for (size_t r = 0; r < c.next.size(); ++r)
            EXPECT_EQ(Page(2, static_cast<int>(r) + 2).substr(0, c.next[r].size()), c.next[r])
                << c.what << ", next page row " << r + 2;
        TearDown();
    }
}

TEST_F(Browser, HelpScreenThenTheSamePage) {
    WriteFile("ZOVUVARA.BBS", "\x15&4 \x0cThe help screen\r\n");
    ScreenLength(10);
    AddArea(1, "A", FilesWithLines({1, 1}));
    Key("x");  // closes "End of list"
    Key("h");
    Key("x");
    Key("x");  // "End of list" once more
    Key("q");
    Run();
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_NE(pages[2].find("The help screen"), std::string::npos) << pages[2];
    // The same page again, this time as the key bar's: the end has been announced.
    EXPECT_EQ(Page(3, 2), Page(1, 2));
    EXPECT_EQ(Page(3, 10), std::string(34, ' ') + "End of list");
}

TEST_F(Browser, KeysWithoutMeaningDoNothing) {
    ScreenLength(10);
    AddArea(1, "A", FilesWithLines({1}));
    Key("x");  // closes "End of list"
    // T and V open the selection bar; T does nothing when tagging is not allowed.
    for (const char* key : {"n", "t", "z", "8", "7"}) Key(key);
    Key("\x1b");
    Run();
    ASSERT_EQ(pages.size(), 7u);
    for (size_t i = 2; i < pages.size(); ++i) EXPECT_EQ(CallersPage(i), CallersPage(1)) << i;
    EXPECT_EQ(browse::KeyReader.LastKey, 27);
}

TEST_F(Browser, KeyBarCountsTaggedFiles) {
    ScreenLength(10);
    AddArea(1, "A", FilesWithLines({1}));
    host::Tags.TaggedCount = 3;
    host::Tags.TaggedBytes = 2049;
    Key("x");
    Key("q");
    Run();
    EXPECT_EQ(Page(1, 10).substr(49, 15), "   3 files 3 KB");
    const host::Colour& s = host::Config.Status;
    EXPECT_EQ(AttrAt(53, 10), browsetest::Attr(s.hi, s.bg));
    EXPECT_EQ(AttrAt(55, 10), browsetest::Attr(s.fg, s.bg));
}

TEST(Gauge, StepsAndBlocks) {
    EXPECT_EQ(browse::GaugeSteps(0, 0), 20);
    EXPECT_EQ(browse::GaugeSteps(5, 10), 10);
    EXPECT_EQ(browse::GaugeSteps(11, 10), 20);
    EXPECT_EQ(browse::GaugeSteps(1, 3), 6);
    EXPECT_EQ(browse::GaugeText(20), std::string(10, '\xDB'));
    EXPECT_EQ(browse::GaugeText(7), "\xDB\xDB\xDB\xDD......");
    EXPECT_EQ(browse::GaugeText(0), "..........");
}

TEST(Title, Layout) {
    struct Case {
        std::string search, group, area;
        size_t padding;
        std::string shownArea;
    } cases[] = {
        {"", "", "Utilities", 35, "Utilities"},
        {"", "Games: ", "Arcade", 33, "Arcade"},
        {"Keyword search: DISK  ---  ", "", "Utilities", 21, "Utilities"},
        // No room left: the area name is cut so that the line holds 79 characters.
        {"Keyword search: ABCDEFGHIJKLMNOPQRSTU  ---  ", "Communications: ", std::string(30, 'a'),
         0, std::string(79 - 44 - 16, 'a')},
        {"", std::string(40, 'g') + ": ", std::string(40, 'a'), 0, std::string(37, 'a')},
    };
    for (const Case& c : cases) {
        browse::TitleParts t = browse::ComposeTitle(c.search, c.group, c.area);
        EXPECT_EQ(t.padding, c.padding) << c.area;
        EXPECT_EQ(t.area, c.shownArea) << c.area;
    }
}

TEST_F(Browser, TitleOfASearchFollowsTheArea) {
    SearchKind('N');
    browse::Search.NewFilesDate = 0;
    browse::Search.DaysBack = 14;
    ScreenLength(10);
    AddGroup(1, "Utilities");
    AddArea(1, "Disk Tools", FilesWithLines({1}), 1);
    AddArea(2, "No Group", FilesWithLines({1}, "G"), 0);
    Key("n");
    Key("x");
    Key("q");
    Run();
    // (79 - 10 - 25 - 11) / 2 = 16 blanks.
    EXPECT_EQ(Page(0, 1), std::string(16, ' ') + "New files, 14 days  ---  Utilities: Disk Tools");
    EXPECT_EQ(Page(1, 1), std::string(23, ' ') + "New files, 14 days  ---  No Group");
}

}  // namespace

namespace {

TEST_F(Browser, TitlePartsInTheirColours) {
    host::Config.TopTitle = {14, 1};
    host::Config.TopGroup = {11, 1};
    host::Config.TopArea = {15, 1};
    AddGroup(1, "Utilities");
    AddArea(1, "Disk Tools", {}, 1);
    filebase::AreaLists.Current = filebase::AreaAt(0);
    browse::DrawTitleLine();
    // Browsing: (79 - 10 - 11) / 2 = 29 blanks in the group's colours.
    EXPECT_EQ(Row(1), std::string(29, ' ') + "Utilities: Disk Tools");
    EXPECT_EQ(AttrAt(1, 1), browsetest::Attr(11, 1));
    EXPECT_EQ(AttrAt(30, 1), browsetest::Attr(11, 1));
    EXPECT_EQ(AttrAt(41, 1), browsetest::Attr(15, 1));

    SearchKind('K');
    browse::Search.Keyword = "DISK";
    browse::DrawTitleLine();
    EXPECT_EQ(AttrAt(1, 1), browsetest::Attr(14, 1));
    EXPECT_EQ(Row(1), std::string(15, ' ') + "Keyword search: DISK  ---  Utilities: Disk Tools");
    EXPECT_EQ(AttrAt(16, 1), browsetest::Attr(14, 1));
    EXPECT_EQ(AttrAt(43, 1), browsetest::Attr(11, 1));
    EXPECT_EQ(AttrAt(54, 1), browsetest::Attr(15, 1));

    // Without SHOWGROUP, or for an area without a group, no group part and no room kept.
    host::Config.ShowGroup = false;
    host::Options = host::StartOptions{};
    browse::DrawTitleLine();
    EXPECT_EQ(Row(1), std::string(34, ' ') + "Disk Tools");
    EXPECT_EQ(AttrAt(1, 1), browsetest::Attr(15, 1));
}

}  // namespace
