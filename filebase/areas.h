// The host's file areas (FILES.RA, optionally indexed by FILES.RDX) and file groups
// (FGROUPS.RA), the access tests of the caller, and the area list that the searches and the
// browser work through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/binary.h"

namespace filebase {

constexpr size_t kAreaRecordSize = 168;
constexpr size_t kGroupRecordSize = 153;
constexpr size_t kRdxRecordSize = 2;

// Area attribute bits.
constexpr uint8_t kAreaNewFiles = 0x01;  // takes part in new-files searches
constexpr uint8_t kAreaFree = 0x10;      // every file of the area is free

// Who may do something: the lowest security level, the flags the caller must have and the
// flags the caller must not have (flag sets A to D, one byte each).
struct AccessBlock {
    uint16_t Security = 0;
    std::array<uint8_t, 4> MustHave{};
    std::array<uint8_t, 4> MustNotHave{};
};
AccessBlock DecodeAccessBlock(const util::Bytes& record, size_t offset);

// The caller as the access tests see the caller.
struct CallerAccess {
    uint16_t Security = 0;
    std::array<uint8_t, 4> Flags{};
};

// A FILES.RA record, kept whole, with the fields the program reads.
struct AreaRecord {
    util::Bytes Raw;
    std::string Name;  // up to 40 characters; a blank name marks an unused record
    uint8_t Attributes = 0;
    std::string Directory;                // up to 64 characters
    uint16_t Group = 0;                   // 0: no group
    bool GroupSearchIsGroupZero = false;  // offset 113 bit 0
    uint16_t DefaultCost = 0;
    AccessBlock DownloadAccess;
    AccessBlock ListAccess;
    std::array<uint16_t, 3> FurtherGroups{};
};
AreaRecord DecodeAreaRecord(const util::Bytes& record);

// One area of the area list.
struct FileArea {
    AreaRecord Record;
    uint16_t AreaNumber = 0;  // its record number in FILES.RA, from 1; names its file database
    bool MayDownload = false;
};
bool AreaIsFree(const FileArea& area);
// Offset 46 of a tag entry: whether the area's attribute byte is exactly 3.
bool AreaTagFlag(const FileArea& area);

// One FGROUPS.RA record, kept whole, with the fields the program reads.
struct FileGroup {
    util::Bytes Raw;
    uint16_t Number = 0;
    std::string Name;  // up to 40 characters
    AccessBlock Access;
};
FileGroup DecodeGroupRecord(const util::Bytes& record);

// The scope of an area-list build.
struct AreaListRequest {
    bool SingleArea = true;     // browsing, or a search over the current area only
    uint16_t AreaNumber = 0;    // the host's area number of the current area
    bool NewFilesOnly = false;  // a new-files search: only areas that take part
    bool LimitToGroup = false;  // a search over the current area's group
    bool GroupNumberGiven = false;
    uint16_t GroupNumber = 0;
    CallerAccess Caller;
    std::string FilesRaName = "FILES.RA";  // as configured
};

// The area and group lists, owned here for the whole run.
struct AreaState {
    std::vector<FileArea> Areas;
    std::vector<FileGroup> Groups;
    // The last area-list build translated the area number through FILES.RDX; groups are
    // then found by number, else by position.
    bool RdxRead = false;
    // The area of the entry handled last (drawn, measured, scanned): the browser's title
    // and the tag entries read it.
    FileArea Current;
};
extern AreaState AreaLists;

// The flag test of an access block: passes when all eight flag bytes are zero, else when the
// caller has every must-have flag and none of the must-not-have flags.
bool FlagTestPasses(const AccessBlock& block, const std::array<uint8_t, 4>& flags);

struct AreaAccess {
    bool MayList = false;
    bool MayDownload = false;
};
// The caller's access to an area, with its groups from the group list. An area whose group
// is not in the group list is not visible.
AreaAccess CheckAreaAccess(const AreaRecord& area, const CallerAccess& caller);

// The group of an area number as CheckAreaAccess finds it (by number after a build through
// FILES.RDX, else by position); null when there is none.
const FileGroup* FindGroup(uint16_t groupNumber);

// Loads the group list from FGROUPS.RA (configured name; current directory, then
// HostDirectory). Not found: "Cannot find " and the name, not openable: "Cannot access " and
// the path, both exit code 1.
void LoadGroupList(const std::string& fgroupsName);

// Builds the area list, replacing the old one. A single area the caller may not see ends
// the call with "You cannot view this area!" (exit code 0). Returns false when the list is
// empty (the scanner then has no areas).
bool LoadAreaList(const AreaListRequest& request);

// Reads the host's area number through FILES.RDX when there is one: the record number in
// FILES.RA, or nothing when FILES.RDX is missing or holds no record for it.
std::optional<uint16_t> TranslateAreaNumber(uint16_t areaNumber);

const FileArea& AreaAt(size_t index);
const FileGroup& GroupAt(size_t position);

}  // namespace filebase
