// The selection bar's actions: tagging and untagging a file with the download checks, and
// running the archive viewer on a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "filebase/areas.h"
#include "filebase/database.h"

namespace browse {

// Why a file may not be tagged.
enum class Refusal { None, Ratio, Credits, DownloadLimit, NotAvailable };

// The bottom-line text of a refusal: its spaces and its message.
std::string RefusalText(Refusal reason);

// Free files count for no limit: the file's free or no-ratio bit, or a free area.
bool IsFreeFile(const filebase::FileRecord& file, const filebase::FileArea& area);
// The file's cost, or the area's default cost when the file has none.
uint16_t FileCost(const filebase::FileRecord& file, const filebase::FileArea& area);

// The limit tests for a file not yet tagged, against the tag counters and the caller's
// allowances; None when it may be tagged (always for a free file, and with NoLimits).
Refusal CheckLimits(const filebase::FileRecord& file, const filebase::FileArea& area);

// Tags or untags the entry at index of the result list, which is drawn on the page; true
// when a file was tagged.
bool ToggleTag(filebase::FileEntry& entry, int32_t index);

// The viewer's parameters for the file name of an area directory: the first "@" becomes
// the file's real path. Nothing when the name could lead out of the directory (a
// separator, a drive or "..") or the directory lies on a drive that is not mapped.
std::optional<std::string> ViewerParameters(std::string_view parameters, std::string_view directory,
                                            std::string_view name);

// Runs the archive viewer on the entry's file; nothing when no viewer is configured or the
// file name is not a plain name.
void ViewArchive(const filebase::FileEntry& entry);

}  // namespace browse
