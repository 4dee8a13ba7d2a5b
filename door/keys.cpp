#include "door/keys.h"

#include "comms/port.h"
#include "door/call.h"
#include "door/sysop_keys.h"
#include "door/terminal.h"
#include "platform/keyboard.h"
#include "util/text.h"

namespace door {

KeyState Keys;

uint8_t GetKey() {
    for (;;) {
        if (!Keys.StuffedKeys.empty()) {
            auto key = static_cast<uint8_t>(Keys.StuffedKeys.front());
            Keys.StuffedKeys.erase(0, 1);
            return key;
        }
        while (!InputWaiting()) ReleaseTimeSlice();
        // Local keys are served before the caller's.
        if (platform::keyboard::KeyPressed()) {
            uint8_t key = platform::keyboard::ReadKey();
            if (key != 0) return key;
            uint8_t scan = platform::keyboard::ReadKey();
            if (CarryOutSysopKey(scan)) continue;
            StuffKeys(std::string(1, static_cast<char>(scan)));
            return 0;
        }
        if (!Terminal.LocalMode && comms::CharWaiting()) return comms::ReceiveChar();
    }
}

void FlushInput() {
    if (!Terminal.LocalMode) comms::PurgeInput();
    platform::keyboard::Flush();
    Keys.StuffedKeys.clear();
}

void StuffKeys(const std::string& keys) {
    Keys.StuffedKeys = util::Cut(Keys.StuffedKeys + keys);
}

}  // namespace door
