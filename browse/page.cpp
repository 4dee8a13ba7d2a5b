#include "browse/page.h"

#include <algorithm>

#include "browse/browser.h"
#include "browse/colours.h"
#include "browse/entry_draw.h"
#include "browse/key_reader.h"
#include "browse/page_layout.h"
#include "browse/result_list.h"
#include "browse/scanner.h"
#include "browse/status_line.h"
#include "browse/title_line.h"
#include "door/terminal.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"

namespace browse {

namespace {

constexpr size_t kEndOfListIndent = 34;

void EnsureLoaded(filebase::FileEntry& entry) {
    if (!entry.Lines) filebase::LoadDescription(entry);
}

}  // namespace

void DropEntries(int32_t from, int32_t to) {
    std::vector<filebase::FileEntry>& entries = ResultList.Entries;
    from = std::max(from, 0);
    to = std::min(to, ResultCount() - 1);
    for (int32_t i = from; i <= to; ++i) filebase::DropDescription(entries[static_cast<size_t>(i)]);
}

void FillPage() {
    PagingState& p = Paging;
    std::vector<filebase::FileEntry>& entries = ResultList.Entries;
    const int32_t listLines = host::Options.ListLines;
    door::MoveTo(1, 2);
    do {
        // Once the caller has stopped a scan, this page reads no further area: it shows
        // what the list holds.
        if (!Scanner.EndOfAreas && !Scanner.StopRequested && p.NextIndex >= ResultCount())
            ScanNextArea();
        filebase::FileEntry* entry = nullptr;
        // Nothing is left to go on with once the list it was in is gone.
        if (p.ContinueLine > 0 && (p.NextIndex < 1 || p.NextIndex > ResultCount()))
            p.ContinueLine = 0;
        if (p.ContinueLine > 0) {
            // The entry cut at the foot of the last page goes on at the top of this one.
            p.NextIndex -= 1;
            entry = &entries[static_cast<size_t>(p.NextIndex)];
            EnsureLoaded(*entry);
            entry->ScreenRow = static_cast<uint8_t>(2 + HeadingRows(*entry));
            p.LinesUsed = EntryRows(*entry, p.ContinueLine);
            p.NextTop -= 1;
        } else if (p.NextIndex < ResultCount()) {
            entry = &entries[static_cast<size_t>(p.NextIndex)];
            entry->ScreenRow = static_cast<uint8_t>(p.LinesUsed + 2 + HeadingRows(*entry));
            EnsureLoaded(*entry);
            p.LinesUsed += EntryRows(*entry, 0);
        }
        if (entry) p.LinesUsed += HeadingRows(*entry);
        if (p.LinesUsed > listLines) {
            p.NextIndex -= 1;
            // The page's first entry is drawn anyway, and cut at the foot of the page.
            if (p.NextIndex < p.TopIndex) {
                p.NextIndex += 1;
                p.LinesUsed = 0;
            }
        }
        if (p.LinesUsed <= listLines && p.NextIndex < ResultCount())
            DrawEntry(entries[static_cast<size_t>(p.NextIndex)]);
        // Only a place taken by an entry counts: with the list used up, the next page starts
        // with the first entry found after it, not one further on.
        if (entry) p.NextIndex += 1;
    } while (p.LinesUsed <= listLines && p.ContinueLine == 0 &&
             (p.NextIndex < ResultCount() || (!Scanner.EndOfAreas && !Scanner.StopRequested)));
}

void ShowPage() {
    PagingState& p = Paging;
    p.SkippedAtTop = 0;
    Use(host::Config.Text);
    door::ClearScreen();
    if (host::Options.SearchActive) {
        host::SetColours(7, 0);
        door::ClearScreen();
    }
    DrawTitleLine();
    door::WriteText("\r\n");

    if (p.ContinueLine == 0) {
        p.NextIndex = p.NextTop;
        p.TopIndex = p.NextTop;
        p.LinesUsed = 0;
    } else if (p.GoingBack) {
        p.TopIndex = p.NextTop;
    }
    FillPage();
    Scanner.StopRequested = false;

    if (p.NextIndex >= ResultCount() && p.ContinueLine == 0 && Scanner.EndOfAreas) {
        Use(host::Config.Stop);
        door::MoveTo(1, static_cast<uint8_t>(host::CallerScreenLength()));
        door::WriteText(std::string(kEndOfListIndent, ' ') + "End of list");
        door::ClearToEol();
        DrawStatusLine(true);
        WaitForKey(true);
    }
    DrawKeyBar();
    p.GoingBack = false;
}

}  // namespace browse
