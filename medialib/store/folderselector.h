#pragma once

#include "medialib/store/ifolderselector.h"

class FolderSelector : public IFolderSelector
{
    Q_OBJECT
public:
    static FolderSelector *instance();

    void setSelectedFolders(const IFolderPtrList &folders) override;
    void addSelectedFolder(IFolderPtr folder) override;
    void removeSelectedFolder(IFolderPtr folder) override;
    IFolderPtrList selectedFolders() const override;

private:
    FolderSelector() = default;

    IFolderPtrList m_selection;
};
