/*
 * Installs the signal handlers, then sizes the local screen to the console's probable row count.
 */
#include "platform/platform.h"

#include "platform/console.h"
#include "platform/exit.h"
#include "platform/screen.h"

namespace platform {

void Init() {
    exitpath::InstallSignalHandlers();
    screen::Init(console::ProbableRows());
}

}  // namespace platform
