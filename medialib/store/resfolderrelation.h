#pragma once

#include "medialib/store/iresfolderrelation.h"

#include <QVariantMap>

class ResFolderRelation : public IResFolderRelation
{
    Q_OBJECT
public:
    ResFolderRelation();

    QString relationId() const override;
    QString resId() const override;
    QString folderId() const override;

    void fromMap(const QVariantMap &map);
    QVariantMap toMap() const;

private:
    QString m_relationId;
    QString m_resId;
    QString m_folderId;
};
