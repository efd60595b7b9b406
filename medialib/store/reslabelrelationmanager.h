#pragma once

#include "medialib/store/ireslabelrelationmanager.h"
#include "medialib/store/sqlcolumn.h"

#include <QList>
#include <QVariantMap>

class ResLabelRelationManager : public IResLabelRelationManager
{
    Q_OBJECT
public:
    ResLabelRelationManager();

    IResLabelRelationPtr addRelation(const QString &resId, const QString &labelId,
                                     QString &error) override;
    bool removeRelations(const QStringList &relationIds, QString &error) override;
    int relationCount() override;
    IResLabelRelationPtr relationAt(int row) override;
    IResLabelRelationPtr relationById(const QString &relationId) override;
    IResLabelRelationPtrList relationsByResId(const QString &resId) override;
    IResLabelRelationPtrList relationsByLabelId(const QString &labelId) override;
    IResLabelRelationPtrList allRelations() override;
    bool createTableIfMissing(QString &error) override;

    QString tableName() const;
    QList<SqlColumn> columns() const;

    static IResLabelRelationPtr relationFromRow(const QVariantMap &row);

private:
    IResLabelRelationPtrList relationsWhere(const QString &column, const QString &value);

    QString m_table;
    QList<SqlColumn> m_columns;
};
