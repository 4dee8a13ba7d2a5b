// Editing one line of input.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// Lets the caller (or the sysop) type and edit a line of at most maxLength characters;
// masked shows every character as ".". The initial text is typed in as keys. With
// lineEnd false the input ends without a line end (a question on the caller's bottom
// line must not scroll the screen).
std::string LineInput(uint8_t maxLength, bool masked, const std::string& initial,
                      bool lineEnd = true);

uint8_t UpCaseChar(uint8_t c);
std::string UpperCaseText(const std::string& s);

}  // namespace door
