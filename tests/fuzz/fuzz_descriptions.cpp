// ReadDescriptionLines on arbitrary long-description files and offsets, checked against a
// plain byte-by-byte reading of the same bytes.
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filebase/database.h"
#include "tests/fuzz/scratch.h"

namespace {

// The description as the host's format defines it, one byte at a time.
std::vector<std::string> Reference(const uint8_t* data, size_t size, size_t offset) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = offset; i < size; ++i) {
        uint8_t b = data[i];
        if (b >= 28) {
            if (line.size() < 255) line.push_back(static_cast<char>(b));
        } else if (b == 10 || b == 0) {
            if (line.find_first_not_of(' ') == std::string::npos) line = " ";
            lines.push_back(line);
            line.clear();
            if (b == 0) break;
        }
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the offsets; the rest is the file.
    size_t first = data[0] | (data[1] << 8);
    data += 2;
    size -= 2;
    std::string path = fuzzsupport::PutScratchFile("FDB1.TXT", data, size);

    // One file object for every input, as a search keeps one for an area's descriptions.
    static filebase::DescriptionFile file;
    if (!filebase::OpenDescriptionFileAt(file, path)) abort();
    // Several reads from one open file, as a search makes them.
    for (size_t offset : {first % (size + 2), size_t{0}, first % (size / 2 + 1), size + 5}) {
        filebase::DescriptionText text =
            filebase::ReadDescriptionLines(file, static_cast<int64_t>(offset));
        if (text.Lines != Reference(data, size, offset)) abort();
        if (text.BytesExamined < 0 ||
            (offset <= size && static_cast<size_t>(text.BytesExamined) > size - offset))
            abort();
        for (const std::string& line : text.Lines) {
            if (line.empty() || line.size() > 255) abort();
            for (unsigned char c : line)
                if (c < 28) abort();
        }
    }
    filebase::CloseDescriptionFile(file);
    return 0;
}
