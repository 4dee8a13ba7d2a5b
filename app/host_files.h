// Reading the host's record files at start-up.
#pragma once

#include <string>

#include "util/binary.h"

namespace app {

// Locates a host file in the current directory, then in HostDirectory. Empty when it is
// in neither.
std::string LocateHostFile(const std::string& name);

// Opens a file of records of the given size and reads its first record. False when the
// file does not open; a record that cannot be read ends the program with the read-failure
// exit code, touching nothing.
bool ReadFirstRecord(const std::string& path, size_t recordSize, util::Bytes& record);

}  // namespace app
