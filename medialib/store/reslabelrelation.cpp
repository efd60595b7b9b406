/*
 * Reads a relation's label id from the labelId column.
 */
#include "medialib/store/reslabelrelation.h"

ResLabelRelation::ResLabelRelation()
    : RelationEntity(QStringLiteral("labelId"))
{
}

QString ResLabelRelation::labelId() const
{
    return m_otherId;
}
