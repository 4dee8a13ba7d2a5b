/*
 * Reads the DOOR32.SYS drop file and hands the connection it names to the caller's line.
 * ReadDoor32 takes the connection type from the first word of the first line and, except for a
 * local call, a descriptor from the first word of the second line. It records what it found, or
 * why the file cannot be used, in a Door32Info. UseDoor32 acts on that record afterwards: a
 * problem is shown locally and logged, while a usable record sets the call's port and local mode
 * unless a ZOVUVARA_COM variable for that port is set.
 */
#include "door/door32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "door/terminal.h"
#include "platform/dosfs.h"
#include "platform/env.h"
#include "platform/line.h"
#include "util/text.h"

namespace door {
namespace {

bool IsOpenDescriptor(int fd) {
    // F_GETFD fails on a number that names no open descriptor, so this checks that the descriptor
    // is open without changing it.
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

// Standard error is the sysop's log unless the BBS put the caller there.
bool ErrorOutputIsCallersLine(int handle) {
    struct stat err {};
    struct stat line {};
    // When standard error cannot be examined it counts as the caller's line, so the problem is not
    // written there.
    if (fstat(STDERR_FILENO, &err) != 0) return true;
    if (handle >= 0 && fstat(handle, &line) == 0 && err.st_dev == line.st_dev &&
        err.st_ino == line.st_ino)
        return true;
    return false;
}

void Report(const Door32Info& info) {
    std::string text = "DOOR32.SYS not used: " + info.problem;
    ShowLocalLine(0x0C, text);
    if (!ErrorOutputIsCallersLine(info.handle)) {
        std::string line = "zovuvara: " + text + "\n";
        ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
        (void)ignored;
    }
}

Door32Info Unusable(Door32Info info, std::string problem) {
    info.usable = false;
    info.problem = std::move(problem);
    return info;
}

}  // namespace

Door32Info ReadDoor32(const std::string& path) {
    Door32Info info;
    platform::dosfs::TextFile file;
    // A missing file leaves found false, and UseDoor32 then does nothing with the record.
    if (!platform::dosfs::OpenText(file, path)) return info;
    info.found = true;
    std::string typeLine;
    std::string handleLine;
    if (!platform::dosfs::ReadLine(file, typeLine) || !platform::dosfs::ReadLine(file, handleLine))
        return Unusable(info, "the file is cut short");
    // The first word of each line: hosts pad them with blanks or add a comment.
    std::string typeWord = util::NextWord(typeLine);
    std::string handleWord = util::NextWord(handleLine);
    std::optional<int32_t> type = util::ParseWholeNumber(typeWord);
    if (!type || *type < 0 || *type > 2)
        return Unusable(info, "unknown connection type \"" + util::Cut(typeWord, 20) + "\"");
    info.kind = static_cast<Door32Kind>(*type);
    if (info.kind == Door32Kind::Local) {
        info.usable = true;
        return info;
    }
    std::optional<int32_t> handle = util::ParseWholeNumber(handleWord);
    if (!handle || *handle < 0)
        return Unusable(info, "no handle \"" + util::Cut(handleWord, 20) + "\"");
    info.handle = *handle;
    if (!IsOpenDescriptor(info.handle))
        return Unusable(info, "handle " + std::to_string(info.handle) + " is not open");
    if (info.kind == Door32Kind::Serial && !isatty(info.handle))
        return Unusable(info, "handle " + std::to_string(info.handle) + " is no serial line");
    info.usable = true;
    return info;
}

void UseDoor32(const Door32Info& info, CallInfo& record) {
    if (!info.found) return;
    if (!info.usable) {
        Report(info);
        return;
    }
    // A port of 0 or less becomes port 1. A set ZOVUVARA_COM variable for that port wins over the
    // drop file and leaves the record and the terminal mode as they were.
    int port = record.port > 0 ? record.port : 1;
    if (platform::env::IsSet("ZOVUVARA_COM" + std::to_string(port))) return;
    if (info.kind == Door32Kind::Local) {
        record.port = 0;
        Terminal.LocalMode = true;
        return;
    }
    record.port = static_cast<int16_t>(port);
    Terminal.LocalMode = false;
    if (info.kind == Door32Kind::Telnet) {
        platform::line::SetHandedOver(port, "fd:" + std::to_string(info.handle), true);
    } else {
        // Opened again as a device, so the line gets a serial line's speed, framing and
        // modem lines; the descriptor the BBS gave stays open beside it.
        platform::line::SetHandedOver(port, "/proc/self/fd/" + std::to_string(info.handle), false);
    }
}

}  // namespace door
