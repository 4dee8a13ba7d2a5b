/*
 * Peels the name off the front of spec, then tries each directory in turn as directory, separator
 * and name.
 */
#include "util/locate.h"

#include "platform/dosfs.h"
#include "util/text.h"

namespace util {

bool LocateFile(std::string& spec) {
    std::string name;
    size_t semi = spec.find(';');
    // Without a ';' the name stays empty and all of spec is read as directories.
    if (semi != std::string::npos) {
        name = spec.substr(0, semi);
        spec.erase(0, semi + 1);
    }
    while (!IsBlank(spec)) {
        size_t next = spec.find(';');
        std::string element = spec.substr(0, next);
        spec.erase(0, next == std::string::npos ? spec.size() : next + 1);
        std::string candidate = element;
        // An empty element gets a '\\'.
        if (candidate.empty() || (candidate.back() != '\\' && candidate.back() != '/'))
            candidate += SeparatorFor(element);
        candidate += name;
        if (platform::dosfs::FindFirst(candidate, platform::dosfs::kArchive)) {
            spec = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace util
