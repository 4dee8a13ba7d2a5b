// The program's start-up sequence and its end.
#pragma once

#include <string>
#include <vector>

#include "util/binary.h"

namespace app {

// Records read at start-up and kept until the end.
struct HostRecords {
    util::Bytes ConfigRa;      // first record of CONFIG.RA
    util::Bytes ExitInfo;      // the record of EXITINFO.BBS
    std::string ExitInfoPath;  // where it was read, and is written back
};
extern HostRecords Host;

// Runs the start-up steps in their order; start-up errors end the program.
void RunStartUp(const std::vector<std::string>& args);

}  // namespace app
