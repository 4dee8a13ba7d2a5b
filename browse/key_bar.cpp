/*
 * Builds and draws the browser's bottom key bar: key labels, then the tag counters fitted into the
 * columns left before the gauge, then a bracketed progress gauge. DrawKeyBar counts the columns it
 * writes so it can size the counters' room. FormatTagCounts chooses the text for that room, and
 * WriteTagCounts colours it. GaugeSteps and GaugeText turn the paging position into a fixed-width
 * bar.
 */
#include "browse/key_bar.h"

#include <string>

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

namespace browse {

namespace {

// The gauge fills in half-character steps, so any value from 0 to 20 takes exactly ten characters
// between the brackets.
constexpr int kGaugeSteps = 20;
constexpr uint8_t kGaugeColumn = 68;
constexpr char kFullBlock = '\xDB';
constexpr char kHalfBlock = '\xDD';

}  // namespace

TagCounts FormatTagCounts(int32_t count, int64_t bytes, size_t room) {
    TagCounts counts{std::to_string(count), " files ", "", ""};
    // A negative byte total counts as zero.
    const uint64_t total = bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
    counts.amount = std::to_string(host::KilobytesUp(static_cast<int64_t>(total)));
    counts.unit = " KB";
    if (counts.Width() <= room) return counts;
    static const char* const kLargerUnits[] = {" MB", " GB", " TB", " PB"};
    uint64_t unit = 1024;
    for (const char* name : kLargerUnits) {
        unit *= 1024;
        counts.unit = name;
        // Tenths, rounded up; the whole units and the rest apart, so nothing overflows.
        uint64_t tenths = total / unit * 10 + (total % unit * 10 + unit - 1) / unit;
        // Example: 1,300,000 bytes in MB is 1 whole unit (10 tenths), and the rest of 251,424
        // rounds up to 3 more tenths, giving "1.3". If that is too wide, the whole-unit form
        // rounds up to "2".
        counts.amount = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
        if (counts.Width() <= room) return counts;
        counts.amount = std::to_string(total / unit + (total % unit != 0 ? 1 : 0));
        if (counts.Width() <= room) return counts;
    }
    // When no unit fits, the count is shown with " files", or on its own when even that is too
    // wide.
    counts.words = " files";
    counts.amount.clear();
    counts.unit.clear();
    if (counts.Width() > room) counts.words.clear();
    return counts;
}

void WriteTagCounts(size_t room) {
    TagCounts counts = FormatTagCounts(host::Tags.TaggedCount, host::Tags.TaggedBytes, room);
    WriteStatusKey(counts.count);
    WriteStatusText(counts.words);
    if (counts.amount.empty()) return;
    WriteStatusKey(counts.amount);
    WriteStatusText(counts.unit);
}

int GaugeSteps(int32_t nextIndex, int32_t count) {
    if (count <= 0) return kGaugeSteps;
    // The 64-bit product keeps nextIndex times 20 from overflowing. For example, 7 of 20 results
    // gives 7 steps, drawn as three full blocks, a half block and six dots.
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
    // With tags present, used reaches 49 before the counters with "Next", or 52 with "Restart".
    // That leaves 17 or 14 columns up to the blank before the gauge.
    size_t used = 0;
    auto key = [&used](const std::string& text) {
        WriteStatusKey(text);
        used += text.size();
    };
    auto text = [&used](const std::string& text) {
        WriteStatusText(text);
        used += text.size();
    };
    key("H");
    text("elp  ");
    key("Q");
    text("uit  ");
    key("Up");
    text("/");
    key("Down  Home");
    text("/");
    key("End  T");
    text("ag  ");
    key("V");
    text("iew  ");
    if (host::Options.SearchActive) {
        key("N");
        text("ext");
    } else {
        key("R");
        text("estart");
    }
    if (host::Tags.TaggedCount > 0) {
        text("   ");
        // Up to the gauge, with a blank before it.
        const size_t lastColumn = kGaugeColumn - 2;
        WriteTagCounts(lastColumn > used ? lastColumn - used : 0);
    }
    // Clears whatever an earlier, longer bar left on the row before the gauge is placed at its
    // fixed column.
    door::ClearToEol();
    // During a search the gauge appears only once every area has been scanned, because until then
    // the result count can still grow.
    if (Scanner.EndOfAreas || !host::Options.SearchActive) {
        door::MoveTo(kGaugeColumn, bottom);
        WriteStatusText("[");
        WriteStatusKey(GaugeText(GaugeSteps(Paging.NextIndex, ResultCount())));
        WriteStatusText("]");
    }
    DrawStatusLine(true);
}

}  // namespace browse
