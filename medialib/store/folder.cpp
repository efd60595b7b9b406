/*
 * Folder entity that keeps its FolderType, renames itself through the folder manager and announces
 * the rename with a separate copy.
 */
#include "medialib/store/folder.h"

Folder::Folder(int type)
    : NamedEntity(QStringLiteral("folderId"), QStringLiteral("folderName")), m_type(type)
{
}

int Folder::type() const
{
    return m_type;
}

void Folder::setName(const QString &name)
{
    // folderNameChanged is emitted only when storeName reports that the name was stored.
    if (storeName(QStringLiteral("folderManager"), name))
        emit GlobalSignalManager::instance()->folderNameChanged(snapshot(), name);
}

IFolderPtr Folder::snapshot() const
{
    Folder *copy = new Folder(m_type);
    copy->fromMap(toMap());
    return IFolderPtr(copy);
}
