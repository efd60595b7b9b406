#pragma once

#include "medialib/store/ifolder.h"

#include <QObject>

// The rows of "folderManager". Folders read back are ordinary folders.
class IFolderManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual IFolderPtr addFolder(const QString &name, int folderType, QString &error) = 0;
    // A folder object with a fresh id that is not stored.
    virtual IFolderPtr createFolder(const QString &name, int folderType) = 0;
    virtual bool removeFolder(const QString &folderId, QString &error) = 0;
    virtual int folderCount() = 0;
    // Never null: an id or position that no row holds gives an empty folder.
    virtual IFolderPtr folderById(const QString &folderId) = 0;
    virtual IFolderPtr folderAt(int row) = 0;
    virtual IFolderPtrList allFolders() = 0;
    virtual IFolderPtrList foldersByName(const QString &name) = 0;
    virtual bool createTableIfMissing(QString &error) = 0;
};
