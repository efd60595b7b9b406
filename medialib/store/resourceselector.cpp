#include "medialib/store/resourceselector.h"

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/selectionlist.h"

ResourceSelector *ResourceSelector::instance()
{
    static ResourceSelector *selector = nullptr;
    if (!selector)
        selector = new ResourceSelector;
    return selector;
}

void ResourceSelector::setSelectedResources(const IResourcePtrList &resources)
{
    if (SelectionList::sameObjects(m_selection, resources))
        return;
    m_selection = resources;
    emit GlobalSignalManager::instance()->resSelectChanged(m_selection);
}

void ResourceSelector::addSelectedResource(IResourcePtr resource)
{
    if (SelectionList::indexOfObject(m_selection, resource.data()) >= 0)
        return;
    m_selection.append(resource);
    emit GlobalSignalManager::instance()->resSelectChanged(m_selection);
}

void ResourceSelector::removeSelectedResource(IResourcePtr resource)
{
    const int index = SelectionList::indexOfObject(m_selection, resource.data());
    if (index < 0)
        return;
    m_selection.removeAt(index);
    emit GlobalSignalManager::instance()->resSelectChanged(m_selection);
}
