// The tag list: the files the caller selected for download, exchanged with the host as
// TAGLIST.RA (and, with DISPDIR, as the second tag file BBSTAGFL.node), and the hand-back
// that returns everything to the host at the end of the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/binary.h"

namespace host {

constexpr size_t kTaggedFileSize = 50;
constexpr size_t kBbsTagRecordSize = 101;
constexpr uint8_t kTagFreeBit = 0x04;

// One tagged file: the 50-byte TAGLIST.RA record, kept exactly as read or as built.
struct TaggedFile {
    util::Bytes Record = util::Bytes(kTaggedFileSize, 0);
};

// A new entry for a file the caller tags; offsets 47 to 49 stay 0.
TaggedFile MakeTaggedFile(std::string_view name, std::string_view password, uint8_t attributes,
                          uint16_t areaNumber, uint16_t position, int32_t size, uint32_t dosTime,
                          int32_t cost, bool areaFlag);

std::string TagName(const TaggedFile& tag);      // up to 12 characters
std::string TagPassword(const TaggedFile& tag);  // up to 15 characters
uint8_t TagAttributes(const TaggedFile& tag);
bool TagIsFree(const TaggedFile& tag);  // bit 2 of the attributes
uint16_t TagArea(const TaggedFile& tag);
uint16_t TagPosition(const TaggedFile& tag);
int32_t TagSize(const TaggedFile& tag);
uint32_t TagDosTime(const TaggedFile& tag);
int32_t TagCost(const TaggedFile& tag);
bool TagAreaFlag(const TaggedFile& tag);

// The tag list, sorted by area number and then by name (bytes; a shorter name before a
// longer one that begins with it), no two entries with the same area and name, and its
// counters.
struct TagListState {
    std::vector<TaggedFile> Entries;
    int32_t TaggedCount = 0;
    // Byte totals are 64-bit: a few tags of large files pass 2 GiB, and a total that wrapped
    // round would let any file past the download limit.
    int64_t TaggedBytes = 0;
    int32_t FreeTaggedCount = 0;
    int64_t FreeTaggedBytes = 0;
    uint16_t TaggedCost = 0;  // only the tags of this call
    // Names read from BBSTAGFL.node (sorted, no duplicates); used only with DISPDIR.
    std::vector<std::string> DisplayTagNames;
};
extern TagListState Tags;

// Fills the tag list and its counters from TAGLIST.RA in the current directory; with DISPDIR
// only the entries named in BBSTAGFL.node are kept. Counters count the kept entries only.
void LoadTagList();

// True when the list holds the file (area number, exact name); position is then its index.
bool IsTagged(uint16_t areaNumber, std::string_view name, size_t* position = nullptr);
// Puts the entry in its place; false (nothing added) when the list already holds it. The
// counters are the tagging's business.
bool InsertTag(const TaggedFile& tag);
// Takes the entry at the position out of the list.
void RemoveTagAt(size_t position);

// The bytes a file of this size adds to the totals; a size below 0, which no file has,
// adds nothing rather than making room for other files.
int64_t CountedBytes(int32_t size);
// The counters with the entry added or taken away, by the entry's own size and free bit,
// so that taking away a tag undoes exactly what adding it did.
void CountTag(const TaggedFile& tag);
void UncountTag(const TaggedFile& tag);
// Kilobytes of a byte total, a part kilobyte counted as a whole one.
int64_t KilobytesUp(int64_t bytes);

// BBSTAGFL. and the node number, in the DISPDIR directory.
std::string BbsTagFilePath(int node);

// The orderly end of a call: TAGLIST.RA and BBSTAGFL.node written (each in one step) or
// deleted when the list is empty, the remaining time into EXITINFO.BBS, USERDOES.node
// deleted, the end screen. A TAGLIST.RA that cannot be written ends the program with the
// write-failure code before anything else is changed. Returns; the caller ends the program.
void HandBack();

}  // namespace host
