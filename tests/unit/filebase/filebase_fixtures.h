// Byte-level fixtures of FILES.RA, FGROUPS.RA and the file database, with the offsets
// written out as the host's formats define them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/unit/record_bytes.h"

namespace fbfix {

using recbytes::Poke16;
using recbytes::Poke32;
using recbytes::Poke8;
using recbytes::PokeText;

// An access block: level, must-have flags A to D, must-not-have flags A to D.
struct Access {
    uint16_t level = 0;
    std::array<uint8_t, 4> have{};
    std::array<uint8_t, 4> haveNot{};
};
// An access block takes 10 bytes: a 16-bit level at `at`, the four must-have bytes at at+2 to at+5
// and the four must-not-have bytes at at+6 to at+9. The download block at 128 therefore ends at
// 137, where the list block begins at 138.
inline void PokeAccess(std::string& rec, size_t at, const Access& a) {
    Poke16(rec, at, a.level);
    for (size_t i = 0; i < 4; ++i) {
        Poke8(rec, at + 2 + i, a.have[i]);
        Poke8(rec, at + 6 + i, a.haveNot[i]);
    }
}

struct Area {
    std::string name = "Area";
    uint8_t attributes = 1;
    std::string dir = "C:\\FILES\\";
    uint16_t group = 0;
    uint8_t groupFlags = 0;
    uint16_t cost = 0;
    Access download;
    Access list;
    std::array<uint16_t, 3> further{};
};

// A FILES.RA record; unused bytes hold a pattern.
inline std::string AreaRecord(const Area& a) {
    // The record length is fixed at 168; the tests check that Record.Raw keeps all 168 bytes.
    std::string rec(168, '\xE5');
    PokeText(rec, 4, a.name);
    Poke8(rec, 45, a.attributes);
    PokeText(rec, 46, a.dir);
    Poke16(rec, 111, a.group);
    Poke8(rec, 113, a.groupFlags);
    Poke16(rec, 114, a.cost);
    PokeAccess(rec, 128, a.download);
    PokeAccess(rec, 138, a.list);
    // The three further group numbers lie at 148, 150 and 152.
    for (size_t i = 0; i < 3; ++i) Poke16(rec, 148 + 2 * i, a.further[i]);
    return rec;
}

inline std::string GroupRecord(uint16_t number, std::string_view name, const Access& access) {
    // A group record is 153 bytes: the group number at 0, the name at 2 and the access block at
    // 43.
    std::string rec(153, '\xE5');
    Poke16(rec, 0, number);
    PokeText(rec, 2, name);
    PokeAccess(rec, 43, access);
    return rec;
}

struct File {
    std::string name = "FILE.ZIP";
    int32_t size = 1024;
    std::string uploader;
    uint32_t secondDate = 0, fileDate = 0;
    uint16_t downloads = 0;
    uint8_t attributes = 0;
    std::string password;
    std::array<std::string, 5> keywords;
    uint16_t cost = 0;
    int32_t offset = 0;
};

inline std::string FileRecord(const File& f) {
    std::string rec(194, '\xE5');
    PokeText(rec, 0, f.name);
    // A negative size is stored as its 32-bit two's-complement bits.
    Poke32(rec, 13, static_cast<uint32_t>(f.size));
    PokeText(rec, 21, f.uploader);
    Poke32(rec, 57, f.secondDate);
    Poke32(rec, 61, f.fileDate);
    Poke16(rec, 69, f.downloads);
    Poke8(rec, 71, f.attributes);
    PokeText(rec, 72, f.password);
    // The five keywords lie 16 bytes apart, at 88, 104, 120, 136 and 152, so the last ends at 168,
    // where the cost starts.
    for (size_t i = 0; i < 5; ++i) PokeText(rec, 88 + 16 * i, f.keywords[i]);
    Poke16(rec, 168, f.cost);
    Poke32(rec, 170, static_cast<uint32_t>(f.offset));
    return rec;
}

}  // namespace fbfix
