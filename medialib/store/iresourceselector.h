#pragma once

#include "medialib/store/iresource.h"

#include <QObject>

// The resources selected on the media-library page; readers follow the
// selection through its announcements. Membership is by object.
class IResourceSelector : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual void setSelectedResources(const IResourcePtrList &resources) = 0;
    virtual void addSelectedResource(IResourcePtr resource) = 0;
    virtual void removeSelectedResource(IResourcePtr resource) = 0;
};
