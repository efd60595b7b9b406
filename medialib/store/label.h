#pragma once

#include "medialib/store/ilabel.h"
#include "medialib/store/namedentity.h"

class Label : public NamedEntity<ILabel>
{
    Q_OBJECT
public:
    // A label with that name and a fresh id; no table name.
    explicit Label(const QString &name);

    // Writes through only for labels that know their table (those that came
    // from the label manager).
    void setName(const QString &name) override;

    ILabelPtr snapshot() const;
    void setTableName(const QString &tableName);
    QString tableName() const;

private:
    QString m_tableName;
};
