#pragma once

#include "medialib/store/ifolder.h"

// How many resources a folder holds, counted by the database: the length of
// the list the all-resources search of that folder gives (the same scope:
// user folders and "所有" without the dustbin, "未分类" without any folder
// relation, the dustbin its own), without reading a single resource.
namespace ResourceCount {

int inFolder(const IFolderPtr &folder);

} // namespace ResourceCount
