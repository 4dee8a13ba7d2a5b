/*
 * Reads the host's configuration record and the call's exit-info record at start-up, decodes them
 * into HostCfg, HostUser and Limits, and writes the exit-info record back at the end of the call.
 * ReadConfigRa and ReadExitInfo keep the raw bytes in Host and then decode them.
 * TakeStartAreaFromUser, ApplyCallerTerminal and ComputeLimits read the decoded user record, so
 * they must run after ReadExitInfo. ComputeLimits also reads Host.ExitInfo directly.
 * DecodeConfigRa also writes Options.FileBaseDirectory, so the config and the start options share
 * state. WriteActivity creates the per-node USERDOES file and appends to the system log; EndOfCall
 * patches the remaining seconds into the kept bytes, replaces EXITINFO.BBS whole and deletes
 * USERDOES.
 */
#include "host/host_records.h"

#include <algorithm>
#include <cstdio>

#include "door/call.h"
#include "door/terminal.h"
#include "host/exit_codes.h"
#include "host/host_files.h"
#include "host/show_error.h"
#include "host/start_options.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "util/text.h"

namespace host {

// HostCfg, HostUser and Limits are each reset by the function that fills them, so nothing from an
// earlier decode survives; Host keeps the raw records until EndOfCall writes ExitInfo back.
HostRecords Host;
HostConfig HostCfg;
HostUserRecord HostUser;
Allowances Limits;

namespace {

constexpr const char* kTitle = "Velt Lister";

// CONFIG.RA
constexpr size_t kSystemLog = 1410;
constexpr size_t kSysopCommands = 1552;
constexpr size_t kSysopCommandStep = 61;
constexpr size_t kChatCommand = 2822;
constexpr size_t kUserDoesDirectory = 3027;
constexpr size_t kFileBaseDirectory = 3089;
constexpr size_t kArchiverCommand = 5228;

// EXITINFO.BBS
constexpr size_t kRemainingSeconds = 1293;
constexpr size_t kDayDownloadLimitK = 1305;

// The user record, from its start.
constexpr size_t kUserName = 0;
constexpr size_t kUserLastCall = 425;
constexpr size_t kUserAttribute = 434;
constexpr size_t kUserAttribute2 = 435;
constexpr size_t kUserFlags = 436;
constexpr size_t kUserCredit = 440;
constexpr size_t kUserPending = 444;
constexpr size_t kUserSecurity = 450;
constexpr size_t kUserUploads = 460;
constexpr size_t kUserDownloads = 464;
constexpr size_t kUserUploadK = 468;
constexpr size_t kUserDownloadK = 472;
constexpr size_t kUserScreenLength = 482;
constexpr size_t kUser953 = 953;
constexpr size_t kUserFileArea = 955;

// LIMITS.RA
constexpr size_t kLimitSecurity = 0;
constexpr size_t kLimitFileRatio = 28;
constexpr size_t kLimitKRatio = 30;

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads a counted name of at most 79 characters and passes it through util::AddSeparator, so a
// file name can be appended straight away, as UserDoesPath does.
std::string Directory(const util::Bytes& record, size_t offset) {
    std::string dir = util::GetCounted(record, offset, 79);
    util::AddSeparator(dir);
    return dir;
}

// Pins a signed result into the 16-bit field range instead of letting it wrap: -5 gives 0, 70000
// gives 65535.
uint16_t Clamp16(int64_t value) {
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 0xFFFF));
}

}  // namespace

void DecodeConfigRa(const util::Bytes& record) {
    HostCfg = HostConfig{};
    HostCfg.SystemLogPath = util::GetCounted(record, kSystemLog, 255);
    // The sysop commands sit 61 bytes apart, each up to 60 characters: the tenth (i = 9) starts at
    // 1552 + 549 = 2101.
    for (size_t i = 0; i < kSysopCommandCount; ++i)
        HostCfg.SysopCommands[i] =
            util::GetCounted(record, kSysopCommands + kSysopCommandStep * i, 60);
    HostCfg.ChatCommand = util::GetCounted(record, kChatCommand, 79);
    HostCfg.UserDoesDirectory = Directory(record, kUserDoesDirectory);
    HostCfg.ArchiverCommand = util::GetCounted(record, kArchiverCommand, 79);
    // The file base directory goes into the shared Options, not HostCfg, because other modules
    // read it from there.
    Options.FileBaseDirectory = Directory(record, kFileBaseDirectory);
}

void DecodeUserRecord(const util::Bytes& exitInfo) {
    HostUserRecord& u = HostUser;
    u = HostUserRecord{};
    // The user record is copied out of the exit-info record byte by byte into a buffer of its own,
    // so the field offsets below count from the record's start, not from kUserRecordOffset.
    u.Raw.assign(kUserRecordSize, 0);
    for (size_t i = 0; i < kUserRecordSize; ++i)
        u.Raw[i] = util::GetU8(exitInfo, kUserRecordOffset + i);
    const util::Bytes& r = u.Raw;
    u.Name = util::GetCounted(r, kUserName, 35);
    u.LastCallDate = util::GetCounted(r, kUserLastCall, 8);
    u.Attribute = util::GetU8(r, kUserAttribute);
    u.Attribute2 = util::GetU8(r, kUserAttribute2);
    for (size_t i = 0; i < 4; ++i) u.Flags[i] = util::GetU8(r, kUserFlags + i);
    u.Credit = util::GetS32(r, kUserCredit);
    u.PendingCredit = util::GetS32(r, kUserPending);
    u.Security = util::GetU16(r, kUserSecurity);
    u.Uploads = util::GetS32(r, kUserUploads);
    u.Downloads = util::GetS32(r, kUserDownloads);
    u.UploadK = util::GetS32(r, kUserUploadK);
    u.DownloadK = util::GetS32(r, kUserDownloadK);
    u.ScreenLength = util::GetU16(r, kUserScreenLength);
    u.Offset953 = util::GetU16(r, kUser953);
    u.CurrentFileArea = util::GetU16(r, kUserFileArea);
}

bool UsesAnsi() {
    return (HostUser.Attribute & 0x08) != 0;
}

bool UsesAvatar() {
    return (HostUser.Attribute2 & 0x02) != 0;
}

uint16_t CallerScreenLength() {
    // A record that never had the length set would leave no row for the list.
    if (HostUser.ScreenLength < 3) return 24;
    // A longer value is capped at 255; ApplyCallerTerminal subtracts 2 from the result, so the
    // smallest length, 3, leaves one list line.
    return std::min<uint16_t>(HostUser.ScreenLength, 255);
}

void ReadConfigRa() {
    std::string path = LocateHostFile("CONFIG.RA");
    if (path.empty()) ShowError("Cannot find CONFIG.RA", kExitStartUpFailure);
    if (!ReadFirstRecord(path, kConfigRaSize, Host.ConfigRa))
        ShowError("Cannot access " + path, kExitStartUpFailure);
    DecodeConfigRa(Host.ConfigRa);
}

void ReadExitInfo() {
    // The drop directory is joined as given, so it is expected to be empty (the current directory)
    // or to end in a separator.
    Host.ExitInfoPath = Options.DropDirectory + "EXITINFO.BBS";
    if (!ReadFirstRecord(Host.ExitInfoPath, kExitInfoSize, Host.ExitInfo))
        ShowError("Cannot access " + Host.ExitInfoPath, kExitStartUpFailure);
    DecodeUserRecord(Host.ExitInfo);
}

void TakeStartAreaFromUser() {
    // A -FA:n on the command line wins; 0 means none was given, and the caller's record then
    // supplies the area.
    if (Options.StartArea == 0) Options.StartArea = HostUser.CurrentFileArea;
}

void ApplyCallerTerminal() {
    // This only switches to Avatar; it never switches away from an emulation already set.
    if (UsesAvatar()) door::Terminal.emulation = door::Emulation::Avatar;
    // With a 24-line screen the list gets 22 lines.
    Options.ListLines = static_cast<int16_t>(CallerScreenLength() - 2);
}

void ComputeLimits() {
    Limits = Allowances{};
    Limits.DayDownloadLimitK = util::GetU16(Host.ExitInfo, kDayDownloadLimitK);
    // The daily limit is the starting point; a kilobyte ratio below can only raise it.
    Limits.DownloadLimitK = Limits.DayDownloadLimitK;
    std::string path = LocateHostFile("LIMITS.RA");
    // Without LIMITS.RA, or when it cannot be opened, the caller keeps the daily limit and no file
    // ratio applies.
    if (path.empty()) return;
    platform::dosfs::RecordFile file;
    if (!platform::dosfs::OpenRecordFile(file, path, kLimitsRecordSize)) return;
    bool found = false;
    ReadEveryRecord(file, path, [&](const util::Bytes& record, size_t) {
        // Only the first record whose security level equals the caller's counts; later records
        // with the same level are skipped.
        if (found || util::GetU16(record, kLimitSecurity) != HostUser.Security) return;
        found = true;
        uint16_t fileRatio = util::GetU16(record, kLimitFileRatio);
        uint16_t kRatio = util::GetU16(record, kLimitKRatio);
        // A caller beyond a ratio is held by it, not given a wrapped-round allowance.
        if (fileRatio != 0) {
            Limits.FileRatioApplies = true;
            // Ratio 10, 3 uploads and 25 downloads leave 30 - 25 = 5 files; with 40 downloads the
            // -10 becomes 0.
            Limits.FileRatioLeft =
                Clamp16(int64_t{fileRatio} * HostUser.Uploads - int64_t{HostUser.Downloads});
        }
        if (kRatio != 0) {
            int64_t allowed = int64_t{kRatio} * HostUser.UploadK - int64_t{HostUser.DownloadK};
            // Ratio 20, 100 K uploaded and 1200 K downloaded allow 2000 - 1200 = 800 K, which
            // replaces a daily limit of 500; an allowance of 300 would leave it at 500.
            if (allowed > Limits.DownloadLimitK) Limits.DownloadLimitK = Clamp16(allowed);
        }
    });
}

std::string ActivityText(std::string_view areaName) {
    std::string text;
    // Only one activity is named: a new-files search wins over a file-name search, which wins over
    // a keyword search; browsing applies only when no search flag is set. Browsing "Utilities"
    // gives "Browsing \"Utilities\" with Velt Lister".
    if (Options.NewFilesSearch)
        text = "Searching for new files with ";
    else if (Options.FileNameSearch)
        text = "Searching for file name with ";
    else if (Options.KeywordSearch)
        text = "Searching for file keyword with ";
    else
        text = "Browsing \"" + std::string(areaName) + "\" with ";
    return text + kTitle;
}

std::string SystemLogLine(std::string_view activity, int day, int month, int hour, int minute,
                          int node) {
    // The log line drops everything from " with" on, so "Searching for new files with Velt Lister"
    // logs as "Searching for new files"; without " with" the whole text is kept.
    std::string_view cut = activity.substr(0, activity.find(" with"));
    char stamp[64];
    // The month is clamped to 1 to 12 so the table index stays in range. Day 5, month 3, 9:07 and
    // node 2 give "> 05-Mar 9:7 VELT002 ", with hour and minute unpadded.
    std::snprintf(stamp, sizeof stamp, "> %02d-%s %d:%d VELT%03d ", day,
                  kMonths[std::clamp(month, 1, 12) - 1], hour, minute, node);
    return util::Cut(std::string(stamp) + std::string(cut));
}

std::string UserDoesPath(int node) {
    // A blank directory in CONFIG.RA falls back to the host directory; node 3 gives that directory
    // followed by "USERDOES.3".
    std::string dir = util::IsBlank(HostCfg.UserDoesDirectory) ? Options.HostDirectory
                                                               : HostCfg.UserDoesDirectory;
    return dir + "USERDOES." + std::to_string(node);
}

void WriteActivity(std::string_view areaName) {
    std::string text = ActivityText(areaName);
    int node = door::Call.node;

    platform::dosfs::File file;
    // The file holds one CRLF-ended line; if it cannot be created, the log line is still
    // attempted.
    if (platform::dosfs::Create(file, UserDoesPath(node))) {
        std::string line = text + "\r\n";
        platform::dosfs::Write(file, line.data(), line.size());
        platform::dosfs::Close(file);
    }

    // A blank log path in CONFIG.RA turns the system log line off.
    if (util::IsBlank(HostCfg.SystemLogPath)) return;
    platform::clock::DateTime now = platform::clock::Now();
    std::string line = SystemLogLine(text, now.day, now.month, now.hour, now.minute, node) + "\r\n";
    platform::dosfs::File log;
    if (platform::dosfs::OpenAppend(log, HostCfg.SystemLogPath))
        platform::dosfs::Write(log, line.data(), line.size());
}

void EndOfCall() {
    // Time already used up gives none back, not a wrapped-round day of time.
    int64_t remaining = int64_t{Options.TimeLimitEnd} - door::SecondsOfDay();
    util::PutU16(Host.ExitInfo, kRemainingSeconds, Clamp16(remaining));
    platform::dosfs::Replacement exitInfo;
    // The record is written only when it has its full size. The replacement is committed only
    // after every byte has been written, so a failed write leaves the old file in place.
    if (Host.ExitInfo.size() == kExitInfoSize &&
        platform::dosfs::CreateReplacing(exitInfo, Host.ExitInfoPath) &&
        platform::dosfs::Write(exitInfo.file, Host.ExitInfo.data(), Host.ExitInfo.size()) ==
            static_cast<int64_t>(Host.ExitInfo.size()))
        platform::dosfs::CommitReplace(exitInfo);
    // USERDOES is deleted whether or not EXITINFO.BBS could be written.
    platform::dosfs::Delete(UserDoesPath(door::Call.node));
}

}  // namespace host
