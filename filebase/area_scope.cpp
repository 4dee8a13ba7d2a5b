/*
 * Turns the host's start options and the caller's record into an area-list request, builds the
 * list from it and reports the caller's activity; WriteActivityForCall can only name a browsed
 * area once the list has been built.
 */
#include "filebase/area_scope.h"

#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"

namespace filebase {

AreaListRequest AreaRequestForCall(bool currentAreaOnly) {
    AreaListRequest request;
    // Without a search only one area is ever loaded; a search loads a single area only when asked
    // for the current area alone.
    request.SingleArea = !host::Options.SearchActive || currentAreaOnly;
    request.AreaNumber = host::Options.StartArea;
    request.NewFilesOnly = host::Options.NewFilesSearch;
    request.LimitToGroup = host::Options.LimitToGroup;
    request.GroupNumberGiven = host::Options.GroupNumberGiven;
    // The group number is passed on only when one was given; otherwise it is 0.
    request.GroupNumber = host::Options.GroupNumberGiven ? host::Options.GroupNumber : 0;
    request.Caller.Security = host::HostUser.Security;
    request.Caller.Flags = host::HostUser.Flags;
    request.FilesRaName = host::Config.FilesRaName;
    return request;
}

bool LoadAreasForCall(bool currentAreaOnly) {
    AreaListRequest request = AreaRequestForCall(currentAreaOnly);
    bool any = LoadAreaList(request);
    // Only assigned while tagging is still on, so a build can switch tagging off but never back
    // on.
    if (request.SingleArea && any && host::Options.TaggingAllowed)
        host::Options.TaggingAllowed = AreaAt(0).MayDownload;
    return any;
}

void WriteActivityForCall() {
    std::string areaName;
    if (!host::Options.SearchActive && !AreaLists.Areas.empty()) areaName = AreaAt(0).Record.Name;
    host::WriteActivity(areaName);
}

}  // namespace filebase
