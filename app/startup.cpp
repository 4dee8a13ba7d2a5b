#include "app/startup.h"

#include "app/config.h"
#include "app/exit_codes.h"
#include "app/host_files.h"
#include "app/show_error.h"
#include "app/start_options.h"
#include "platform/dosfs.h"
#include "platform/env.h"
#include "util/locate.h"
#include "util/text.h"

namespace app {

HostRecords Host;

namespace {

constexpr size_t kConfigRaSize = 6331;
constexpr size_t kExitInfoSize = 2363;
constexpr size_t kFileBasePathOffset = 3089;

// Reads ZOVUVARA.CFG line by line; a missing or unreadable file leaves the defaults.
void ReadConfigFile(const std::string& path) {
    platform::dosfs::TextFile file;
    if (!platform::dosfs::OpenText(file, path)) return;
    std::string line;
    while (platform::dosfs::ReadLine(file, line)) ApplyConfigLine(line);
}

void ReadConfigRa() {
    std::string path = LocateHostFile("CONFIG.RA");
    if (path.empty()) ShowError("Cannot find CONFIG.RA", kExitStartUpFailure);
    if (!ReadFirstRecord(path, kConfigRaSize, Host.ConfigRa))
        ShowError("Cannot access " + path, kExitStartUpFailure);
    Options.FileBaseDirectory = util::GetCounted(Host.ConfigRa, kFileBasePathOffset, 79);
    util::AddSeparator(Options.FileBaseDirectory);
}

void ReadExitInfo() {
    Host.ExitInfoPath = Options.DropDirectory + "EXITINFO.BBS";
    if (!ReadFirstRecord(Host.ExitInfoPath, kExitInfoSize, Host.ExitInfo))
        ShowError("Cannot access " + Host.ExitInfoPath, kExitStartUpFailure);
}

}  // namespace

void RunStartUp(const std::vector<std::string>& args) {
    // Other nodes read the same host files at the same time.
    platform::dosfs::SetRecordMode(platform::dosfs::RecordMode::ReadShared);

    ParseCommandLine(args);

    Options.DefaultScope = Scope::None;
    Options.SearchDirectories =
        BuildSearchDirectories(platform::env::Get("ZOVUVARA"), ProgramDirectory());
    IgnoreList.clear();

    std::string cfgPath = "ZOVUVARA.CFG;" + Options.SearchDirectories;
    bool cfgFound = util::LocateFile(cfgPath);

    std::string bbsPath = "ZOVUVARA.BBS;" + Options.SearchDirectories;
    if (!util::LocateFile(bbsPath)) ShowError("Cannot locate ZOVUVARA.BBS!", kExitStartUpFailure);
    Config.ScreenFile = util::Cut(bbsPath, 79);

    if (cfgFound) ReadConfigFile(cfgPath);

    if (Options.GroupOptionGiven) {
        if (Options.PresetScope == Scope::All) Options.PresetScope = Scope::Group;
        if (Options.DefaultScope == Scope::All) Options.DefaultScope = Scope::Group;
    }

    util::AddSeparator(Options.DropDirectory);
    Options.SearchActive =
        Options.NewFilesSearch || Options.FileNameSearch || Options.KeywordSearch;

    Options.HostDirectory = util::Cut(platform::env::Get("RA"), 79);
    util::AddSeparator(Options.HostDirectory);

    ReadConfigRa();
    ReadExitInfo();
}

}  // namespace app
