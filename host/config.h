// The lister's settings from ZOVUVARA.CFG, and the colour operations every screen uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/start_options.h"

namespace host {

struct Colour {
    uint8_t fg = 0;
    uint8_t bg = 0;
    uint8_t hi = 0;  // only for the entries that have a highlight
};

struct ListerConfig {
    Colour Status{14, 1, 11};
    Colour TopTitle{14, 1};
    Colour TopArea{14, 1};
    Colour TopGroup{14, 1};
    Colour Text{3, 0, 12};
    Colour Comment{14, 0};
    Colour Stop{14, 4};
    Colour FileName{14, 0};
    Colour UserUl{3, 0};
    Colour Tag{12, 0};
    Colour FileSize{13, 0};
    Colour FileDate{11, 0};
    Colour NewFile{30, 0};
    Colour Counter{10, 0};
    Colour Password{28, 0};
    Colour Free{26, 0};
    Colour Cost{9, 0};
    Colour UlText{14, 0};
    Colour Uploader{10, 0};
    Colour Selector{14, 0};
    Colour Area{15, 0};
    Colour Prompt{14, 0, 11};
    Colour Input{11, 0};
    uint8_t LeftMargin = 0;
    bool ShowUploader = false;
    bool ShowGroup = true;
    bool ShowDl = true;
    bool DispDirGiven = false;
    std::string DispDir;  // with a separator appended
    bool DispAuto = false;
    std::string SelfUpload;  // up to 30 characters, letter case kept
    std::string Chatter;     // as written: a Linux path keeps its case and length
    bool DisplayEndCredits = true;
    std::string FilesRaName = "FILES.RA";
    std::string FGroupsRaName = "FGROUPS.RA";
    // Full path of ZOVUVARA.BBS, found at start-up.
    std::string ScreenFile;
};

// The one instance, filled at start-up and read-only afterwards.
extern ListerConfig Config;
// Uploader names that are never shown: sorted by bytes, no duplicates.
extern std::vector<std::string> IgnoreList;

// Applies one line of ZOVUVARA.CFG. Nothing is ever reported: unknown keywords are
// ignored and numbers that are not numbers count as 0.
void ApplyConfigLine(std::string_view line);

// True when the name, upper-cased, is on the IGNORE list.
bool IsIgnoredUploader(std::string_view name);

// The colour operations: SetColours sets foreground and background (a foreground of 16
// or more blinks), SetBackground only the background (8 to 15 blink), SetForeground only
// the low four bits, leaving the local screen's colour functions alone.
void SetColours(uint8_t fg, uint8_t bg);
void SetBackground(uint8_t bg);
void SetForeground(uint8_t fg);

}  // namespace host
