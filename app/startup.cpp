#include "app/startup.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "browse/browser.h"
#include "browse/key_reader.h"
#include "browse/questions.h"
#include "browse/scanner.h"
#include "door/call.h"
#include "door/caller_charset.h"
#include "door/door32.h"
#include "door/keys.h"
#include "external/external.h"
#include "filebase/area_scope.h"
#include "filebase/areas.h"
#include "host/config.h"
#include "host/exit_codes.h"
#include "host/host_files.h"
#include "host/show_error.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "platform/dosfs.h"
#include "platform/env.h"
#include "platform/line.h"
#include "util/locate.h"
#include "util/text.h"

namespace app {

namespace {

// Reads ZOVUVARA.CFG line by line; a missing or unreadable file leaves the defaults.
void ReadConfigFile(const std::string& path) {
    platform::dosfs::TextFile file;
    if (!platform::dosfs::OpenText(file, path)) return;
    std::string line;
    while (platform::dosfs::ReadLine(file, line)) host::ApplyConfigLine(line);
}

}  // namespace

void RunStartUp(const std::vector<std::string>& args) {
    // The sysop's keys of the door kit. Alt-C is not one of them: it reaches the list
    // screen as the chat key.
    door::Keys.KickOutKey = 0x2D;  // Alt-X
    door::Keys.HangUpKey = 0x23;   // Alt-H
    door::Keys.ShellKey = 0x24;    // Alt-J
    door::Keys.SnoopKey = 0x1F;    // Alt-S

    // Other nodes read the same host files at the same time.
    platform::dosfs::SetRecordMode(platform::dosfs::RecordMode::ReadShared);

    host::ParseCommandLine(args);

    host::Options.DefaultScope = host::Scope::None;
    host::Options.SearchDirectories =
        host::BuildSearchDirectories(platform::env::Get("ZOVUVARA"), host::ProgramDirectory());
    host::IgnoreList.clear();

    std::string cfgPath = "ZOVUVARA.CFG;" + host::Options.SearchDirectories;
    bool cfgFound = util::LocateFile(cfgPath);

    std::string bbsPath = "ZOVUVARA.BBS;" + host::Options.SearchDirectories;
    if (!util::LocateFile(bbsPath))
        host::ShowError("Cannot locate ZOVUVARA.BBS!", host::kExitStartUpFailure);
    host::Config.ScreenFile = bbsPath;

    if (cfgFound) ReadConfigFile(cfgPath);

    if (host::Options.GroupOptionGiven) {
        if (host::Options.PresetScope == host::Scope::All)
            host::Options.PresetScope = host::Scope::Group;
        if (host::Options.DefaultScope == host::Scope::All)
            host::Options.DefaultScope = host::Scope::Group;
    }

    util::AddSeparator(host::Options.DropDirectory);
    host::Options.SearchActive =
        host::Options.NewFilesSearch || host::Options.FileNameSearch || host::Options.KeywordSearch;

    host::Options.HostDirectory = platform::env::Get("RA");
    util::AddSeparator(host::Options.HostDirectory);

    host::ReadConfigRa();
    host::ReadExitInfo();
    host::TakeStartAreaFromUser();

    // From here on the caller is connected.
    door::ReadDropFile(host::Options.DropDirectory + "DOOR.SYS", door::Call);
    door::UseDoor32(door::ReadDoor32(host::Options.DropDirectory + "DOOR32.SYS"), door::Call);
    door::OpenComPort(door::Call);

    host::ApplyCallerTerminal();
    door::ChooseCallerCharset();

    // The lister's own time limit: the drop file's time, in whichever form it is longer.
    int64_t left = std::max<int64_t>(door::Call.secondsLeft, int64_t{60} * door::Call.minutesLeft);
    host::Options.TimeLimitEnd = static_cast<int32_t>(
        std::min<int64_t>(door::SecondsOfDay() + left, std::numeric_limits<int32_t>::max()));
    host::Options.LastKeyTime = door::SecondsOfDay();
    // From now on these limits also end a call whose line takes no more output.
    platform::line::AddStallCheck(browse::CheckLimitsWhileOutputStalls);

    filebase::LoadGroupList(host::Config.FGroupsRaName);
    host::ComputeLimits();
    host::LoadTagList();
    // Browsing names its area in the activity line, so the area list comes first.
    if (!host::Options.SearchActive) filebase::LoadAreasForCall(false);
    filebase::WriteActivityForCall();
}

void RunListScreen() {
    if (host::Options.SearchActive) {
        browse::AskSearchQuestion();
        if (!filebase::LoadAreasForCall(browse::Search.CurrentAreaOnly))
            browse::Scanner.EndOfAreas = true;
    }
    // The viewer's and the chat program's macros take the values of this moment.
    external::PrepareExternalCommands();
    browse::PrepareResultList();
    browse::RunBrowser();
}

}  // namespace app
