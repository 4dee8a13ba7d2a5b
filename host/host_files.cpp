/*
 * Finds the host's files and reads fixed-size records from them, either one at a time or all in
 * order. A file that does not open, or a record past the end, gives false. A failed read of a
 * record that should exist goes to ShowError with the read-failure code.
 */
#include "host/host_files.h"

#include <algorithm>
#include <vector>

#include "host/exit_codes.h"
#include "host/show_error.h"
#include "host/start_options.h"
#include "platform/dosfs.h"
#include "util/locate.h"

namespace host {

std::string LocateHostFile(const std::string& name) {
    // The name and the places to look go to LocateFile as one string; on success, that string is
    // returned as LocateFile left it.
    std::string spec = name + ";.;" + Options.HostDirectory;
    return util::LocateFile(spec) ? spec : std::string();
}

bool ReadFirstRecord(const std::string& path, size_t recordSize, util::Bytes& record) {
    platform::dosfs::RecordFile file;
    if (!platform::dosfs::OpenRecordFile(file, path, recordSize)) return false;
    if (!platform::dosfs::ReadRecord(file, 0, record))
        ShowError("Cannot read " + path, kExitReadFailure);
    return true;
}

namespace {
constexpr size_t kRecordBlockBytes = 64 * 1024;
}

bool ReadRecordAt(platform::dosfs::RecordFile& file, const std::string& path, int64_t k,
                  util::Bytes& record) {
    int64_t size = platform::dosfs::Size(file.file);
    int64_t recordSize = static_cast<int64_t>(file.recordSize);
    // Beyond the end is no record; a record begun but cut short is a read failure.
    if (k < 0 || size < 0 || recordSize == 0 || k >= INT64_MAX / recordSize ||
        k * recordSize >= size)
        return false;
    if (!platform::dosfs::ReadRecord(file, k, record))
        ShowError("Cannot read " + path, kExitReadFailure);
    return true;
}

void ReadEveryRecord(platform::dosfs::RecordFile& file, const std::string& path,
                     const std::function<void(const util::Bytes&, size_t)>& visit) {
    size_t recordSize = file.recordSize;
    if (recordSize == 0 || !platform::dosfs::Seek(file.file, 0)) return;
    size_t perBlock = std::max<size_t>(1, kRecordBlockBytes / recordSize);
    // A small file (most group and limit files) needs no block larger than itself.
    int64_t fileSize = platform::dosfs::Size(file.file);
    if (fileSize >= 0)
        perBlock = std::min(perBlock, static_cast<size_t>(fileSize) / recordSize + 1);
    std::vector<uint8_t> block(perBlock * recordSize);
    util::Bytes record(recordSize);
    size_t index = 0;
    size_t kept = 0;  // bytes of a record that the last read ended in
    for (;;) {
        int64_t n = platform::dosfs::Read(file.file, block.data() + kept, block.size() - kept);
        if (n < 0) ShowError("Cannot read " + path, kExitReadFailure);
        size_t have = kept + static_cast<size_t>(n);
        size_t whole = have / recordSize;
        for (size_t i = 0; i < whole; ++i) {
            std::copy(block.begin() + static_cast<std::ptrdiff_t>(i * recordSize),
                      block.begin() + static_cast<std::ptrdiff_t>((i + 1) * recordSize),
                      record.begin());
            // Every call gets the same buffer refilled, so a visitor that keeps a record must copy
            // it.
            visit(record, index++);
        }
        kept = have - whole * recordSize;
        if (n == 0) return;
        std::copy(block.begin() + static_cast<std::ptrdiff_t>(whole * recordSize),
                  block.begin() + static_cast<std::ptrdiff_t>(have), block.begin());
    }
}

}  // namespace host
