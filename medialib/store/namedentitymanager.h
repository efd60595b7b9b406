#pragma once

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/tablemanager.h"

#include <QUuid>

// The manager of a table of named entities (labels, folders): rows of an id
// and a name. Adding and removing announce on the hub through the signal
// the subclass names.
template <typename Interface, typename Ptr>
class NamedEntityManager : public TableManager<Interface, Ptr>
{
protected:
    using List = QList<Ptr>;
    using Announce = void (IGlobalSignalManager::*)(List);

    NamedEntityManager(const QString &table, const QString &idColumn, const QString &nameColumn)
        : TableManager<Interface, Ptr>(table, {idColumn, nameColumn}),
          m_idColumn(idColumn),
          m_nameColumn(nameColumn)
    {
    }

    // The row of a new entity: a fresh id and the name.
    QVariantMap newRow(const QString &name) const
    {
        QVariantMap map;
        map.insert(m_idColumn, QUuid::createUuid().toString());
        map.insert(m_nameColumn, name);
        return map;
    }

    // Stores the row and announces entity, made from it, with a one-element
    // list; null, with nothing announced, when the insert fails.
    Ptr insertAndAnnounce(const QVariantMap &row, const Ptr &entity, Announce added,
                          QString &error) const
    {
        if (!SqliteCommand::instance()->insert(this->m_table, row, error))
            return Ptr();
        emit(GlobalSignalManager::instance()->*added)(List{entity});
        return entity;
    }

    // Deletes the row of id and announces the entity read before the delete
    // (an empty one when no row had that id, since the delete still runs).
    bool removeAndAnnounce(const QString &id, Announce removed, QString &error) const
    {
        QVariantMap row;
        if (!this->removeRow(m_idColumn, id, row, error))
            return false;
        emit(GlobalSignalManager::instance()->*removed)(List{this->fromRow(row)});
        return true;
    }

    Ptr byId(const QString &id) const { return this->entityByKey(m_idColumn, id); }
    List byName(const QString &name) const { return this->entitiesWithValue(m_nameColumn, name); }

    QString m_idColumn;
    QString m_nameColumn;
};
