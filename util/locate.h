// Finding a file along a list of directories.
#pragma once

#include <string>

namespace util {

// spec is the file name, ";", then directories separated by ";". The directories are
// tried from left to right; the first that holds the name as an ordinary file (not a
// directory, not hidden or system) wins, and spec becomes its path (the directory, a
// separator unless it ends in one, and the name as given). An empty directory stands for
// the root of the current drive. False when none holds it; spec is then used up.
bool LocateFile(std::string& spec);

}  // namespace util
