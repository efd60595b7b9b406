#pragma once

#include "medialib/store/ifolder.h"
#include "medialib/store/namedentity.h"

class Folder : public NamedEntity<IFolder>
{
    Q_OBJECT
public:
    // A folder of that FolderType with empty name and id; the creator gives
    // the id through fromMap.
    explicit Folder(int type);

    int type() const override;
    void setName(const QString &name) override;

    IFolderPtr snapshot() const;

private:
    int m_type;
};
