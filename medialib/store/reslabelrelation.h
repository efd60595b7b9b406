#pragma once

#include "medialib/store/ireslabelrelation.h"

#include <QVariantMap>

class ResLabelRelation : public IResLabelRelation
{
    Q_OBJECT
public:
    ResLabelRelation();

    QString relationId() const override;
    QString resId() const override;
    QString labelId() const override;

    void fromMap(const QVariantMap &map);
    QVariantMap toMap() const;

private:
    QString m_relationId;
    QString m_resId;
    QString m_labelId;
};
