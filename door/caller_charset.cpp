#include "door/caller_charset.h"

#include <string>
#include <vector>

#include "comms/port.h"
#include "door/call.h"
#include "door/terminal.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/line.h"
#include "util/text.h"

namespace door {
namespace {

// A terminal answers a cursor-position request within a round trip; a terminal that does
// not know the request never answers. Long enough for a slow link, short enough that a
// caller on a plain terminal does not notice the wait.
constexpr uint64_t kProbeWaitMs = 1500;

// Asks for the cursor position, sends "é" as UTF-8, asks again, and wipes what it drew.
bool ProbeTerminal() {
    comms::SendText("\r\x1b[6n\xc3\xa9\x1b[6n");
    std::string answers;
    std::vector<int> columns;
    uint64_t deadline = platform::clock::MonotonicMs() + kProbeWaitMs;
    while (columns.size() < 2 && platform::clock::MonotonicMs() < deadline) {
        if (!comms::CarrierDetect()) break;
        if (!comms::CharWaiting()) {
            platform::clock::Idle(10);
            continue;
        }
        answers.push_back(static_cast<char>(comms::ReceiveChar()));
        // Anything before a report (keys typed meanwhile) is dropped with it.
        size_t esc = answers.find('\x1b');
        if (esc == std::string::npos) {
            answers.clear();
            continue;
        }
        std::optional<CursorReport> report =
            ParseCursorReport(std::string_view(answers).substr(esc));
        if (report) {
            columns.push_back(report->column);
            answers.erase(0, esc + report->length);
        } else if (answers.size() - esc > 16) {
            answers.erase(0, esc + 1);
        }
    }
    comms::SendText("\r\x1b[K");
    return columns.size() == 2 && ProbeSaysUtf8(columns[0], columns[1]);
}

}  // namespace

bool ProbeSaysUtf8(int columnBefore, int columnAfter) {
    return columnAfter - columnBefore == 1;
}

std::optional<CursorReport> ParseCursorReport(std::string_view text) {
    if (text.size() < 2 || text[0] != '\x1b' || text[1] != '[') return std::nullopt;
    size_t i = 2;
    int numbers[2] = {0, 0};
    for (int n = 0; n < 2; ++n) {
        size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 5)
            numbers[n] = numbers[n] * 10 + (text[i++] - '0');
        if (i == start || i >= text.size()) return std::nullopt;
        char end = n == 0 ? ';' : 'R';
        if (text[i] != end) return std::nullopt;
        ++i;
    }
    return CursorReport{numbers[1], i};
}

void ChooseCallerCharset() {
    if (Terminal.LocalMode || Terminal.emulation != Emulation::Ansi) return;
    std::string wanted = util::UpperCased(platform::env::Get("ZOVUVARA_CHARSET"));
    bool utf8 = false;
    if (wanted == "UTF-8" || wanted == "UTF8")
        utf8 = true;
    else if (wanted == "AUTO")
        utf8 = ProbeTerminal();
    platform::line::SetUtf8(Call.port, utf8);
}

}  // namespace door
