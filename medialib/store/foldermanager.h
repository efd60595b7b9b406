/*
 * Declares the folder manager: the IFolderManager calls backed by NamedEntityManager, plus a
 * static row-to-folder builder that other code can use without an instance.
 */
#pragma once

#include "medialib/store/ifoldermanager.h"
#include "medialib/store/namedentitymanager.h"

class FolderManager : public NamedEntityManager<IFolderManager, IFolderPtr>
{
    Q_OBJECT
public:
    FolderManager();

    IFolderPtr addFolder(const QString &name, int folderType, QString &error) override;
    IFolderPtr createFolder(const QString &name, int folderType) override;
    bool removeFolder(const QString &folderId, QString &error) override;
    int folderCount() override;
    IFolderPtr folderById(const QString &folderId) override;
    IFolderPtr folderAt(int row) override;
    IFolderPtrList allFolders() override;
    IFolderPtrList foldersByName(const QString &name) override;

    // A folder built from a row: always an ordinary folder.
    static IFolderPtr folderFromRow(const QVariantMap &row);

protected:
    // Override of the base's row conversion; it forwards to folderFromRow, so both give ordinary
    // folders.
    IFolderPtr fromRow(const QVariantMap &row) const override;
};
