#pragma once

#include "medialib/store/tablemanager.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

    // The resource ids among resIds that are paired with otherId already,
    // found with one read; false (error set) when the table cannot be read.
    bool pairedAmong(const QStringList &resIds, const QString &otherId, QSet<QString> &paired,
                     QString &error) const
    {
        return StoreQuery::collectAmong(
            QStringLiteral("select resId from %1 where %2 = ? and resId in (%3)")
                .arg(this->m_table, m_otherColumn, QStringLiteral("%1")),
            QVariantList{otherId}, resIds, paired, error);
    }

    // Stores every resource id of resIds paired with otherId, each under a
    // fresh relation id, in one transaction: a stop half-way leaves none of
    // them. An insert that fails skips its id (error set). Gives the
    // relations that are stored when the call returns, in list order.
    QList<Ptr> storePairs(const QStringList &resIds, const QString &otherId,
                          QString &error) const
    {
        QList<Ptr> made;
        if (resIds.isEmpty())
            return made;
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection),
                                                 false);
        // Inside a transaction that is open already the rows simply join it.
        const bool own = db.transaction();
        QSqlQuery query;
        if (!query.prepare(QStringLiteral("insert into %1 (relationId, resId, %2) values (?, ?, ?)")
                               .arg(this->m_table, m_otherColumn))) {
            error = query.lastError().text();
            if (own)
                db.rollback();
            return made;
        }
        bool failed = false;
        for (const QString &resId : resIds) {
            QVariantMap map;
            map.insert(QStringLiteral("relationId"), QUuid::createUuid().toString());
            map.insert(QStringLiteral("resId"), resId);
            map.insert(m_otherColumn, otherId);
            query.addBindValue(map.value(QStringLiteral("relationId")));
            query.addBindValue(resId);
            query.addBindValue(otherId);
            if (!query.exec()) {
                error = query.lastError().text();
                failed = true;
                continue;
            }
            made.append(relationFromRow(map));
        }
        query.finish();
        if (own && !db.commit()) {
            error = db.lastError().text();
            failed = true;
            db.rollback();
        }
        if (!failed)
            return made;
        // After a failure the database may have undone more than the failed
        // statement: keep exactly the relations whose rows are there.
        QStringList ids;
        for (const Ptr &relation : qAsConst(made))
            ids.append(relation->relationId());
        QSet<QString> there;
        QString readError;
        if (!StoreQuery::collectAmong(
                QStringLiteral("select relationId from %1 where relationId in (%2)")
                    .arg(this->m_table, QStringLiteral("%1")),
                QVariantList(), ids, there, readError))
            return made;
        QList<Ptr> kept;
        for (const Ptr &relation : qAsConst(made)) {
            if (there.contains(relation->relationId()))
                kept.append(relation);
        }
        return kept;
    }

    QString m_otherColumn;
};
