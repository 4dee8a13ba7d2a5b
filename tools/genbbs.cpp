// zovuvara-genbbs: writes the files of a host BBS into a directory that stands for drive C:,
// for the demo, the tests and the benchmarks. The same seed and sizes give the same files.
//
//   C:\BBS\            CONFIG.RA FILES.RA FGROUPS.RA FILES.RDX LIMITS.RA
//   C:\BBS\FDB\HDR\    FDBn.HDR, one per area;  C:\BBS\FDB\TXT\  FDBn.TXT
//   C:\BBS\LOGS\       the system log;          C:\BBS\SEMA\     USERDOES.n
//   C:\FILES\...\      the areas' directories, with the files their databases list
//   C:\NODE1\          EXITINFO.BBS DOOR.SYS (TAGLIST.RA with --tags)
//   C:\DOORS\ZOVUVARA\ ZOVUVARA.CFG
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "tools/sample_files.h"
#include "tools_generated/arcview_script.h"
#include "util/binary.h"

namespace {

using util::Bytes;

// Command-line choices with their defaults. ParseArgs fills them in, and main passes them to the
// builders.
struct Settings {
    std::string out;
    int areas = 24;
    int files = 40;
    uint64_t seed = 1;
    int year = 0, month = 0, day = 0;  // today; 0: the real date
    int port = 0;
    int node = 1;
    bool avatar = false;
    // When false, FILES.RDX is not written.
    bool rdx = true;
    // Number of tag draws for TAGLIST.RA; 0 writes no tag list.
    int tags = 0;
    int rows = 24;
    int security = 20;
    bool areaFiles = true;  // the files themselves in the areas' directories
    int lines = 0;          // lines of every file's description; 0: as they come
    std::string word;       // put into the descriptions of wordFiles files, nowhere else
    // Number of areas that get the word; it is used only when word is non-empty.
    int wordFiles = 3;
};

// A small generator of our own, so that a seed gives the same files everywhere.
struct Random {
    // The whole generator state. It is seeded straight from Settings::seed, so the same seed
    // replays the same draws in the same order.
    uint64_t state;
    uint64_t Next() {
        // The state advances by a fixed odd constant, and its bits are mixed by two
        // multiply-xorshift rounds. Each result therefore depends only on the seed and on how many
        // calls came before.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0..n-1 by remainder. An n of zero or less returns 0 without drawing, so the stream
    // does not move.
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // Inclusive at both ends: Between(2, 3) is 2 + Below(2), so it gives 2 or 3.
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    // True for p of the 100 values of Below(100), so Percent(0) is never true and Percent(100)
    // always is.
    bool Percent(int p) { return Below(100) < p; }
    // Works only on real arrays, whose length N the template reads from the type.
    template <typename T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }
};

// Fail exits with status 1, while Usage exits with 2, so a bad value can be told apart from a bad
// command line.
[[noreturn]] void Fail(const std::string& text) {
    std::fprintf(stderr, "zovuvara-genbbs: %s\n", text.c_str());
    std::exit(1);
}

void MakeDirs(const std::string& path) {
    // Creates each prefix ending just before a '/' and then the full path, like mkdir -p. Starting
    // at 1 skips the empty prefix of an absolute path.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            // A directory that already exists is accepted, so an output directory can be reused.
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                Fail("cannot create " + part + ": " + std::strerror(errno));
        }
    }
}

void WriteBytes(const std::string& path, const std::string& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Fail("cannot create " + path + ": " + std::strerror(errno));
    // An empty file is still created; only the fwrite is skipped.
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f) != data.size())
        Fail("cannot write " + path);
    // fclose is checked as well, because buffered data can first fail to write on close.
    if (std::fclose(f) != 0) Fail("cannot write " + path);
}

void WriteBytes(const std::string& path, const Bytes& data) {
    WriteBytes(path, std::string(data.begin(), data.end()));
}

// ---- Dates -------------------------------------------------------------------------------

struct Date {
    int year, month, day;
};

// Expects month 1..12. February gets 29 days under the Gregorian leap-year rule.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Days since 1 January 1980.
int DayNumber(const Date& d) {
    // Adds whole years of 365 or 366 days, then the whole months of the given year, then day - 1.
    // FromDayNumber undoes this.
    int n = 0;
    for (int y = 1980; y < d.year; ++y)
        n += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    for (int m = 1; m < d.month; ++m) n += DaysInMonth(d.year, m);
    return n + d.day - 1;
}

// Takes off whole years and then whole months of the day number. What remains, plus one, is the
// day of the month.
Date FromDayNumber(int n) {
    Date d{1980, 1, 1};
    for (;;) {
        int len = (d.year % 4 == 0 && (d.year % 100 != 0 || d.year % 400 == 0)) ? 366 : 365;
        if (n < len) break;
        n -= len;
        ++d.year;
    }
    while (n >= DaysInMonth(d.year, d.month)) {
        n -= DaysInMonth(d.year, d.month);
        ++d.month;
    }
    d.day = n + 1;
    return d;
}

uint32_t PackDos(const Date& d, int hour, int minute, int second) {
    // DOS packing. The high 16 bits hold years since 1980 (bits 9 and up), the month (bits 5-8)
    // and the day (bits 0-4). The low 16 bits hold the hour, the minute and the seconds halved.
    // For 13:45:31 the low half is 13*2048 + 45*32 + 15 = 28079.
    uint32_t date = static_cast<uint32_t>(((d.year - 1980) << 9) | (d.month << 5) | d.day);
    uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

std::string HostDate(const Date& d) {
    char text[16];
    // Month, day and year as two digits each; the year is taken modulo 100.
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", d.month, d.day, d.year % 100);
    return text;
}

// ---- Words -------------------------------------------------------------------------------

const char* const kSyllables[] = {"ar",  "bo",  "ka",  "zen", "tri", "mo",  "lex", "qu",
                                  "vi",  "dor", "pix", "nu",  "ra",  "sol", "tek", "fa",
                                  "gri", "ul",  "xo",  "pa",  "ven", "lo",  "cor", "di"};
// ZIP is listed three times, so it is picked three times as often as each other extension.
const char* const kExtensions[] = {"ZIP", "ZIP", "ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF", "RAR"};
const char* const kProducts[] = {
    "Editor",   "Viewer",        "Toolkit",     "Compiler", "Player",     "Tracker",    "Manager",
    "Terminal", "Paint program", "Shell",       "Archiver", "Calculator", "Disk cache", "Font pack",
    "Game",     "Screen saver",  "Mail reader", "Door",     "Library",    "Tutorial"};
const char* const kAdjectives[] = {"fast",       "tiny",        "full-screen", "colourful",
                                   "friendly",   "powerful",    "shareware",   "freeware",
                                   "registered", "menu-driven", "classic",     "new"};
const char* const kPlatforms[] = {"DOS",    "OS/2",       "Windows",    "multitaskers",
                                  "any PC", "286 and up", "386 and up", "VGA cards"};
const char* const kFeatures[] = {
    "Mouse support and online help.",      "Works with EMS and XMS memory.",
    "Supports ANSI and AVATAR terminals.", "Includes full source code.",
    "Handles long lists without slowing.", "Saves settings between runs.",
    "Prints to any printer on LPT1.",      "Comes with an install program.",
    "Uses less than 64K of memory.",       "Upgrade from the last release.",
    "Bug fixes and a faster search.",      "Multi-node aware, locks its files.",
    "Written in Pascal for real mode.",    "Needs a hard disk and 640K.",
    "Digital sound and FM music.",         "Twelve new levels to explore."};
const char* const kClosers[] = {"Uploaded by the author.",
                                "Please register if you use it.",
                                "Tested here, works fine.",
                                "No virus found.",
                                "Recommended!",
                                "Get it while it is hot.",
                                "Documentation in English and German."};
const char* const kUploaders[] = {"Ada Lindqvist", "Brom Kettering", "Cora Vaszi", "Dag Olofsen",
                                  "Edda Mirel",    "Fenn Holloway",  "Sysop",      "Gil Parrado",
                                  "Hedy Sarnoff",  "Ivo Tamm",       "Unknown"};
const char* const kTopics[] = {"editors", "sources",   "games", "pictures", "music", "modems",
                               "doors",   "utilities", "fonts", "viruses",  "disks", "printers"};

std::string Capitalised(std::string s) {
    // Only an ASCII lowercase first letter changes; anything else is returned as it is.
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 32);
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// ---- Groups and areas ----------------------------------------------------------------------

struct GroupSpec {
    uint16_t number;
    const char* name;
    uint16_t security;
    uint8_t mustHaveA;
};

// The groups written to FGROUPS.RA, in this order. Theme::group indexes this array, but an area
// stores the group's number field, not its index.
const GroupSpec kGroups[] = {
    {1, "Programming", 5, 0},       {2, "Utilities", 5, 0},      {3, "Games & Fun", 5, 0},
    {4, "Graphics & Sound", 10, 0}, {5, "Communications", 5, 0}, {6, "Sysop's Corner", 100, 0},
    {7, "Members Only", 10, 0x04},
};

struct Theme {
    int group;  // index into kGroups, or -1: no group
    const char* name;
    const char* dir;
};

const Theme kThemes[] = {
    {-1, "New Uploads (not yet checked)", "UPLOADS"},
    {0, "C and C++ Sources", "PROG\\C"},
    {0, "Pascal Units and Sources", "PROG\\PASCAL"},
    {0, "Assembly Language", "PROG\\ASM"},
    {0, "BASIC Programs", "PROG\\BASIC"},
    {1, "Disk and File Utilities", "UTIL\\DISK"},
    {1, "Archivers and Packers", "UTIL\\ARC"},
    {1, "DOS Shells and Menus", "UTIL\\SHELL"},
    {1, "Anti-Virus Tools", "UTIL\\VIRUS"},
    {2, "Adventure Games", "GAMES\\ADV"},
    {2, "Arcade and Action", "GAMES\\ARCADE"},
    {2, "Board and Card Games", "GAMES\\BOARD"},
    {3, "GIF Pictures", "GFX\\GIF"},
    {3, "MOD Music and Trackers", "GFX\\MOD"},
    {3, "Fonts and Clip Art", "GFX\\FONTS"},
    {4, "Terminal Programs", "COMM\\TERM"},
    {4, "BBS Doors", "COMM\\DOORS"},
    {4, "Mail and Echo Tools", "COMM\\MAIL"},
    {4, "BBS Lists and Nodelists", "COMM\\LISTS"},
    {5, "Sysop Utilities", "SYSOP\\UTIL"},
    {5, "Registration Keys", "SYSOP\\KEYS"},
    {6, "Members' Exchange", "MEMBERS\\XCHG"},
    {-1, "Text Files and Magazines", "TEXT"},
    {1, "Printer Drivers", "UTIL\\PRINT"},
};
// PlanAreas reuses the themes in a cycle, and the special cases in its switch are keyed to
// positions in this array.
constexpr int kThemeCount = sizeof kThemes / sizeof kThemes[0];

// One area's settings before AreaRecord packs them. The defaults apply to every area the switch in
// PlanAreas leaves alone.
struct AreaSpec {
    std::string name;
    std::string dir;
    uint16_t group = 0;
    uint8_t attributes = 0;
    uint8_t groupFlags = 0;
    uint16_t defaultCost = 0;
    uint16_t listSecurity = 5;
    uint16_t downloadSecurity = 5;
    uint8_t downloadMustNotHaveB = 0;
    uint8_t listMustHaveA = 0;
    uint16_t furtherGroups[3] = {0, 0, 0};
};

// Area i uses theme i % kThemeCount, and round counts how often the list has wrapped. With 30
// areas, area 25 is theme 1 in round 1, named "C and C++ Sources (2)" with the directory
// C:\FILES\PROG\C2\.
std::vector<AreaSpec> PlanAreas(const Settings& s) {
    std::vector<AreaSpec> areas;
    for (int i = 0; i < s.areas; ++i) {
        const Theme& theme = kThemes[i % kThemeCount];
        int round = i / kThemeCount;
        AreaSpec a;
        a.name = theme.name;
        a.dir = std::string("C:\\FILES\\") + theme.dir;
        if (round > 0) {
            a.name += " (" + std::to_string(round + 1) + ")";
            a.dir += std::to_string(round + 1);
        }
        // Area directories end in a backslash. main strips the drive prefix and swaps the
        // separators when it creates them.
        a.dir += "\\";
        // An ungrouped theme stores group 0; otherwise the area gets the group's own number.
        a.group = theme.group < 0 ? 0 : kGroups[theme.group].number;
        a.attributes = 0x01;  // takes part in new-files searches
        // The switch is keyed by theme position, so every later round repeats the same special
        // settings.
        switch (i % kThemeCount) {
            case 0:  // uploads: no group, a group search from here covers the ungrouped areas
                a.groupFlags = 0x01;
                a.furtherGroups[0] = 2;
                a.downloadSecurity = 10;
                break;
            case 4:
                a.attributes = 0x00;
                break;  // not in new-files searches
            case 8:
                a.defaultCost = 5;
                break;
            case 18:
                a.attributes = 0x01 | 0x10;
                break;  // lists are free
            case 16:
                a.downloadSecurity = 50;
                break;  // doors: shown, not for the caller
            case 21:
                a.listMustHaveA = 0x04;
                break;
            case 22:
                a.furtherGroups[0] = 1;
                a.furtherGroups[1] = 5;
                break;
            case 23:
                a.downloadMustNotHaveB = 0x01;
                break;
            default:
                break;
        }
        areas.push_back(a);
    }
    return areas;
}

// Ten bytes: the security level little-endian at 0, the must-have byte at 2 and the must-not-have
// byte at 7. The rest stays zero.
Bytes AccessBlock(uint16_t security, uint8_t mustHaveA, uint8_t mustNotHaveB) {
    Bytes b(10, 0);
    util::PutU16(b, 0, security);
    b[2] = mustHaveA;
    b[7] = mustNotHaveB;
    return b;
}

// The caller must make sure offset + part.size() fits inside record; no bounds are checked here.
void Put(Bytes& record, size_t offset, const Bytes& part) {
    std::copy(part.begin(), part.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

Bytes AreaRecord(const AreaSpec& a) {
    // The record starts all zero, so every field not set here reads as zero. The two access blocks
    // sit side by side: download at 128..137, listing at 138..147. The three further groups follow
    // at 148, 150 and 152.
    Bytes r(168, 0);
    util::PutCounted(r, 4, 40, a.name);
    r[45] = a.attributes;
    // Names and directories longer than their field are cut to it, as PutCounted does.
    util::PutCounted(r, 46, 64, a.dir);
    util::PutU16(r, 111, a.group);
    r[113] = a.groupFlags;
    util::PutU16(r, 114, a.defaultCost);
    Put(r, 128, AccessBlock(a.downloadSecurity, 0, a.downloadMustNotHaveB));
    Put(r, 138, AccessBlock(a.listSecurity, a.listMustHaveA, 0));
    for (int i = 0; i < 3; ++i)
        util::PutU16(r, 148 + 2 * static_cast<size_t>(i), a.furtherGroups[i]);
    return r;
}

Bytes GroupRecord(const GroupSpec& g) {
    // 153 bytes, zero apart from the number, the counted name and one access block at 43.
    Bytes r(153, 0);
    util::PutU16(r, 0, g.number);
    util::PutCounted(r, 2, 40, g.name);
    Put(r, 43, AccessBlock(g.security, g.mustHaveA, 0));
    return r;
}

// ---- The file database ---------------------------------------------------------------------

struct Caller {
    std::string name = "Ada Lindqvist";
    Date lastCall{};
};

// Draws until a name not yet in used comes up, so names are unique within one area (each
// FileDatabase call has its own set). A name is two or three syllables, sometimes followed by a
// number, cut to eight characters and upper-cased, then given an extension, so it fits 8.3.
std::string FileName(Random& rng, std::set<std::string>& used) {
    for (;;) {
        std::string base;
        int parts = rng.Between(2, 3);
        for (int i = 0; i < parts; ++i) base += rng.Pick(kSyllables);
        if (rng.Percent(40)) base += std::to_string(rng.Between(1, 99));
        base = Upper(base.substr(0, 8));
        std::string name = base + "." + rng.Pick(kExtensions);
        if (used.insert(name).second) return name;
    }
}

std::vector<std::string> Description(Random& rng, const std::string& fileName, bool longOne,
                                     int exactLines) {
    std::vector<std::string> lines;
    // The first line starts with the file's base name, the text before the first dot.
    std::string base = fileName.substr(0, fileName.find('.'));
    char version[16];
    std::snprintf(version, sizeof version, "%d.%d", rng.Between(1, 4), rng.Between(0, 9));
    lines.push_back(base + " v" + version + " - " + Capitalised(rng.Pick(kAdjectives)) + " " +
                    std::string(rng.Pick(kProducts)) + " for " + rng.Pick(kPlatforms) + ".");
    // With exactLines set, the random extra lines, the long read-me and the closer are all
    // skipped. Exactly exactLines lines come back, the first line included.
    if (exactLines > 0) {
        // Lines of some 55 characters, as in a typical description.
        while (static_cast<int>(lines.size()) < exactLines)
            lines.push_back(std::string(rng.Pick(kFeatures)) + " " + rng.Pick(kClosers));
        return lines;
    }
    int more = rng.Between(0, 4);
    for (int i = 0; i < more; ++i) lines.push_back(rng.Pick(kFeatures));
    if (longOne) {
        // A long read-me: more lines than one page holds.
        constexpr int kFeatureCount = sizeof kFeatures / sizeof kFeatures[0];
        // Version headers count down block by block: starting at 3.0 they read 3.0, 2.9, 2.8 and
        // so on, and major never drops below 1.
        int major = rng.Between(2, 6);
        int minor = rng.Between(0, 9);
        int items = rng.Between(28, 60);
        int feature = rng.Below(kFeatureCount);
        for (int i = 0; i < items; ++i) {
            // Every sixth item opens a block with a blank line and a header, so 28 items make 5
            // blocks and 60 items make 10.
            if (i % 6 == 0) {
                lines.push_back("");
                lines.push_back("Changes in version " + std::to_string(major) + "." +
                                std::to_string(minor) + ":");
                if (--minor < 0) {
                    minor = 9;
                    major = std::max(1, major - 1);
                }
            }
            lines.push_back(" - " + std::string(kFeatures[feature]));
            // Steps one to three features ahead, wrapping round, so two neighbouring items never
            // repeat the same feature.
            feature = (feature + 1 + rng.Below(3)) % kFeatureCount;
        }
        lines.push_back("");
    }
    if (rng.Percent(30)) lines.push_back(rng.Pick(kClosers));
    // About 3 percent of descriptions end with a line holding bytes above 127.
    if (rng.Percent(3))
        lines.push_back(
            "Gr\x81\xE1"
            "e an alle Sysops - \xAD"
            "Hola!");
    return lines;
}

// One area's database. header holds 194-byte records back to back, and text holds the descriptions
// they point at.
struct AreaFiles {
    Bytes header;
    std::string text;
};

// What goes into one area's file database besides the random files.
struct AreaExtras {
    int lines = 0;      // exact lines of every description; 0: as they come
    std::string word;   // put into one description of this area (the first file from
    int wordFile = -1;  // wordFile on that has one), in a line of its middle
};

// Builds the contents of one area's FDBn.HDR and FDBn.TXT. Every record, comment or file, gets its
// text at the offset stored at 170, so records and texts stay in step. A fixed line count skips
// some Percent draws, so it changes the files that follow as well.
AreaFiles FileDatabase(Random& rng, const Caller& caller, const Date& today, int files,
                       const AreaExtras& extras) {
    AreaFiles out;
    // There is nothing to place when no word was given or no target file was set.
    bool wordPlaced = extras.word.empty() || extras.wordFile < 0;
    std::set<std::string> used;
    int todayNumber = DayNumber(today);
    // Older files fall between this fixed first day and fifteen days before today.
    int oldest = DayNumber({1993, 1, 1});
    for (int i = 0; i < files; ++i) {
        Bytes r(194, 0);
        // Record 0 is never a comment. A comment record keeps an empty name field, which
        // WriteAreaFiles and TagList use to skip it.
        bool comment = i > 0 && rng.Percent(4);
        std::vector<std::string> lines;
        if (comment) {
            lines.push_back(std::string("---- ") + Capitalised(rng.Pick(kTopics)) +
                            " sent in by our callers ----");
            if (rng.Percent(40)) lines.push_back("Thanks to everyone who uploaded!");
        } else {
            std::string name = FileName(rng, used);
            util::PutCounted(r, 0, 12, name);
            int32_t size = static_cast<int32_t>(
                2000 + (rng.Next() % 2000000) * static_cast<uint64_t>(rng.Between(1, 4)));
            if (rng.Percent(2)) size = rng.Between(0, 1025);
            util::PutS32(r, 13, size);
            // Eight percent name the same caller that EXITINFO.BBS and DOOR.SYS describe.
            std::string uploader = rng.Percent(8) ? caller.name : rng.Pick(kUploaders);
            util::PutCounted(r, 21, 35, uploader);
            // A tenth of the files are new: from the last fortnight.
            int fileDay = rng.Percent(10) ? todayNumber - rng.Between(0, 14)
                                          : rng.Between(oldest, todayNumber - 15);
            // New files are dated from today - 14 to today, and the rest no later than today - 15,
            // so the two sets never overlap.
            Date fileDate = FromDayNumber(fileDay);
            // The upload comes 0 to 3 days after the file date but never after today.
            Date uploadDate = FromDayNumber(std::min(todayNumber, fileDay + rng.Between(0, 3)));
            util::PutU32(r, 57, PackDos(uploadDate, rng.Between(0, 23), rng.Between(0, 59), 0));
            util::PutU32(
                r, 61,
                PackDos(fileDate, rng.Between(0, 23), rng.Between(0, 59), rng.Between(0, 59)));
            // Field 65 holds the later of the file's day and today - 30, at noon.
            util::PutU32(r, 65,
                         PackDos(FromDayNumber(std::max(fileDay, todayNumber - 30)), 12, 0, 0));
            // Ten percent have 1000..4000 downloads; the rest have 0..250.
            uint16_t downloads = static_cast<uint16_t>(rng.Percent(10) ? rng.Between(1000, 4000)
                                                                       : rng.Between(0, 250));
            util::PutU16(r, 69, downloads);
            uint8_t attributes = 0;
            if (rng.Percent(6)) attributes |= 0x04;                             // free
            if (rng.Percent(3)) attributes |= 0x40;                             // no ratio
            if (rng.Percent(3)) attributes |= 0x08;                             // not available
            // Half of these get 0x01 and half get 0x20.
            if (rng.Percent(2)) attributes |= (rng.Percent(50) ? 0x01 : 0x20);  // never listed
            r[71] = attributes;
            // Four percent get a counted string at 72, one of two fixed values. TagList copies
            // this field.
            if (rng.Percent(4)) util::PutCounted(r, 72, 15, rng.Percent(50) ? "SESAME" : "Members");
            // All three picks are drawn whatever keywords turns out to be, so the keyword count
            // never shifts later draws. Keywords go into 16-byte slots at 88, 104 and 120.
            const char* kw[] = {rng.Pick(kTopics), rng.Pick(kProducts), rng.Pick(kPlatforms)};
            int keywords = rng.Between(0, 3);
            for (int k = 0; k < keywords; ++k)
                util::PutCounted(r, 88 + 16 * static_cast<size_t>(k), 15, Upper(kw[k]));
            // Eight percent get a cost of 1..50 at 168. TagList falls back to the area's default
            // cost when this is zero.
            if (rng.Percent(8)) util::PutU16(r, 168, static_cast<uint16_t>(rng.Between(1, 50)));
            // With a fixed line count every file gets a description and neither Percent is drawn.
            // Otherwise 3 percent get no description, and 4 percent of the rest get a long
            // read-me.
            if (extras.lines > 0 || !rng.Percent(3))
                lines = Description(rng, name, extras.lines == 0 && rng.Percent(4), extras.lines);
            if (!wordPlaced && i >= extras.wordFile && !lines.empty()) {
                // The word goes at the end of the middle line: with five lines that is line index
                // 2.
                std::string& line = lines[lines.size() / 2];
                line += " See also " + extras.word + ".";
                wordPlaced = true;
            }
        }
        // The offset is taken before appending, so the first record points at 0 and each later one
        // at the end of the text before it.
        util::PutS32(r, 170, static_cast<int32_t>(out.text.size()));
        // Lines are separated, not ended: the zero ends the last one.
        for (size_t k = 0; k < lines.size(); ++k) out.text += (k ? "\r\n" : "") + lines[k];
        // Lines "A" and "B" are stored as "A\r\nB" followed by a zero byte. A record with no lines
        // still gets a lone zero byte.
        out.text += '\0';
        out.header.insert(out.header.end(), r.begin(), r.end());
    }
    return out;
}

// The files of an area, as its database lists them, into its directory.
void WriteAreaFiles(const std::string& dir, const AreaFiles& files) {
    constexpr size_t kRecord = 194;
    // Walks whole 194-byte records only; leftover bytes at the end are not read.
    for (size_t k = 0; k + kRecord <= files.header.size(); k += kRecord) {
        Bytes rec(files.header.begin() + static_cast<std::ptrdiff_t>(k),
                  files.header.begin() + static_cast<std::ptrdiff_t>(k + kRecord));
        genbbs::ListedFile file;
        file.name = util::GetCounted(rec, 0, 12);
        if (file.name.empty()) continue;  // a comment
        file.size = util::GetS32(rec, 13);
        file.dosTime = util::GetU32(rec, 61);
        size_t start = static_cast<size_t>(util::GetS32(rec, 170));
        // The description runs from the stored offset to the next zero byte.
        std::string text = files.text.substr(start, files.text.find('\0', start) - start);
        // Splits at CR LF: an empty text gives no lines, and "A\r\nB" gives A and B. When no CR LF
        // is left, from jumps past the end, which ends the loop.
        for (size_t from = 0; !text.empty() && from <= text.size();) {
            size_t end = text.find("\r\n", from);
            file.description.push_back(text.substr(from, end - from));
            from = end == std::string::npos ? text.size() + 1 : end + 2;
        }
        if (!genbbs::WriteListedFile(dir, file))
            Fail("cannot write " + dir + "/" + file.name + ": " + std::strerror(errno));
    }
}

// ---- System files --------------------------------------------------------------------------

Bytes ConfigRa() {
    // 6331 zero bytes with a few counted paths at fixed offsets. The paths are drive C: locations
    // that main creates or writes under root.
    Bytes r(6331, 0);
    util::PutCounted(r, 1410, 79, "C:\\BBS\\LOGS\\RA.LOG");
    util::PutCounted(r, 1552, 60, "C:\\BBS\\UTIL\\WHOSON.SH");
    util::PutCounted(r, 3027, 79, "C:\\BBS\\SEMA");
    util::PutCounted(r, 3089, 79, "C:\\BBS\\FDB");
    util::PutCounted(r, 5228, 79, "C:\\BBS\\UTIL\\ARCVIEW.SH @");
    return r;
}

Bytes LimitsRa() {
    struct Limit {
        uint16_t security, fileRatio, kRatio;
    };
    // One 80-byte record per security level, in ascending order, with two ratio fields at 28 and
    // 30; the rest stays zero.
    const Limit limits[] = {{5, 3, 10},  {10, 5, 20}, {20, 5, 0},
                            {50, 10, 0}, {100, 0, 0}, {32000, 0, 0}};
    Bytes all;
    for (const Limit& l : limits) {
        Bytes r(80, 0);
        util::PutU16(r, 0, l.security);
        util::PutU16(r, 28, l.fileRatio);
        util::PutU16(r, 30, l.kRatio);
        all.insert(all.end(), r.begin(), r.end());
    }
    return all;
}

Bytes ExitInfo(const Settings& s, const Caller& caller) {
    // The user record u is built on its own and then copied into the file at 241.
    Bytes r(2363, 0);
    Bytes u(1016, 0);
    util::PutCounted(u, 0, 35, caller.name);
    // The last call is seven days before today (set in main), in the same month-day-year text as
    // DOOR.SYS uses.
    util::PutCounted(u, 425, 8, HostDate(caller.lastCall));
    u[434] = 0x08;                    // ANSI graphics
    u[435] = s.avatar ? 0x02 : 0x00;  // AVATAR terminal
    u[436] = 0x01 | 0x04;             // flags A1 and A3
    u[437] = 0x01;                    // flag B1
    util::PutS32(u, 440, 120);        // credit
    util::PutS32(u, 444, 20);         // pending credit
    util::PutU16(u, 450, static_cast<uint16_t>(s.security));
    util::PutS32(u, 460, 12);    // files uploaded
    util::PutS32(u, 464, 30);    // files downloaded
    util::PutS32(u, 468, 2400);  // kilobytes uploaded
    util::PutS32(u, 472, 9100);  // kilobytes downloaded
    util::PutU16(u, 482, static_cast<uint16_t>(s.rows));
    util::PutU16(u, 953, 1);
    // Never points past the last area: with one area this is 1.
    util::PutU16(u, 955, static_cast<uint16_t>(std::min(2, s.areas)));  // current file area
    Put(r, 241, u);
    util::PutU16(r, 1293, 3600);
    util::PutU16(r, 1305, 1500);  // kilobytes for today
    return r;
}

// Every line ends in CR LF, the last one too, unlike the FDB texts. The caller and the settings
// are shared with EXITINFO.BBS, so both files describe the same call.
std::string DoorSys(const Settings& s, const Caller& caller) {
    char lastCall[16];
    std::snprintf(lastCall, sizeof lastCall, "%s", HostDate(caller.lastCall).c_str());
    std::vector<std::string> lines = {"COM" + std::to_string(s.port) + ":",
                                      "38400",
                                      "8",
                                      std::to_string(s.node),
                                      "N",
                                      "Y",
                                      "Y",
                                      "Y",
                                      "Y",
                                      caller.name,
                                      "Harbour Town, Nowhere",
                                      "555-0134",
                                      "555-0178",
                                      "SECRET",
                                      std::to_string(s.security),
                                      "42",
                                      lastCall,
                                      "3600",
                                      "60",
                                      "GR",
                                      std::to_string(s.rows),
                                      "N",
                                      "1,2,3,4,5",
                                      "1",
                                      "12-31-99",
                                      "7",
                                      "Z",
                                      "12",
                                      "30",
                                      "0",
                                      "1500",
                                      "01-01-70",
                                      "C:\\BBS\\MSGBASE\\",
                                      "C:\\BBS\\",
                                      "Sysop",
                                      "Sysop",
                                      "00:05",
                                      "Y",
                                      "Y",
                                      "Y",
                                      "14",
                                      "120",
                                      lastCall,
                                      "00:00",
                                      "00:00",
                                      "9999",
                                      "0",
                                      "2400",
                                      "9100",
                                      "Hello there",
                                      "0",
                                      "12"};
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string ListerConfig() {
    // A single literal with CR LF line ends. main writes it unchanged to the door's directory.
    return "; ZOVUVARA.CFG - settings of the file lister\r\n"
           ";\r\n"
           "; Colours are foreground, background and, where shown, a highlight:\r\n"
           ";   0 black  1 blue  2 green  3 cyan  4 red  5 magenta  6 brown  7 grey\r\n"
           ";   8-15 the bright ones; a foreground of 16 or more blinks.\r\n"
           "STATUS    14 1 11\r\n"
           "TOPTITLE  14 1\r\n"
           "TOPAREA   15 1\r\n"
           "TOPGROUP  11 1\r\n"
           "TEXT       3 0 12\r\n"
           "COMMENT   14 0\r\n"
           "STOP      14 4\r\n"
           "FILENAME  14 0\r\n"
           "TAG       12 0\r\n"
           "FILESIZE  13 0\r\n"
           "FILEDATE  11 0\r\n"
           "NEWFILE   30 0\r\n"
           "COUNTER   10 0\r\n"
           "PASSWORD  28 0\r\n"
           "FREE      26 0\r\n"
           "COST       9 0\r\n"
           "ULTEXT    14 0\r\n"
           "UPLOADER  10 0\r\n"
           "USERUL     3 0\r\n"
           "SELECTOR   0 7\r\n"
           "AREA      15 0\r\n"
           "PROMPT    14 0 11\r\n"
           "INPUT     11 0\r\n"
           ";\r\n"
           "; What the list shows\r\n"
           "LEFTMARGIN 3\r\n"
           "SHOWUPLOADER YES\r\n"
           "SHOWGROUP YES\r\n"
           "SHOWDL YES\r\n"
           "IGNORE Unknown\r\n"
           "SELFUPLOAD   (you uploaded this file)\r\n"
           ";\r\n"
           "; Enter at the scope question: AREA, GROUP or ALL\r\n"
           "DEFAULTINPUT ALL\r\n"
           "DISPLAYENDCREDITS YES\r\n"
           ";\r\n"
           "; A second tag file for a download manager, and the chat program:\r\n"
           "; DISPDIR C:\\BBS\\TAGS\r\n"
           "; DISPAUTO YES\r\n"
           "; CHATTER C:\\BBS\\UTIL\\CHAT.SH *N\r\n";
}

// The sysop's Alt-F1 program of CONFIG.RA. Like the archive viewer (arcview.sh, built
// in as kArcViewScript), it may talk to a caller on a socket: its lines end in CR LF and
// it takes CR or LF for Enter.
std::string WhosOnScript() {
    // Reads every USERDOES file from ../SEMA relative to the script's own directory and re-ends
    // each line in CR LF after stripping any CR. It then reads single bytes until CR, LF or the
    // end of input, which gives an empty byte.
    return "#!/bin/sh\n"
           "# Who is on: the activity line of every node.\n"
           "cat \"$(dirname \"$0\")\"/../SEMA/USERDOES.* 2>/dev/null |\n"
           "    awk '{ sub(/\\r$/, \"\"); printf \"%s\\r\\n\", $0 }'\n"
           "printf '\\r\\nPress Enter. '\n"
           "while :; do\n"
           "    key=$(dd bs=1 count=1 2>/dev/null | od -An -tx1 | tr -d ' \\n')\n"
           "    case \"$key\" in 0d|0a|'') break ;; esac\n"
           "done\n";
}

// Makes up to count 50-byte tags. A draw that lands on an empty area or a comment record is
// skipped, so fewer tags can come out, and the same file can be tagged twice.
Bytes TagList(Random& rng, const std::vector<AreaSpec>& areas, const std::vector<AreaFiles>& db,
              int count) {
    Bytes all;
    for (int t = 0; t < count && !areas.empty(); ++t) {
        int area = rng.Below(static_cast<int>(areas.size()));
        const Bytes& header = db[static_cast<size_t>(area)].header;
        size_t records = header.size() / 194;
        if (records == 0) continue;
        size_t k = static_cast<size_t>(rng.Below(static_cast<int>(records)));
        Bytes rec(header.begin() + static_cast<std::ptrdiff_t>(k * 194),
                  header.begin() + static_cast<std::ptrdiff_t>((k + 1) * 194));
        if (rec[0] == 0) continue;
        Bytes tag(50, 0);
        // Bytes 0..12 are the name field (length byte plus 12 characters), and 72..87 are the
        // counted field at 72 with its length byte.
        std::copy(rec.begin(), rec.begin() + 13, tag.begin());
        std::copy(rec.begin() + 72, rec.begin() + 88, tag.begin() + 13);
        uint8_t attributes = rec[71];
        // The tag's 0x04 bit is set when the file has 0x04 or 0x40, or when its area has 0x10.
        if ((attributes & 0x44) || (areas[static_cast<size_t>(area)].attributes & 0x10))
            attributes |= 0x04;
        tag[29] = attributes;
        // Area numbers are 1-based, like the FDBn file names, while record indexes are 0-based.
        util::PutU16(tag, 30, static_cast<uint16_t>(area + 1));
        util::PutU16(tag, 32, static_cast<uint16_t>(k));
        // Size (4 bytes at 13) and the file date (4 bytes at 61) are copied as raw bytes, so they
        // keep their little-endian form.
        std::copy(rec.begin() + 13, rec.begin() + 17, tag.begin() + 34);
        std::copy(rec.begin() + 61, rec.begin() + 65, tag.begin() + 38);
        uint16_t cost = util::GetU16(rec, 168);
        if (cost == 0) cost = areas[static_cast<size_t>(area)].defaultCost;
        util::PutS32(tag, 42, cost);
        tag[46] = areas[static_cast<size_t>(area)].attributes == 3 ? 1 : 0;
        all.insert(all.end(), tag.begin(), tag.end());
    }
    return all;
}

// The areas that get the word: wordFiles of them, spread evenly over the board (each gets
// it once; with more word files than areas, every area).
bool WordArea(size_t area, size_t areaCount, int wordFiles) {
    // Areas are picked at the midpoints of n equal slices. With 24 areas and 3 word files they are
    // 4, 12 and 20. With n equal to areaCount, slice k gives area k, so every area is picked.
    size_t n = std::min(areaCount, static_cast<size_t>(wordFiles));
    for (size_t k = 0; k < n; ++k)
        if (area == (2 * k + 1) * areaCount / (2 * n)) return true;
    return false;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: zovuvara-genbbs --out DIR [--areas N] [--files N] [--seed N]\n"
                 "         [--today YYYY-MM-DD] [--port N] [--node N] [--avatar] [--no-rdx]\n"
                 "         [--tags N] [--rows N] [--security N] [--no-area-files]\n"
                 "         [--lines N] [--word WORD [--word-files N]]\n"
                 "Writes a host BBS into DIR, which stands for drive C: (set ZOVUVARA_DRIVE_C).\n");
    std::exit(2);
}

Settings ParseArgs(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value; a missing value ends with the usage text.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage();
            return argv[++i];
        };
        // Accepts a whole decimal string within lo..hi; anything else exits through Fail, naming
        // the option.
        auto number = [&](int lo, int hi) {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || n < lo || n > hi) Fail("bad value for " + a + ": " + v);
            return static_cast<int>(n);
        };
        if (a == "--out")
            s.out = value();
        else if (a == "--areas")
            s.areas = number(1, 2000);
        else if (a == "--files")
            s.files = number(0, 5000);
        else if (a == "--seed")
            s.seed = static_cast<uint64_t>(number(0, 2147483647));
        else if (a == "--port")
            s.port = number(0, 8);
        else if (a == "--node")
            s.node = number(1, 999);
        else if (a == "--tags")
            s.tags = number(0, 100);
        else if (a == "--rows")
            s.rows = number(3, 200);
        else if (a == "--security")
            s.security = number(0, 65535);
        else if (a == "--lines")
            s.lines = number(1, 100);
        else if (a == "--word")
            s.word = value();
        else if (a == "--word-files")
            s.wordFiles = number(1, 2000);
        else if (a == "--avatar")
            s.avatar = true;
        else if (a == "--no-rdx")
            s.rdx = false;
        else if (a == "--no-area-files")
            s.areaFiles = false;
        else if (a == "--today") {
            std::string v = value();
            // The day is checked against the real length of the month, so day 29 of month 2 passes
            // only in leap years.
            if (std::sscanf(v.c_str(), "%d-%d-%d", &s.year, &s.month, &s.day) != 3 ||
                s.year < 1995 || s.year > 2099 || s.month < 1 || s.month > 12 || s.day < 1 ||
                s.day > DaysInMonth(s.year, s.month))
                Fail("bad date: " + v);
        } else
            Usage();
    }
    // --out is the only required option. Later options override earlier ones.
    if (s.out.empty()) Usage();
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s = ParseArgs(argc, argv);
    Date today{s.year, s.month, s.day};
    // Without --today the machine's local date is used, so such runs differ from day to day.
    if (s.year == 0) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        today = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    }
    Random rng{s.seed};
    Caller caller;
    caller.lastCall = FromDayNumber(DayNumber(today) - 7);

    std::string root = s.out;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Trailing slashes are trimmed first, keeping a lone "/", so joined paths never get a doubled
    // slash.
    const std::string bbs = root + "/BBS";
    const std::string node = root + "/NODE" + std::to_string(s.node);
    // Fixed directories only. The node directory follows --node, and area directories are created
    // one by one in the loop below.
    for (const char* dir :
         {"/BBS/FDB/HDR", "/BBS/FDB/TXT", "/BBS/LOGS", "/BBS/SEMA", "/BBS/UTIL", "/DOORS/ZOVUVARA"})
        MakeDirs(root + dir);
    MakeDirs(node);

    std::vector<AreaSpec> areas = PlanAreas(s);
    Bytes filesRa, rdx;
    std::vector<AreaFiles> db;
    for (size_t i = 0; i < areas.size(); ++i) {
        Bytes r = AreaRecord(areas[i]);
        filesRa.insert(filesRa.end(), r.begin(), r.end());
        // FILES.RDX holds each area's 1-based number as 16 bits, low byte first.
        rdx.push_back(static_cast<uint8_t>((i + 1) & 0xFF));
        rdx.push_back(static_cast<uint8_t>((i + 1) >> 8));
        std::string dir = areas[i].dir.substr(3);
        std::replace(dir.begin(), dir.end(), '\\', '/');
        MakeDirs(root + "/" + dir);
        // Areas differ in size, as on a real board.
        int files = s.files == 0 ? 0 : std::max(1, s.files / 2 + rng.Below(s.files + 1));
        // Each area gets files/2 plus 0..files files, at least 1: with --files 40 that is 20..60.
        // With 0 no number is drawn at all.
        AreaExtras extras;
        extras.lines = s.lines;
        if (!s.word.empty() && WordArea(i, areas.size(), s.wordFiles)) {
            extras.word = s.word;
            // The word goes into the first file, from the middle of the area onward, that has a
            // description.
            extras.wordFile = files / 2;
        }
        // One rng serves every area in turn, so the file count drawn for one area shifts
        // everything generated after it.
        db.push_back(FileDatabase(rng, caller, today, files, extras));
        // Writing the files draws no numbers, so --no-area-files leaves the databases unchanged.
        if (s.areaFiles) WriteAreaFiles(root + "/" + dir, db.back());
        std::string number = std::to_string(i + 1);
        WriteBytes(bbs + "/FDB/HDR/FDB" + number + ".HDR", db.back().header);
        WriteBytes(bbs + "/FDB/TXT/FDB" + number + ".TXT", db.back().text);
    }
    Bytes groups;
    for (const GroupSpec& g : kGroups) {
        Bytes r = GroupRecord(g);
        groups.insert(groups.end(), r.begin(), r.end());
    }

    WriteBytes(bbs + "/CONFIG.RA", ConfigRa());
    WriteBytes(bbs + "/FILES.RA", filesRa);
    WriteBytes(bbs + "/FGROUPS.RA", groups);
    // --no-rdx leaves out only this file; rdx is built either way.
    if (s.rdx) WriteBytes(bbs + "/FILES.RDX", rdx);
    WriteBytes(bbs + "/LIMITS.RA", LimitsRa());
    WriteBytes(bbs + "/LOGS/RA.LOG", std::string());
    WriteBytes(bbs + "/UTIL/ARCVIEW.SH", std::string(kArcViewScript));
    WriteBytes(bbs + "/UTIL/WHOSON.SH", WhosOnScript());
    // Both scripts are made executable.
    chmod((bbs + "/UTIL/ARCVIEW.SH").c_str(), 0755);
    chmod((bbs + "/UTIL/WHOSON.SH").c_str(), 0755);
    WriteBytes(node + "/EXITINFO.BBS", ExitInfo(s, caller));
    WriteBytes(node + "/DOOR.SYS", DoorSys(s, caller));
    // Tags are drawn last, after every database, so asking for them never changes the areas'
    // files.
    if (s.tags > 0) WriteBytes(node + "/TAGLIST.RA", TagList(rng, areas, db, s.tags));
    WriteBytes(root + "/DOORS/ZOVUVARA/ZOVUVARA.CFG", ListerConfig());
    return 0;
}
