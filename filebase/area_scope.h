// The area list as this call needs it: built from the command line, the search scope and
// the caller's record.
#pragma once

#include "filebase/areas.h"

namespace filebase {

// The build for browsing (or a search over the current area only when currentAreaOnly),
// for the current group, or for all areas, with the caller's access.
filebase::AreaListRequest AreaRequestForCall(bool currentAreaOnly);

// Builds the area list. A single area whose files the caller may not take switches tagging
// off for the rest of the call. False when the list is empty.
bool LoadAreasForCall(bool currentAreaOnly);

// What the caller is doing, for the host's activity files: a browse names its area.
void WriteActivityForCall();

}  // namespace filebase
