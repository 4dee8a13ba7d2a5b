#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/browser.h"
#include "browse/key_reader.h"
#include "browse/result_list.h"
#include "browse/selection_bar.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "tests/unit/browse/browse_fixture.h"

namespace {

using browsetest::FileSpec;
using browsetest::Line;

constexpr int kBottom = 24;

FileSpec File(const std::string& name, int32_t size = 1024) {
    FileSpec f;
    f.name = name;
    f.size = size;
    return f;
}

FileSpec Comment(const std::string& text) {
    FileSpec f;
    f.lines = {text};
    return f;
}

class SelectionBar : public browsetest::BrowseTest {
  protected:
    void SetUp() override {
        BrowseTest::SetUp();
        host::Options.TaggingAllowed = true;
        host::Limits = host::Allowances{};
        host::Limits.DownloadLimitK = 1000;
        host::Limits.DayDownloadLimitK = 1000;
        // Apart from the file names, so that the highlight can be told from them.
        host::Config.Selector = host::Colour{15, 2};
    }
    // Each key read on its own, as a caller types them.
    void Keys(const std::string& keys) {
        for (char c : keys) Type(std::string(1, c));
    }
    // Notes the names highlighted on the screen, when the program next waits for a key.
    void Look() {
        Then([this] { highlighted.push_back(HighlightedNames()); });
    }
    void LookAtBottom() {
        Then([this] { bottoms.push_back(Row(kBottom)); });
    }
    static std::string HighlightedNames() {
        const host::Colour& s = host::Config.Selector;
        std::string names;
        for (int row = 2; row < kBottom; ++row)
            if (AttrAt(1, row) == browsetest::Attr(s.fg, s.bg)) names += Row(row).substr(0, 6);
        return names;
    }
    void Run() {
        browse::PrepareResultList();
        browse::RunBrowser();
    }
    std::vector<std::string> highlighted;
    std::vector<std::string> bottoms;
};

// The list ends on the first page, so the page waits once for "End of list" first.
TEST_F(SelectionBar, CursorKeysMoveOverCommentsAndStopAtThePageEnds) {
    AddArea(1, "Files",
            {Comment("Top"), File("F1.ZIP"), Comment("Between"), Comment("More"), File("F2.ZIP"),
             File("F3.ZIP"), Comment("Last")});
    Keys("xt");
    Look();  // the bar starts on the first file, past the comment on top
    Keys("8");
    Look();  // nothing above the first file
    Keys("2");
    Look();
    Keys("2");
    Look();
    Keys("2");
    Look();  // no file after the last one: it stays
    Keys("8");
    Look();
    Keys("8");
    Look();
    Keys("q");
    LookAtBottom();
    Keys("q");
    Run();
    EXPECT_EQ(highlighted, (std::vector<std::string>{"F1.ZIP", "F1.ZIP", "F2.ZIP", "F3.ZIP",
                                                     "F3.ZIP", "F2.ZIP", "F1.ZIP"}));
    // Q closed the bar only: its name is restored and the browser read another key.
    ASSERT_EQ(bottoms.size(), 1u);
    EXPECT_EQ(bottoms[0].substr(0, 6), "Help  ");
    EXPECT_EQ(HighlightedNames(), "");
}

TEST_F(SelectionBar, KeyLineOfTheBarAndTheCountersAfterTheFirstTag) {
    AddArea(1, "Files", {File("F1.ZIP", 1500), File("F2.ZIP", 700)});
    const host::Colour& s = host::Config.Status;
    const uint8_t key = browsetest::Attr(s.hi, s.bg);
    const uint8_t text = browsetest::Attr(s.fg, s.bg);
    std::vector<uint8_t> attrs;
    Keys("xt");
    LookAtBottom();
    Then([&] { attrs = {AttrAt(3, kBottom), AttrAt(15, kBottom), AttrAt(43, kBottom)}; });
    Keys("\r");
    LookAtBottom();
    Then([&] {
        for (int column : {46, 48, 50, 56, 59, 62}) attrs.push_back(AttrAt(column, kBottom));
    });
    Keys(" ");
    LookAtBottom();
    Keys("qq");
    Run();
    ASSERT_EQ(bottoms.size(), 3u);
    EXPECT_EQ(bottoms[0].substr(0, 43), "  ENTER/SPACE Mark  Up/Down Move  ESC/Q End");
    EXPECT_EQ(bottoms[0].find("files"), std::string::npos);
    EXPECT_EQ(bottoms[1].substr(45), "  1 files 2 KB");
    EXPECT_EQ(bottoms[2].substr(45), "  2 files 3 KB");
    EXPECT_EQ(attrs, (std::vector<uint8_t>{key, text, text, text, key, text, key, text, text}));
    EXPECT_EQ(host::Tags.TaggedCount, 2);
}

// Enter tags and moves on; a refusal and an untag leave the highlight where it is; the last
// file keeps it after its tag.
TEST_F(SelectionBar, HighlightAfterTagRefusalAndUntag) {
    FileSpec locked = File("F2.ZIP");
    locked.password = "OPEN";
    AddArea(1, "Files", {File("F1.ZIP"), Comment("c"), locked, File("F3.ZIP")});
    Keys("xt\r");
    Look();  // tagged F1: on to F2
    Keys("\r");
    Keys("nope\r");
    Keys("x");  // acknowledges "Incorrect password!"
    Look();     // refused: still F2
    Keys("8\r");
    Look();  // untagged F1: still F1
    Keys("2");
    Keys("2");
    Keys("\r");
    Look();  // tagged the last file: it keeps the highlight
    Keys("qq");
    Run();
    EXPECT_EQ(highlighted, (std::vector<std::string>{"F2.ZIP", "F2.ZIP", "F1.ZIP", "F3.ZIP"}));
    ASSERT_EQ(host::Tags.Entries.size(), 1u);
    EXPECT_EQ(host::TagName(host::Tags.Entries[0]), "F3.ZIP");
    EXPECT_EQ(browse::KeyReader.LastKey, 'Q');
}

TEST_F(SelectionBar, PageOfCommentsOnlyGivesTheKeyBarBackWithoutReadingAKey) {
    AddArea(1, "Files", {Comment("Only"), Comment("comments")});
    Keys("xt");
    LookAtBottom();
    Keys("q");
    Run();
    EXPECT_NE(Line.sent.find("ENTER/SPACE"), std::string::npos);
    ASSERT_EQ(bottoms.size(), 1u);
    EXPECT_EQ(bottoms[0].substr(0, 6), "Help  ");
}

TEST_F(SelectionBar, TagKeyDoesNothingWhenTaggingIsNotAllowed) {
    host::Options.TaggingAllowed = false;
    AddArea(1, "Files", {File("F1.ZIP")});
    Keys("xt\rq");
    Run();
    EXPECT_EQ(Line.sent.find("ENTER/SPACE"), std::string::npos);
    EXPECT_TRUE(host::Tags.Entries.empty());
}

// View mode closes after one action and the page is drawn again; Q closes it without one.
TEST_F(SelectionBar, ViewModeClosesAfterOneViewAndThePageComesAgain) {
    AddArea(1, "Files", {File("F1.ZIP"), File("F2.ZIP")});
    Keys("xv2\r");
    Keys("x");  // the page again, with its end of list
    Keys("v");
    Look();
    Keys("q");
    LookAtBottom();
    Keys("q");
    Run();
    size_t first = Line.sent.find("End of list");
    ASSERT_NE(first, std::string::npos);
    size_t second = Line.sent.find("End of list", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(Line.sent.find("End of list", second + 1), std::string::npos);
    EXPECT_EQ(highlighted, (std::vector<std::string>{"F1.ZIP"}));
    ASSERT_EQ(bottoms.size(), 1u);
    EXPECT_EQ(bottoms[0].substr(0, 6), "Help  ");
    EXPECT_TRUE(host::Tags.Entries.empty());
}

}  // namespace
