#include "browse/status_line.h"

#include "door/call.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "platform/screen.h"

namespace browse {

namespace {

namespace screen = platform::screen;

constexpr uint8_t kBlackOnGrey = 0x70;
constexpr int kSecurityColumn = 40;
constexpr int kTimeLabelColumn = 65;
constexpr int kTimeColumn = 71;

}  // namespace

std::string FormatTimeLeft(int32_t seconds) {
    if (seconds < 0) seconds = 0;
    int32_t rest = seconds % 60;
    return std::to_string(seconds / 60) + ":" + (rest < 10 ? " " : "") + std::to_string(rest);
}

void DrawStatusLine(bool full) {
    if (host::Options.StatusLineOff) return;
    // The caller's output goes on where it was, in its colour: the local cursor and the
    // attribute are the terminal output's own.
    int column = screen::WhereX();
    int row = screen::WhereY();
    uint8_t attribute = screen::TextAttr();

    int lastRow = screen::WindowMax() >> 8;
    int windowRows = lastRow - (screen::WindowMin() >> 8) + 1;
    screen::GotoXY(1, windowRows);
    screen::TextAttr() = kBlackOnGrey;
    if (full) {
        // A local screen no taller than the caller's makes room for the line.
        if (lastRow < host::CallerScreenLength()) screen::WriteChar('\n');
        screen::ClrEol();
        screen::GotoXY(1, screen::WhereY());
        screen::Write(" " + host::HostUser.Name);
        screen::GotoXY(kSecurityColumn, screen::WhereY());
        screen::Write("Sec: " + std::to_string(host::HostUser.Security));
        screen::GotoXY(kTimeLabelColumn, screen::WhereY());
        screen::Write("Time:");
    }
    screen::GotoXY(kTimeColumn, screen::WhereY());
    // A shorter time than the last one leaves nothing of it behind.
    screen::Write(FormatTimeLeft(host::Options.TimeLimitEnd - door::SecondsOfDay()));
    screen::ClrEol();

    screen::GotoXY(column, row);
    screen::TextAttr() = attribute;
}

}  // namespace browse
