/*
 * Reads environment variables by name; Get gives an empty text for an unset one, and IsSet tells
 * unset apart from set-but-empty.
 */
#include "platform/env.h"

#include <cstdlib>

namespace platform::env {

std::string Get(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? value : "";
}

bool IsSet(std::string_view name) {
    return std::getenv(std::string(name).c_str()) != nullptr;
}

}  // namespace platform::env
