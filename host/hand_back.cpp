// The orderly end of a call: everything the host gets back from the lister.
#include "door/call.h"
#include "door/display_file.h"
#include "host/config.h"
#include "host/exit_codes.h"
#include "host/host_records.h"
#include "host/show_error.h"
#include "host/tag_list.h"
#include "platform/clock.h"
#include "platform/dosfs.h"

namespace host {

namespace {

constexpr const char* kTagListName = "TAGLIST.RA";

util::Bytes BbsTagHeader() {
    util::Bytes header(kBbsTagRecordSize, 0);
    util::PutCounted(header, 0, 8, "FDTAG201");
    util::PutU8(header, 9, Config.DispAuto ? 1 : 0);
    util::PutCounted(header, 10, 40, HostUser.Name);
    util::PutCounted(header, 51, 8, "ZOVUVARA");
    util::PutCounted(header, 60, 40, "Velt Lister");
    return header;
}

bool WriteAll(platform::dosfs::Replacement& rep, const util::Bytes& bytes) {
    return platform::dosfs::Write(rep.file, bytes.data(), bytes.size()) ==
           static_cast<int64_t>(bytes.size());
}

}  // namespace

void HandBack() {
    using namespace platform::dosfs;
    SetRecordMode(RecordMode::ReadWrite);
    bool empty = Tags.Entries.empty();
    std::string bbsTagPath = BbsTagFilePath(door::Call.node);

    if (empty) {
        Delete(kTagListName);
        if (Config.DispDirGiven) Delete(bbsTagPath);
    } else {
        // Both files are written whole before either replaces its old self.
        util::Bytes tagList;
        util::Bytes bbsTag = BbsTagHeader();
        tagList.reserve(Tags.Entries.size() * kTaggedFileSize);
        for (const TaggedFile& tag : Tags.Entries) {
            tagList.insert(tagList.end(), tag.Record.begin(), tag.Record.end());
            util::Bytes record(kBbsTagRecordSize, 0);
            util::PutCounted(record, 0, 12, TagName(tag));
            bbsTag.insert(bbsTag.end(), record.begin(), record.end());
        }

        Replacement second;
        bool secondReady =
            Config.DispDirGiven && CreateReplacing(second, bbsTagPath) && WriteAll(second, bbsTag);
        Replacement first;
        if (!CreateReplacing(first, kTagListName) || !WriteAll(first, tagList) ||
            !CommitReplace(first)) {
            // The program ends here: no destructor would take the temporary files away.
            AbandonReplace(first);
            AbandonReplace(second);
            ShowError("Cannot write TAGLIST.RA", kExitWriteFailure);
        }
        // A second tag file that cannot be written leaves the old one alone.
        if (secondReady) CommitReplace(second);
    }

    EndOfCall();

    if (Config.DisplayEndCredits) {
        door::ShowDisplayFile(Config.ScreenFile, 5);
        platform::clock::Delay(2000);
    }
}

}  // namespace host
