/*
 * Declares the resource selection as one object reached through instance(), kept in SelectorBase,
 * which holds resources by object identity and announces each change.
 */
#pragma once

#include "medialib/store/iresourceselector.h"
#include "medialib/store/selectorbase.h"

class ResourceSelector : public SelectorBase<IResourceSelector, IResource>
{
    Q_OBJECT
public:
    static ResourceSelector *instance();

    void setSelectedResources(const IResourcePtrList &resources) override;
    void addSelectedResource(IResourcePtr resource) override;
    void removeSelectedResource(IResourcePtr resource) override;

private:
    ResourceSelector();
};
