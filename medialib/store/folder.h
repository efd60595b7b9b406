#pragma once

#include "medialib/store/ifolder.h"

#include <QVariantMap>

class Folder : public IFolder
{
    Q_OBJECT
public:
    // A folder of that FolderType with empty name and id; the creator gives
    // the id through fromMap.
    explicit Folder(int type);

    int type() const override;
    QString id() const override;
    void setName(const QString &name) override;
    QString name() const override;

    void fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
    IFolderPtr snapshot() const;

private:
    QString m_name;
    QString m_id;
    int m_type;
};
