#pragma once

#include "medialib/store/ilabel.h"

#include <QVariantMap>

class Label : public ILabel
{
    Q_OBJECT
public:
    // A label with that name and a fresh id; no table name.
    explicit Label(const QString &name);

    QString id() const override;
    // Writes through only for labels that know their table (those that came
    // from the label manager).
    void setName(const QString &name) override;
    QString name() const override;

    void fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
    ILabelPtr snapshot() const;
    void setTableName(const QString &tableName);
    QString tableName() const;

private:
    QString m_name;
    QString m_id;
    QString m_tableName;
};
