/*
 * Reads a relation's folder id from the folderId column.
 */
#include "medialib/store/resfolderrelation.h"

ResFolderRelation::ResFolderRelation()
    : RelationEntity(QStringLiteral("folderId"))
{
}

QString ResFolderRelation::folderId() const
{
    return m_otherId;
}
