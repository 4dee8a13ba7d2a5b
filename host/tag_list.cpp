/*
 * Keeps the caller's tag list in the global Tags as raw 50-byte records sorted by area number and
 * name, with running counts of files and bytes. The accessors read fields straight from the record
 * bytes, so an entry read from TAGLIST.RA keeps every byte as read. LoadTagList resets Tags and
 * rebuilds it from TAGLIST.RA, optionally filtered by the names in BBSTAGFL.node. IsTagged and
 * InsertTag search with the same order, so Entries stay sorted only as long as every addition goes
 * through InsertTag. List changes and counter changes are separate steps: callers pair InsertTag
 * with CountTag and RemoveTagAt with UncountTag.
 */
#include "host/tag_list.h"

#include <algorithm>

#include "door/call.h"
#include "exec/arena.h"
#include "host/config.h"
#include "host/host_files.h"
#include "platform/dosfs.h"

namespace host {

TagListState Tags;

namespace {

constexpr size_t kName = 0;
constexpr size_t kPassword = 13;
constexpr size_t kAttributes = 29;
constexpr size_t kArea = 30;
constexpr size_t kPosition = 32;
constexpr size_t kSize = 34;
constexpr size_t kDosTime = 38;
constexpr size_t kCost = 42;
constexpr size_t kAreaFlag = 46;

// The list's order: area number, then the name's bytes.
bool Before(uint16_t areaA, std::string_view nameA, uint16_t areaB, std::string_view nameB) {
    if (areaA != areaB) return areaA < areaB;
    // Names compare byte by byte, so "ABC" sorts before "ABCD" and upper and lower case differ.
    return nameA.compare(nameB) < 0;
}

std::vector<TaggedFile>::iterator LowerBound(uint16_t area, std::string_view name) {
    // The searched value 0 is a dummy the comparator ignores. With entries (1,"A.ZIP") and
    // (2,"B.ZIP"), a search for (2,"A.ZIP") returns the (2,"B.ZIP") entry, which is both the miss
    // and the insertion point.
    return std::lower_bound(Tags.Entries.begin(), Tags.Entries.end(), 0,
                            [&](const TaggedFile& entry, int) {
                                return Before(TagArea(entry), TagName(entry), area, name);
                            });
}

void AddDisplayTagName(const std::string& name) {
    auto& names = Tags.DisplayTagNames;
    auto at = std::lower_bound(names.begin(), names.end(), name);
    // Keeps the names sorted and unique, as the binary search in LoadTagList needs; a repeated
    // name is skipped.
    if (at == names.end() || *at != name) names.insert(at, name);
}

// The names of BBSTAGFL.node; its first record is the header. A missing file gives none.
void LoadDisplayTagNames() {
    Tags.DisplayTagNames.reserve(10);
    std::string path = BbsTagFilePath(door::Call.node);
    platform::dosfs::RecordFile file;
    if (!platform::dosfs::OpenRecordFile(file, path, kBbsTagRecordSize)) return;
    ReadEveryRecord(file, path, [](const util::Bytes& record, size_t index) {
        // Record 0 is the header and is skipped; each later record gives a name of up to 12
        // characters at offset 0.
        if (index > 0) AddDisplayTagName(util::GetCounted(record, 0, 12));
    });
}

}  // namespace

TaggedFile MakeTaggedFile(std::string_view name, std::string_view password, uint8_t attributes,
                          uint16_t areaNumber, uint16_t position, int32_t size, uint32_t dosTime,
                          int32_t cost, bool areaFlag) {
    // The record starts as 50 zero bytes, so any bytes not written below stay 0.
    TaggedFile tag;
    util::Bytes& r = tag.Record;
    util::PutCounted(r, kName, 12, name);
    util::PutCounted(r, kPassword, 15, password);
    util::PutU8(r, kAttributes, attributes);
    util::PutU16(r, kArea, areaNumber);
    util::PutU16(r, kPosition, position);
    util::PutS32(r, kSize, size);
    util::PutU32(r, kDosTime, dosTime);
    util::PutS32(r, kCost, cost);
    // The area flag is stored as exactly 1 or 0; TagAreaFlag treats any nonzero byte as set.
    util::PutU8(r, kAreaFlag, areaFlag ? 1 : 0);
    return tag;
}

std::string TagName(const TaggedFile& tag) {
    return util::GetCounted(tag.Record, kName, 12);
}
std::string TagPassword(const TaggedFile& tag) {
    return util::GetCounted(tag.Record, kPassword, 15);
}
uint8_t TagAttributes(const TaggedFile& tag) {
    return util::GetU8(tag.Record, kAttributes);
}
bool TagIsFree(const TaggedFile& tag) {
    return (TagAttributes(tag) & kTagFreeBit) != 0;
}
uint16_t TagArea(const TaggedFile& tag) {
    return util::GetU16(tag.Record, kArea);
}
uint16_t TagPosition(const TaggedFile& tag) {
    return util::GetU16(tag.Record, kPosition);
}
int32_t TagSize(const TaggedFile& tag) {
    return util::GetS32(tag.Record, kSize);
}
uint32_t TagDosTime(const TaggedFile& tag) {
    return util::GetU32(tag.Record, kDosTime);
}
int32_t TagCost(const TaggedFile& tag) {
    return util::GetS32(tag.Record, kCost);
}
bool TagAreaFlag(const TaggedFile& tag) {
    return util::GetU8(tag.Record, kAreaFlag) != 0;
}

void LoadTagList() {
    exec::ArenaScope inArena;
    Tags = TagListState{};
    Tags.Entries.reserve(20);
    bool checkNames = Config.DispDirGiven;
    // With DispDir set and no readable BBSTAGFL file the name list stays empty, so no TAGLIST
    // entry is kept.
    if (checkNames) LoadDisplayTagNames();

    platform::dosfs::RecordFile file;
    const std::string path = "TAGLIST.RA";
    // The path is relative, so TAGLIST.RA is read from the current directory. A missing file
    // leaves the freshly reset, empty list.
    if (!platform::dosfs::OpenRecordFile(file, path, kTaggedFileSize)) return;
    ReadEveryRecord(file, path, [&](const util::Bytes& record, size_t) {
        TaggedFile tag{record};
        std::string name = TagName(tag);
        if (checkNames &&
            !std::binary_search(Tags.DisplayTagNames.begin(), Tags.DisplayTagNames.end(), name))
            return;
        // A second record for the same file is neither listed nor counted.
        if (InsertTag(tag)) CountTag(tag);
    });
}

bool IsTagged(uint16_t areaNumber, std::string_view name, size_t* position) {
    auto at = LowerBound(areaNumber, name);
    if (at == Tags.Entries.end() || TagArea(*at) != areaNumber || TagName(*at) != name)
        return false;
    if (position) *position = static_cast<size_t>(at - Tags.Entries.begin());
    return true;
}

bool InsertTag(const TaggedFile& tag) {
    uint16_t area = TagArea(tag);
    std::string name = TagName(tag);
    auto at = LowerBound(area, name);
    // On a duplicate the entry already in the list stays and the new record is dropped.
    if (at != Tags.Entries.end() && TagArea(*at) == area && TagName(*at) == name) return false;
    exec::ArenaScope inArena;
    Tags.Entries.insert(at, tag);
    return true;
}

void RemoveTagAt(size_t position) {
    // A position past the end is ignored. The counters are not touched here, so the caller must
    // call UncountTag itself.
    if (position < Tags.Entries.size())
        Tags.Entries.erase(Tags.Entries.begin() + static_cast<std::ptrdiff_t>(position));
}

int64_t CountedBytes(int32_t size) {
    // A size of -1 adds 0, so a damaged record cannot lower the totals.
    return size > 0 ? size : 0;
}

void CountTag(const TaggedFile& tag) {
    // A free file of 3000 bytes adds 1 and 3000 to both the total and the free counters; a file
    // without the free bit adds to the totals only.
    int64_t bytes = CountedBytes(TagSize(tag));
    Tags.TaggedCount += 1;
    Tags.TaggedBytes += bytes;
    if (TagIsFree(tag)) {
        Tags.FreeTaggedCount += 1;
        Tags.FreeTaggedBytes += bytes;
    }
}

void UncountTag(const TaggedFile& tag) {
    int64_t bytes = CountedBytes(TagSize(tag));
    Tags.TaggedCount -= 1;
    Tags.TaggedBytes -= bytes;
    if (TagIsFree(tag)) {
        Tags.FreeTaggedCount -= 1;
        Tags.FreeTaggedBytes -= bytes;
    }
}

int64_t KilobytesUp(int64_t bytes) {
    // Division truncates toward zero, so 0 gives 0 and -1025 gives -1 with no rounding up.
    if (bytes <= 0) return bytes / 1024;
    // 1 byte gives 1 K, 1024 gives 1 and 1025 gives 2.
    return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
}

std::string BbsTagFilePath(int node) {
    // DispDir is joined as given; node 4 gives DispDir followed by "BBSTAGFL.4".
    return Config.DispDir + "BBSTAGFL." + std::to_string(node);
}

}  // namespace host
