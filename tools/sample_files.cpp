#include "tools/sample_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

namespace genbbs {
namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr uint16_t kStoredVersion = 10;  // 1.0: stored members
constexpr uint16_t kMadeOnDos = 20;      // 2.0 on MS-DOS, as the board's uploads were
constexpr uint32_t kArchiveBit = 0x20;
constexpr size_t kMaxComment = 0xFFFF;

void Put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The CRC of a run of zeros, doubled up bit by bit: a program member of megabytes costs
// a few steps instead of a pass over every byte.
uint32_t ZeroCrc(int64_t count) {
    const Bytef zero = 0;
    uLong result = crc32(0, Z_NULL, 0);
    uLong block = crc32(0, &zero, 1);
    z_off_t blockLength = 1;
    for (; count > 0; count >>= 1) {
        if (count & 1) result = crc32_combine(result, block, blockLength);
        block = crc32_combine(block, block, blockLength);
        blockLength *= 2;
    }
    return static_cast<uint32_t>(result);
}

struct Member {
    std::string name;
    std::string data;   // the bytes, or empty for zeros
    int64_t zeros = 0;  // the number of zero bytes when data is empty
    bool text = false;
    uint32_t crc = 0;
    uint32_t offset = 0;  // of its local header
    int64_t Size() const { return data.empty() ? zeros : static_cast<int64_t>(data.size()); }
};

// Local header and central directory entry share these fields.
void PutCommon(std::string& out, const Member& m, uint32_t dosTime) {
    Put16(out, kStoredVersion);
    Put16(out, 0);  // flags
    Put16(out, 0);  // method: stored
    Put16(out, dosTime & 0xFFFF);
    Put16(out, dosTime >> 16);
    Put32(out, m.crc);
    Put32(out, static_cast<uint32_t>(m.Size()));
    Put32(out, static_cast<uint32_t>(m.Size()));
    Put16(out, static_cast<uint32_t>(m.name.size()));
    Put16(out, 0);  // extra field
}

int64_t Overhead(const std::vector<Member>& members) {
    int64_t bytes = kEndSize;
    for (const Member& m : members)
        bytes += kLocalSize + kCentralSize + 2 * static_cast<int64_t>(m.name.size());
    return bytes;
}

std::string BaseName(const std::string& name) {
    return name.substr(0, name.find('.'));
}

std::string Extension(const std::string& name) {
    size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string DescriptionText(const ListedFile& file) {
    std::string text;
    for (const std::string& line : file.description) text += line + "\r\n";
    return text;
}

// Writes head at the start and tail at the end of a file of the given size; what lies
// between is a hole, read as zeros.
bool WriteSparse(const std::string& path, const std::string& head, const std::string& tail,
                 int64_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ftruncate(fd, size) == 0;
    if (ok && !head.empty())
        ok = pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
    if (ok && !tail.empty())
        ok = pwrite(fd, tail.data(), tail.size(), size - static_cast<int64_t>(tail.size())) ==
             static_cast<ssize_t>(tail.size());
    int error = errno;
    if (close(fd) != 0 && ok) return false;
    errno = error;
    return ok;
}

// A ZIP archive of exactly the listed size: FILE_ID.DIZ and the program when both fit,
// the program alone when only it fits, an empty archive whose comment fills the size
// when not even that fits. Below the size of an empty archive the upload was cut short:
// zeros.
bool WriteZip(const std::string& path, const ListedFile& file) {
    if (file.size < static_cast<int64_t>(kEndSize)) return WriteSparse(path, "", "", file.size);
    Member diz{"FILE_ID.DIZ", DescriptionText(file), 0, true};
    Member program{BaseName(file.name) + ".EXE", "", 0, false};
    std::vector<Member> members;
    if (!diz.data.empty() && Overhead({diz, program}) + diz.Size() <= file.size)
        members = {diz, program};
    else if (Overhead({program}) <= file.size)
        members = {program};
    int64_t used = Overhead(members);
    for (const Member& m : members) used += m.data.size();
    std::string comment;
    if (members.empty()) {
        comment = file.description.empty() ? file.name : file.description.front();
        comment.resize(std::min<size_t>(static_cast<size_t>(file.size) - kEndSize, kMaxComment),
                       ' ');
    } else {
        members.back().zeros = file.size - used;
    }

    std::string head;
    for (Member& m : members) {
        m.crc = m.data.empty()
                    ? ZeroCrc(m.zeros)
                    : static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(m.data.data()),
                                                  static_cast<uInt>(m.data.size())));
        m.offset = static_cast<uint32_t>(head.size());
        Put32(head, kLocalHeader);
        PutCommon(head, m, file.dosTime);
        head += m.name;
        head += m.data;  // the zeros of the last member follow as a hole
    }
    int64_t directoryStart = static_cast<int64_t>(head.size());
    if (!members.empty()) directoryStart += members.back().zeros;
    std::string tail;
    for (const Member& m : members) {
        Put32(tail, kCentralHeader);
        Put16(tail, kMadeOnDos);
        PutCommon(tail, m, file.dosTime);
        Put16(tail, 0);  // comment
        Put16(tail, 0);  // disk
        Put16(tail, m.text ? 1 : 0);
        Put32(tail, kArchiveBit);
        Put32(tail, m.offset);
        tail += m.name;
    }
    uint32_t directorySize = static_cast<uint32_t>(tail.size());
    Put32(tail, kEndOfDirectory);
    Put16(tail, 0);
    Put16(tail, 0);
    Put16(tail, static_cast<uint32_t>(members.size()));
    Put16(tail, static_cast<uint32_t>(members.size()));
    Put32(tail, directorySize);
    Put32(tail, static_cast<uint32_t>(directoryStart));
    Put16(tail, static_cast<uint32_t>(comment.size()));
    tail += comment;
    return WriteSparse(path, head, tail, file.size);
}

// A text file begins with its description; the rest of its size is zeros, so that a
// board of many megabytes of text takes no room.
bool WriteOther(const std::string& path, const ListedFile& file) {
    std::string head;
    if (Extension(file.name) == "TXT") {
        head = DescriptionText(file);
        if (static_cast<int64_t>(head.size()) > file.size)
            head.resize(static_cast<size_t>(file.size));
    }
    return WriteSparse(path, head, "", file.size);
}

bool SetDate(const std::string& path, uint32_t dosTime) {
    std::tm tm{};
    uint32_t date = dosTime >> 16;
    tm.tm_year = static_cast<int>((date >> 9) + 80);
    tm.tm_mon = static_cast<int>(((date >> 5) & 0x0F) - 1);
    tm.tm_mday = static_cast<int>(date & 0x1F);
    tm.tm_hour = static_cast<int>((dosTime >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((dosTime >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>((dosTime & 0x1F) * 2);
    tm.tm_isdst = -1;
    std::time_t when = std::mktime(&tm);
    timespec times[2] = {{when, 0}, {when, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace

bool WriteListedFile(const std::string& dir, const ListedFile& file) {
    std::string path = dir + "/" + file.name;
    bool written = Extension(file.name) == "ZIP" ? WriteZip(path, file) : WriteOther(path, file);
    return written && SetDate(path, file.dosTime);
}

}  // namespace genbbs
