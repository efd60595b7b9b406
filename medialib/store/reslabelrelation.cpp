#include "medialib/store/reslabelrelation.h"

ResLabelRelation::ResLabelRelation() = default;

QString ResLabelRelation::relationId() const
{
    return m_relationId;
}

QString ResLabelRelation::resId() const
{
    return m_resId;
}

QString ResLabelRelation::labelId() const
{
    return m_labelId;
}

void ResLabelRelation::fromMap(const QVariantMap &map)
{
    if (!map.contains(QStringLiteral("relationId")))
        return;
    m_relationId = map.value(QStringLiteral("relationId")).toString();
    m_resId = map.value(QStringLiteral("resId")).toString();
    m_labelId = map.value(QStringLiteral("labelId")).toString();
}

QVariantMap ResLabelRelation::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("relationId"), m_relationId);
    map.insert(QStringLiteral("resId"), m_resId);
    map.insert(QStringLiteral("labelId"), m_labelId);
    return map;
}
