#pragma once

#include "medialib/store/iresfolderrelationmanager.h"
#include "medialib/store/sqlcolumn.h"

#include <QList>
#include <QVariantMap>

class ResFolderRelationManager : public IResFolderRelationManager
{
    Q_OBJECT
public:
    ResFolderRelationManager();

    IResFolderRelationPtrList addRelations(const QStringList &resIds, const QString &folderId,
                                           QString &error) override;
    bool removeRelation(const QString &relationId, QString &error) override;
    int relationCount() override;
    IResFolderRelationPtr relationAt(int row) override;
    IResFolderRelationPtr relationById(const QString &relationId) override;
    IResFolderRelationPtrList relationsByResId(const QString &resId) override;
    IResFolderRelationPtrList relationsByFolderId(const QString &folderId) override;
    IResFolderRelationPtrList allRelations() override;
    IResourcePtrList folderResourcesNameContains(const QString &folderId, const QString &text,
                                                 QString &error) override;
    IResourcePtrList folderResourcesNameStartsWith(const QString &folderId, const QString &text,
                                                   QString &error) override;
    bool createTableIfMissing(QString &error) override;

    QString tableName() const;
    QList<SqlColumn> columns() const;

    static IResFolderRelationPtr relationFromRow(const QVariantMap &row);

private:
    IResFolderRelationPtrList relationsWhere(const QString &column, const QString &value);
    IResourcePtrList folderResourcesNameLike(const QString &folderId, const QString &text,
                                             bool startsWith, QString &error);

    QString m_table;
    QList<SqlColumn> m_columns;
};
