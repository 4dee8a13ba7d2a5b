// Files as DOS sees them, on a POSIX file system.
//
// Paths come from host records and settings written on DOS ("C:\BBS\FILES\") or from a
// Linux sysop ("/srv/bbs/files/"). "\" and "/" are both separators. A drive letter maps
// to the host directory named by ZOVUVARA_DRIVE_<letter>; an unmapped drive is not found.
// A path that starts with "\" and has no drive lies on the current drive: the mapped
// drive whose directory holds the current directory, or the file system root when no
// mapped drive does. A path that starts with "/" is a POSIX path. Every component is
// matched case-insensitively (ASCII letters) against the names on disk, an exact match
// first; a new file keeps the case it was given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dosfs {

// DOS file attribute bits.
enum : uint8_t {
    kReadOnly = 0x01,
    kHidden = 0x02,
    kSystem = 0x04,
    kVolumeId = 0x08,
    kDirectory = 0x10,
    kArchive = 0x20,
    kAnyFile = 0x3F,
};

// Host path of an existing file or directory, or nothing when any component is missing
// or the drive is not mapped.
std::optional<std::string> MapExisting(std::string_view path);

// Host path at which a file of this name is created: the directories must exist; an
// existing entry of the same name in another letter case is reused, else the last
// component keeps the case given.
std::optional<std::string> MapForCreate(std::string_view path);

// The host path that a path names, whether or not it exists: the components that exist
// are matched as MapExisting matches them, the first missing one and all after it are
// kept as written, joined with "/"; a path written with a trailing separator keeps one.
// For another program that is given a path: a missing file is named where it would be.
// Nothing when the drive is not mapped.
std::optional<std::string> HostPath(std::string_view path);

// Drive letter of the current drive ('C'), or 0 when the current directory lies on no
// mapped drive.
char CurrentDrive();

struct DirEntry {
    std::string name;      // as stored on disk
    std::string hostPath;  // full host path
    uint8_t attr = 0;      // DOS attribute bits
    int64_t size = 0;
    uint32_t dosTime = 0;  // DOS packed date (high word) and time (low word)
};

// DOS directory search: the entries matching the pattern ("?" and "*" allowed in the last
// component, "*.*" matches every name) whose attributes pass DOS's rules for the search
// attribute: ordinary files always; hidden, system and directory entries only when the
// search attribute holds that bit; the volume label never. Sorted by name.
std::vector<DirEntry> FindFiles(std::string_view pattern, uint8_t searchAttr);
std::optional<DirEntry> FindFirst(std::string_view pattern, uint8_t searchAttr);

// DOS attributes of an existing entry: directory from the file system, hidden and system
// from the extended attribute user.DOSATTRIB (as Samba keeps it), read-only when the
// file's owner may not write it. Nothing when the entry does not exist.
std::optional<uint8_t> GetAttributes(std::string_view path);
// Stores hidden, system and archive in user.DOSATTRIB where the file system allows it.
// False when the file does not exist.
bool SetAttributes(std::string_view path, uint8_t attr);

// Free bytes on a drive (letter 'A' to 'Z', or 0 for the current drive); -1 for a drive
// that is not mapped.
int64_t DiskFree(char drive);

bool Delete(std::string_view path);

// How record files are opened by OpenRecordFile: shared reading (other nodes read the
// same host files at the same time) or ordinary read/write.
enum class RecordMode { ReadShared, ReadWrite };
void SetRecordMode(RecordMode mode);
RecordMode GetRecordMode();

// An open file. Plain byte access; closed by Close or when it goes out of scope.
struct File {
    int fd = -1;
    std::string hostPath;
    // A memory file's bytes (PutMemoryFile) and the position in them; fd is then -1.
    std::shared_ptr<const std::string> memory;
    int64_t memoryPos = 0;
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();
};
bool OpenRead(File& file, std::string_view path);

// A directory looked up once for many opens of the files in it (a scan opens two files in
// each of hundreds of areas). It is held by descriptor, for one operation at most; every
// name is still looked up afresh in it, so a file created, renamed or removed meanwhile is
// found or missed as OpenRead finds or misses it.
struct Directory {
    int fd = -1;
    std::string path;      // as given, with its trailing separator
    std::string hostPath;  // where it was found
    Directory() = default;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory();
};
// Looks the directory up (path ends with a separator). When it is not there, opens through
// it still work: they look the whole path up.
bool OpenDirectory(Directory& dir, std::string_view path);
void CloseDirectory(Directory& dir);
// OpenRead of the directory's path followed by the name, looking up only the name.
bool OpenReadIn(File& file, const Directory& dir, std::string_view name);
bool OpenReadWrite(File& file, std::string_view path);
// Creates or truncates (DOS "create"), read/write.
bool Create(File& file, std::string_view path);
// Opens for appending, creating the file when it is missing.
bool OpenAppend(File& file, std::string_view path);
// Bytes read or written, -1 on failure.
int64_t Read(File& file, void* buffer, size_t count);
int64_t Write(File& file, const void* buffer, size_t count);
bool Seek(File& file, int64_t offset);
// Bytes read from the offset on, -1 on failure; the file position stays where it was.
int64_t ReadAt(File& file, void* buffer, size_t count, int64_t offset);
int64_t Size(File& file);
// Makes the written data durable (fsync).
bool Flush(File& file);
void Close(File& file);

// A file of fixed-size records, opened in the current record mode.
struct RecordFile {
    File file;
    size_t recordSize = 0;
};
bool OpenRecordFile(RecordFile& rf, std::string_view path, size_t recordSize);
bool CreateRecordFile(RecordFile& rf, std::string_view path, size_t recordSize);
// Number of whole records in the file.
int64_t RecordCount(RecordFile& rf);
// Reads record k (from 0) into out (resized to the record size). A record cut short by
// the end of the file is a read failure: false.
bool ReadRecord(RecordFile& rf, int64_t k, std::vector<uint8_t>& out);
// Reads the record at the current position; false at the end or on a short record.
bool ReadNextRecord(RecordFile& rf, std::vector<uint8_t>& out);
bool WriteRecord(RecordFile& rf, const std::vector<uint8_t>& record);

// A file written whole and then put in place of another in one step: the data go to a
// temporary file in the target's directory, which replaces the target only when it is
// completely written and flushed. A reader (the host, another node) therefore finds
// either the old file or the complete new one, never a cut or empty one.
struct Replacement {
    File file;               // the temporary file, open for writing
    std::string targetHost;  // host path of the file it replaces
    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    // A replacement never committed is abandoned: the target stays as it was.
    ~Replacement();
};
// Opens a new temporary file beside the file named by path (created or replaced; the
// directory must exist). It takes the target's permission bits, else those a new file
// would get. False when it cannot be created.
bool CreateReplacing(Replacement& rep, std::string_view path);
// Flushes and closes the temporary file and renames it over the target. False when any
// step fails; the temporary file is then removed and the target is unchanged.
bool CommitReplace(Replacement& rep);
// Closes and removes the temporary file; the target is unchanged.
void AbandonReplace(Replacement& rep);

// Memory files: whole files held in memory in place of files on disk, so that a reader
// can be fed a file's bytes without the disk (fuzzing and tests feed thousands a second).
// A memory file lies at a host path (absolute, no "." or ".." components, single "/")
// whose directory exists on disk. It is found, listed, located, opened, sized, read and
// deleted like a file on disk of that name, which it hides; it is an ordinary file of
// 1 January 1980. It cannot be written: writes fail, and creating or truncating it fails.
// Putting a file again replaces its bytes; a file already open keeps the bytes it had.
void PutMemoryFile(const std::string& hostPath, std::string_view bytes);
void RemoveMemoryFile(const std::string& hostPath);
void ClearMemoryFiles();

// A text file read line by line.
struct TextFile {
    File file;
    std::vector<char> buffer;
    size_t pos = 0;
    size_t end = 0;
    bool atEof = false;
};
bool OpenText(TextFile& tf, std::string_view path);
// Next line without its line end (CR LF or LF; a lone CR also ends a line), at most 255
// characters: the rest of a longer line is skipped. A Ctrl-Z (1Ah) ends the file, as DOS
// editors wrote it. False when no line is left.
bool ReadLine(TextFile& tf, std::string& line);

}  // namespace platform::dosfs
