/*
 * Declares the folder selection singleton, a thin IFolderSelector on SelectorBase; its constructor
 * is private, so instance is the only way to get one.
 */
#pragma once

#include "medialib/store/ifolderselector.h"
#include "medialib/store/selectorbase.h"

class FolderSelector : public SelectorBase<IFolderSelector, IFolder>
{
    Q_OBJECT
public:
    static FolderSelector *instance();

    void setSelectedFolders(const IFolderPtrList &folders) override;
    void addSelectedFolder(IFolderPtr folder) override;
    void removeSelectedFolder(IFolderPtr folder) override;
    IFolderPtrList selectedFolders() const override;

private:
    FolderSelector();
};
