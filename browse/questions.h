// The questions of the three searches and the scope question, and the search settings
// they leave for the scanner and the browser's title.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browse/search_rules.h"

namespace browse {

constexpr size_t kNamePatternLength = 12;
constexpr size_t kKeywordLength = 21;
// The days answer fits 16 bits: at most five characters ("65535").
constexpr size_t kDaysFieldLength = 5;

struct SearchSettings {
    uint16_t DaysBack = 0;
    uint32_t NewFilesDate = 0;  // the cut-off, packed DOS date and time
    std::string NamePattern;    // upper case, holds a "."
    std::string Keyword;        // upper case
    bool CurrentAreaOnly = false;
};
extern SearchSettings Search;

// Asks the question of the search chosen on the command line (new files before file name
// before keyword), then the scope. Escape at either ends the program at once.
void AskSearchQuestion();
void AskDaysBack();
void AskFileName();
void AskKeyword();
// The scope question on the screen row given, unless the command line answered it.
void AskScope(uint8_t row);

// The rules of the answers, for the questions and the tests.
// Days since the last call (a host date MM-DD-YY) up to today, 0 for a date that is no
// date or lies ahead.
int DefaultDaysBack(Day today, std::string_view lastCall);
// The answer as a number of days back, or nothing when the question must be asked again.
std::optional<uint16_t> DaysAnswer(std::string_view answer);
// The cut-off of a new-files search: that many days before today at 00:00, packed; a day
// before the first DOS date is that date.
uint32_t NewFilesCutOff(Day today, uint16_t daysBack);
// The pattern of an answer: upper case, ".*" added when it has no ".", at most 12
// characters with its dot kept.
std::string NamePatternFrom(std::string_view answer);

}  // namespace browse
