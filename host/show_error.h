// Messages for the sysop on the local screen.
#pragma once

#include <string_view>

namespace host {

// Writes the text in light red on the local screen only (standard error stands in for a
// console that no one watches, as SysopMessage says), ends the line, sounds 1500 Hz for
// 150 ms and pauses 2500 ms; then ends the program with the exit code, or returns when it
// is 0.
void ShowError(std::string_view text, int exitCode);

}  // namespace host
