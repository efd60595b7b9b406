#pragma once

#include "medialib/store/iresourceselector.h"

class ResourceSelector : public IResourceSelector
{
    Q_OBJECT
public:
    static ResourceSelector *instance();

    void setSelectedResources(const IResourcePtrList &resources) override;
    void addSelectedResource(IResourcePtr resource) override;
    void removeSelectedResource(IResourcePtr resource) override;

private:
    ResourceSelector() = default;

    IResourcePtrList m_selection;
};
