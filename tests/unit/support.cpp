/*
 * Support for the unit-test fixtures: TempDirTest gives each test its own temporary directory as
 * the current directory and puts the environment back afterwards, and two free functions reset the
 * local screen and test clock and read the screen back as text. SetUp must run before the file
 * helpers, since they all resolve paths against root_. Each SetEnv call adds an entry to
 * savedEnv_, and TearDown replays those entries before it leaves and removes the directory.
 */
#include "tests/unit/support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testsupport {

// mkdtemp replaces the six X characters in place and returns null on failure, which stops the test
// here.
void TempDirTest::SetUp() {
    char tmpl[] = "/tmp/zvtest.XXXXXX";
    char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    root_ = made;
    // The old directory is kept so that TearDown can return to it. Changing into root_ makes
    // relative paths used by the code under test land inside the temporary directory.
    oldCwd_ = fs::current_path().string();
    fs::current_path(root_);
}

void TempDirTest::TearDown() {
    // Restoring in reverse order means a variable set twice ends with the value it had before its
    // first SetEnv. A variable that did not exist then is unset again.
    for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
        if (it->second.first)
            setenv(it->first.c_str(), it->second.second.c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
    savedEnv_.clear();
    fs::current_path(oldCwd_);
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void TempDirTest::WriteFile(const std::string& relPath, const std::string& content) {
    fs::path p = fs::path(root_) / relPath;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

void TempDirTest::MakeDir(const std::string& relPath) {
    fs::create_directories(fs::path(root_) / relPath);
}

std::string TempDirTest::ReadFile(const std::string& relPath) {
    std::ifstream in(fs::path(root_) / relPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool TempDirTest::Exists(const std::string& relPath) {
    return fs::exists(fs::path(root_) / relPath);
}

void TempDirTest::SetEnv(const std::string& name, const char* value) {
    const char* old = getenv(name.c_str());
    // The flag records whether the variable existed, because an unset variable and an empty one
    // are restored differently.
    savedEnv_.push_back({name, {old != nullptr, old ? old : ""}});
    if (value)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
}

}  // namespace testsupport

#include "platform/clock.h"
#include "platform/screen.h"

namespace testsupport {

void ResetScreenAndClock() {
    platform::clock::UseTestClock({2026, 12, 12, 10, 0, 0, 0});
    platform::screen::Init(25);
}

std::string ScreenText() {
    std::string all;
    int lastNonEmpty = -1;
    std::vector<std::string> rows;
    for (int r = 0; r < platform::screen::Height(); ++r) {
        std::string row = platform::screen::RowText(r);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        if (!row.empty()) lastNonEmpty = r;
        rows.push_back(row);
    }
    // Empty rows between filled ones are kept, and only those after the last filled row are
    // dropped. A blank screen gives an empty string.
    for (int r = 0; r <= lastNonEmpty; ++r) {
        if (r) all += "\n";
        all += rows[r];
    }
    return all;
}

}  // namespace testsupport
