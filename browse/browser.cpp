#include "browse/browser.h"

#include <algorithm>

#include "browse/key_reader.h"
#include "browse/page.h"
#include "browse/page_layout.h"
#include "browse/questions.h"
#include "browse/result_list.h"
#include "browse/scanner.h"
#include "browse/selection_bar.h"
#include "browse/status_line.h"
#include "door/display_file.h"
#include "external/external.h"
#include "filebase/area_scope.h"
#include "filebase/areas.h"
#include "host/config.h"
#include "host/start_options.h"
#include "platform/clock.h"

namespace browse {

PagingState Paging;

namespace {

constexpr int16_t kHelpScreen = 4;
constexpr uint32_t kScanPauseMs = 100;

filebase::FileEntry& EntryAt(int32_t index) {
    return ResultList.Entries[static_cast<size_t>(index)];
}

// The page is built again from the same entry and line.
void SamePage() {
    PagingState& p = Paging;
    p.NextTop = p.TopIndex;
    p.NextIndex = p.TopIndex + 1;
    p.ContinueLine = p.SkippedAtTop;
}

// The entries of the page shown, and the one after it whose lines the filling looked at.
void DropPage() {
    DropEntries(Paging.TopIndex, Paging.NextIndex);
}

// Enter, Space, cursor down. False when the list is at its end: the browser ends.
bool NextPage() {
    PagingState& p = Paging;
    if (p.NextIndex >= ResultCount() && p.ContinueLine == 0 && Scanner.EndOfAreas) return false;
    DropPage();
    p.NextTop = p.NextIndex;
    return true;
}

// The line at which the page before began: a continued entry shows the same number of its
// lines on every page.
int32_t RestartLine(const filebase::FileEntry& entry) {
    return std::max(0, Paging.SkippedAtTop - DescriptionRoom(entry));
}

bool PreviousPage() {
    PagingState& p = Paging;
    const int32_t count = ResultCount();
    const bool continued = p.SkippedAtTop > 0 && p.TopIndex < count;
    if (!continued && (p.TopIndex == 0 || count == 0)) return false;
    const int32_t listLines = host::Options.ListLines;
    const int32_t oldTop = p.TopIndex;
    const int32_t oldNext = p.NextIndex;
    p.GoingBack = true;
    p.NextIndex = std::min(p.NextIndex, count);
    p.LinesUsed = 0;
    p.NextTop = std::min(p.TopIndex, count);
    if (continued) {
        p.NextIndex = p.TopIndex + 1;
        p.ContinueLine = RestartLine(EntryAt(p.TopIndex));
    } else {
        if (p.NextTop > 0 && DescriptionLines(EntryAt(p.NextTop - 1)) > listLines) {
            p.NextTop -= 1;
        } else {
            do {
                p.NextTop -= 1;
                p.LinesUsed += MeasuredRows(EntryAt(p.NextTop));
            } while (p.LinesUsed <= listLines && p.NextTop > 0);
            if (p.LinesUsed > listLines) p.NextTop += 1;
            if (p.NextTop == p.TopIndex) p.NextTop -= 1;
        }
        p.ContinueLine = 0;
    }
    DropEntries(oldTop, oldNext);
    return true;
}

bool FirstPage() {
    PagingState& p = Paging;
    if (p.TopIndex == 0 && p.SkippedAtTop == 0) return false;
    DropPage();
    p.NextTop = 0;
    p.NextIndex = 0;
    p.ContinueLine = 0;
    return true;
}

bool LastPage() {
    PagingState& p = Paging;
    if (p.NextIndex >= ResultCount() && Scanner.EndOfAreas) return false;
    const int32_t listLines = host::Options.ListLines;
    const int32_t oldTop = p.TopIndex;
    p.NextIndex = std::min(p.NextIndex, ResultCount() - 1);
    const int32_t oldNext = p.NextIndex;
    bool first = true;
    while (!Scanner.EndOfAreas && !Scanner.StopRequested) {
        if (!first) platform::clock::Delay(kScanPauseMs);
        first = false;
        ScanNextArea();
    }
    const int32_t count = ResultCount();
    p.NextTop = count;
    p.LinesUsed = 0;
    if (count == 0) {
        p.NextTop = 0;
    } else {
        filebase::FileEntry& last = EntryAt(count - 1);
        if (!last.Lines) filebase::LoadDescription(last);
        if (DescriptionLines(last) > listLines) {
            p.NextTop = count - 1;
        } else {
            do {
                p.NextTop -= 1;
                filebase::FileEntry& entry = EntryAt(p.NextTop);
                if (!entry.Lines) filebase::LoadDescription(entry);
                p.LinesUsed += MeasuredRows(entry);
            } while (p.LinesUsed <= listLines && p.NextTop > 0);
            if (p.LinesUsed > listLines) {
                // Measured, but not on the last page.
                filebase::DropDescription(EntryAt(p.NextTop));
                p.NextTop += 1;
            }
        }
    }
    p.ContinueLine = 0;
    // The page left, apart from entries the last page shows.
    DropEntries(oldTop, std::min(oldNext, p.NextTop - 1));
    return true;
}

// Whether the page ends in the last area of the area list. The page's last entry decides,
// not an area the scanner has already looked into for the page after.
bool InLastArea(int32_t lastOnPage) {
    const std::vector<filebase::FileArea>& areas = filebase::AreaLists.Areas;
    if (areas.empty()) return true;
    if (lastOnPage >= 0 && lastOnPage >= Paging.TopIndex)
        return EntryAt(lastOnPage).AreaIndex + 1u >= areas.size();
    return filebase::AreaLists.Current.AreaNumber == areas.back().AreaNumber;
}

bool NextArea() {
    PagingState& p = Paging;
    const int32_t count = ResultCount();
    int32_t next = std::min(p.NextIndex, count);
    int32_t last = next - 1;
    if (!host::Options.SearchActive || InLastArea(last)) return false;
    if (Scanner.EndOfAreas && p.NextIndex >= count) return false;
    if (last >= 0 && last >= p.TopIndex) {
        uint16_t area = EntryAt(last).AreaIndex;
        while (next < count && EntryAt(next).AreaIndex == area) ++next;
    }
    // No other area's entry is left to go to: N does nothing, as on the last area. It is
    // no way out of the list, which would hand the caller back over entries not yet seen.
    if (next >= count && Scanner.EndOfAreas) return false;
    DropPage();
    p.NextTop = next;
    p.ContinueLine = 0;
    return true;
}

void Restart() {
    PagingState& p = Paging;
    DropPage();
    p.NextTop = 0;
    Scanner.ScanPosition = 0;
    p.ContinueLine = 0;
    if (!host::Options.SearchActive) return;
    CreateResultList();
    p = PagingState{};
    AskSearchQuestion();
    Scanner.EndOfAreas = false;
    if (!filebase::LoadAreasForCall(Search.CurrentAreaOnly)) Scanner.EndOfAreas = true;
    if (!filebase::AreaLists.Areas.empty()) filebase::AreaLists.Current = filebase::AreaAt(0);
}

void Help() {
    door::ShowDisplayFile(host::Config.ScreenFile, kHelpScreen);
    DrawStatusLine(true);
    WaitForKey(true);
    KeyReader.LastKey = kKeyNothing;
    SamePage();
}

// Reads keys until one asks for a new page or ends the browser.
void KeyLoop() {
    for (;;) {
        WaitForKey(true);
        switch (KeyReader.LastKey) {
            case kKeyEnter:
            case kKeySpace:
            case kKeyDown:
                if (!NextPage()) KeyReader.LastKey = 'Q';
                return;
            case kKeyUp:
                if (PreviousPage()) return;
                break;
            case kKeyHome:
                if (FirstPage()) return;
                break;
            case kKeyEnd:
                if (LastPage()) return;
                break;
            case 'N':
                if (NextArea()) return;
                break;
            case 'R':
                Restart();
                return;
            case 'H':
                Help();
                return;
            case kKeyEscape:
            case 'Q':
                return;
            case 'T':
                // The bar leaves "T": the key loop goes on with the page as it is.
                if (host::Options.TaggingAllowed) RunSelectionBar(BarMode::Tag);
                break;
            case 'V':
                RunSelectionBar(BarMode::View);
                if (KeyReader.LastKey == 'V') {
                    SamePage();
                    return;
                }
                break;
            case kKeyAltC:
                external::RunChatProgram();
                DrawStatusLine(true);
                SamePage();
                return;
            default:
                if (KeyReader.LastKey >= kKeyAltF1 && KeyReader.LastKey <= kKeyAltF10 &&
                    external::RunSysopProgram(KeyReader.LastKey - kKeyAltF1 + 1)) {
                    DrawStatusLine(true);
                    SamePage();
                    return;
                }
                // Every other key means nothing here.
                break;
        }
    }
}

}  // namespace

void PrepareResultList() {
    CreateResultList();
    Paging = PagingState{};
    Scanner.StopRequested = false;
    if (!filebase::AreaLists.Areas.empty()) filebase::AreaLists.Current = filebase::AreaAt(0);
    ScanNextArea();
}

void RunBrowser() {
    for (;;) {
        ShowPage();
        KeyLoop();
        PagingState& p = Paging;
        if (p.NextTop == -1) p.NextTop = 0;
        KeyCode key = KeyReader.LastKey;
        if (key == kKeyEscape || key == 'Q') return;
        if (!(p.NextTop < ResultCount() || p.ContinueLine > 0 || !Scanner.EndOfAreas)) return;
    }
}

}  // namespace browse
