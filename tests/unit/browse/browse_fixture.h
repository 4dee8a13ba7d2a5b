// Fixtures of the list screen's tests: a scripted caller on a recording line, a small file
// base written byte by byte, and the program's state set up as start-up leaves it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "filebase/database.h"
#include "tests/unit/support.h"

namespace browsetest {

// What the caller's line saw, and what the caller will do. A step of the script runs only
// while the program waits for a key (a pass of the key reader's wait loop), so that the
// scanner's look at the keys never takes a key meant for a screen.
struct ScriptedLine {
    std::string sent;
    std::deque<uint8_t> input;
    // Bytes that reach the input at a time of the test clock (a slow line).
    std::deque<std::pair<uint64_t, uint8_t>> later;
    // A step returns false to be tried again at the next pass.
    std::deque<std::function<bool()>> script;
    // The program gave its time slice away since it last looked at the line.
    bool idledSincePoll = false;
    // Only a death test expects the program to end; any other end fails the test run
    // instead of passing as an ordinary exit.
    bool endExpected = false;
};
extern ScriptedLine Line;

// One file of a fixture area; a comment when the name is empty.
struct FileSpec {
    std::string name;
    std::vector<std::string> lines;  // the long description
    int32_t size = 1024;
    uint32_t fileDate = 0;  // packed DOS date and time; 0: 1 January 2026
    uint32_t secondDate = 0;
    uint16_t downloads = 0;
    uint8_t attributes = 0;
    std::string password;
    std::string uploader;
    std::array<std::string, 5> keywords{};
    uint16_t cost = 0;
};

// Some files with the given numbers of description lines, named F1.ZIP, F2.ZIP, ...
std::vector<FileSpec> FilesWithLines(const std::vector<int>& lineCounts,
                                     const std::string& prefix = "F");

class BrowseTest : public testsupport::TempDirTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The caller's screen length (ListLines is two less).
    void ScreenLength(uint16_t rows);
    // A search of the kind given ('N', 'S', 'K'), or browsing (0).
    void SearchKind(char kind);
    // Appends an area to the area list and writes its file base.
    void AddArea(uint16_t number, const std::string& name, const std::vector<FileSpec>& files,
                 uint16_t group = 0, uint8_t attributes = 1, uint16_t defaultCost = 0,
                 bool mayDownload = true);
    void AddGroup(uint16_t number, const std::string& name);

    // The script of the caller: keys typed, local keys, and looks at the screen.
    void Type(const std::string& keys);
    void Local(uint8_t scan);  // an extended key of the local keyboard
    // The caller's bytes, arriving gapMs apart from when the program looks for a key.
    void TypeSpread(const std::string& keys, uint32_t gapMs);
    // Bytes typed on the sysop's console terminal, read as the console reads them.
    void TypeOnConsole(const std::string& bytes);
    void Then(std::function<void()> step);
    // Waits (pass after pass of the wait loop) until the condition holds.
    void WaitUntil(std::function<bool()> condition);
    // The screen as the caller saw it when the program next waited for a key.
    void Snap(std::vector<std::string>& into);

    // Row (1-based) of the local screen, right-trimmed.
    static std::string Row(int row);
    static uint8_t AttrAt(int column, int row);  // 1-based
    static std::string Screen() { return testsupport::ScreenText(); }
};

// Attribute of a colour entry as the screen keeps it.
uint8_t Attr(uint8_t fg, uint8_t bg);

}  // namespace browsetest
