#include "browse/key_bar.h"

#include "browse/browser.h"
#include "browse/colours.h"
#include "browse/result_list.h"
#include "browse/scanner.h"
#include "browse/status_line.h"
#include "door/terminal.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "util/text.h"

namespace browse {

namespace {

constexpr int kGaugeSteps = 20;
constexpr uint8_t kGaugeColumn = 68;
constexpr char kFullBlock = '\xDB';
constexpr char kHalfBlock = '\xDD';

}  // namespace

void WriteTagCounts() {
    WriteStatusKey(std::to_string(host::Tags.TaggedCount));
    WriteStatusText(" files ");
    WriteStatusKey(std::to_string(util::RoundUp(host::Tags.TaggedBytes / 1024.0)));
    WriteStatusText(" KB");
}

int GaugeSteps(int32_t nextIndex, int32_t count) {
    if (count <= 0) return kGaugeSteps;
    int64_t steps = int64_t{nextIndex} * kGaugeSteps / count;
    if (steps < 0) return 0;
    return steps > kGaugeSteps ? kGaugeSteps : static_cast<int>(steps);
}

std::string GaugeText(int steps) {
    std::string text(static_cast<size_t>(steps / 2), kFullBlock);
    if (steps % 2) text += kHalfBlock;
    text += std::string(static_cast<size_t>((kGaugeSteps - steps) / 2), '.');
    return text;
}

void DrawKeyBar() {
    auto bottom = static_cast<uint8_t>(host::CallerScreenLength());
    door::MoveTo(1, bottom);
    WriteStatusKey("H");
    WriteStatusText("elp  ");
    WriteStatusKey("Q");
    WriteStatusText("uit  ");
    WriteStatusKey("Up");
    WriteStatusText("/");
    WriteStatusKey("Down  Home");
    WriteStatusText("/");
    WriteStatusKey("End  T");
    WriteStatusText("ag  ");
    WriteStatusKey("V");
    WriteStatusText("iew  ");
    if (host::Options.SearchActive) {
        WriteStatusKey("N");
        WriteStatusText("ext");
    } else {
        WriteStatusKey("R");
        WriteStatusText("estart");
    }
    if (host::Tags.TaggedCount > 0) {
        WriteStatusText("   ");
        WriteTagCounts();
    }
    door::ClearToEol();
    if (Scanner.EndOfAreas || !host::Options.SearchActive) {
        door::MoveTo(kGaugeColumn, bottom);
        WriteStatusText("[");
        WriteStatusKey(GaugeText(GaugeSteps(Paging.NextIndex, ResultCount())));
        WriteStatusText("]");
    }
    DrawStatusLine(true);
}

}  // namespace browse
