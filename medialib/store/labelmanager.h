#pragma once

#include "medialib/store/ilabelmanager.h"
#include "medialib/store/sqlcolumn.h"

#include <QList>
#include <QVariantMap>

class LabelManager : public ILabelManager
{
    Q_OBJECT
public:
    LabelManager();

    ILabelPtr addLabel(const QString &name, QString &error) override;
    bool removeLabel(const QString &labelId, QString &error) override;
    int labelCount() override;
    ILabelPtr labelById(const QString &labelId) override;
    ILabelPtr labelAt(int row) override;
    ILabelPtrList allLabels() override;
    ILabelPtrList labelsByName(const QString &name) override;
    ILabelPtrList labelsNameContains(const QString &text) override;
    ILabelPtrList labelsNameStartsWith(const QString &text) override;
    bool createTableIfMissing(QString &error) override;

    QString tableName() const;
    QList<SqlColumn> columns() const;

    // A label built from a row; it knows the label table, so it can be renamed.
    ILabelPtr labelFromRow(const QVariantMap &row) const;

private:
    ILabelPtrList labelsFromRows(const QList<QVariantMap> &rows) const;
    ILabelPtrList labelsNameLike(const QString &text, bool startsWith);

    QString m_table;
    QList<SqlColumn> m_columns;
};
