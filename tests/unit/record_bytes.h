// Writing host records byte by byte in test fixtures: little-endian integers and counted
// strings at the offsets the host's formats give, apart from the program's own tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace recbytes {

inline void Poke8(std::string& rec, size_t at, uint8_t v) {
    rec[at] = static_cast<char>(v);
}
inline void Poke16(std::string& rec, size_t at, uint16_t v) {
    Poke8(rec, at, static_cast<uint8_t>(v));
    Poke8(rec, at + 1, static_cast<uint8_t>(v >> 8));
}
inline void Poke32(std::string& rec, size_t at, uint32_t v) {
    Poke16(rec, at, static_cast<uint16_t>(v));
    Poke16(rec, at + 2, static_cast<uint16_t>(v >> 16));
}
inline void PokeText(std::string& rec, size_t at, std::string_view text) {
    Poke8(rec, at, static_cast<uint8_t>(text.size()));
    rec.replace(at + 1, text.size(), text);
}
inline uint16_t Peek16(const std::string& rec, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(rec[at]) |
                                 (static_cast<uint8_t>(rec[at + 1]) << 8));
}

}  // namespace recbytes
