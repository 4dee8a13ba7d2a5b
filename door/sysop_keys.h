// The sysop's keys on the local keyboard, which act inside GetKey whatever the program is
// doing.
#pragma once

#include <cstdint>
#include <string>

namespace door {

// Carries out the sysop key of this scan code. True when it was one and its action
// returned (shell, snoop); kick-out and hang-up end the program. False for any other key.
bool CarryOutSysopKey(uint8_t scan);

// The name of a key of the local keyboard by its scan code ("Alt-S", "F5").
std::string KeyName(uint8_t scan);

}  // namespace door
