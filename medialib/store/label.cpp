/*
 * Implements the concrete label. A rename writes through to its table when one is set and
 * announces a detached copy on the global signal hub.
 */
#include "medialib/store/label.h"

#include <QUuid>

Label::Label(const QString &name)
    : NamedEntity(QStringLiteral("labelId"), QStringLiteral("labelName"), name,
                  QUuid::createUuid().toString())
{
}

void Label::setName(const QString &name)
{
    // A label with an empty table name is not renamed at all, not even in memory.
    if (!m_tableName.isEmpty() && storeName(m_tableName, name))
        emit GlobalSignalManager::instance()->labelNameChanged(snapshot(), name);
}

ILabelPtr Label::snapshot() const
{
    // The constructor gives a fresh id, and fromMap then overwrites id and name. The copy has no
    // table name, so renaming it changes nothing.
    Label *copy = new Label(m_name);
    copy->fromMap(toMap());
    return ILabelPtr(copy);
}

void Label::setTableName(const QString &tableName)
{
    if (m_tableName != tableName)
        m_tableName = tableName;
}

QString Label::tableName() const
{
    return m_tableName;
}
