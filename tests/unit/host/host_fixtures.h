// Byte-level fixtures of the host's records for the app tests. Offsets are written out here
// as the host's formats define them, apart from the program's own tables, so that a wrong
// offset in the program shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tests/unit/record_bytes.h"

namespace hostfix {

using recbytes::Peek16;
using recbytes::Poke16;
using recbytes::Poke32;
using recbytes::Poke8;
using recbytes::PokeText;

// A CONFIG.RA record: the file base C:\BBS\FDB, the rest as given.
inline std::string ConfigRa(std::string_view logPath = "", std::string_view userDoesDir = "") {
    std::string rec(6331, '\0');
    PokeText(rec, 3089, "C:\\BBS\\FDB");
    PokeText(rec, 1410, logPath);
    PokeText(rec, 3027, userDoesDir);
    return rec;
}

struct User {
    std::string name = "Ada Lindqvist";
    uint16_t security = 20;
    uint8_t flagsA = 0;
    int32_t uploads = 0, downloads = 0, uploadK = 0, downloadK = 0;
    uint16_t screenLength = 24;
    uint8_t attribute2 = 0;
    uint16_t fileArea = 1;
    uint16_t dayLimitK = 1000;
};

// An EXITINFO.BBS record whose unused bytes are a pattern, so that a rewrite that loses
// them shows.
inline std::string ExitInfo(const User& u) {
    std::string rec(2363, '\0');
    for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    const size_t base = 241;
    PokeText(rec, base + 0, u.name);
    PokeText(rec, base + 425, "12-05-26");
    Poke8(rec, base + 434, 0x08);
    Poke8(rec, base + 435, u.attribute2);
    Poke8(rec, base + 436, u.flagsA);
    Poke8(rec, base + 437, 0);
    Poke8(rec, base + 438, 0);
    Poke8(rec, base + 439, 0);
    Poke16(rec, base + 450, u.security);
    Poke32(rec, base + 460, static_cast<uint32_t>(u.uploads));
    Poke32(rec, base + 464, static_cast<uint32_t>(u.downloads));
    Poke32(rec, base + 468, static_cast<uint32_t>(u.uploadK));
    Poke32(rec, base + 472, static_cast<uint32_t>(u.downloadK));
    Poke16(rec, base + 482, u.screenLength);
    Poke16(rec, base + 955, u.fileArea);
    Poke16(rec, 1305, u.dayLimitK);
    return rec;
}

// One LIMITS.RA record.
inline std::string LimitsRecord(uint16_t security, uint16_t fileRatio, uint16_t kRatio) {
    std::string rec(80, '\x55');
    Poke16(rec, 0, security);
    Poke16(rec, 28, fileRatio);
    Poke16(rec, 30, kRatio);
    return rec;
}

// One TAGLIST.RA record; the bytes after the counted strings are a pattern.
inline std::string TagRecord(std::string_view name, uint16_t area, int32_t size,
                             uint8_t attributes = 0) {
    std::string rec(50, '\0');
    for (size_t i = 1; i < 29; ++i) rec[i] = static_cast<char>(0xA0 + i);
    PokeText(rec, 0, name);
    PokeText(rec, 13, "");
    Poke8(rec, 29, attributes);
    Poke16(rec, 30, area);
    Poke16(rec, 32, 9);
    Poke32(rec, 34, static_cast<uint32_t>(size));
    Poke32(rec, 38, 0x2A654321);
    Poke32(rec, 42, 3);
    return rec;
}

// A DOOR.SYS of a local call on the node.
inline std::string DoorSys(int node) {
    std::string text = "COM0:\r\n38400\r\n8\r\n" + std::to_string(node) + "\r\nN\r\n";
    for (int line = 6; line <= 9; ++line) text += "Y\r\n";
    text += "Ada Lindqvist\r\nHarbour Town\r\n555-0134\r\n555-0178\r\nSECRET\r\n20\r\n";
    text += "1\r\n12-05-26\r\n3600\r\n60\r\nGR\r\n24\r\n";
    return text;
}

}  // namespace hostfix
