/*
 * Decodes the host's area and group records, tests a caller's access against them and builds the
 * area list that the rest of the program walks. LoadGroupList has to run before LoadAreaList,
 * because CheckAreaAccess looks up each area's group in AreaLists.Groups and hides an area whose
 * group is not there. LoadAreaList picks one of two builders: the single-area one ends the program
 * when the area is absent or hidden, and the several-area one filters every FILES.RA record by
 * new-files attribute, group and access. RdxRead from the last build decides how FindGroup matches
 * group numbers.
 */
#include "filebase/areas.h"

#include <algorithm>

#include "door/terminal.h"
#include "exec/arena.h"
#include "host/config.h"
#include "host/exit_codes.h"
#include "host/host_files.h"
#include "host/show_error.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/exit.h"
#include "util/text.h"

namespace filebase {

// Shared state: LoadAreaList replaces Areas and Current, and LoadGroupList replaces Groups.
AreaState AreaLists;

namespace {

// Offsets of the FILES.RA record.
constexpr size_t kAreaName = 4;
constexpr size_t kAreaAttributes = 45;
constexpr size_t kAreaDirectory = 46;
constexpr size_t kAreaGroup = 111;
constexpr size_t kAreaGroupFlags = 113;
constexpr size_t kAreaDefaultCost = 114;
constexpr size_t kAreaDownloadAccess = 128;
constexpr size_t kAreaListAccess = 138;
// Three two-byte group numbers follow, one for each FurtherGroups entry.
constexpr size_t kAreaFurtherGroups = 148;

// Offsets of the FGROUPS.RA record.
constexpr size_t kGroupNumber = 0;
constexpr size_t kGroupName = 2;
constexpr size_t kGroupAccess = 43;

// Looked up like FILES.RA; in a build of several areas with a given group or no group limit, its
// mere presence sets RdxRead.
constexpr const char* kRdxName = "FILES.RDX";

// The caller may not see the one area to browse: the caller is told, and goes back to the
// host without a hand-back. A note for the sysop is shown during the caller's pause.
[[noreturn]] void CannotViewArea(const std::string& sysopNote = std::string()) {
    door::ClearScreen();
    host::SetColours(12, 0);
    door::WriteLine("You cannot view this area!\a\a");
    // Without a note the program waits with a delay of 2500 so the caller can read the message
    // before the exit.
    if (sysopNote.empty())
        platform::clock::Delay(2500);
    else
        host::ShowError(sysopNote, 0);
    platform::exitpath::EndProgram(host::kExitNormal);
}

// The record of an area number in FILES.RA; nothing when the file ends before it. A record
// cut short ends the program.
std::optional<AreaRecord> ReadAreaRecord(platform::dosfs::RecordFile& file, const std::string& path,
                                         uint16_t areaNumber) {
    util::Bytes raw;
    // Area numbers count from 1, so area 5 reads record 4; area 0 names no record and gives
    // nothing.
    if (areaNumber == 0 || !host::ReadRecordAt(file, path, areaNumber - 1, raw))
        return std::nullopt;
    return DecodeAreaRecord(raw);
}

bool LoadSingleArea(const AreaListRequest& request, platform::dosfs::RecordFile& file,
                    const std::string& path) {
    AreaLists.Areas.reserve(1);
    uint16_t number = request.AreaNumber;
    // With FILES.RDX the host's number indexes it and the record found there is the FILES.RA
    // number; without it the host's number is used as it stands.
    std::optional<uint16_t> translated = TranslateAreaNumber(number);
    AreaLists.RdxRead = translated.has_value();
    if (translated) number = *translated;

    std::optional<AreaRecord> record = ReadAreaRecord(file, path, number);
    // Closed here, before CannotViewArea can end the program.
    platform::dosfs::Close(file.file);
    // An area that is not there (a stale current area, a wrong -FA) is, to the caller, an
    // area that cannot be viewed; the sysop is told which one it was.
    if (!record || util::IsBlank(record->Name))
        CannotViewArea("File area " + std::to_string(request.AreaNumber) + " is not in " +
                       request.FilesRaName);
    AreaAccess access = CheckAreaAccess(*record, request.Caller);
    if (!access.MayList) CannotViewArea();
    // The stored number is the translated FILES.RA record number, which names the area's file
    // database.
    AreaLists.Areas.push_back(FileArea{std::move(*record), number, access.MayDownload});
    return true;
}

bool LoadSeveralAreas(const AreaListRequest& request, platform::dosfs::RecordFile& file,
                      const std::string& path) {
    AreaLists.Areas.reserve(50);
    bool groupLimit = false;
    uint16_t group = 0;
    // Limiting to the current area's group: the group comes from the current area's own record.
    if (request.LimitToGroup && !request.GroupNumberGiven) {
        uint16_t number = request.AreaNumber;
        std::optional<uint16_t> translated = TranslateAreaNumber(number);
        AreaLists.RdxRead = translated.has_value();
        if (translated) number = *translated;
        // A current area that is not in FILES.RA has no group: the areas without one.
        std::optional<AreaRecord> current = ReadAreaRecord(file, path, number);
        // With bit 0 of the group flags set, group stays 0, and the group filter below then keeps
        // only areas that have no group.
        if (current && !current->GroupSearchIsGroupZero) group = current->Group;
        groupLimit = true;
    } else {
        // Groups are found by number whenever the host keeps FILES.RDX, so that a search sees
        // the same areas as browsing them one by one.
        AreaLists.RdxRead = !host::LocateHostFile(kRdxName).empty();
        if (request.GroupNumberGiven) {
            group = request.GroupNumber;
            groupLimit = true;
        }
    }

    host::ReadEveryRecord(file, path, [&](const util::Bytes& raw, size_t index) {
        // From index 0xFFFF on, the area number index + 1 would not fit in 16 bits, so those
        // records are skipped.
        if (index >= 0xFFFF) return;
        AreaRecord record = DecodeAreaRecord(raw);
        if (request.NewFilesOnly && !(record.Attributes & kAreaNewFiles)) return;
        // LimitToGroup keeps only areas with no group or with the chosen group as their main
        // group.
        if (request.LimitToGroup && record.Group != 0 && record.Group != group) return;
        if (util::IsBlank(record.Name)) return;
        // A given group also admits an area that names it among FurtherGroups: with only group 7
        // given, an area of group 3 whose further groups are {7, 0, 0} stays in the list.
        if (groupLimit && group != 0 && record.Group != group &&
            std::find(record.FurtherGroups.begin(), record.FurtherGroups.end(), group) ==
                record.FurtherGroups.end())
            return;
        AreaAccess access = CheckAreaAccess(record, request.Caller);
        if (access.MayList)
            AreaLists.Areas.push_back(
                FileArea{std::move(record), static_cast<uint16_t>(index + 1), access.MayDownload});
    });
    platform::dosfs::Close(file.file);
    // Unlike a single area, an empty list does not end the program; the caller gets false.
    return !AreaLists.Areas.empty();
}

}  // namespace

// An access block is ten bytes: a two-byte security level, then four must-have and four
// must-not-have flag bytes, which is why the list block starts ten bytes after the download block.
AccessBlock DecodeAccessBlock(const util::Bytes& record, size_t offset) {
    AccessBlock block;
    block.Security = util::GetU16(record, offset);
    for (size_t i = 0; i < 4; ++i) {
        block.MustHave[i] = util::GetU8(record, offset + 2 + i);
        block.MustNotHave[i] = util::GetU8(record, offset + 6 + i);
    }
    return block;
}

AreaRecord DecodeAreaRecord(const util::Bytes& record) {
    AreaRecord area;
    area.Raw = record;
    area.Name = util::GetCounted(record, kAreaName, 40);
    area.Attributes = util::GetU8(record, kAreaAttributes);
    area.Directory = util::GetCounted(record, kAreaDirectory, 64);
    area.Group = util::GetU16(record, kAreaGroup);
    // Only bit 0 of this byte is read.
    area.GroupSearchIsGroupZero = (util::GetU8(record, kAreaGroupFlags) & 1) != 0;
    area.DefaultCost = util::GetU16(record, kAreaDefaultCost);
    area.DownloadAccess = DecodeAccessBlock(record, kAreaDownloadAccess);
    area.ListAccess = DecodeAccessBlock(record, kAreaListAccess);
    for (size_t i = 0; i < area.FurtherGroups.size(); ++i)
        area.FurtherGroups[i] = util::GetU16(record, kAreaFurtherGroups + 2 * i);
    return area;
}

bool AreaIsFree(const FileArea& area) {
    return (area.Record.Attributes & kAreaFree) != 0;
}

bool AreaTagFlag(const FileArea& area) {
    return area.Record.Attributes == 3;
}

FileGroup DecodeGroupRecord(const util::Bytes& record) {
    FileGroup group;
    group.Raw = record;
    group.Number = util::GetU16(record, kGroupNumber);
    group.Name = util::GetCounted(record, kGroupName, 40);
    group.Access = DecodeAccessBlock(record, kGroupAccess);
    return group;
}

bool FlagTestPasses(const AccessBlock& block, const std::array<uint8_t, 4>& flags) {
    bool allZero = true;
    for (size_t i = 0; i < 4; ++i)
        if (block.MustHave[i] || block.MustNotHave[i]) allZero = false;
    // With nothing required and nothing forbidden, the caller's flags are not looked at.
    if (allZero) return true;
    for (size_t i = 0; i < 4; ++i) {
        // Every must-have bit has to be set in the caller's byte and no must-not-have bit may be:
        // MustHave 0x05 passes with 0x07 but fails with 0x06, since 0x06 & 0x05 is 0x04.
        if ((block.MustHave[i] & flags[i]) != block.MustHave[i]) return false;
        if (block.MustNotHave[i] & flags[i]) return false;
    }
    return true;
}

const FileGroup* FindGroup(uint16_t groupNumber) {
    if (groupNumber == 0) return nullptr;
    const std::vector<FileGroup>& groups = AreaLists.Groups;
    // After a build through FILES.RDX, groups are matched by their stored Number.
    if (AreaLists.RdxRead) {
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const FileGroup& g) { return g.Number == groupNumber; });
        return it == groups.end() ? nullptr : &*it;
    }
    // Otherwise group n is the nth FGROUPS.RA record, so group 3 is Groups[2]; a number past the
    // list's end gives null.
    return groupNumber <= groups.size() ? &groups[groupNumber - 1] : nullptr;
}

AreaAccess CheckAreaAccess(const AreaRecord& area, const CallerAccess& caller) {
    AreaAccess access;
    // Downloading depends only on the area's own download block, never on its group.
    access.MayDownload = area.DownloadAccess.Security <= caller.Security &&
                         FlagTestPasses(area.DownloadAccess, caller.Flags);
    // Listing is tested in steps, each only while it still passes: the area's security, the
    // group's presence and security, the area's list flags and then the group's flags.
    access.MayList = area.ListAccess.Security <= caller.Security;
    const FileGroup* group = nullptr;
    if (access.MayList && area.Group != 0) {
        group = FindGroup(area.Group);
        // An area whose group is not in the group list stays out of sight.
        access.MayList = group != nullptr && group->Access.Security <= caller.Security;
    }
    if (access.MayList) access.MayList = FlagTestPasses(area.ListAccess, caller.Flags);
    if (access.MayList && group) access.MayList = FlagTestPasses(group->Access, caller.Flags);
    return access;
}

void LoadGroupList(const std::string& fgroupsName) {
    std::string path = host::LocateHostFile(fgroupsName);
    if (path.empty()) host::ShowError("Cannot find " + fgroupsName, host::kExitStartUpFailure);
    platform::dosfs::RecordFile file;
    if (!platform::dosfs::OpenRecordFile(file, path, kGroupRecordSize))
        host::ShowError("Cannot access " + path, host::kExitStartUpFailure);
    // The group list is cleared and rebuilt inside this ArenaScope.
    exec::ArenaScope inArena;
    AreaLists.Groups.clear();
    // A count of 0 or less reserves nothing, and the records are still read one by one.
    int64_t count = platform::dosfs::RecordCount(file);
    if (count > 0) AreaLists.Groups.reserve(static_cast<size_t>(count));
    host::ReadEveryRecord(file, path, [](const util::Bytes& raw, size_t) {
        AreaLists.Groups.push_back(DecodeGroupRecord(raw));
    });
}

std::optional<uint16_t> TranslateAreaNumber(uint16_t areaNumber) {
    // Area 0 is never translated.
    if (areaNumber == 0) return std::nullopt;
    std::string path = host::LocateHostFile(kRdxName);
    if (path.empty()) return std::nullopt;
    platform::dosfs::RecordFile file;
    util::Bytes raw;
    // FILES.RDX record areaNumber − 1 holds the FILES.RA number in its first two bytes; when the
    // file cannot be opened or the record cannot be read, the caller keeps the untranslated
    // number.
    if (!platform::dosfs::OpenRecordFile(file, path, kRdxRecordSize) ||
        !platform::dosfs::ReadRecord(file, areaNumber - 1, raw))
        return std::nullopt;
    return util::GetU16(raw, 0);
}

bool LoadAreaList(const AreaListRequest& request) {
    std::string path = host::LocateHostFile(request.FilesRaName);
    if (path.empty())
        host::ShowError("Cannot find " + request.FilesRaName, host::kExitStartUpFailure);
    // The old list is cleared and its storage released inside the arena scope, so the new list is
    // allocated there.
    exec::ArenaScope inArena;
    AreaLists.Areas.clear();
    AreaLists.Areas.shrink_to_fit();
    platform::dosfs::RecordFile file;
    if (!platform::dosfs::OpenRecordFile(file, path, kAreaRecordSize))
        host::ShowError("Cannot access " + path, host::kExitStartUpFailure);
    bool any = request.SingleArea ? LoadSingleArea(request, file, path)
                                  : LoadSeveralAreas(request, file, path);
    // Current starts as a copy of the first area and stays so until an entry sets another.
    if (any) AreaLists.Current = AreaLists.Areas.front();
    return any;
}

const FileArea& AreaAt(size_t index) {
    // at() throws std::out_of_range past the end, so callers check that the list is not empty, as
    // LoadAreasForCall does with its result.
    return AreaLists.Areas.at(index);
}

const FileGroup& GroupAt(size_t position) {
    return AreaLists.Groups.at(position);
}

}  // namespace filebase
