// Reading the host's record files at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dosfs.h"
#include "util/binary.h"

namespace host {

// Locates a host file in the current directory, then in HostDirectory. Empty when it is
// in neither.
std::string LocateHostFile(const std::string& name);

// Opens a file of records of the given size and reads its first record. False when the
// file does not open; a record that cannot be read ends the program with the read-failure
// exit code, touching nothing.
bool ReadFirstRecord(const std::string& path, size_t recordSize, util::Bytes& record);

// Reads record k (from 0) of an open record file. False when the file ends before it; a
// record cut short by the end of the file, or a read error, ends the program with the
// read-failure exit code.
bool ReadRecordAt(platform::dosfs::RecordFile& file, const std::string& path, int64_t k,
                  util::Bytes& record);

// Hands every whole record of an open record file, from the first, with its index (from 0)
// to visit, reading many records at a time. A part record at the end of the file is no
// record; a read error ends the program with the read-failure exit code.
void ReadEveryRecord(platform::dosfs::RecordFile& file, const std::string& path,
                     const std::function<void(const util::Bytes&, size_t)>& visit);

}  // namespace host
