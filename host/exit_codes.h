// Exit codes that tell the host how the call ended.
#pragma once

namespace host {

enum ExitCode : int {
    kExitNormal = 0,          // every ordinary end, also the idle cut and the sysop's keys
    kExitStartUpFailure = 1,  // a start-up error, or a port that cannot be opened
    kExitCarrierLost = 2,
    kExitReadFailure = 100,   // a record or file could not be read after it was opened
    kExitWriteFailure = 101,  // a file could not be created or written
};

}  // namespace host
