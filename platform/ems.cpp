/*
 * Emulates an expanded-memory driver inside the process. Load reads ZOVUVARA_EMS once, on the
 * first call to any public entry point, and Reset forgets it so that the next call reads it again.
 * Service runs the interrupt 67h functions on the single Manager, whose handles own their logical
 * pages as byte vectors. The frame holds copies of up to four mapped pages: Map copies a page in,
 * and Unmap copies the frame's bytes back to the handle, so a handle's store is stale for any page
 * that is mapped. FrameAddress hands out the frame itself.
 */
#include "platform/ems.h"

#include <array>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/env.h"

namespace platform::ems {
namespace {

constexpr uint16_t kFrameSegment = 0xE000;
constexpr size_t kKilobytesPerPage = kPageSize / 1024;
constexpr int kUnmapped = -1;

struct Handle {
    std::vector<std::vector<uint8_t>> pages;
    bool mapSaved = false;
    std::array<int, kPhysicalPages> savedMap{};
};

// What sits in each physical page: handle and logical page, or unmapped.
struct Mapping {
    int handle = kUnmapped;
    int page = kUnmapped;
};

struct Manager {
    bool read = false;
    bool loaded = false;
    bool hasFrame = true;
    size_t totalPages = 0;
    std::map<uint16_t, Handle> handles;
    uint16_t nextHandle = 1;
    std::array<Mapping, kPhysicalPages> map{};
    // The frame holds the mapped pages' bytes; a page is copied back to its handle's
    // store when another takes its place, so the frame behaves as shared memory would.
    std::array<uint8_t, kPageSize * kPhysicalPages> frame{};
};
Manager ems;

void Load() {
    if (ems.read) return;
    ems.read = true;
    std::string value = platform::env::Get("ZOVUVARA_EMS");
    size_t digits = 0;
    while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits])))
        ++digits;
    if (digits == 0) return;
    // "2048" gives 2048 / 16 = 128 pages; a value under 16 gives 0 pages and leaves the driver
    // unloaded.
    ems.totalPages = std::stoul(value.substr(0, digits)) / kKilobytesPerPage;
    ems.loaded = ems.totalPages > 0;
    // Any suffix other than exactly ",noframe" still reports a frame: "2048kb" has one.
    ems.hasFrame = value.substr(digits) != ",noframe";
}

// Sums the pages over all handles; function 43h checks a request against totalPages minus this.
size_t PagesInUse() {
    size_t used = 0;
    for (const auto& [number, handle] : ems.handles) used += handle.pages.size();
    return used;
}

void Unmap(int physical) {
    Mapping& m = ems.map[physical];
    if (m.handle != kUnmapped) {
        auto it = ems.handles.find(static_cast<uint16_t>(m.handle));
        if (it != ems.handles.end()) {
            uint8_t* at = ems.frame.data() + physical * kPageSize;
            // The copy back keeps writes made through the frame when another page takes this
            // physical page.
            std::copy(at, at + kPageSize, it->second.pages[m.page].begin());
        }
    }
    m = Mapping{};
}

void Map(int physical, uint16_t handle, int page) {
    Unmap(physical);
    // kUnmapped only empties the physical page; function 48h restores unmapped slots this way.
    if (page == kUnmapped) return;
    const std::vector<uint8_t>& source = ems.handles[handle].pages[page];
    std::copy(source.begin(), source.end(), ems.frame.begin() + physical * kPageSize);
    ems.map[physical] = Mapping{handle, page};
}

uint8_t Service(Registers& regs) {
    uint8_t function = static_cast<uint8_t>(regs.ax >> 8);
    // Looked up once before the switch; functions that take no handle ignore it.
    auto handle = ems.handles.find(regs.dx);
    switch (function) {
        case 0x41:
            regs.bx = ems.hasFrame ? kFrameSegment : 0;
            return kOk;
        case 0x43: {
            // With 128 pages total and 100 in use, BX = 29 fails with 87h and BX = 28 succeeds. BX
            // = 0 makes a handle with no pages.
            if (regs.bx > ems.totalPages - PagesInUse()) return kNotEnoughPages;
            // Handle numbers only grow, so a freed number is not handed out again.
            uint16_t number = ems.nextHandle++;
            ems.handles[number].pages.assign(regs.bx, std::vector<uint8_t>(kPageSize));
            regs.dx = number;
            return kOk;
        }
        case 0x44: {
            if (handle == ems.handles.end()) return kInvalidHandle;
            int physical = regs.ax & 0xFF;
            if (physical >= kPhysicalPages) return kPhysicalPageOutOfRange;
            if (regs.bx >= handle->second.pages.size()) return kLogicalPageOutOfRange;
            Map(physical, regs.dx, regs.bx);
            return kOk;
        }
        case 0x45:
            if (handle == ems.handles.end()) return kInvalidHandle;
            for (int physical = 0; physical < kPhysicalPages; ++physical)
                if (ems.map[physical].handle == regs.dx) ems.map[physical] = Mapping{};
            ems.handles.erase(handle);
            return kOk;
        case 0x47:
            if (handle == ems.handles.end()) return kInvalidHandle;
            if (handle->second.mapSaved) return kMapAlreadySaved;
            // Per physical page, the logical page this handle holds there, or kUnmapped.
            for (int physical = 0; physical < kPhysicalPages; ++physical)
                handle->second.savedMap[physical] =
                    ems.map[physical].handle == regs.dx ? ems.map[physical].page : kUnmapped;
            handle->second.mapSaved = true;
            return kOk;
        case 0x48:
            if (handle == ems.handles.end()) return kInvalidHandle;
            if (!handle->second.mapSaved) return kNoSavedMap;
            handle->second.mapSaved = false;
            for (int physical = 0; physical < kPhysicalPages; ++physical) {
                int page = handle->second.savedMap[physical];
                // Only slots the handle saved or now holds are touched. Saved {2, -1, -1, -1} with
                // the handle now in physical page 1: page 2 goes to physical 0, physical 1 is
                // emptied (with copy back), and 2 and 3 keep another handle's pages.
                if (page != kUnmapped || ems.map[physical].handle == regs.dx)
                    Map(physical, regs.dx, page);
            }
            return kOk;
        default:
            return kUnknownFunction;
    }
}

}  // namespace

bool DeviceOpens(std::string_view name) {
    Load();
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ems.loaded && upper == "EMMXXXX0";
}

void Int67(Registers& regs) {
    Load();
    uint8_t status = ems.loaded ? Service(regs) : uint8_t{kUnknownFunction};
    // The status goes into AH and AL is kept: AX = 4401h with a bad handle returns 8301h.
    regs.ax = static_cast<uint16_t>(status << 8 | (regs.ax & 0xFF));
}

uint8_t* FrameAddress(uint16_t segment) {
    Load();
    if (!ems.loaded || !ems.hasFrame || segment != kFrameSegment) return nullptr;
    return ems.frame.data();
}

void Reset() {
    // Clears read as well, so the next call reads the variable again.
    ems = Manager{};
}

}  // namespace platform::ems
