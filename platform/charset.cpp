/*
 * Converts between single-byte code page text and UTF-8. EncodeUtf8 passes printable ASCII and the
 * listed control bytes through unchanged and maps every other byte through cp437::ToUtf8.
 * DecodeUtf8 rewrites the buffer in place and keeps a partial sequence in the Decoder across
 * calls.
 */
#include "platform/charset.h"

#include "platform/cp437.h"

namespace platform::charset {

bool IsControlFunction(uint8_t c) {
    switch (c) {
        case 0x00:
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0C:
        case 0x0D:
        case 0x1B:
            return true;
        default:
            return false;
    }
}

void EncodeUtf8(const uint8_t* data, size_t size, std::string& out) {
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = data[i];
        if ((c >= 0x20 && c < 0x7F) || IsControlFunction(c))
            out.push_back(static_cast<char>(c));
        else
            out += cp437::ToUtf8(c);
    }
}

size_t DecodeUtf8(Decoder& d, uint8_t* bytes, size_t size) {
    size_t kept = 0;
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = bytes[i];
        if (d.need > 0) {
            if ((c & 0xC0) == 0x80) {
                d.code = (d.code << 6) | (c & 0x3F);
                if (--d.need == 0) {
                    std::optional<uint8_t> byte = cp437::FromUnicode(d.code);
                    // C3 A9 builds 0x03 << 6 | 0x29 = 0xE9; a code point FromUnicode cannot map is
                    // dropped.
                    if (byte) bytes[kept++] = *byte;
                }
                continue;
            }
            // A sequence cut short: the byte starts afresh.
            d.need = 0;
        }
        if (c < 0x80) {
            bytes[kept++] = c;
        } else if ((c & 0xE0) == 0xC0) {
            d.code = c & 0x1F;
            d.need = 1;
        } else if ((c & 0xF0) == 0xE0) {
            d.code = c & 0x0F;
            d.need = 2;
        } else if ((c & 0xF8) == 0xF0) {
            d.code = c & 0x07;
            d.need = 3;
        }
        // A stray continuation byte or an invalid lead byte is no letter.
    }
    // Output never gets ahead of input, so writing into the same buffer is sound.
    return kept;
}

}  // namespace platform::charset
