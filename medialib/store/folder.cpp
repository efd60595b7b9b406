#include "medialib/store/folder.h"

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/sqlitecommand.h"

Folder::Folder(int type)
    : m_type(type)
{
}

int Folder::type() const
{
    return m_type;
}

QString Folder::id() const
{
    return m_id;
}

void Folder::setName(const QString &name)
{
    if (name == m_name)
        return;
    QString error;
    if (!SqliteCommand::instance()->updateValue(QStringLiteral("folderManager"),
                                                QStringLiteral("folderId"), m_id,
                                                QStringLiteral("folderName"), name, error))
        return;
    m_name = name;
    emit GlobalSignalManager::instance()->folderNameChanged(snapshot(), name);
}

QString Folder::name() const
{
    return m_name;
}

void Folder::fromMap(const QVariantMap &map)
{
    if (!map.contains(QStringLiteral("folderId")))
        return;
    m_id = map.value(QStringLiteral("folderId")).toString();
    m_name = map.value(QStringLiteral("folderName")).toString();
}

QVariantMap Folder::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("folderId"), m_id);
    map.insert(QStringLiteral("folderName"), m_name);
    return map;
}

IFolderPtr Folder::snapshot() const
{
    Folder *copy = new Folder(m_type);
    copy->fromMap(toMap());
    return IFolderPtr(copy);
}
