// The one-line input field of the search questions.
#pragma once

#include <cstddef>
#include <string>

#include "util/text.h"

namespace browse {

constexpr int kFieldConfirmed = 10;  // Enter on a field that is not blank
constexpr int kFieldEscaped = 11;

// Lets the caller edit the text at the cursor, which holds the default answer on entry:
// the first key typed replaces it, Backspace edits it. The text holds at most capacity
// characters; a key beyond that gets a bell. Returns kFieldConfirmed or kFieldEscaped.
int EditField(std::string& text, size_t capacity = util::kMaxText);

}  // namespace browse
