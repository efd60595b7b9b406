#pragma once

#include "medialib/store/tablemanager.h"

#include <QUuid>

// The manager of a relation table: rows of a relation id, a resource id and
// the id of the folder or label (otherColumn) the resource is tied to. Each
// pair is kept once. Relation is the entity class, built from rows.
template <typename Interface, typename Relation, typename Ptr>
class RelationManager : public TableManager<Interface, Ptr>
{
public:
    int relationCount() override { return this->rowCount(); }
    Ptr relationAt(int row) override { return this->entityAt(row); }
    Ptr relationById(const QString &relationId) override
    {
        return this->entityByKey(QStringLiteral("relationId"), relationId);
    }
    QList<Ptr> relationsByResId(const QString &resId) override
    {
        return this->entitiesWithValue(QStringLiteral("resId"), resId);
    }
    QList<Ptr> allRelations() override { return this->allEntities(); }

    static Ptr relationFromRow(const QVariantMap &row)
    {
        Relation *relation = new Relation;
        relation->fromMap(row);
        return Ptr(relation);
    }

protected:
    RelationManager(const QString &table, const QString &otherColumn)
        : TableManager<Interface, Ptr>(
            table, {QStringLiteral("relationId"), QStringLiteral("resId"), otherColumn}),
          m_otherColumn(otherColumn)
    {
    }

    Ptr fromRow(const QVariantMap &row) const override { return relationFromRow(row); }

    QList<Ptr> relationsByOtherId(const QString &otherId) const
    {
        return this->entitiesWithValue(m_otherColumn, otherId);
    }

    // Whether the pair is stored already. A failed check is noted in error
    // and answers no, so the pair is stored all the same.
    bool pairStored(const QString &resId, const QString &otherId, QString &error) const
    {
        QList<QVariantMap> rows;
        return StoreQuery::selectRows(QStringLiteral("select * from %1 where resId = ? and %2 = ?")
                                          .arg(this->m_table, m_otherColumn),
                                      QVariantList{resId, otherId}, rows, error)
               && !rows.isEmpty();
    }

    // Stores the pair under a fresh relation id; null when the insert fails.
    Ptr storePair(const QString &resId, const QString &otherId, QString &error) const
    {
        QVariantMap map;
        map.insert(QStringLiteral("relationId"), QUuid::createUuid().toString());
        map.insert(QStringLiteral("resId"), resId);
        map.insert(m_otherColumn, otherId);
        if (!SqliteCommand::instance()->insert(this->m_table, map, error))
            return Ptr();
        return relationFromRow(map);
    }

    QString m_otherColumn;
};
