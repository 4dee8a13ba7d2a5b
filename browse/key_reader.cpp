#include "browse/key_reader.h"

#include "browse/colours.h"
#include "browse/status_line.h"
#include "door/call.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "host/config.h"
#include "host/exit_codes.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "platform/clock.h"
#include "platform/exit.h"
#include "platform/screen.h"

namespace browse {

KeyReaderState KeyReader;

namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr uint8_t kAvatarLead = 22;

// Scan codes of the local keyboard.
constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanEnd = 79;
constexpr uint8_t kScanPageUp = 73;
constexpr uint8_t kScanPageDown = 81;
constexpr uint8_t kScanF1 = 59;
constexpr uint8_t kScanAltF1 = 104;
constexpr uint8_t kScanAltF10 = 113;

bool PassedOn(uint8_t scan) {
    return scan == 31 || scan == 35 || scan == 36 || scan == 45 || scan == 46 ||
           (scan >= kScanAltF1 && scan <= kScanAltF10);
}

uint8_t UpCase(uint8_t key) {
    return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 32) : key;
}

// A message on the caller's bottom line in the STOP colours, with two bells.
void BottomLineMessage(uint8_t indent, const char* text) {
    Use(host::Config.Stop);
    door::MoveTo(1, static_cast<uint8_t>(host::CallerScreenLength()));
    door::WriteText(std::string(indent, ' ') + text + "\a\a");
    door::ClearToEol();
}

void WarnIdle() {
    // The caller goes on typing where the screen was, in its colours.
    uint8_t column = static_cast<uint8_t>(platform::screen::WhereX());
    uint8_t row = static_cast<uint8_t>(platform::screen::WhereY());
    uint8_t attribute = door::CurrentAttribute();
    BottomLineMessage(20, "You are about to be cut for inactivity!");
    platform::clock::Delay(1100);
    door::CurrentAttribute() = attribute;
    door::MoveTo(column, row);
}

int32_t IdleSeconds(int32_t now) {
    int32_t idle = now - host::Options.LastKeyTime;
    return idle < 0 ? idle + kSecondsPerDay : idle;
}

void EndIfIdle(int32_t now) {
    if (IdleSeconds(now) >= kIdleLimit) {
        host::HandBack();
        platform::exitpath::EndProgram(host::kExitNormal);
    }
}

void EndIfTimeIsUp(int32_t now) {
    if (host::Options.TimeLimitEnd - now < kTimeLimitMargin) {
        BottomLineMessage(14, "Less than 2 minutes remaining, returning to the BBS");
        host::HandBack();
        platform::clock::Delay(2500);
        platform::exitpath::EndProgram(host::kExitNormal);
    }
}

// The idle and time limits; ends the call when one is reached.
void CheckLimits() {
    int32_t now = door::SecondsOfDay();
    int32_t idle = IdleSeconds(now);
    EndIfIdle(now);
    // Each warning is given once, also when a pass of the loop skips its very second.
    if (KeyReader.warnedSince != host::Options.LastKeyTime) {
        KeyReader.warnedSince = host::Options.LastKeyTime;
        KeyReader.warningsGiven = 0;
    }
    int due = 0;
    for (int32_t at : kIdleWarnings)
        if (idle >= at) ++due;
    if (due > KeyReader.warningsGiven) {
        KeyReader.warningsGiven = due;
        WarnIdle();
    }
    EndIfTimeIsUp(now);
}

KeyCode CursorFromAnsi(uint8_t final) {
    switch (final) {
        case 'A':
            return kKeyUp;
        case 'B':
            return kKeyDown;
        case 'H':
            return kKeyHome;
        case 'K':
            return kKeyEnd;
        default:
            return kKeyNothing;
    }
}

KeyCode CursorFromAvatar(uint8_t code) {
    switch (code) {
        case 3:
            return kKeyUp;
        case 4:
            return kKeyDown;
        case 0:
            return kKeyHome;
        case 7:
            return kKeyEnd;
        default:
            return kKeyNothing;
    }
}

}  // namespace

void CheckLimitsWhileOutputStalls() {
    int32_t now = door::SecondsOfDay();
    EndIfIdle(now);
    EndIfTimeIsUp(now);
}

void WaitForKey(bool showStatus, bool keepTypeAhead) {
    if (!keepTypeAhead) door::FlushInput();
    for (;;) {
        door::ReleaseTimeSlice();
        if (showStatus) DrawStatusLine(false);
        CheckLimits();
        if (!door::InputWaiting()) continue;

        host::Options.LastKeyTime = door::SecondsOfDay();
        uint8_t first = UpCase(door::GetKey());
        // A sysop key (the shell) may have held GetKey for minutes: the key came now, and
        // the caller was not idle meanwhile.
        host::Options.LastKeyTime = door::SecondsOfDay();
        KeyCode key = first;
        // A 0 comes only from the sysop's keyboard, its scan code after it.
        if (first == 0) {
            uint8_t scan = door::KeyContinues() ? door::GetKey() : 0;
            if (scan == kScanF1) {
                host::Options.StatusLineOff = !host::Options.StatusLineOff;
                if (!host::Options.StatusLineOff) DrawStatusLine(true);
                continue;
            }
            // Page Up and Page Down page as the cursor keys do, as they do for a caller.
            if (scan == kScanUp || scan == kScanPageUp)
                key = kKeyUp;
            else if (scan == kScanDown || scan == kScanPageDown)
                key = kKeyDown;
            else if (scan == kScanHome)
                key = kKeyHome;
            else if (scan == kScanEnd)
                key = kKeyEnd;
            else
                key = PassedOn(scan) ? ExtendedKey(scan) : kKeyNothing;
        } else if (first == kKeyEscape) {
            // Only the rest of this key, never a key typed after it.
            if (door::KeyContinues()) {
                uint8_t next = door::GetKey();
                key = next == '[' && door::KeyContinues() ? CursorFromAnsi(door::GetKey()) : next;
            }
        } else if (first == kAvatarLead && host::UsesAvatar()) {
            key = door::KeyContinues() ? CursorFromAvatar(door::GetKey()) : kKeyNothing;
        }
        door::DropRestOfKey();
        KeyReader.LastKey = key;
        return;
    }
}

}  // namespace browse
