/*
 * Implements the list screen's test fixture. kScriptedDriver serves the global Line: what the
 * program sends is appended to Line.sent, and CharWaiting feeds input from three sources, namely
 * bytes already typed, bytes due at a time of the test clock, and script steps that run only after
 * the program has idled since its last look at the line. SetUp puts every global the browser reads
 * back into a start-up state and installs that driver. The script helpers only queue steps, and
 * nothing runs until the program waits for a key.
 */
#include "tests/unit/browse/browse_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "browse/browser.h"
#include "browse/key_reader.h"
#include "browse/questions.h"
#include "browse/result_list.h"
#include "browse/scanner.h"
#include "browse/search_rules.h"
#include "comms/port.h"
#include "door/call.h"
#include "door/display_file.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "filebase/areas.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/unit/filebase/filebase_fixtures.h"
#include "util/binary.h"

namespace browsetest {

ScriptedLine Line;

namespace {

// A pass of the key reader's wait loop gives its time slice away in an idle wait; every
// other wait (a pause between scans, a message's pause) is a delay.
void NoteIdleWait(uint32_t) {
    // The next CharWaiting reads and clears this flag, so one idle pass allows script steps on one
    // poll only.
    Line.idledSincePoll = true;
}

bool Detect() {
    return false;
}
bool InitPort(uint16_t) {
    return true;
}
void OpenPort(uint16_t, uint16_t, uint8_t, char, uint8_t) {}
void SendText(std::string_view text) {
    Line.sent.append(text);
}
uint8_t ReceiveChar() {
    // An empty line reads as byte 0 instead of failing.
    if (Line.input.empty()) return 0;
    uint8_t c = Line.input.front();
    Line.input.pop_front();
    return c;
}
bool CharWaiting() {
    uint64_t now = platform::clock::MonotonicMs();
    // Bytes whose time has come move into the input in order; for a TypeSpread with a 100 ms gap
    // started at 1000, the second byte appears once the clock reads 1100.
    while (!Line.later.empty() && Line.later.front().first <= now) {
        Line.input.push_back(Line.later.front().second);
        Line.later.pop_front();
    }
    // Only a poll that follows an idle wait runs script steps, so a look at the keys during a scan
    // never consumes a step.
    bool waitingForKey = Line.idledSincePoll;
    Line.idledSincePoll = false;
    // Steps run one after another until input or timed bytes appear, a local key is pressed or the
    // script runs out; a step that returns false stays at the front and ends this poll.
    while (waitingForKey && Line.input.empty() && Line.later.empty() &&
           !platform::keyboard::KeyPressed() && !Line.script.empty()) {
        if (!Line.script.front()()) break;
        Line.script.pop_front();
    }
    // A step that only queues timed bytes leaves nothing waiting yet; those bytes arrive on a
    // later poll.
    return !Line.input.empty();
}
bool CarrierDetect() {
    return true;
}
void PurgeInput() {
    Line.input.clear();
}
void HangUp() {}
uint16_t PortNumber() {
    return 1;
}

const comms::Driver kScriptedDriver = {Detect,      InitPort,    OpenPort,      SendText,
                                       ReceiveChar, CharWaiting, CarrierDetect, PurgeInput,
                                       HangUp,      PortNumber};

constexpr int kUnexpectedEnd = 97;

void ReportEnd() {
    // When the end is expected, the screen is printed between SCREEN[ and ] for the death test to
    // match, and the exit goes on as normal.
    if (Line.endExpected) {
        std::fprintf(stderr, "SCREEN[%s]\n", testsupport::ScreenText().c_str());
        return;
    }
    std::fprintf(stderr, "The program ended in the middle of a test; screen:\n%s\n",
                 testsupport::ScreenText().c_str());
    // std::_Exit ends the process at once with code 97, without running atexit handlers, so a test
    // that made the program end fails instead of passing as an ordinary exit.
    std::_Exit(kUnexpectedEnd);
}

util::Bytes ToBytes(const std::string& s) {
    return util::Bytes(s.begin(), s.end());
}

}  // namespace

uint8_t Attr(uint8_t fg, uint8_t bg) {
    // The low four bits of fg, the background mod 8 in bits 4 to 6, and the blink bit for a
    // foreground of 16 or more: Attr(30, 0) is 0x0E | 0x80 = 0x8E, and Attr(14, 12) is 0x4E.
    return static_cast<uint8_t>((fg & 0x0F) | ((bg & 7) << 4) | (fg >= 16 ? 0x80 : 0));
}

std::vector<FileSpec> FilesWithLines(const std::vector<int>& lineCounts,
                                     const std::string& prefix) {
    std::vector<FileSpec> files;
    for (size_t i = 0; i < lineCounts.size(); ++i) {
        FileSpec f;
        f.name = prefix + std::to_string(i + 1) + ".ZIP";
        for (int k = 0; k < lineCounts[i]; ++k)
            f.lines.push_back(f.name + " line " + std::to_string(k + 1));
        files.push_back(f);
    }
    return files;
}

void BrowseTest::SetUp() {
    TempDirTest::SetUp();
    testsupport::ResetScreenAndClock();
    platform::console::AttachFds(-1, -1);
    while (platform::keyboard::KeyPressed()) platform::keyboard::ReadKey();
    Line = ScriptedLine{};
    platform::clock::SetIdleObserver(NoteIdleWait);
    // Exit steps accumulate, so ReportEnd is registered once per process, on the first SetUp.
    static bool registered = false;
    if (!registered) platform::exitpath::RegisterStep(ReportEnd);
    registered = true;
    comms::InstallDrivers(nullptr, &kScriptedDriver);
    comms::DetectFossil();

    door::Terminal = door::TerminalState{};
    door::Terminal.LocalMode = false;  // a caller on the line, watched on the local screen
    door::Keys = door::KeyState{};
    door::Display = door::DisplayState{};
    door::Call = door::CallInfo{};
    door::State = door::CallState{};
    door::State.CallEnd = door::kLatestCallEnd;

    host::Options = host::StartOptions{};
    host::Options.FileBaseDirectory = Root() + "/FDB/";
    // The time limit ends 3600 seconds after the caller's last key, which is set to now.
    host::Options.LastKeyTime = door::SecondsOfDay();
    host::Options.TimeLimitEnd = host::Options.LastKeyTime + 3600;
    host::Config = host::ListerConfig{};
    host::Config.ScreenFile = Root() + "/ZOVUVARA.BBS";
    host::Config.DisplayEndCredits = false;
    host::IgnoreList.clear();
    host::HostUser = host::HostUserRecord{};
    host::HostUser.Name = "Ada Lindqvist";
    host::HostUser.Security = 20;
    host::HostUser.LastCallDate = "12-05-26";
    host::Host = host::HostRecords{};
    host::Host.ExitInfo.assign(host::kExitInfoSize, 0);
    host::Host.ExitInfoPath = "EXITINFO.BBS";
    host::Tags = host::TagListState{};
    ScreenLength(24);

    filebase::AreaLists.Areas.clear();
    filebase::AreaLists.Groups.clear();
    filebase::AreaLists.Current = filebase::FileArea{};
    filebase::AreaLists.RdxRead = false;

    browse::KeyReader = browse::KeyReaderState{};
    browse::Search = browse::SearchSettings{};
    browse::Scanner.EndOfAreas = false;
    browse::Scanner.StopRequested = false;
    browse::Scanner.ScanPosition = 0;
    browse::CreateResultList();
    browse::Paging = browse::PagingState{};

    // An empty screen file, and the two file base directories that AddArea writes into.
    WriteFile("ZOVUVARA.BBS", "");
    MakeDir("FDB/HDR");
    MakeDir("FDB/TXT");
}

void BrowseTest::TearDown() {
    // The observer writes to this fixture's Line, so it is removed before the next test.
    platform::clock::SetIdleObserver(nullptr);
    browse::CreateResultList();
    TempDirTest::TearDown();
}

void BrowseTest::ScreenLength(uint16_t rows) {
    host::HostUser.ScreenLength = rows;
    // ListLines is derived through CallerScreenLength, so 24 rows give 22 list lines.
    host::Options.ListLines = static_cast<int16_t>(host::CallerScreenLength() - 2);
}

void BrowseTest::SearchKind(char kind) {
    // Kind 0 turns every search off and clears SearchActive; any other letter sets SearchActive,
    // even one that names no search.
    host::Options.NewFilesSearch = kind == 'N';
    host::Options.FileNameSearch = kind == 'S';
    host::Options.KeywordSearch = kind == 'K';
    host::Options.SearchActive = kind != 0;
}

void BrowseTest::AddArea(uint16_t number, const std::string& name,
                         const std::vector<FileSpec>& files, uint16_t group, uint8_t attributes,
                         uint16_t defaultCost, bool mayDownload) {
    fbfix::Area a;
    a.name = name;
    a.group = group;
    a.attributes = attributes;
    a.cost = defaultCost;
    filebase::FileArea area;
    // The record is built as bytes and then decoded, so the area in memory is what reading its
    // FILES.RA record would give.
    area.Record = filebase::DecodeAreaRecord(ToBytes(fbfix::AreaRecord(a)));
    area.AreaNumber = number;
    area.MayDownload = mayDownload;
    filebase::AreaLists.Areas.push_back(area);
    // FILES.RA as well, for the keys that build the area list again.
    std::string filesRa = ReadFile("FILES.RA");
    // Records sit at (number - 1) times the record size, and the file is padded with zero bytes up
    // to the end of this record, so area 3 added alone leaves two zero records before it.
    size_t at = (number - 1u) * filebase::kAreaRecordSize;
    if (filesRa.size() < at + filebase::kAreaRecordSize)
        filesRa.resize(at + filebase::kAreaRecordSize, '\0');
    filesRa.replace(at, filebase::kAreaRecordSize, fbfix::AreaRecord(a));
    WriteFile("FILES.RA", filesRa);

    std::string header, text;
    for (const FileSpec& f : files) {
        fbfix::File r;
        r.name = f.name;
        r.size = f.size;
        r.uploader = f.uploader;
        // A date of 0 gets a default: noon on 1 January 2026 for the file date, and the file date
        // again for the second date.
        r.fileDate = f.fileDate ? f.fileDate : browse::PackDosDateTime(2026, 1, 1, 12, 0, 0);
        r.secondDate = f.secondDate ? f.secondDate : r.fileDate;
        r.downloads = f.downloads;
        r.attributes = f.attributes;
        r.password = f.password;
        r.keywords = f.keywords;
        r.cost = f.cost;
        // The offset is where this file's text starts: after a first file with lines "a" and "b"
        // ("a\r\nb\0", five bytes), the second file's offset is 5.
        r.offset = static_cast<int32_t>(text.size());
        header += fbfix::FileRecord(r);
        // Lines end with CR LF between them; the zero ends the last one.
        for (size_t i = 0; i < f.lines.size(); ++i) text += (i ? "\r\n" : "") + f.lines[i];
        text += '\0';
    }
    std::string n = std::to_string(number);
    // Both files are named by the area number, such as FDB3.HDR and FDB3.TXT for area 3.
    WriteFile("FDB/HDR/FDB" + n + ".HDR", header);
    WriteFile("FDB/TXT/FDB" + n + ".TXT", text);
}

void BrowseTest::AddGroup(uint16_t number, const std::string& name) {
    filebase::AreaLists.Groups.push_back(
        filebase::DecodeGroupRecord(ToBytes(fbfix::GroupRecord(number, name, {}))));
}

void BrowseTest::Type(const std::string& keys) {
    Then([keys] {
        // All the keys arrive in one step, so the program finds them waiting together.
        for (char c : keys) Line.input.push_back(static_cast<uint8_t>(c));
    });
}

void BrowseTest::Local(uint8_t scan) {
    // Character 0 with a scan code is pushed as an extended key.
    Then([scan] { platform::keyboard::Push(0, scan); });
}

void BrowseTest::TypeSpread(const std::string& keys, uint32_t gapMs) {
    Then([keys, gapMs] {
        // Times count from when the step runs, not from when it was queued, and the first byte is
        // due at once.
        uint64_t at = platform::clock::MonotonicMs();
        for (char c : keys) {
            Line.later.emplace_back(at, static_cast<uint8_t>(c));
            at += gapMs;
        }
    });
}

void BrowseTest::TypeOnConsole(const std::string& bytes) {
    Then([bytes] {
        platform::console::FeedInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        platform::console::FlushPendingEscape();
    });
}

void BrowseTest::Then(std::function<void()> step) {
    // A plain step always returns true, so it runs once and is removed.
    Line.script.push_back([step = std::move(step)] {
        step();
        return true;
    });
}

void BrowseTest::WaitUntil(std::function<bool()> condition) {
    // The condition is tried at each idle pass until it returns true, and later steps wait behind
    // it.
    Line.script.push_back(std::move(condition));
}

void BrowseTest::Snap(std::vector<std::string>& into) {
    // into is captured by reference, so it must outlive the run of the script.
    Then([&into] { into.push_back(testsupport::ScreenText()); });
}

std::string BrowseTest::Row(int row) {
    // Rows are 1-based here and 0-based on the screen.
    std::string text = platform::screen::RowText(row - 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

uint8_t BrowseTest::AttrAt(int column, int row) {
    return platform::screen::CellAt(column - 1, row - 1).attr;
}

}  // namespace browsetest
