/*
 * A resource-to-folder relation entity that exposes its stored other id as folderId.
 */
#pragma once

#include "medialib/store/iresfolderrelation.h"
#include "medialib/store/relationentity.h"

class ResFolderRelation : public RelationEntity<IResFolderRelation>
{
    Q_OBJECT
public:
    ResFolderRelation();

    QString folderId() const override;
};
