#include "app/startup.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/area_scope.h"
#include "app/config.h"
#include "app/exit_codes.h"
#include "app/external.h"
#include "app/host_files.h"
#include "app/show_error.h"
#include "app/start_options.h"
#include "app/tag_list.h"
#include "browse/browser.h"
#include "browse/questions.h"
#include "browse/scanner.h"
#include "door/call.h"
#include "door/keys.h"
#include "filebase/areas.h"
#include "platform/dosfs.h"
#include "platform/env.h"
#include "util/locate.h"
#include "util/text.h"

namespace app {

namespace {

// Reads ZOVUVARA.CFG line by line; a missing or unreadable file leaves the defaults.
void ReadConfigFile(const std::string& path) {
    platform::dosfs::TextFile file;
    if (!platform::dosfs::OpenText(file, path)) return;
    std::string line;
    while (platform::dosfs::ReadLine(file, line)) ApplyConfigLine(line);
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
    TakeStartAreaFromUser();

    // From here on the caller is connected.
    door::ReadDropFile(Options.DropDirectory + "DOOR.SYS", door::Call);
    door::OpenComPort(door::Call);

    ApplyCallerTerminal();

    // The lister's own time limit: the drop file's time, in whichever form it is longer.
    int64_t left = std::max<int64_t>(door::Call.secondsLeft, int64_t{60} * door::Call.minutesLeft);
    Options.TimeLimitEnd = static_cast<int32_t>(
        std::min<int64_t>(door::SecondsOfDay() + left, std::numeric_limits<int32_t>::max()));
    Options.LastKeyTime = door::SecondsOfDay();

    filebase::LoadGroupList(Config.FGroupsRaName);
    ComputeLimits();
    LoadTagList();
    // Browsing names its area in the activity line, so the area list comes first.
    if (!Options.SearchActive) LoadAreasForCall(false);
    WriteActivity();
}

void RunListScreen() {
    if (Options.SearchActive) {
        browse::AskSearchQuestion();
        if (!LoadAreasForCall(browse::Search.CurrentAreaOnly)) browse::Scanner.EndOfAreas = true;
    }
    // The viewer's and the chat program's macros take the values of this moment.
    PrepareExternalCommands();
    browse::PrepareResultList();
    browse::RunBrowser();
}

}  // namespace app
