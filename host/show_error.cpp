/*
 * Reports a problem to the sysop locally, with screen text, SysopMessage, a tone and a pause; ends
 * the program unless the exit code is 0.
 */
#include "host/show_error.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/screen.h"
#include "util/colours.h"

namespace host {

void ShowError(std::string_view text, int exitCode) {
    util::SetLocalColours(12, 0);
    platform::screen::Write(std::string(text));
    platform::screen::Write("\r\n");
    platform::console::SysopMessage(text);
    util::Tone(1500, 150);
    platform::clock::Delay(2500);
    if (exitCode != 0) platform::exitpath::EndProgram(exitCode);
}

}  // namespace host
