/*
 * Little-endian fields are built from single bytes, so every wider read or write goes through
 * GetU8 or PutU8. A field that runs past the end of the record reads its missing bytes as 0, and
 * on write its out-of-range bytes are dropped rather than stored outside the vector.
 */
#include "util/binary.h"

#include <algorithm>

namespace util {

// Reads past the end of a record give 0: callers check record sizes when they read the
// file, so this only guards against a field table that does not fit.
uint8_t GetU8(const Bytes& rec, size_t offset) {
    return offset < rec.size() ? rec[offset] : 0;
}

uint16_t GetU16(const Bytes& rec, size_t offset) {
    // Low byte first: bytes 0x34 then 0x12 give 0x1234.
    return static_cast<uint16_t>(GetU8(rec, offset) | (GetU8(rec, offset + 1) << 8));
}

int16_t GetS16(const Bytes& rec, size_t offset) {
    return static_cast<int16_t>(GetU16(rec, offset));
}

uint32_t GetU32(const Bytes& rec, size_t offset) {
    return static_cast<uint32_t>(GetU16(rec, offset)) |
           (static_cast<uint32_t>(GetU16(rec, offset + 2)) << 16);
}

int32_t GetS32(const Bytes& rec, size_t offset) {
    return static_cast<int32_t>(GetU32(rec, offset));
}

std::string GetCounted(const Bytes& rec, size_t offset, size_t max) {
    if (offset >= rec.size()) return {};
    size_t len = std::min<size_t>(rec[offset], max);
    // The string can hold at most the bytes after the length byte; offset is below size here, so
    // the subtraction cannot wrap.
    len = std::min(len, rec.size() - offset - 1);
    return std::string(reinterpret_cast<const char*>(rec.data() + offset + 1), len);
}

void PutU8(Bytes& rec, size_t offset, uint8_t value) {
    if (offset < rec.size()) rec[offset] = value;
}

void PutU16(Bytes& rec, size_t offset, uint16_t value) {
    PutU8(rec, offset, static_cast<uint8_t>(value));
    PutU8(rec, offset + 1, static_cast<uint8_t>(value >> 8));
}

void PutU32(Bytes& rec, size_t offset, uint32_t value) {
    PutU16(rec, offset, static_cast<uint16_t>(value));
    PutU16(rec, offset + 2, static_cast<uint16_t>(value >> 16));
}

void PutS32(Bytes& rec, size_t offset, int32_t value) {
    PutU32(rec, offset, static_cast<uint32_t>(value));
}

void PutCounted(Bytes& rec, size_t offset, size_t max, std::string_view text) {
    size_t len = std::min(text.size(), max);
    // The length byte records the cut length, so a longer text reads back as exactly max
    // characters.
    PutU8(rec, offset, static_cast<uint8_t>(len));
    for (size_t i = 0; i < len; ++i) PutU8(rec, offset + 1 + i, static_cast<uint8_t>(text[i]));
}

}  // namespace util
