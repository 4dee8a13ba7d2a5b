/*
 * Moves a highlight over the file names drawn on the current page, skipping comment entries; Enter
 * or Space tags or untags the file, or opens the archive viewer for it. Page bounds come from
 * Paging and entries from ResultList; the bar draws its own key line on the bottom row and hands
 * control back through KeyReader.LastKey.
 */
#include "browse/selection_bar.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "browse/browser.h"
#include "browse/colours.h"
#include "browse/key_bar.h"
#include "browse/key_reader.h"
#include "browse/result_list.h"
#include "browse/status_line.h"
#include "browse/tagging.h"
#include "door/terminal.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/tag_list.h"
#include "util/text.h"

namespace browse {

namespace {

constexpr uint8_t kCounterColumn = 46;
constexpr size_t kRowWidth = 80;

uint8_t BottomRow() {
    return static_cast<uint8_t>(host::CallerScreenLength());
}

void DrawBarKeys() {
    door::MoveTo(1, BottomRow());
    Use(host::Config.Status);
    door::ClearToEol();
    WriteStatusKey("  ENTER/SPACE");
    WriteStatusText(" Mark");
    WriteStatusKey("  Up/Down");
    WriteStatusText(" Move");
    WriteStatusKey("  ESC/Q");
    WriteStatusText(" End  ");
    DrawStatusLine(true);
}

void DrawCounters() {
    door::MoveTo(kCounterColumn, BottomRow());
    WriteStatusText("  ");
    // The blanks after the counters wipe out a longer text before them; all within the row.
    constexpr size_t kBlanksAfter = 3;
    // The counts get 80 - 45 - 2 - 3 = 30 columns: what is left of the row after the counter
    // column, the two leading blanks and the three trailing ones.
    WriteTagCounts(kRowWidth - (kCounterColumn - 1) - 2 - kBlanksAfter);
    WriteStatusText(std::string(kBlanksAfter, ' '));
}

filebase::FileEntry& EntryAt(int32_t index) {
    return ResultList.Entries[static_cast<size_t>(index)];
}

void WriteName(int32_t index, const host::Colour& colour) {
    filebase::FileEntry& entry = EntryAt(index);
    door::MoveTo(1, entry.ScreenRow);
    Use(colour);
    door::WriteText(entry.Record.Name);
}

}  // namespace

void RunSelectionBar(BarMode mode) {
    DrawBarKeys();
    const int32_t count = ResultCount();
    // Only entries drawn on this page have a row to highlight.
    const int32_t lastDrawn = std::min(Paging.NextIndex, count) - 1;
    int32_t selected = Paging.TopIndex;
    while (selected <= lastDrawn && EntryAt(selected).IsComment) ++selected;
    // A page holding only comments, or nothing, gets the key bar back at once and leaves LastKey
    // as it was.
    if (selected > lastDrawn) {
        DrawKeyBar();
        return;
    }
    bool keyLeft = false;
    // Cleared so that a leftover Escape or Q cannot end the loop before the caller presses a key.
    KeyReader.LastKey = kKeyNothing;
    while (KeyReader.LastKey != kKeyEscape && KeyReader.LastKey != 'Q') {
        if (mode == BarMode::Tag && host::Tags.TaggedCount > 0) DrawCounters();
        WriteName(selected, host::Config.Selector);
        const int32_t previous = selected;
        // A key set by the toggle is acted on without waiting: Down moves the bar to the next
        // file.
        if (keyLeft) {
            keyLeft = false;
        } else {
            WaitForKey(true);
        }
        switch (KeyReader.LastKey) {
            case kKeyEnter:
            case kKeySpace:
                if (mode == BarMode::View) {
                    ViewArchive(EntryAt(selected));
                    WriteName(selected, host::Config.FileName);
                    KeyReader.LastKey = 'V';
                    return;
                }
                // An untag leaves no key of its own: the highlight stays on the file.
                KeyReader.LastKey = ToggleTag(EntryAt(selected), selected) ? kKeyDown : kKeyNothing;
                // The password prompt and the refusal messages write over the bottom row, so the
                // bar's keys are drawn again.
                DrawBarKeys();
                keyLeft = true;
                break;
            case kKeyDown:
                if (selected < lastDrawn) {
                    WriteName(selected, host::Config.FileName);
                    ++selected;
                    while (EntryAt(selected).IsComment && selected < lastDrawn) ++selected;
                    if (EntryAt(selected).IsComment) selected = previous;
                }
                break;
            case kKeyUp:
                if (selected > Paging.TopIndex) {
                    WriteName(selected, host::Config.FileName);
                    --selected;
                    while (EntryAt(selected).IsComment && selected > Paging.TopIndex) --selected;
                    // Upward the same way, bounded by TopIndex.
                    if (EntryAt(selected).IsComment) selected = previous;
                }
                break;
            default:
                break;
        }
    }
    // The file loses its highlight before the browser takes over.
    WriteName(selected, host::Config.FileName);
    KeyReader.LastKey = 'T';
    DrawKeyBar();
}

}  // namespace browse
