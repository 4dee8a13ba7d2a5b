#include "filebase/database.h"

#include <algorithm>
#include <cstring>

#include "exec/arena.h"
#include "filebase/areas.h"
#include "host/start_options.h"
#include "util/text.h"

namespace filebase {

namespace {

constexpr size_t kHeaderRecordsPerRead = 128;
// Most areas' descriptions fit one window, so a search reads each description file in a
// few calls.
constexpr size_t kDescriptionWindow = 64 * 1024;
constexpr size_t kMaxLine = 255;

// Offsets of the header record.
constexpr size_t kName = 0;
constexpr size_t kSize = 13;
constexpr size_t kUploader = 21;
constexpr size_t kSecondDate = 57;
constexpr size_t kFileDate = 61;
constexpr size_t kDownloads = 69;
constexpr size_t kAttributes = 71;
constexpr size_t kPassword = 72;
constexpr size_t kKeywords = 88;
constexpr size_t kKeywordStep = 16;
constexpr size_t kCost = 168;
constexpr size_t kDescriptionOffset = 170;

// Fills the window so that it starts at the offset; false at the end of the file or on an
// error.
bool FillWindow(DescriptionFile& file, int64_t offset) {
    if (file.Window.size() != kDescriptionWindow) file.Window.resize(kDescriptionWindow);
    file.WindowStart = offset;
    file.WindowLength = 0;
    file.Seen = DescriptionFile::Learned{};
    int64_t n = platform::dosfs::ReadAt(file.File, file.Window.data(), file.Window.size(), offset);
    if (n <= 0) return false;
    file.WindowLength = static_cast<size_t>(n);
    return true;
}

void EndLine(std::vector<std::string>& lines, std::string& line) {
    if (util::IsBlank(line)) line.assign(1, ' ');
    lines.push_back(std::move(line));
    line = std::string();
    line.reserve(80);
}

}  // namespace

FileRecord DecodeFileRecord(const util::Bytes& record) {
    FileRecord r;
    r.Name = util::GetCounted(record, kName, 12);
    r.Size = util::GetS32(record, kSize);
    r.Uploader = util::GetCounted(record, kUploader, 35);
    r.SecondDate = util::GetU32(record, kSecondDate);
    r.FileDate = util::GetU32(record, kFileDate);
    r.Downloads = util::GetU16(record, kDownloads);
    r.Attributes = util::GetU8(record, kAttributes);
    r.Password = util::GetCounted(record, kPassword, 15);
    for (size_t i = 0; i < r.Keywords.size(); ++i)
        r.Keywords[i] = util::GetCounted(record, kKeywords + i * kKeywordStep, 15);
    r.Cost = util::GetU16(record, kCost);
    r.DescriptionOffset = util::GetS32(record, kDescriptionOffset);
    return r;
}

FileEntry MakeFileEntry(const FileRecord& record, uint16_t areaIndex, bool isNew,
                        bool firstOfArea) {
    FileEntry entry;
    entry.Record = record;
    entry.IsNew = isNew;
    entry.AreaIndex = areaIndex;
    entry.FirstOfArea = firstOfArea;
    entry.IsComment = record.Name.empty();
    return entry;
}

std::string FileDatabaseName(uint16_t areaNumber) {
    return "FDB" + std::to_string(areaNumber);
}

std::string HeaderFilePath(const std::string& fileBaseDirectory, uint16_t areaNumber) {
    char sep = util::SeparatorFor(fileBaseDirectory);
    return fileBaseDirectory + "HDR" + sep + FileDatabaseName(areaNumber) + ".HDR";
}

std::string DescriptionFilePath(const std::string& fileBaseDirectory, uint16_t areaNumber) {
    char sep = util::SeparatorFor(fileBaseDirectory);
    return fileBaseDirectory + "TXT" + sep + FileDatabaseName(areaNumber) + ".TXT";
}

void OpenDatabaseDirectories(DatabaseDirectories& dirs, const std::string& fileBaseDirectory) {
    char sep = util::SeparatorFor(fileBaseDirectory);
    platform::dosfs::OpenDirectory(dirs.Headers, fileBaseDirectory + "HDR" + sep);
    platform::dosfs::OpenDirectory(dirs.Descriptions, fileBaseDirectory + "TXT" + sep);
}

void CloseDatabaseDirectories(DatabaseDirectories& dirs) {
    platform::dosfs::CloseDirectory(dirs.Headers);
    platform::dosfs::CloseDirectory(dirs.Descriptions);
}

bool OpenHeaderFile(HeaderFile& file, const std::string& fileBaseDirectory, uint16_t areaNumber) {
    file.Pos = file.End = 0;
    file.AtEnd = false;
    return platform::dosfs::OpenRead(file.File, HeaderFilePath(fileBaseDirectory, areaNumber));
}

bool OpenHeaderFile(HeaderFile& file, const DatabaseDirectories& dirs, uint16_t areaNumber) {
    file.Pos = file.End = 0;
    file.AtEnd = false;
    return platform::dosfs::OpenReadIn(file.File, dirs.Headers,
                                       FileDatabaseName(areaNumber) + ".HDR");
}

bool NextFileRecord(HeaderFile& file, util::Bytes& record) {
    if (file.End - file.Pos < kFileRecordSize) {
        if (file.AtEnd) return false;
        // Keep the piece of a record that the last read ended in.
        size_t rest = file.End - file.Pos;
        if (file.Buffer.size() != kHeaderRecordsPerRead * kFileRecordSize)
            file.Buffer.resize(kHeaderRecordsPerRead * kFileRecordSize);
        std::copy(file.Buffer.begin() + static_cast<std::ptrdiff_t>(file.Pos),
                  file.Buffer.begin() + static_cast<std::ptrdiff_t>(file.End), file.Buffer.begin());
        file.Pos = 0;
        file.End = rest;
        int64_t n =
            platform::dosfs::Read(file.File, file.Buffer.data() + rest, file.Buffer.size() - rest);
        if (n <= 0 || static_cast<size_t>(n) < file.Buffer.size() - rest) file.AtEnd = true;
        if (n > 0) file.End += static_cast<size_t>(n);
        if (file.End < kFileRecordSize) return false;
    }
    record.assign(file.Buffer.begin() + static_cast<std::ptrdiff_t>(file.Pos),
                  file.Buffer.begin() + static_cast<std::ptrdiff_t>(file.Pos + kFileRecordSize));
    file.Pos += kFileRecordSize;
    return true;
}

bool OpenDescriptionFile(DescriptionFile& file, const std::string& fileBaseDirectory,
                         uint16_t areaNumber) {
    return OpenDescriptionFileAt(file, DescriptionFilePath(fileBaseDirectory, areaNumber));
}

bool OpenDescriptionFile(DescriptionFile& file, const DatabaseDirectories& dirs,
                         uint16_t areaNumber) {
    file.WindowStart = 0;
    file.WindowLength = 0;
    return platform::dosfs::OpenReadIn(file.File, dirs.Descriptions,
                                       FileDatabaseName(areaNumber) + ".TXT");
}

bool OpenDescriptionFileAt(DescriptionFile& file, const std::string& path) {
    file.WindowStart = 0;
    file.WindowLength = 0;
    return platform::dosfs::OpenRead(file.File, path);
}

void CloseDescriptionFile(DescriptionFile& file) {
    platform::dosfs::Close(file.File);
    file.WindowLength = 0;
}

DescriptionText ReadDescriptionLines(DescriptionFile& file, int64_t offset) {
    DescriptionText text;
    if (offset < 0) return text;
    std::string line;
    int64_t pos = offset;
    for (;;) {
        if (pos < file.WindowStart ||
            pos >= file.WindowStart + static_cast<int64_t>(file.WindowLength)) {
            if (!FillWindow(file, pos)) break;
        }
        const uint8_t* data = file.Window.data();
        size_t i = static_cast<size_t>(pos - file.WindowStart);
        size_t end = file.WindowLength;
        for (; i < end; ++i) {
            uint8_t b = data[i];
            if (b >= 28) {
                // Take the whole run of text bytes at once: descriptions are mostly text.
                size_t run = i + 1;
                while (run < end && data[run] >= 28) ++run;
                size_t room = kMaxLine - std::min(kMaxLine, line.size());
                line.append(reinterpret_cast<const char*>(data + i), std::min(room, run - i));
                i = run - 1;
            } else if (b == 10) {
                EndLine(text.Lines, line);
            } else if (b == 0) {
                EndLine(text.Lines, line);
                text.BytesExamined = file.WindowStart + static_cast<int64_t>(i) - offset + 1;
                return text;
            }
        }
        pos = file.WindowStart + static_cast<int64_t>(end);
    }
    // The end of the file: a line without its end is not part of the text.
    text.BytesExamined = pos - offset;
    return text;
}

namespace {

// Whether the text starts at p, reading the bytes as the lines are read (control bytes
// left out, a line feed as the blank that joins two lines), letters in upper case. The
// 255-character cut of a line is not applied: that only ever takes matches away.
bool TextAt(const uint8_t* p, const uint8_t* end, std::string_view upperText) {
    for (size_t k = 0; k < upperText.size(); ++p) {
        if (p >= end) return false;
        uint8_t b = *p;
        if (b < 28) {
            if (b != 10) continue;
            b = ' ';
        }
        if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 32);
        if (b != static_cast<uint8_t>(upperText[k++])) return false;
    }
    return true;
}

const uint8_t* Find(const uint8_t* from, const uint8_t* end, uint8_t c) {
    return static_cast<const uint8_t*>(std::memchr(from, c, static_cast<size_t>(end - from)));
}

// The first place at or after `from` in the window where the byte stands, or the window's
// end; searched as far as the window goes and remembered in `seen`.
const uint8_t* NextInWindow(const DescriptionFile& file, DescriptionFile::ByteSeen& seen,
                            const uint8_t* from, uint8_t c) {
    const uint8_t* data = file.Window.data();
    size_t at = static_cast<size_t>(from - data);
    if (seen.Byte != c || at < seen.From || at > seen.At) {
        const uint8_t* end = data + file.WindowLength;
        const uint8_t* found = Find(from, end, c);
        seen.Byte = c;
        seen.From = at;
        seen.At = static_cast<size_t>((found ? found : end) - data);
    }
    return data + seen.At;
}

// Whether the text may start in [begin, end), a part of the window: the text's first
// character, in either case, marks every place where it may.
bool MayContainWithin(DescriptionFile& file, const uint8_t* begin, const uint8_t* end,
                      std::string_view upperText) {
    uint8_t up = static_cast<uint8_t>(upperText[0]);
    uint8_t low = up >= 'A' && up <= 'Z' ? static_cast<uint8_t>(up + 32) : up;
    DescriptionFile::ByteSeen* seen = file.Seen.Bytes;
    const uint8_t* nextUp = NextInWindow(file, seen[0], begin, up);
    const uint8_t* nextLow = low != up ? NextInWindow(file, seen[1], begin, low) : end;
    for (;;) {
        const uint8_t* at = std::min(nextUp, nextLow);
        if (at >= end) return false;
        if (TextAt(at, end, upperText)) return true;
        if (at == nextUp) nextUp = NextInWindow(file, seen[0], at + 1, up);
        if (at == nextLow) nextLow = NextInWindow(file, seen[1], at + 1, low);
    }
}

// The first place at or after begin where the text's first character stands, in either
// case, or the window's end.
const uint8_t* FirstLetter(DescriptionFile& file, const uint8_t* begin, const uint8_t* windowEnd,
                           std::string_view upperText) {
    uint8_t up = static_cast<uint8_t>(upperText[0]);
    uint8_t low = up >= 'A' && up <= 'Z' ? static_cast<uint8_t>(up + 32) : up;
    const uint8_t* first = NextInWindow(file, file.Seen.Bytes[0], begin, up);
    if (low != up) first = std::min(first, NextInWindow(file, file.Seen.Bytes[1], begin, low));
    return std::min(first, windowEnd);
}

// One past the last zero byte of the window; 0 when it has none.
size_t ZerosEnd(DescriptionFile& file) {
    if (file.Seen.ZerosEnd == SIZE_MAX) {
        const void* last = memrchr(file.Window.data(), 0, file.WindowLength);
        file.Seen.ZerosEnd =
            last ? static_cast<size_t>(static_cast<const uint8_t*>(last) - file.Window.data()) + 1
                 : 0;
    }
    return file.Seen.ZerosEnd;
}

// Where the description that holds the place starts: after the last zero byte before it (or
// at the window's start).
const uint8_t* DescriptionStart(DescriptionFile& file, const uint8_t* at) {
    const uint8_t* data = file.Window.data();
    size_t index = static_cast<size_t>(at - data);
    if (file.Seen.StartFor != index) {
        const void* zero = memrchr(data, 0, index);
        file.Seen.StartFor = index;
        file.Seen.StartAt =
            zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) + 1 : 0;
    }
    return data + file.Seen.StartAt;
}

}  // namespace

bool DescriptionMayContain(DescriptionFile& file, int64_t offset, std::string_view upperText) {
    if (offset < 0) return false;
    if (upperText.empty()) return true;
    // A description that ends within the window read already is searched where it lies.
    bool inWindow = offset >= file.WindowStart &&
                    offset < file.WindowStart + static_cast<int64_t>(file.WindowLength);
    if (!inWindow) inWindow = FillWindow(file, offset);
    if (upperText[0] != ' ' && inWindow) {
        const uint8_t* data = file.Window.data();
        const uint8_t* begin = data + (offset - file.WindowStart);
        const uint8_t* windowEnd = data + file.WindowLength;
        const uint8_t* first = FirstLetter(file, begin, windowEnd, upperText);
        if (first == windowEnd) {
            // No place for the text in the rest of the window: none in the description when
            // it ends within the window.
            if (ZerosEnd(file) > static_cast<size_t>(begin - data)) return false;
        } else if (DescriptionStart(file, first) > begin) {
            return false;  // the description ends before it
        } else if (const uint8_t* zero = Find(first, windowEnd, 0)) {
            return MayContainWithin(file, first, zero, upperText);
        }
    }
    // Else from its lines, joined by blanks: whatever two neighbouring lines hold, this
    // holds too.
    std::string text;
    for (const std::string& line : ReadDescriptionLines(file, offset).Lines) {
        text += util::UpperCased(line);
        text += ' ';
    }
    return text.find(upperText) != std::string::npos;
}

void LoadDescription(FileEntry& entry) {
    exec::ArenaScope inArena;
    if (entry.AreaIndex < AreaLists.Areas.size()) AreaLists.Current = AreaAt(entry.AreaIndex);
    DescriptionFile file;
    if (!OpenDescriptionFile(file, host::Options.FileBaseDirectory, AreaLists.Current.AreaNumber)) {
        entry.Lines.emplace();
        entry.LineCount = 0;
        return;
    }
    DescriptionText text = ReadDescriptionLines(file, entry.Record.DescriptionOffset);
    CloseDescriptionFile(file);
    // A text whose first byte is its zero is no description at all.
    if (text.Lines.size() > 1 || text.BytesExamined > 1) {
        entry.LineCount = static_cast<int16_t>(std::min<size_t>(text.Lines.size(), INT16_MAX));
        if (text.Lines.size() > static_cast<size_t>(entry.LineCount))
            text.Lines.resize(static_cast<size_t>(entry.LineCount));
        entry.Lines = std::move(text.Lines);
    } else {
        entry.LineCount = 0;
        entry.Lines.reset();
    }
}

void DropDescription(FileEntry& entry) {
    entry.Lines.reset();
}

}  // namespace filebase
