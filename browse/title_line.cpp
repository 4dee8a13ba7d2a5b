#include "browse/title_line.h"

#include "browse/colours.h"
#include "browse/questions.h"
#include "door/terminal.h"
#include "filebase/areas.h"
#include "host/config.h"
#include "host/start_options.h"
#include "util/text.h"

namespace browse {

namespace {

constexpr int kCentreWidth = 79;
// A title that filled all 80 columns would leave the cursor on the next row of the local
// screen and make some terminals clear its last character: it ends one column earlier.
constexpr size_t kTitleWidth = 79;

// Host texts are shown, not obeyed: control characters become blanks.
std::string Shown(std::string text) {
    for (char& c : text)
        if (static_cast<uint8_t>(c) < 32) c = ' ';
    return text;
}

}  // namespace

TitleParts ComposeTitle(const std::string& search, const std::string& group,
                        const std::string& area) {
    TitleParts t;
    t.search = search;
    t.group = group;
    t.area = area;
    int free = (kCentreWidth - static_cast<int>(area.size() + search.size() + group.size())) / 2;
    t.padding = free > 0 ? static_cast<size_t>(free) : 0;
    if (t.padding == 0) {
        const size_t width = kTitleWidth;
        // A group name that leaves no room gives way as well, so the line never wraps.
        if (t.search.size() + t.group.size() > width)
            t.group = util::Cut(t.group, width - std::min(width, t.search.size()));
        t.area = util::Cut(t.area, width - std::min(width, t.search.size() + t.group.size()));
    }
    return t;
}

std::string SearchTitle() {
    const host::StartOptions& o = host::Options;
    if (!o.SearchActive) return {};
    if (o.NewFilesSearch) return "New files, " + std::to_string(Search.DaysBack) + " days  ---  ";
    if (o.FileNameSearch) return "File name search: " + Search.NamePattern + "  ---  ";
    return "Keyword search: " + Search.Keyword + "  ---  ";
}

void DrawTitleLine() {
    const filebase::FileArea& area = filebase::AreaLists.Current;
    const host::ListerConfig& c = host::Config;
    std::string group;
    uint16_t number = area.Record.Group;
    if (c.ShowGroup && number >= 1 && number <= filebase::AreaLists.Groups.size())
        group = filebase::GroupAt(number - 1u).Name + ": ";
    TitleParts t = ComposeTitle(SearchTitle(), Shown(group), Shown(area.Record.Name));

    door::MoveTo(1, 1);
    if (host::Options.SearchActive) {
        Use(c.TopTitle);
        door::WriteText(std::string(t.padding, ' ') + t.search);
    } else {
        Use(t.group.empty() ? c.TopArea : c.TopGroup);
        door::WriteText(std::string(t.padding, ' '));
    }
    Use(c.TopGroup);
    door::WriteText(t.group);
    Use(c.TopArea);
    door::WriteText(t.area);
    door::ClearToEol();
}

}  // namespace browse
