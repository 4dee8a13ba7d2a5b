#include "exec/swap.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "exec/arena.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "platform/ems.h"
#include "platform/exit.h"
#include "platform/process.h"

namespace exec {

SwapState Swap;

namespace {

constexpr size_t kMaxSwapFileName = 80;

platform::dosfs::File swapFile;

uint8_t Status(const platform::ems::Registers& regs) {
    return static_cast<uint8_t>(regs.ax >> 8);
}

uint8_t Ems(uint8_t function, uint8_t al, uint16_t bx, uint16_t dx,
            platform::ems::Registers* out = nullptr) {
    platform::ems::Registers regs;
    regs.ax = static_cast<uint16_t>(function << 8 | al);
    regs.bx = bx;
    regs.dx = dx;
    platform::ems::Int67(regs);
    if (out) *out = regs;
    return Status(regs);
}

size_t RegionLength() {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (static_cast<size_t>(Swap.SwapBytes) + page - 1) / page * page;
}

// EMS pages for the region; false (nothing held) when there is no manager, too little
// expanded memory, or no page frame to copy through.
bool AllocateEms() {
    if (!platform::ems::DeviceOpens("EMMXXXX0")) return false;
    platform::ems::Registers regs;
    uint16_t pages = static_cast<uint16_t>((Swap.SwapBytes + kEmsPage - 1) / kEmsPage);
    if ((Swap.SwapBytes + kEmsPage - 1) / kEmsPage > 0xFFFF) return false;
    if (Ems(0x43, 0, pages, 0, &regs) != 0) return false;
    Swap.emsHandle = regs.dx;
    Swap.emsAllocated = true;
    if (Ems(0x41, 0, 0, 0, &regs) == 0 && regs.bx != 0 && platform::ems::FrameAddress(regs.bx)) {
        Swap.emsFrame = regs.bx;
        return true;
    }
    // Pages without a frame cannot be reached: they go back and the file is used.
    Ems(0x45, 0, 0, Swap.emsHandle);
    Swap.emsAllocated = false;
    return false;
}

bool CreateSwapFile(std::string_view name) {
    if (name.empty()) return false;
    Swap.fileName = std::string(name.substr(0, kMaxSwapFileName));
    char drive = 0;
    if (Swap.fileName.size() >= 2 && Swap.fileName[1] == ':')
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(Swap.fileName[0])));
    int64_t freeBytes = (Swap.diskFree ? Swap.diskFree : platform::dosfs::DiskFree)(drive);
    if (freeBytes <= Swap.SwapBytes) return false;
    if (!platform::dosfs::Create(swapFile, Swap.fileName)) return false;
    platform::dosfs::SetAttributes(Swap.fileName,
                                   platform::dosfs::kHidden | platform::dosfs::kSystem);
    Swap.fileOpen = true;
    Swap.fileFd = swapFile.fd;
    Swap.fileHostPath = swapFile.hostPath;
    return true;
}

bool WriteToFile() {
    if (!platform::dosfs::Seek(swapFile, 0)) return false;
    Swap.transfers.clear();
    for (int64_t done = 0; done < Swap.SwapBytes; done += kFileChunk) {
        int64_t chunk = std::min(kFileChunk, Swap.SwapBytes - done);
        if (platform::dosfs::Write(swapFile, Swap.start + done, static_cast<size_t>(chunk)) !=
            chunk)
            return false;
        Swap.transfers.push_back(chunk);
    }
    return true;
}

bool WriteToEms() {
    uint8_t* frame = platform::ems::FrameAddress(Swap.emsFrame);
    Ems(0x47, 0, 0, Swap.emsHandle);
    Swap.transfers.clear();
    bool written = frame != nullptr;
    for (int64_t done = 0, page = 0; written && done < Swap.SwapBytes; done += kEmsPage, ++page) {
        if (Ems(0x44, 0, static_cast<uint16_t>(page), Swap.emsHandle) != 0) {
            written = false;
            break;
        }
        int64_t piece = std::min(kEmsPage, Swap.SwapBytes - done);
        std::memcpy(frame, Swap.start + done, static_cast<size_t>(piece));
        Swap.transfers.push_back(piece);
    }
    Ems(0x48, 0, 0, Swap.emsHandle);
    return written;
}

void ReadFromFile() {
    if (!platform::dosfs::Seek(swapFile, 0)) _exit(kExitFileReadBack);
    for (int64_t done = 0; done < Swap.SwapBytes; done += kFileChunk) {
        int64_t chunk = std::min(kFileChunk, Swap.SwapBytes - done);
        if (platform::dosfs::Read(swapFile, Swap.start + done, static_cast<size_t>(chunk)) != chunk)
            _exit(kExitFileReadBack);
    }
}

void ReadFromEms() {
    uint8_t* frame = platform::ems::FrameAddress(Swap.emsFrame);
    if (!frame) _exit(kExitEmsReadBack);
    Ems(0x47, 0, 0, Swap.emsHandle);
    for (int64_t done = 0, page = 0; done < Swap.SwapBytes; done += kEmsPage, ++page) {
        if (Ems(0x44, 0, static_cast<uint16_t>(page), Swap.emsHandle) != 0) _exit(kExitEmsReadBack);
        std::memcpy(Swap.start + done, frame,
                    static_cast<size_t>(std::min(kEmsPage, Swap.SwapBytes - done)));
    }
    Ems(0x48, 0, 0, Swap.emsHandle);
}

// Arguments are the blank-separated words of the parameters, as they are: no quoting,
// no shell, so nothing in them can become a command.
std::vector<std::string> SplitArguments(const std::string& parameters) {
    std::vector<std::string> args;
    std::string current;
    for (char c : parameters) {
        if (c == ' ' || c == '\t') {
            if (!current.empty()) args.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) args.push_back(current);
    return args;
}

// Starts the program and waits for it; 0, or DOS's error when it did not start.
uint16_t RunChild(const std::string& path, const std::vector<std::string>& args) {
    platform::process::ChildResult child =
        platform::process::Run(path, args, Swap.childIn, Swap.childOut);
    return child.started ? 0 : child.dosError;
}

}  // namespace

bool SwapInit(const uint8_t* endAddress, std::string_view swapFileName) {
    // The swap routine's own data stays in memory.
    OutsideArena resident;
    if (Swap.emsAllocated || Swap.fileOpen) return false;
    Swap.start = Arena.base;
    Swap.SwapBytes = Arena.base && endAddress ? endAddress - Arena.base : 0;
    if (Swap.SwapBytes <= 0) return false;
    if (AllocateEms()) return true;
    return CreateSwapFile(swapFileName);
}

uint16_t SwapExec(const std::string& program, const std::string& parameters) {
    // Nothing of the arena may be touched from the write-out to the read-back: what the
    // run needs is copied out first, and this routine's allocations stay outside it.
    OutsideArena resident;
    bool toEms = Swap.emsAllocated;
    if (!toEms && !Swap.fileOpen) return kNoSwapSpace;
    // Found by the DOS path rules of every other file. DOS's limits on the program's path
    // and the command tail are not kept: a Linux program has none, and a cut path would
    // name another file.
    std::optional<std::string> host;
    if (!program.empty()) host = platform::dosfs::MapExisting(program);
    std::vector<std::string> args = SplitArguments(parameters);
    if (!(toEms ? WriteToEms() : WriteToFile())) return kNoSwapSpace;

    // The region's memory goes back to the system while the child runs. A fresh mapping
    // without access takes its place in one step: the pages are freed, the addresses stay
    // reserved (no other mapping of this process can land there), and a touch of the
    // region before the read-back faults instead of reading garbage.
    size_t length = RegionLength();
    if (mmap(Swap.start, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE,
             -1, 0) != Swap.start)
        return kNoSwapSpace;

    uint16_t result = kDosFileNotFound;
    if (host) result = RunChild(*host, args);
    if (Swap.whileAway) Swap.whileAway();

    if (mprotect(Swap.start, length, PROT_READ | PROT_WRITE) != 0) _exit(kExitGrowFailed);
    if (toEms)
        ReadFromEms();
    else
        ReadFromFile();
    return result;
}

void SwapShutdown() {
    if (Swap.emsAllocated) {
        Ems(0x45, 0, 0, Swap.emsHandle);
        Swap.emsAllocated = false;
    } else if (Swap.fileOpen) {
        platform::dosfs::Close(swapFile);
        platform::dosfs::SetAttributes(Swap.fileName, 0);
        platform::dosfs::Delete(Swap.fileName);
        Swap.fileOpen = false;
        Swap.fileFd = -1;
    }
}

void InitSwap() {
    platform::exitpath::RegisterStep(SwapShutdown);
}

void SetChildStreams(int inFd, int outFd) {
    Swap.childIn = inFd;
    Swap.childOut = outFd;
}

}  // namespace exec
