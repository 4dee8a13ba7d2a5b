/*
 * Finds host files in the current directory or the host directory, and reads the first fixed-size
 * record of a record file.
 */
#include "app/host_files.h"

#include "app/exit_codes.h"
#include "app/show_error.h"
#include "app/start_options.h"
#include "platform/dosfs.h"
#include "util/locate.h"

namespace app {

std::string LocateHostFile(const std::string& name) {
    // Semicolons separate the name from the places to look, in their order.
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

}  // namespace app
