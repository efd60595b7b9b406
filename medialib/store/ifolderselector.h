#pragma once

#include "medialib/store/ifolder.h"

#include <QObject>

// The folders selected on the media-library page. Membership is by object:
// two objects for the same folder are two members.
class IFolderSelector : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual void setSelectedFolders(const IFolderPtrList &folders) = 0;
    virtual void addSelectedFolder(IFolderPtr folder) = 0;
    virtual void removeSelectedFolder(IFolderPtr folder) = 0;
    virtual IFolderPtrList selectedFolders() const = 0;
};
