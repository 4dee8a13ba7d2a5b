// The sample ZOVUVARA.CFG that is installed for sysops: it names every setting with its
// default, and its commented examples are valid lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/config.h"
#include "platform/dosfs.h"

namespace {

// The source tree, from this file's own path (tests/unit/host/).
std::string SamplePath() {
    std::string here = __FILE__;
    for (int up = 0; up < 4; ++up) here.erase(here.rfind('/'));
    return here + "/dist/ZOVUVARA.CFG";
}

std::vector<std::string> SampleLines() {
    platform::dosfs::TextFile file;
    std::vector<std::string> lines;
    if (!platform::dosfs::OpenText(file, SamplePath())) return lines;
    std::string line;
    while (platform::dosfs::ReadLine(file, line)) lines.push_back(line);
    return lines;
}

std::vector<host::Colour host::ListerConfig::*> AllColours() {
    using C = host::ListerConfig;
    return {&C::Status,   &C::TopTitle, &C::TopArea,  &C::TopGroup, &C::Text,     &C::Comment,
            &C::Stop,     &C::FileName, &C::UserUl,   &C::Tag,      &C::FileSize, &C::FileDate,
            &C::NewFile,  &C::Counter,  &C::Password, &C::Free,     &C::Cost,     &C::UlText,
            &C::Uploader, &C::Selector, &C::Area,     &C::Prompt,   &C::Input};
}

class SampleConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        host::Config = host::ListerConfig{};
        host::IgnoreList.clear();
        host::Options = host::StartOptions{};
        lines_ = SampleLines();
        ASSERT_FALSE(lines_.empty()) << SamplePath();
    }
    std::vector<std::string> lines_;
};

TEST_F(SampleConfig, SetsEverySettingToItsDefault) {
    // Every setting starts far from its default: a keyword missing from the sample, or
    // written with another value, leaves a difference.
    const host::ListerConfig defaults;
    // Only the entries with a highlight take a third number.
    for (auto colour : AllColours())
        host::Config.*colour =
            host::Colour{99, 99, (defaults.*colour).hi == 0 ? uint8_t{0} : uint8_t{99}};
    host::Config.LeftMargin = 9;
    host::Config.ShowUploader = true;
    host::Config.ShowGroup = false;
    host::Config.ShowDl = false;
    host::Config.DispAuto = true;
    host::Config.DisplayEndCredits = false;
    host::Config.FilesRaName = "OTHER.RA";
    host::Config.FGroupsRaName = "OTHER.RA";

    for (const std::string& line : lines_) host::ApplyConfigLine(line);

    for (auto colour : AllColours()) {
        EXPECT_EQ((host::Config.*colour).fg, (defaults.*colour).fg);
        EXPECT_EQ((host::Config.*colour).bg, (defaults.*colour).bg);
        EXPECT_EQ((host::Config.*colour).hi, (defaults.*colour).hi);
    }
    EXPECT_EQ(host::Config.LeftMargin, defaults.LeftMargin);
    EXPECT_EQ(host::Config.ShowUploader, defaults.ShowUploader);
    EXPECT_EQ(host::Config.ShowGroup, defaults.ShowGroup);
    EXPECT_EQ(host::Config.ShowDl, defaults.ShowDl);
    EXPECT_EQ(host::Config.DispAuto, defaults.DispAuto);
    EXPECT_EQ(host::Config.DisplayEndCredits, defaults.DisplayEndCredits);
    EXPECT_EQ(host::Config.FilesRaName, defaults.FilesRaName);
    EXPECT_EQ(host::Config.FGroupsRaName, defaults.FGroupsRaName);
    // The settings without a default are only shown as commented examples.
    EXPECT_FALSE(host::Config.DispDirGiven);
    EXPECT_EQ(host::Config.SelfUpload, "");
    EXPECT_EQ(host::Config.Chatter, "");
    EXPECT_TRUE(host::IgnoreList.empty());
    EXPECT_EQ(host::Options.DefaultScope, host::Scope::None);
}

TEST_F(SampleConfig, CommentedExamplesWorkWhenTheCommentIsRemoved) {
    // The settings that have no default are shown as "; KEYWORD value".
    const std::string examples[] = {"IGNORE ", "SELFUPLOAD ", "DEFAULTINPUT ", "DISPDIR ",
                                    "CHATTER "};
    for (const std::string& line : lines_)
        for (const std::string& keyword : examples)
            if (line.rfind("; " + keyword, 0) == 0) host::ApplyConfigLine(line.substr(2));
    EXPECT_EQ(host::IgnoreList, (std::vector<std::string>{"SYSOP", "UNKNOWN"}));
    EXPECT_EQ(host::Config.SelfUpload, "(you uploaded this file)");
    EXPECT_EQ(host::Options.DefaultScope, host::Scope::All);
    EXPECT_TRUE(host::Config.DispDirGiven);
    EXPECT_EQ(host::Config.DispDir, "C:\\BBS\\TAGS\\");
    EXPECT_EQ(host::Config.Chatter, "C:\\BBS\\UTIL\\CHAT.SH *N");
}

}  // namespace
