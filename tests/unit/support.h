// Shared fixtures of the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A fresh temporary directory that becomes the current directory for the test and is
// removed afterwards; environment variables set through it are restored.
class TempDirTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Absolute path of the temporary directory (no trailing slash).
    const std::string& Root() const { return root_; }
    // Writes a file (parent directories are created), path relative to Root().
    void WriteFile(const std::string& relPath, const std::string& content);
    void MakeDir(const std::string& relPath);
    std::string ReadFile(const std::string& relPath);
    bool Exists(const std::string& relPath);
    // Sets (or, with nullptr, unsets) an environment variable for this test.
    void SetEnv(const std::string& name, const char* value);

  private:
    std::string root_;
    std::string oldCwd_;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> savedEnv_;
};

}  // namespace testsupport

namespace testsupport {

// A fresh local screen (80 x 25) and the test clock, for code that writes to the screen
// or waits.
void ResetScreenAndClock();
// Every row of the local screen, right-trimmed, joined with "\n" (trailing empty rows
// dropped).
std::string ScreenText();

}  // namespace testsupport
