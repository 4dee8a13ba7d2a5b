#include "browse/key_bar.h"

#include "app/config.h"
#include "app/host_records.h"
#include "app/start_options.h"
#include "app/tag_list.h"
#include "browse/browser.h"
#include "browse/colours.h"
#include "browse/result_list.h"
#include "browse/scanner.h"
#include "browse/status_line.h"
#include "door/terminal.h"
#include "util/text.h"

namespace browse {

namespace {

constexpr int kGaugeSteps = 20;
constexpr uint8_t kGaugeColumn = 68;
constexpr char kFullBlock = '\xDB';
constexpr char kHalfBlock = '\xDD';

void Key(const std::string& text) {
    UseHighlight(app::Config.Status);
    door::WriteText(text);
}

void Text(const std::string& text) {
    Use(app::Config.Status);
    door::WriteText(text);
}

}  // namespace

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
    auto bottom = static_cast<uint8_t>(app::CallerScreenLength());
    door::MoveTo(1, bottom);
    Key("H");
    Text("elp  ");
    Key("Q");
    Text("uit  ");
    Key("Up");
    Text("/");
    Key("Down  Home");
    Text("/");
    Key("End  T");
    Text("ag  ");
    Key("V");
    Text("iew  ");
    if (app::Options.SearchActive) {
        Key("N");
        Text("ext");
    } else {
        Key("R");
        Text("estart");
    }
    const app::TagListState& tags = app::Tags;
    if (tags.TaggedCount > 0) {
        Text("   ");
        Key(std::to_string(tags.TaggedCount));
        Text(" files ");
        Key(std::to_string(util::RoundUp(tags.TaggedBytes / 1024.0)));
        Text(" KB");
    }
    door::ClearToEol();
    if (Scanner.EndOfAreas || !app::Options.SearchActive) {
        door::MoveTo(kGaugeColumn, bottom);
        Text("[");
        Key(GaugeText(GaugeSteps(Paging.NextIndex, ResultCount())));
        Text("]");
    }
    DrawStatusLine(true);
}

}  // namespace browse
