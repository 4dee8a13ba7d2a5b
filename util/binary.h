// Fields of the host's binary records: little-endian integers and counted strings (a
// length byte, then the characters), read and written at their offsets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace util {

using Bytes = std::vector<uint8_t>;

uint8_t GetU8(const Bytes& rec, size_t offset);
uint16_t GetU16(const Bytes& rec, size_t offset);
int16_t GetS16(const Bytes& rec, size_t offset);
uint32_t GetU32(const Bytes& rec, size_t offset);
int32_t GetS32(const Bytes& rec, size_t offset);
// A counted string of a field declared for max characters (max + 1 bytes). A length byte
// beyond max or beyond the record is cut to what the field holds.
std::string GetCounted(const Bytes& rec, size_t offset, size_t max);

void PutU8(Bytes& rec, size_t offset, uint8_t value);
void PutU16(Bytes& rec, size_t offset, uint16_t value);
void PutU32(Bytes& rec, size_t offset, uint32_t value);
void PutS32(Bytes& rec, size_t offset, int32_t value);
// Writes the length byte and the characters (cut to max); the rest of the field is left
// as it is.
void PutCounted(Bytes& rec, size_t offset, size_t max, std::string_view text);

}  // namespace util
