/*
 * Checks the byte-field helpers: little-endian integers written at odd offsets without touching
 * neighbouring bytes, signed reads of the same bytes, and counted strings whose length byte is
 * limited by the field width and by the data present.
 */
#include <gtest/gtest.h>

#include "util/binary.h"

namespace {

TEST(BinaryFields, LittleEndianRoundTrip) {
    util::Bytes rec(16, 0xEE);
    util::PutU16(rec, 1, 0x1234);
    util::PutU32(rec, 4, 0xA1B2C3D4);
    EXPECT_EQ(rec[1], 0x34);
    EXPECT_EQ(rec[2], 0x12);
    EXPECT_EQ(rec[4], 0xD4);
    EXPECT_EQ(rec[7], 0xA1);
    EXPECT_EQ(rec[0], 0xEE);  // neighbours untouched
    EXPECT_EQ(rec[3], 0xEE);
    EXPECT_EQ(util::GetU16(rec, 1), 0x1234);
    EXPECT_EQ(util::GetU32(rec, 4), 0xA1B2C3D4u);
    EXPECT_EQ(util::GetS32(rec, 4), static_cast<int32_t>(0xA1B2C3D4));
    util::PutU16(rec, 8, 0xFFFE);
    EXPECT_EQ(util::GetS16(rec, 8), -2);
}

// Writing "ABCDEF" into a field of 3 stores only "ABC". A later read with a wider field still gets
// three characters, because the length byte says 3.
TEST(BinaryFields, CountedStringsKeepTheRestOfTheField) {
    util::Bytes rec(10, 'z');
    util::PutCounted(rec, 0, 8, "AB");
    EXPECT_EQ(rec[0], 2);
    EXPECT_EQ(rec[3], 'z');  // the rest of the field is left alone
    EXPECT_EQ(util::GetCounted(rec, 0, 8), "AB");
    util::PutCounted(rec, 0, 3, "ABCDEF");
    EXPECT_EQ(util::GetCounted(rec, 0, 8), "ABC");
}

// A length byte of 200 is cut first to the field width and then to the bytes present. An offset
// past the end reads as empty.
TEST(BinaryFields, LengthByteBeyondTheFieldIsCut) {
    util::Bytes rec = {200, 'A', 'B', 'C', 'D'};
    EXPECT_EQ(util::GetCounted(rec, 0, 2), "AB");
    EXPECT_EQ(util::GetCounted(rec, 0, 255), "ABCD");
    EXPECT_EQ(util::GetCounted(rec, 10, 5), "");
}

}  // namespace
