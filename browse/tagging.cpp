#include "browse/tagging.h"

#include <algorithm>
#include <cstdint>

#include "browse/colours.h"
#include "browse/key_reader.h"
#include "door/line_input.h"
#include "door/terminal.h"
#include "external/external.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "platform/dosfs.h"
#include "util/text.h"

namespace browse {

namespace {

constexpr uint8_t kTagColumn = 13;
constexpr uint8_t kCounterColumn = 46;
constexpr uint8_t kPasswordColumn = 21;
constexpr uint8_t kPasswordLength = 15;
constexpr size_t kViewerCapacity = 79;
constexpr char kCheckMark = '\xFB';

uint8_t BottomRow() {
    return static_cast<uint8_t>(host::CallerScreenLength());
}

// A message the caller acknowledges with any key.
void Acknowledge() {
    door::ClearToEol();
    door::WriteText("\a");
    WaitForKey(true);
}

bool PasswordAccepted(const std::string& password) {
    door::MoveTo(1, BottomRow());
    Use(host::Config.Status);
    door::WriteText("Enter the password:");
    door::ClearToEol();
    door::MoveTo(kPasswordColumn, BottomRow());
    UseHighlight(host::Config.Status);
    // No line end: on the bottom row it would scroll the page under the check mark.
    std::string answer = door::LineInput(kPasswordLength, true, "", false);
    if (util::UpperCased(answer) == util::UpperCased(password)) return true;
    door::MoveTo(1, BottomRow());
    UseHighlight(host::Config.Status);
    door::WriteText(std::string(30, ' ') + "Incorrect password!");
    Acknowledge();
    return false;
}

void Untag(size_t position) {
    host::TagListState& t = host::Tags;
    // Tags of earlier calls are not in TaggedCost; it never goes below nothing.
    int32_t cost = host::TagCost(t.Entries[position]);
    t.TaggedCost = static_cast<uint16_t>(cost > t.TaggedCost ? 0 : t.TaggedCost - cost);
    // The totals lose what the tag added: the file of an earlier call's tag may have changed
    // since (another size, no longer free), and its record would put the totals off.
    host::UncountTag(t.Entries[position]);
    host::RemoveTagAt(position);
    door::PutChar(' ');
    if (t.TaggedCount == 0) {
        door::MoveTo(kCounterColumn, BottomRow());
        Use(host::Config.Status);
        door::ClearToEol();
    }
}

// A name that a DOS file base can hold; anything else could reach outside the directory.
bool PlainFileName(std::string_view name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

}  // namespace

std::string RefusalText(Refusal reason) {
    switch (reason) {
        case Refusal::Ratio:
            return std::string(18, ' ') + "This will exceed your ratio. Please upload!";
        case Refusal::Credits:
            return std::string(17, ' ') + "You do not have enough credits for this file!";
        case Refusal::DownloadLimit:
            return std::string(21, ' ') + "This would exceed your download limit!";
        case Refusal::NotAvailable:
            return std::string(20, ' ') + "This file is not availabe for download!";
        case Refusal::None:
            break;
    }
    return "";
}

bool IsFreeFile(const filebase::FileRecord& file, const filebase::FileArea& area) {
    return (file.Attributes & (filebase::kFileFree | filebase::kFileNoRatio)) != 0 ||
           filebase::AreaIsFree(area);
}

uint16_t FileCost(const filebase::FileRecord& file, const filebase::FileArea& area) {
    return file.Cost != 0 ? file.Cost : area.Record.DefaultCost;
}

Refusal CheckLimits(const filebase::FileRecord& file, const filebase::FileArea& area) {
    if (host::Options.NoLimits || IsFreeFile(file, area)) return Refusal::None;
    if (file.Attributes & filebase::kFileUnavailable) return Refusal::NotAvailable;
    const host::TagListState& t = host::Tags;
    const host::Allowances& limits = host::Limits;
    // The day's limit untouched means no kilobyte ratio raised it: the limit is the reason.
    const Refusal limitReason =
        limits.DownloadLimitK == limits.DayDownloadLimitK ? Refusal::DownloadLimit : Refusal::Ratio;
    if (limits.FileRatioApplies && t.TaggedCount - t.FreeTaggedCount >= limits.FileRatioLeft)
        return limitReason;
    int64_t bytes = t.TaggedBytes - t.FreeTaggedBytes + host::CountedBytes(file.Size);
    if (host::KilobytesUp(bytes) > limits.DownloadLimitK) return limitReason;
    uint16_t cost = FileCost(file, area);
    int64_t spendable = int64_t{host::HostUser.Credit} - host::HostUser.PendingCredit;
    if (cost != 0 && int64_t{t.TaggedCost} + cost > spendable) return Refusal::Credits;
    return Refusal::None;
}

bool ToggleTag(filebase::FileEntry& entry, int32_t index) {
    const filebase::FileArea& area = filebase::AreaAt(entry.AreaIndex);
    const filebase::FileRecord& file = entry.Record;
    const bool free = IsFreeFile(file, area);
    door::MoveTo(kTagColumn, entry.ScreenRow);
    Use(host::Config.Tag);

    size_t position = 0;
    if (host::IsTagged(area.AreaNumber, file.Name, &position)) {
        Untag(position);
        return false;
    }

    if (!area.MayDownload) return false;
    if (!util::IsBlank(file.Password) && !PasswordAccepted(file.Password)) return false;
    Refusal reason = CheckLimits(file, area);
    if (reason != Refusal::None) {
        door::MoveTo(1, BottomRow());
        Use(host::Config.Stop);
        door::WriteText(RefusalText(reason));
        Acknowledge();
        return false;
    }

    door::MoveTo(kTagColumn, entry.ScreenRow);
    Use(host::Config.Tag);
    door::PutChar(static_cast<uint8_t>(kCheckMark));
    uint8_t attributes = file.Attributes;
    if (free) attributes |= host::kTagFreeBit;
    uint16_t cost = FileCost(file, area);
    host::TaggedFile tag = host::MakeTaggedFile(
        file.Name, file.Password, attributes, area.AreaNumber, static_cast<uint16_t>(index),
        file.Size, file.FileDate, cost, filebase::AreaTagFlag(area));
    host::TagListState& t = host::Tags;
    // A 16-bit sum that wrapped round would let the credit test pass again: it stops at
    // the top.
    t.TaggedCost = static_cast<uint16_t>(std::min(int32_t{t.TaggedCost} + cost, 0xFFFF));
    if (host::InsertTag(tag)) host::CountTag(tag);
    return true;
}

std::optional<std::string> ViewerParameters(std::string_view parameters, std::string_view directory,
                                            std::string_view name) {
    if (!PlainFileName(name)) return std::nullopt;
    std::string result = util::Cut(parameters, kViewerCapacity);
    size_t at = result.find('@');
    if (at == std::string::npos) return result;
    std::string full(directory);
    util::AddSeparator(full);
    // The viewer runs on this machine: it gets the file's real path, whole (a cut path
    // would name another file), also for a file that is not there, so that the viewer
    // can say so. A drive that stands for no directory here gives it nothing to look at.
    std::optional<std::string> real = platform::dosfs::HostPath(full + std::string(name));
    if (!real) return std::nullopt;
    return result.replace(at, 1, *real);
}

void ViewArchive(const filebase::FileEntry& entry) {
    const filebase::FileArea& area = filebase::AreaAt(entry.AreaIndex);
    external::PreparedCommand command = external::ArchiverCommand();
    std::optional<std::string> parameters =
        ViewerParameters(command.parameters, area.Record.Directory, entry.Record.Name);
    if (!parameters || util::IsBlank(command.program)) return;
    command.parameters = *parameters;
    external::RunExternal(command, "Archive viewer returned error ");
}

}  // namespace browse
