#include "door/keys.h"

#include "comms/port.h"
#include "door/call.h"
#include "door/sysop_keys.h"
#include "door/terminal.h"
#include "platform/keyboard.h"
#include "util/text.h"

namespace door {

KeyState Keys;

namespace {

// Returns the first character of a key and keeps the rest for the next calls.
uint8_t Begin(KeySource source, const std::string& key) {
    Keys.lastSource = source;
    // Iterators, not insert(0, key, 1): GCC 12's -O3 takes that for an overlapping copy.
    Keys.StuffedKeys.insert(Keys.StuffedKeys.begin(), key.begin() + 1, key.end());
    Keys.restLength = key.size() - 1;
    return static_cast<uint8_t>(key[0]);
}

}  // namespace

uint8_t GetKey() {
    for (;;) {
        if (!Keys.StuffedKeys.empty()) {
            auto key = static_cast<uint8_t>(Keys.StuffedKeys.front());
            Keys.StuffedKeys.erase(0, 1);
            if (Keys.restLength > 0)
                --Keys.restLength;
            else
                Keys.lastSource = KeySource::Program;
            return key;
        }
        while (!InputWaiting()) ReleaseTimeSlice();
        // Local keys are served before the caller's. Only the keyboard has extended keys,
        // and so the sysop's keys.
        if (platform::keyboard::KeyPressed()) {
            uint8_t key = platform::keyboard::ReadKey();
            if (key != 0) return Begin(KeySource::Local, std::string(1, static_cast<char>(key)));
            uint8_t scan = platform::keyboard::ReadKey();
            if (CarryOutSysopKey(scan)) continue;
            return Begin(KeySource::Local, std::string{'\0', static_cast<char>(scan)});
        }
        if (Terminal.LocalMode) continue;
        // What the caller sends is read into keys in one place, where no NUL survives.
        std::string key = ReadCallerKey();
        if (!key.empty()) return Begin(KeySource::Caller, key);
    }
}

bool KeyContinues() {
    if (Keys.restLength > 0) return true;
    return Keys.lastSource == KeySource::Program && !Keys.StuffedKeys.empty();
}

void DropRestOfKey() {
    Keys.StuffedKeys.erase(0, Keys.restLength);
    Keys.restLength = 0;
}

void FlushInput() {
    if (!Terminal.LocalMode) {
        // Whole keys: a sequence half there is waited for, or its tail would be keys.
        DropWaitingCallerKeys();
        comms::PurgeInput();
    }
    platform::keyboard::Flush();
    Keys.StuffedKeys.clear();
    Keys.restLength = 0;
}

void StuffKeys(const std::string& keys) {
    Keys.StuffedKeys = util::Cut(Keys.StuffedKeys + keys);
}

}  // namespace door
