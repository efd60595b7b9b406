#pragma once

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/sqlitecommand.h"

#include <QVariantMap>

// A label or folder: an id and a name, stored in a table whose name column
// a rename writes through. Interface is ILabel or IFolder.
template <typename Interface>
class NamedEntity : public Interface
{
public:
    QString id() const override { return m_id; }
    QString name() const override { return m_name; }

    // Does nothing at all when the map lacks the id key.
    void fromMap(const QVariantMap &map)
    {
        if (!map.contains(m_idKey))
            return;
        m_id = map.value(m_idKey).toString();
        m_name = map.value(m_nameKey).toString();
    }

    QVariantMap toMap() const
    {
        QVariantMap map;
        map.insert(m_idKey, m_id);
        map.insert(m_nameKey, m_name);
        return map;
    }

protected:
    NamedEntity(const QString &idKey, const QString &nameKey, const QString &name = QString(),
                const QString &id = QString())
        : m_name(name), m_id(id), m_idKey(idKey), m_nameKey(nameKey)
    {
    }

    // Stores a new name in table. False, with nothing changed, for the same
    // name or a failed update; the caller announces a true.
    bool storeName(const QString &table, const QString &name)
    {
        if (name == m_name)
            return false;
        QString error;
        if (!SqliteCommand::instance()->updateValue(table, m_idKey, m_id, m_nameKey, name, error))
            return false;
        m_name = name;
        return true;
    }

    QString m_name;
    QString m_id;

private:
    QString m_idKey;
    QString m_nameKey;
};
