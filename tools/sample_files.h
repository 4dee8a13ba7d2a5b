// The files of a sample file area, as its database lists them: each has the size and the
// date its header record gives, so that what a caller is shown and what lies on the disk
// agree. ZIP files are real archives (a FILE_ID.DIZ with the description and the program
// itself, stored), text files begin with their text, and the other kinds hold zeros.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace genbbs {

struct ListedFile {
    std::string name;  // as in the database, upper case
    int64_t size = 0;
    uint32_t dosTime = 0;  // DOS packed date (high word) and time (low word)
    std::vector<std::string> description;
};

// Writes the file into dir (which exists). Big files are sparse: the zeros inside take no
// room on the disk. False with errno set when it cannot be written.
bool WriteListedFile(const std::string& dir, const ListedFile& file);

}  // namespace genbbs
