/*
 * Folder manager built on the generic named-entity manager, given the key strings folderManager,
 * folderId and folderName; each public method forwards to a base helper. Rows read back from the
 * store become ordinary folders, while addFolder and createFolder keep the requested type.
 */
#include "medialib/store/foldermanager.h"

#include "medialib/store/folder.h"
#include "medialib/store/medialibtypes.h"

namespace {

// Wraps a Folder of the given type, filled from row, in a shared pointer.
IFolderPtr folderOf(int type, const QVariantMap &row)
{
    Folder *folder = new Folder(type);
    folder->fromMap(row);
    return IFolderPtr(folder);
}

} // namespace

FolderManager::FolderManager()
    : NamedEntityManager(QStringLiteral("folderManager"), QStringLiteral("folderId"),
                         QStringLiteral("folderName"))
{
}

// newRow is given only the name and no type is read from the row here, so every folder built from
// a row is ordinary, even one added as another type.
IFolderPtr FolderManager::folderFromRow(const QVariantMap &row)
{
    return folderOf(FolderTypeOrdinary, row);
}

IFolderPtr FolderManager::fromRow(const QVariantMap &row) const
{
    return folderFromRow(row);
}

IFolderPtr FolderManager::addFolder(const QString &name, int folderType, QString &error)
{
    // The same row goes into the store and into the announced folder, so both carry the same id.
    const QVariantMap row = newRow(name);
    return insertAndAnnounce(row, folderOf(folderType, row), &IGlobalSignalManager::folderAdded,
                             error);
}

IFolderPtr FolderManager::createFolder(const QString &name, int folderType)
{
    // Builds a folder from a fresh row without inserting it or emitting folderAdded.
    return folderOf(folderType, newRow(name));
}

bool FolderManager::removeFolder(const QString &folderId, QString &error)
{
    return removeAndAnnounce(folderId, &IGlobalSignalManager::folderRemoved, error);
}

int FolderManager::folderCount()
{
    return rowCount();
}

IFolderPtr FolderManager::folderById(const QString &folderId)
{
    return byId(folderId);
}

IFolderPtr FolderManager::folderAt(int row)
{
    return entityAt(row);
}

IFolderPtrList FolderManager::allFolders()
{
    return allEntities();
}

IFolderPtrList FolderManager::foldersByName(const QString &name)
{
    return byName(name);
}
