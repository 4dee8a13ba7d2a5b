// DOOR32.SYS: where a BBS that hands its connections over says the caller is. The call's
// data still comes from DOOR.SYS; this file only names the connection.
#pragma once

#include <string>

#include "door/call.h"

namespace door {

enum class Door32Kind { Local = 0, Serial = 1, Telnet = 2 };

struct Door32Info {
    bool found = false;   // the file is there
    bool usable = false;  // it names a local call or a descriptor that is open
    Door32Kind kind = Door32Kind::Local;
    int handle = -1;
    std::string problem;  // why it is not usable, for the sysop
};

// Reads the first two lines (connection type, handle) of the file at path; a missing file
// is not found, anything that cannot be used says why.
Door32Info ReadDoor32(const std::string& path);

// Makes the file's connection the caller's line, unless the sysop set ZOVUVARA_COM<n> for
// the port. A remote connection on a DOOR.SYS that says local is on COM1. A file that is
// there but unusable is reported on the local screen and the error output, and DOOR.SYS
// and the settings stand. Runs between ReadDropFile and OpenComPort.
void UseDoor32(const Door32Info& info, CallInfo& record);

}  // namespace door
