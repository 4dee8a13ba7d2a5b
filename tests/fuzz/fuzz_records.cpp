// The host's record readers on arbitrary bytes: each record decoder on the input, and the
// input as each of the record files read at start-up (group list, area list, limits, tag
// list with and without the second tag file, a header file of the file database).
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "door/call.h"
#include "filebase/areas.h"
#include "filebase/database.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/screen.h"
#include "tests/fuzz/scratch.h"
#include "util/binary.h"

namespace {

void WriteInput(const char* name, const uint8_t* data, size_t size) {
    fuzzsupport::PutScratchFile(name, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::KeepArtifactsHere(argc, argv);
    platform::clock::UseTestClock({2026, 12, 12, 10, 0, 0, 0});
    platform::screen::Init(25);
    // The host's files are found in the scratch directory, as the current directory and
    // as the host's; they are read as at start-up, shared.
    host::Options.HostDirectory = fuzzsupport::Scratch() + "/";
    host::Options.FileBaseDirectory = fuzzsupport::Scratch() + "/";
    platform::dosfs::SetRecordMode(platform::dosfs::RecordMode::ReadShared);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::InScratch here;
    util::Bytes bytes(data, data + size);

    host::DecodeConfigRa(bytes);
    host::DecodeUserRecord(bytes);
    filebase::AreaRecord area = filebase::DecodeAreaRecord(bytes);
    filebase::DecodeGroupRecord(bytes);
    filebase::DecodeFileRecord(bytes);

    WriteInput("FGROUPS.RA", data, size);
    filebase::LoadGroupList("FGROUPS.RA");
    // A record of the current area cut short ends the program by design: whole records.
    WriteInput("FILES.RA", data, size - size % filebase::kAreaRecordSize);
    WriteInput("FILES.RDX", data, size);
    filebase::AreaListRequest request;
    request.SingleArea = false;
    request.Caller.Security = size > 0 ? data[0] : 0;
    request.Caller.Flags = {size > 1 ? data[1] : uint8_t{0}, 0, 0xFF, 0};
    request.AreaNumber = static_cast<uint16_t>(size > 3 ? data[2] | (data[3] << 8) : 1);
    request.NewFilesOnly = size % 2;
    request.LimitToGroup = size % 3 == 0;
    request.GroupNumberGiven = size % 5 == 0;
    request.GroupNumber = static_cast<uint16_t>(size / 7);
    filebase::LoadAreaList(request);
    filebase::CheckAreaAccess(area, request.Caller);
    platform::dosfs::RemoveMemoryFile(fuzzsupport::Scratch() + "/FILES.RDX");
    filebase::LoadAreaList(request);

    host::HostUser.Security = static_cast<uint16_t>(size > 0 ? data[0] : 0);
    host::HostUser.Uploads = static_cast<int32_t>(size * 1000);
    WriteInput("LIMITS.RA", data, size);
    host::ComputeLimits();
    if (host::Limits.FileRatioLeft != 0 && !host::Limits.FileRatioApplies) abort();

    WriteInput("TAGLIST.RA", data, size);
    host::Config.DispDirGiven = false;
    host::LoadTagList();
    if (host::Tags.TaggedCount != static_cast<int32_t>(host::Tags.Entries.size())) abort();
    for (size_t i = 1; i < host::Tags.Entries.size(); ++i)
        if (!(host::TagArea(host::Tags.Entries[i - 1]) < host::TagArea(host::Tags.Entries[i]) ||
              (host::TagArea(host::Tags.Entries[i - 1]) == host::TagArea(host::Tags.Entries[i]) &&
               host::TagName(host::Tags.Entries[i - 1]) < host::TagName(host::Tags.Entries[i]))))
            abort();
    host::Config.DispDirGiven = true;
    door::Call.node = 1;
    WriteInput("BBSTAGFL.1", data, size);
    host::LoadTagList();
    if (host::Tags.TaggedCount != static_cast<int32_t>(host::Tags.Entries.size())) abort();

    // CONFIG.RA names the file base's directory: the one of this input is in scratch.
    host::Options.FileBaseDirectory = fuzzsupport::Scratch() + "/";
    WriteInput("HDR/FDB1.HDR", data, size);
    filebase::HeaderFile header;
    util::Bytes record;
    size_t records = 0;
    if (filebase::OpenHeaderFile(header, host::Options.FileBaseDirectory, 1))
        while (filebase::NextFileRecord(header, record)) {
            filebase::DecodeFileRecord(record);
            ++records;
        }
    if (records != size / filebase::kFileRecordSize) abort();
    return 0;
}
