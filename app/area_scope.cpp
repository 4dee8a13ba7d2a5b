/*
 * Turns the start options, the host user's security and flags and the configured area file name
 * into one area-list request, and loads the area list for the call through filebase.
 */
#include "app/area_scope.h"

#include "app/config.h"
#include "app/host_records.h"
#include "app/start_options.h"

namespace app {

filebase::AreaListRequest AreaRequestForCall(bool currentAreaOnly) {
    filebase::AreaListRequest request;
    // Browsing always lists one area; a search lists one only when it is limited to the current
    // area.
    request.SingleArea = !Options.SearchActive || currentAreaOnly;
    request.AreaNumber = Options.StartArea;
    request.NewFilesOnly = Options.NewFilesSearch;
    request.LimitToGroup = Options.LimitToGroup;
    request.GroupNumberGiven = Options.GroupNumberGiven;
    request.GroupNumber = Options.GroupNumberGiven ? Options.GroupNumber : 0;
    request.Caller.Security = HostUser.Security;
    request.Caller.Flags = HostUser.Flags;
    request.FilesRaName = Config.FilesRaName;
    return request;
}

bool LoadAreasForCall(bool currentAreaOnly) {
    filebase::AreaListRequest request = AreaRequestForCall(currentAreaOnly);
    bool any = filebase::LoadAreaList(request);
    // Tagging is only ever turned off here: a single-area list gives it that area's download
    // right.
    if (request.SingleArea && any && Options.TaggingAllowed)
        Options.TaggingAllowed = filebase::AreaAt(0).MayDownload;
    return any;
}

}  // namespace app
