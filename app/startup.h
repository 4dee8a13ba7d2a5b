// The program's start-up sequence and its end.
#pragma once

#include <string>
#include <vector>

#include "host/host_records.h"

namespace app {

// Runs the start-up steps in their order; start-up errors end the program.
void RunStartUp(const std::vector<std::string>& args);

// The rest of the start-up and the list screen: in a search its question, the scope and
// the area list; the result list and the first scan; then the list until the caller
// quits. Returns for the normal end.
void RunListScreen();

}  // namespace app
