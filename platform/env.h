// Environment variables.
#pragma once

#include <string>
#include <string_view>

namespace platform::env {

// The value, or an empty text when the variable is not set.
std::string Get(std::string_view name);
bool IsSet(std::string_view name);

}  // namespace platform::env
