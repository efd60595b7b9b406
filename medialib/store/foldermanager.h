#pragma once

#include "medialib/store/ifoldermanager.h"
#include "medialib/store/sqlcolumn.h"

#include <QList>
#include <QVariantMap>

class FolderManager : public IFolderManager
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
    bool createTableIfMissing(QString &error) override;

    QString tableName() const;
    QList<SqlColumn> columns() const;

    // A folder built from a row: always an ordinary folder.
    static IFolderPtr folderFromRow(const QVariantMap &row);

private:
    QString m_table;
    QList<SqlColumn> m_columns;
};
