/*
 * Process-wide folder selection that keeps the selected folders in the base's m_selection and
 * leaves change signals to SelectorBase, which is given folderSelectChanged.
 */
#include "medialib/store/folderselector.h"

FolderSelector *FolderSelector::instance()
{
    // Made on the first call and never freed.
    static FolderSelector *selector = nullptr;
    if (!selector)
        selector = new FolderSelector;
    return selector;
}

FolderSelector::FolderSelector()
    : SelectorBase(&IGlobalSignalManager::folderSelectChanged)
{
}

void FolderSelector::setSelectedFolders(const IFolderPtrList &folders)
{
    setSelection(folders);
}

void FolderSelector::addSelectedFolder(IFolderPtr folder)
{
    addToSelection(folder);
}

void FolderSelector::removeSelectedFolder(IFolderPtr folder)
{
    removeFromSelection(folder);
}

IFolderPtrList FolderSelector::selectedFolders() const
{
    return m_selection;
}
