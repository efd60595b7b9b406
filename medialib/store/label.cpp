#include "medialib/store/label.h"

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/sqlitecommand.h"

#include <QUuid>

Label::Label(const QString &name)
    : m_name(name), m_id(QUuid::createUuid().toString())
{
}

QString Label::id() const
{
    return m_id;
}

void Label::setName(const QString &name)
{
    if (m_tableName.isEmpty() || name == m_name)
        return;
    QString error;
    if (!SqliteCommand::instance()->updateValue(m_tableName, QStringLiteral("labelId"), m_id,
                                                QStringLiteral("labelName"), name, error))
        return;
    m_name = name;
    emit GlobalSignalManager::instance()->labelNameChanged(snapshot(), name);
}

QString Label::name() const
{
    return m_name;
}

void Label::fromMap(const QVariantMap &map)
{
    if (!map.contains(QStringLiteral("labelId")))
        return;
    m_id = map.value(QStringLiteral("labelId")).toString();
    m_name = map.value(QStringLiteral("labelName")).toString();
}

QVariantMap Label::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("labelId"), m_id);
    map.insert(QStringLiteral("labelName"), m_name);
    return map;
}

ILabelPtr Label::snapshot() const
{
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
