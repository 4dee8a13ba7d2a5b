// The host's system records: CONFIG.RA, the call's EXITINFO.BBS with the caller's user
// record, LIMITS.RA and the allowances derived from them; the activity line for the host's
// who-is-online display and system log; and the end of the call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/binary.h"

namespace host {

constexpr size_t kConfigRaSize = 6331;
constexpr size_t kExitInfoSize = 2363;
constexpr size_t kUserRecordOffset = 241;
constexpr size_t kUserRecordSize = 1016;
constexpr size_t kLimitsRecordSize = 80;
constexpr size_t kSysopCommandCount = 10;

// Records read at start-up and kept until the end. Every byte is kept as read; only
// offset 1293 of ExitInfo is ever changed, by the end of the call.
struct HostRecords {
    util::Bytes ConfigRa;      // first record of CONFIG.RA
    util::Bytes ExitInfo;      // the record of EXITINFO.BBS
    std::string ExitInfoPath;  // where it was read, and is written back
};
extern HostRecords Host;

// What the program takes from CONFIG.RA. Directories carry a separator when not blank.
struct HostConfig {
    std::string SystemLogPath;                                  // blank: no log line
    std::array<std::string, kSysopCommandCount> SysopCommands;  // Alt-F1 to Alt-F10
    std::string ChatCommand;
    std::string UserDoesDirectory;  // blank: HostDirectory
    std::string ArchiverCommand;
};
extern HostConfig HostCfg;

// The caller's user record out of EXITINFO.BBS, decoded field by field; never changed.
struct HostUserRecord {
    util::Bytes Raw;                 // the 1016 bytes as read
    std::string Name;                // up to 35 characters
    std::string LastCallDate;        // MM-DD-YY
    uint8_t Attribute = 0;           // offset 434: bit 3 ANSI graphics
    uint8_t Attribute2 = 0;          // offset 435: bit 1 AVATAR terminal
    std::array<uint8_t, 4> Flags{};  // flag sets A to D
    int32_t Credit = 0;
    int32_t PendingCredit = 0;
    uint16_t Security = 0;
    int32_t Uploads = 0;
    int32_t Downloads = 0;
    int32_t UploadK = 0;
    int32_t DownloadK = 0;
    uint16_t ScreenLength = 0;  // as in the record
    uint16_t Offset953 = 0;     // passed on by a command-line macro
    uint16_t CurrentFileArea = 0;
};
extern HostUserRecord HostUser;

bool UsesAnsi();
bool UsesAvatar();
// The caller's screen length as the program uses it: the record's value, or 24 when it
// holds less than the three rows a list screen needs, and at most 255.
uint16_t CallerScreenLength();

// The caller's allowances for this call.
struct Allowances {
    uint16_t DayDownloadLimitK = 0;  // from EXITINFO.BBS
    uint16_t DownloadLimitK = 0;     // raised by a kilobyte ratio
    // A file ratio applies; FileRatioLeft further non-free files may be downloaded (0 for a
    // caller already beyond the ratio).
    bool FileRatioApplies = false;
    uint16_t FileRatioLeft = 0;
};
extern Allowances Limits;

// Decoding the records, for start-up and for the tests.
void DecodeConfigRa(const util::Bytes& record);
void DecodeUserRecord(const util::Bytes& exitInfo);

// Start-up: CONFIG.RA (located in the current directory, then in HostDirectory) and the
// drop directory's EXITINFO.BBS. Missing or unopenable files end the program with exit code
// 1, a record cut short with the read-failure code.
void ReadConfigRa();
void ReadExitInfo();

// StartArea from the caller's record when the command line gave none.
void TakeStartAreaFromUser();
// Emulation AVATAR when the caller's record asks for it; ListLines from the screen length.
void ApplyCallerTerminal();

// DownloadLimitK, FileRatioApplies and FileRatioLeft from EXITINFO.BBS and LIMITS.RA.
void ComputeLimits();

// The activity text: for browsing it names the first area of the area list (areaName).
std::string ActivityText(std::string_view areaName);
// The system log line for an activity text, at the given time, for the node.
std::string SystemLogLine(std::string_view activity, int day, int month, int hour, int minute,
                          int node);
// USERDOES. and the node number, in CONFIG.RA's directory or HostDirectory.
std::string UserDoesPath(int node);

// Builds the activity text (areaName: the area browsed, empty in a search), writes
// USERDOES.node and appends the system log line.
// Failures are not reported.
void WriteActivity(std::string_view areaName);

// The end of the call: the remaining time into EXITINFO.BBS (written whole, in one step)
// and USERDOES.node deleted. Failures are not reported.
void EndOfCall();

}  // namespace host
