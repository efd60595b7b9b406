#pragma once

#include <QVariantMap>

// A relation row: its id, the resource's id and the id of the folder or
// label it ties the resource to (otherKey names that column). Relations never
// change after fromMap. Interface is IResFolderRelation or IResLabelRelation.
template <typename Interface>
class RelationEntity : public Interface
{
public:
    QString relationId() const override { return m_relationId; }
    QString resId() const override { return m_resId; }

    // Does nothing at all when the map lacks the relation id.
    void fromMap(const QVariantMap &map)
    {
        if (!map.contains(QStringLiteral("relationId")))
            return;
        m_relationId = map.value(QStringLiteral("relationId")).toString();
        m_resId = map.value(QStringLiteral("resId")).toString();
        m_otherId = map.value(m_otherKey).toString();
    }

    QVariantMap toMap() const
    {
        QVariantMap map;
        map.insert(QStringLiteral("relationId"), m_relationId);
        map.insert(QStringLiteral("resId"), m_resId);
        map.insert(m_otherKey, m_otherId);
        return map;
    }

protected:
    explicit RelationEntity(const QString &otherKey) : m_otherKey(otherKey) {}

    QString m_relationId;
    QString m_resId;
    QString m_otherId;

private:
    QString m_otherKey;
};
