#include "medialib/store/resfolderrelation.h"

ResFolderRelation::ResFolderRelation() = default;

QString ResFolderRelation::relationId() const
{
    return m_relationId;
}

QString ResFolderRelation::resId() const
{
    return m_resId;
}

QString ResFolderRelation::folderId() const
{
    return m_folderId;
}

void ResFolderRelation::fromMap(const QVariantMap &map)
{
    if (!map.contains(QStringLiteral("relationId")))
        return;
    m_relationId = map.value(QStringLiteral("relationId")).toString();
    m_resId = map.value(QStringLiteral("resId")).toString();
    m_folderId = map.value(QStringLiteral("folderId")).toString();
}

QVariantMap ResFolderRelation::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("relationId"), m_relationId);
    map.insert(QStringLiteral("resId"), m_resId);
    map.insert(QStringLiteral("folderId"), m_folderId);
    return map;
}
