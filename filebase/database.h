// The host's file database: per area a header file of 194-byte records (HDR\FDBn.HDR) and a
// long-description file (TXT\FDBn.TXT) under FileBaseDirectory; the browser's entries and
// the reading of long descriptions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs.h"
#include "util/binary.h"

namespace filebase {

constexpr size_t kFileRecordSize = 194;

// File attribute bits.
constexpr uint8_t kFileNeverListed = 0x23;  // bits 0, 1 and 5: skipped by every scan
constexpr uint8_t kFileFree = 0x04;
constexpr uint8_t kFileUnavailable = 0x08;
constexpr uint8_t kFileNoRatio = 0x40;

// One header record, with the fields the program reads (the rest is never written back).
struct FileRecord {
    std::string Name;  // up to 12 characters; empty for a comment record
    int32_t Size = 0;
    std::string Uploader;     // up to 35 characters
    uint32_t SecondDate = 0;  // packed DOS date and time; only for new-file tests
    uint32_t FileDate = 0;    // packed DOS date and time
    uint16_t Downloads = 0;
    uint8_t Attributes = 0;
    std::string Password;  // up to 15 characters; blank: none
    std::array<std::string, 5> Keywords;
    uint16_t Cost = 0;  // 0: the area's default cost
    int32_t DescriptionOffset = 0;
};
FileRecord DecodeFileRecord(const util::Bytes& record);

// The browser's item for one file or comment.
struct FileEntry {
    FileRecord Record;
    bool IsNew = false;
    // Description lines, in file order; absent until loaded and after a drop.
    std::optional<std::vector<std::string>> Lines;
    uint16_t AreaIndex = 0;  // position of its area in the area list
    int16_t LineCount = -1;  // -1: not loaded yet; 0: no long description
    uint8_t ScreenRow = 0;
    bool FirstOfArea = false;
    bool IsComment = false;
};
// A new entry for a record of the area at areaIndex.
FileEntry MakeFileEntry(const FileRecord& record, uint16_t areaIndex, bool isNew, bool firstOfArea);

// "FDB" and the area number.
std::string FileDatabaseName(uint16_t areaNumber);
// FileBaseDirectory + "HDR\" + name + ".HDR", and the same with TXT.
std::string HeaderFilePath(const std::string& fileBaseDirectory, uint16_t areaNumber);
std::string DescriptionFilePath(const std::string& fileBaseDirectory, uint16_t areaNumber);

// The database's two directories, looked up once and held while a scan opens the files of
// area after area; every file name is still looked up afresh.
struct DatabaseDirectories {
    platform::dosfs::Directory Headers;
    platform::dosfs::Directory Descriptions;
};
void OpenDatabaseDirectories(DatabaseDirectories& dirs, const std::string& fileBaseDirectory);
void CloseDatabaseDirectories(DatabaseDirectories& dirs);

// A header file read from first to last record, many records per read. A record cut
// short at the end of the file, and a read error, end the file.
struct HeaderFile {
    platform::dosfs::File File;
    std::vector<uint8_t> Buffer;
    size_t Pos = 0;
    size_t End = 0;
    bool AtEnd = false;
};
bool OpenHeaderFile(HeaderFile& file, const std::string& fileBaseDirectory, uint16_t areaNumber);
bool OpenHeaderFile(HeaderFile& file, const DatabaseDirectories& dirs, uint16_t areaNumber);
// The next record; false at the end.
bool NextFileRecord(HeaderFile& file, util::Bytes& record);

// An open long-description file. Reads are served from a large window of the file, so that
// the descriptions of one area, read one after the other by a search, cost few reads. Keep
// it open for one area at most: another node may add to the file meanwhile.
struct DescriptionFile {
    platform::dosfs::File File;
    std::vector<uint8_t> Window;
    int64_t WindowStart = 0;
    size_t WindowLength = 0;
    // What the keyword search learned of the window, forgotten when the window moves: it
    // passes over the descriptions that lack the keyword's first letter, most of them, in
    // a few long searches instead of one per description.
    struct ByteSeen {
        int Byte = -1;  // not in [From, At); stands at At (the window's end: nowhere)
        size_t From = 0;
        size_t At = 0;
    };
    struct Learned {
        ByteSeen Bytes[2];
        // One past the window's last zero byte (0: none; SIZE_MAX: not looked for yet).
        size_t ZerosEnd = SIZE_MAX;
        size_t StartFor = SIZE_MAX;  // a place, and where the description holding it starts
        size_t StartAt = 0;
    };
    Learned Seen;
};
bool OpenDescriptionFile(DescriptionFile& file, const std::string& fileBaseDirectory,
                         uint16_t areaNumber);
bool OpenDescriptionFile(DescriptionFile& file, const DatabaseDirectories& dirs,
                         uint16_t areaNumber);
bool OpenDescriptionFileAt(DescriptionFile& file, const std::string& path);
void CloseDescriptionFile(DescriptionFile& file);

struct DescriptionText {
    std::vector<std::string> Lines;
    // Bytes examined from the offset, the terminating zero included.
    int64_t BytesExamined = 0;
};
// The description at the offset: up to the first zero byte or the end of the file. A line
// feed ends a line; bytes below 28 (CR, tab, other control codes) are dropped; a line keeps
// at most 255 characters; an empty or all-blank line becomes one space; a last line ended
// by neither a line feed nor a zero is dropped. A read or seek error ends the text there.
DescriptionText ReadDescriptionLines(DescriptionFile& file, int64_t offset);

// A quick test for the keyword search: false only when no two neighbouring lines of the
// description at the offset, joined by a blank, can hold the upper-case text (letters
// compared in upper case). A description that lies within the part of the file read
// already is tested where it lies, without splitting it into lines.
bool DescriptionMayContain(DescriptionFile& file, int64_t offset, std::string_view upperText);

// Loads the entry's description from its area's description file; the area becomes the
// current area. A description whose first byte is the zero gives line count 0 and no lines
// (they are read again at the next load); a file that does not open gives an empty line
// list and line count 0, so that the entry still takes its one row.
void LoadDescription(FileEntry& entry);
// Drops the lines; the line count stays.
void DropDescription(FileEntry& entry);

}  // namespace filebase
