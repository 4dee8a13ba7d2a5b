// Which character set the caller's terminal shows: ZOVUVARA_CHARSET says "cp437" (the
// default, the bytes BBS terminals expect), "utf-8", or "auto" (ask the terminal).
#pragma once

#include <optional>
#include <string_view>

namespace door {

// Run once the caller's line is open and the emulation known. Local calls and AVATAR
// callers keep code page 437 (AVATAR terminals speak it).
void ChooseCallerCharset();

// What a cursor-position probe found: the column before and after one two-byte UTF-8
// letter. One column on: the terminal decodes UTF-8; two: it shows bytes.
bool ProbeSaysUtf8(int columnBefore, int columnAfter);

// The column of a cursor-position report (ESC "[" row ";" column "R") at the start of
// text, with the report's length; nothing when text does not start with a whole report.
struct CursorReport {
    int column = 0;
    size_t length = 0;
};
std::optional<CursorReport> ParseCursorReport(std::string_view text);

}  // namespace door
