#include "medialib/store/folderselector.h"

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/selectionlist.h"

FolderSelector *FolderSelector::instance()
{
    static FolderSelector *selector = nullptr;
    if (!selector)
        selector = new FolderSelector;
    return selector;
}

void FolderSelector::setSelectedFolders(const IFolderPtrList &folders)
{
    if (SelectionList::sameObjects(m_selection, folders))
        return;
    m_selection = folders;
    emit GlobalSignalManager::instance()->folderSelectChanged(m_selection);
}

void FolderSelector::addSelectedFolder(IFolderPtr folder)
{
    if (SelectionList::indexOfObject(m_selection, folder.data()) >= 0)
        return;
    m_selection.append(folder);
    emit GlobalSignalManager::instance()->folderSelectChanged(m_selection);
}

void FolderSelector::removeSelectedFolder(IFolderPtr folder)
{
    const int index = SelectionList::indexOfObject(m_selection, folder.data());
    if (index < 0)
        return;
    m_selection.removeAt(index);
    emit GlobalSignalManager::instance()->folderSelectChanged(m_selection);
}

IFolderPtrList FolderSelector::selectedFolders() const
{
    return m_selection;
}
