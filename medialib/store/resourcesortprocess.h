#pragma once

#include "medialib/store/iresource.h"

// Sort orders of the resource grid, chosen by ResourceSortType (1 to 6; 0 and
// unknown codes leave a list as it is). Each strategy returns a sorted copy;
// the sort is not stable, so resources with equal keys keep no defined order.
class ResourceSortProcess
{
public:
    virtual ~ResourceSortProcess() = default;
    // The base returns the list unchanged.
    virtual IResourcePtrList sortResources(const IResourcePtrList &resources);
};

// Largest file first (the size of the file on disk now; a missing file is 0).
class ResourceSortProcessFileSizeBigToSmall : public ResourceSortProcess
{
public:
    IResourcePtrList sortResources(const IResourcePtrList &resources) override;
};

class ResourceSortProcessFileSizeSmallToBig : public ResourceSortProcess
{
public:
    IResourcePtrList sortResources(const IResourcePtrList &resources) override;
};

// Lower-cased names in the order of IChineseStringHelper::compare, greatest
// first.
class ResourceSortProcessFileNameBigToSmall : public ResourceSortProcess
{
public:
    IResourcePtrList sortResources(const IResourcePtrList &resources) override;
};

class ResourceSortProcessFileNameSmallToBig : public ResourceSortProcess
{
public:
    IResourcePtrList sortResources(const IResourcePtrList &resources) override;
};

// Most recently added first.
class ResourceSortProcessCreateDateBigToSmall : public ResourceSortProcess
{
public:
    IResourcePtrList sortResources(const IResourcePtrList &resources) override;
};

class ResourceSortProcessCreateDateSmallToBig : public ResourceSortProcess
{
public:
    IResourcePtrList sortResources(const IResourcePtrList &resources) override;
};
