// One call of ShowDisplayFile, shared by the reader and the codes (inside the door kit).
#pragma once

#include <cstdint>
#include <string>

#include "platform/dosfs.h"

namespace door {

// Every character from 01h to FFh: the keys that end a key wait until a file sets its own.
std::string AllKeys();

struct DisplayCall {
    platform::dosfs::File* file = nullptr;
    int16_t selector = 0;
    int64_t start = 0;     // file offset where the text begins
    int64_t position = 0;  // offset from start of the next byte to be handled
    int64_t mark = 0;
    bool showing = true;  // off: bytes are skipped up to the end of the line
    bool inCode = false;
    bool collecting = false;
    uint8_t parameterCode = 0;
    std::string parameter;
    size_t collected = 0;  // bytes of the parameter so far, terminator included
    uint8_t lastCollected = 0;
    std::string allowedKeys = AllKeys();
    bool anyKey = false;
    uint8_t lastKey = 0;
    std::string inputText;
    uint16_t lineCount = 1;
    bool stop = false;
    bool jumped = false;  // the file was positioned anew: the rest of the block is dropped
};

// The code byte after 15h: carried out, or, for a code with a parameter, collecting
// starts.
void CarryOutCode(DisplayCall& call, uint8_t code);
// The command of a parameter that has just ended.
void CarryOutParameter(DisplayCall& call);
// Positions the file at the start offset plus position; a place that cannot be reached
// ends the display.
void JumpTo(DisplayCall& call, int64_t position);

}  // namespace door
