/*
 * Draws one entry of the file list on the caller's terminal: an area heading when the layout asks
 * for one, the file line built from coloured pieces, and the description lines that fit the page.
 * DrawDescription reads and advances the shared Paging state, so a description longer than its
 * room goes on to the next page from ContinueLine, and SkippedAtTop records where the drawn part
 * began. In a keyword search each line is highlighted, and a match that runs over a line break is
 * carried into the next line.
 */
#include "browse/entry_draw.h"

#include <algorithm>

#include "browse/browser.h"
#include "browse/colours.h"
#include "browse/page_layout.h"
#include "browse/questions.h"
#include "door/terminal.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "util/text.h"

namespace browse {

namespace {

constexpr char kCheckMark = '\xFB';
constexpr char kHorizontalLine = '\xC4';
// Names shorter than this are padded with blanks so that the tag mark and the fields after it line
// up; longer names are not cut here.
constexpr size_t kNameWidth = 12;

// Writes the pieces of one row, each in its colour, and ends the row. Texts from the
// host's files may hold control characters, which the terminal output would take for its
// own codes; they are shown as blanks.
class RowWriter {
  public:
    void Put(std::string_view text, const host::Colour& colour, bool highlight = false) {
        // used_ counts the columns written so far; once the row is full, every further piece is
        // dropped, and a piece that would overrun is cut at the edge.
        if (used_ >= kRowWidth || text.empty()) return;
        std::string shown(text.substr(0, kRowWidth - used_));
        for (char& c : shown)
            if (static_cast<uint8_t>(c) < 32) c = ' ';
        if (highlight)
            UseHighlight(colour);
        else
            Use(colour);
        door::WriteText(shown);
        used_ += shown.size();
    }
    // End does not reset used_, so each row takes a fresh RowWriter.
    void End() { door::WriteText("\r\n"); }

  private:
    size_t used_ = 0;
};

// Null when the description is not loaded or i is outside it; DrawDescription then draws an empty
// row, and HighlightLine gets no next line.
const std::string* LineAt(const filebase::FileEntry& entry, int32_t i) {
    if (!entry.Lines || i < 0 || static_cast<size_t>(i) >= entry.Lines->size()) return nullptr;
    return &(*entry.Lines)[static_cast<size_t>(i)];
}

void DrawHeading(const filebase::FileArea& area) {
    const host::Colour& colour = host::Config.Area;
    std::string text = HeadingText(area);
    RowWriter empty;
    // The area colours are set before the blank row above the heading, which writes no piece of
    // its own.
    Use(colour);
    empty.End();
    RowWriter heading;
    heading.Put(text, colour);
    heading.End();
    RowWriter line;
    // The underline is as long as the heading text, not the whole row.
    line.Put(std::string(text.size(), kHorizontalLine), colour);
    line.End();
}

void DrawFileLine(const filebase::FileEntry& entry, const filebase::FileArea& area) {
    RowWriter row;
    for (const Piece& piece : FileLinePieces(entry, area)) row.Put(piece.text, *piece.colour);
    row.End();
}

// The carry-over into line `from` of a match in the line before it.
size_t CarryInto(const filebase::FileEntry& entry, int32_t from, std::string_view keyword) {
    // Only the line directly before counts, run with no carry of its own, because HighlightLine
    // looks for a match in one line and the next only.
    const std::string* before = LineAt(entry, from - 1);
    if (!before) return 0;
    return HighlightLine(*before, LineAt(entry, from), keyword, 0).carryOut;
}

void DrawDescription(filebase::FileEntry& entry) {
    PagingState& p = Paging;
    if (!entry.Lines) filebase::LoadDescription(entry);
    const int32_t lines = DescriptionLines(entry);
    const int32_t room = DescriptionRoom(entry);
    const int32_t from = p.ContinueLine;
    int32_t to = lines;
    if (lines - from > room) {
        to = from + room;
        p.SkippedAtTop = from;
        p.ContinueLine += room;
    } else if (from > 0) {
        p.SkippedAtTop = from;
        p.ContinueLine = 0;
    }

    const host::Colour& colour = entry.IsComment ? host::Config.Comment : host::Config.Text;
    // A comment entry without text still takes one row, drawn as a blank line.
    if (entry.IsComment && lines == 0) {
        Use(colour);
        RowWriter().End();
        return;
    }
    const bool highlight = host::Options.KeywordSearch && !entry.IsComment;
    const std::string& keyword = Search.Keyword;
    // A page that starts inside a continued description first works out how much of a match from
    // the line above the page spills into its first line.
    size_t carry = highlight ? CarryInto(entry, from, keyword) : 0;
    // Comment lines start at the left edge; file descriptions are indented by the configured
    // margin.
    const std::string margin(entry.IsComment ? 0 : host::Config.LeftMargin, ' ');
    for (int32_t i = from; i < to; ++i) {
        // The lines may have been dropped since the entry was measured.
        if (!entry.Lines || static_cast<int32_t>(entry.Lines->size()) != lines)
            filebase::LoadDescription(entry);
        // A missing line is drawn as an empty row, so the page keeps the rows it was measured for.
        const std::string* line = LineAt(entry, i);
        std::string text = line ? *line : std::string();
        RowWriter row;
        row.Put(margin, colour);
        if (!highlight) {
            row.Put(text, colour);
        } else {
            HighlightedLine shown = HighlightLine(text, LineAt(entry, i + 1), keyword, carry);
            // Runs of one colour at a time.
            size_t start = 0;
            while (start < shown.text.size()) {
                size_t end = start;
                bool on = shown.highlighted[start];
                while (end < shown.text.size() && shown.highlighted[end] == on) ++end;
                row.Put(std::string_view(shown.text).substr(start, end - start), colour, on);
                start = end;
            }
            // The carry passes on to the next line of the same entry.
            carry = shown.carryOut;
        }
        row.End();
    }
}

}  // namespace

std::string SizeText(int32_t bytes) {
    // Sizes are shown in kilobytes: 1536 bytes are 1.5, which util::RoundUp makes whole; then
    // comes "k", with padding on the left to six columns.
    std::string text = std::to_string(util::RoundUp(bytes / 1024.0)) + "k";
    util::PadLeft(text, 6);
    return text;
}

std::string DateText(uint32_t dosTime) {
    // The DOS date is in the high 16 bits: the day in bits 0–4, the month in bits 5–8, and the
    // years since 1980 in bits 9–15. A year field of 44 shows as (1980 + 44) % 100 = 24.
    uint32_t date = dosTime >> 16;
    std::string text = std::to_string(date & 0x1F) + "-" + std::to_string((date >> 5) & 0x0F) +
                       "-" + std::to_string((1980 + (date >> 9)) % 100);
    util::PadLeft(text, 9);
    return text;
}

std::string CounterText(uint16_t downloads) {
    std::string count = std::to_string(downloads);
    // At least three digits: 7 gives " [007]", while 1234 gives " [1234]".
    if (count.size() < 3) count.insert(0, 3 - count.size(), '0');
    return " [" + count + "]";
}

std::string HeadingText(const filebase::FileArea& area) {
    std::string group;
    uint16_t number = area.Record.Group;
    // Record.Group counts from 1 and GroupAt from 0; group 0, or a number beyond the group list,
    // shows no group name.
    if (host::Config.ShowGroup && number >= 1 && number <= filebase::AreaLists.Groups.size())
        group = filebase::GroupAt(number - 1u).Name + ": ";
    // Example: area 5 in a group named Games gives "5 - Games: " and then the area's name, cut to
    // the row width.
    return util::Cut(std::to_string(area.AreaNumber) + " - " + group + area.Record.Name, kRowWidth);
}

std::vector<Piece> FileLinePieces(const filebase::FileEntry& entry,
                                  const filebase::FileArea& area) {
    const host::ListerConfig& c = host::Config;
    const filebase::FileRecord& r = entry.Record;
    std::vector<Piece> pieces;
    std::string name = r.Name;
    if (name.size() < kNameWidth) name.resize(kNameWidth, ' ');
    pieces.push_back({name, &c.FileName});
    // The tag list is looked up by area number and by the file name as stored, before any padding.
    bool tagged = host::IsTagged(area.AreaNumber, r.Name);
    pieces.push_back({std::string(1, tagged ? kCheckMark : ' '), &c.Tag});
    pieces.push_back({SizeText(r.Size), &c.FileSize});
    pieces.push_back({DateText(r.FileDate), &c.FileDate});
    // Without the mark the blank keeps the date's colours.
    pieces.push_back(entry.IsNew ? Piece{"*", &c.NewFile} : Piece{" ", &c.FileDate});
    if (c.ShowDl) pieces.push_back({CounterText(r.Downloads), &c.Counter});

    // A cost of 0 in the file record falls back to the area's default cost.
    uint16_t cost = r.Cost != 0 ? r.Cost : area.Record.DefaultCost;
    // Only one price piece is shown: No Ratio comes before Free (the file's flag or a free area),
    // Free comes before a cost, and nothing is shown when the cost is 0.
    if (r.Attributes & filebase::kFileNoRatio)
        pieces.push_back({"  No Ratio", &c.Free});
    else if ((r.Attributes & filebase::kFileFree) || filebase::AreaIsFree(area))
        pieces.push_back({"  Free", &c.Free});
    else if (cost > 0)
        pieces.push_back({"  Cost: " + std::to_string(cost), &c.Cost});

    if (!util::IsBlank(r.Password)) pieces.push_back({"  PW", &c.Password});
    // UNAVAIL, in the password colours, marks a file flagged unavailable, and also any file of an
    // area the caller may not download from.
    if ((r.Attributes & filebase::kFileUnavailable) || !area.MayDownload)
        pieces.push_back({"  UNAVAIL", &c.Password});

    // The uploader is left out when blank or on the ignore list; the caller's own uploads show the
    // configured SelfUpload text instead, when there is one.
    if (c.ShowUploader && !util::IsBlank(r.Uploader) && !host::IsIgnoredUploader(r.Uploader)) {
        if (r.Uploader == host::HostUser.Name && !util::IsBlank(c.SelfUpload)) {
            // One blank keeps it off the field before it.
            pieces.push_back({" " + c.SelfUpload, &c.UserUl});
        } else {
            pieces.push_back({"  Uploader: ", &c.UlText});
            pieces.push_back({r.Uploader, &c.Uploader});
        }
    }
    return pieces;
}

HighlightedLine HighlightLine(std::string_view line, const std::string* next,
                              std::string_view keyword, size_t carryIn) {
    HighlightedLine out;
    out.text = std::string(line);
    out.highlighted.assign(line.size(), false);
    // The first carryIn characters belong to a match from the line before; a carry longer than the
    // line is clipped to it.
    for (size_t i = 0; i < std::min(carryIn, line.size()); ++i) out.highlighted[i] = true;
    if (keyword.empty()) return out;

    // The joined text is upper-cased, while keyword is compared as it stands.
    std::string joined = util::UpperCased(line) + " ";
    if (next) joined += util::UpperCased(*next);
    // Only the first match is highlighted.
    size_t at = joined.find(keyword);
    // Only a match that starts inside the line, before its last character, is the line's.
    if (at == std::string::npos || at + 1 >= line.size()) return out;
    // Example: line "XX FOO", next line "BAR YY" and keyword "FOO BAR". The joined text is "XX FOO
    // BAR YY", with at 3 and end 10. Columns 3 to 5 are highlighted, and carryOut 10 − 6 − 1 = 3
    // marks "BAR" on the next line.
    size_t end = at + keyword.size();  // one past the match, in the joined text
    size_t inLine = std::min(end, line.size());
    for (size_t i = at; i < inLine; ++i) {
        // The highlighted characters are shown as the keyword writes them, not as the line had
        // them.
        out.text[i] = keyword[i - at];
        out.highlighted[i] = true;
    }
    // The match runs on over the blank into the next line.
    if (end > line.size() + 1) out.carryOut = end - line.size() - 1;
    return out;
}

void DrawEntry(filebase::FileEntry& entry) {
    // An entry whose area index lies outside the area list is drawn under the current area as it
    // stands.
    if (entry.AreaIndex < filebase::AreaLists.Areas.size())
        filebase::AreaLists.Current = filebase::AreaAt(entry.AreaIndex);
    const filebase::FileArea& area = filebase::AreaLists.Current;
    if (HeadingRows(entry) > 0) DrawHeading(area);
    if (!entry.IsComment) DrawFileLine(entry, area);
    DrawDescription(entry);
}

}  // namespace browse
