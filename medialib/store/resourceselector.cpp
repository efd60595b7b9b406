/*
 * Keeps one shared ResourceSelector, made on the first call to instance(), whose three methods
 * forward to SelectorBase, built with IGlobalSignalManager's resSelectChanged member.
 */
#include "medialib/store/resourceselector.h"

ResourceSelector *ResourceSelector::instance()
{
    // Made once, on first use, and never deleted here.
    static ResourceSelector *selector = nullptr;
    if (!selector)
        selector = new ResourceSelector;
    return selector;
}

ResourceSelector::ResourceSelector()
    : SelectorBase(&IGlobalSignalManager::resSelectChanged)
{
}

void ResourceSelector::setSelectedResources(const IResourcePtrList &resources)
{
    setSelection(resources);
}

void ResourceSelector::addSelectedResource(IResourcePtr resource)
{
    addToSelection(resource);
}

void ResourceSelector::removeSelectedResource(IResourcePtr resource)
{
    removeFromSelection(resource);
}
