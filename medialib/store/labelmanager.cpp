/*
 * Implements the label table manager on the generic named-entity manager. Most calls forward to
 * its row helpers, and every label built here carries the table name, so a later rename is stored.
 * Name searches first select rows with a SQL LIKE pattern and then filter those rows again in
 * code.
 */
#include "medialib/store/labelmanager.h"

#include "medialib/store/label.h"

LabelManager::LabelManager()
    : NamedEntityManager(QStringLiteral("labelManager"), QStringLiteral("labelId"),
                         QStringLiteral("labelName"))
{
}

ILabelPtr LabelManager::labelOf(const QString &name, const QVariantMap &row) const
{
    // Label(name) makes a fresh id, and fromMap then replaces id and name from the row. It leaves
    // both alone when the row has no labelId, so an empty row gives a fresh id with an empty name.
    Label *label = new Label(name);
    label->setTableName(m_table);
    label->fromMap(row);
    return ILabelPtr(label);
}

ILabelPtr LabelManager::labelFromRow(const QVariantMap &row) const
{
    return labelOf(QString(), row);
}

ILabelPtr LabelManager::fromRow(const QVariantMap &row) const
{
    return labelFromRow(row);
}

ILabelPtr LabelManager::addLabel(const QString &name, QString &error)
{
    // The label is built from the same row that is inserted, so its id matches the stored one. If
    // the insert fails, it is dropped and null is returned.
    const QVariantMap row = newRow(name);
    return insertAndAnnounce(row, labelOf(name, row), &IGlobalSignalManager::labelAdded, error);
}

bool LabelManager::removeLabel(const QString &labelId, QString &error)
{
    return removeAndAnnounce(labelId, &IGlobalSignalManager::labelRemoved, error);
}

int LabelManager::labelCount()
{
    return rowCount();
}

ILabelPtr LabelManager::labelById(const QString &labelId)
{
    return byId(labelId);
}

ILabelPtr LabelManager::labelAt(int row)
{
    return entityAt(row);
}

ILabelPtrList LabelManager::allLabels()
{
    return allEntities();
}

ILabelPtrList LabelManager::labelsByName(const QString &name)
{
    return byName(name);
}

ILabelPtrList LabelManager::labelsNameLike(const QString &text, bool startsWith)
{
    QList<QVariantMap> rows;
    QString error;
    const QString pattern =
        startsWith ? StoreQuery::startsWithPattern(text) : StoreQuery::containsPattern(text);
    // The statement names '/' as the LIKE escape character for the pattern StoreQuery built. A
    // failed select gives an empty list, and its error text is discarded.
    if (!StoreQuery::selectRows(
            QStringLiteral("select * from labelManager where labelName like ? escape '/'"),
            QVariantList{pattern}, rows, error))
        return ILabelPtrList();
    ILabelPtrList list;
    // The selected rows are filtered again by labelName against the raw text and the same mode
    // before they become labels.
    const QList<QVariantMap> kept =
        StoreQuery::filterLike(rows, QStringLiteral("labelName"), text, startsWith);
    for (const QVariantMap &row : kept)
        list.append(labelFromRow(row));
    return list;
}

ILabelPtrList LabelManager::labelsNameContains(const QString &text)
{
    return labelsNameLike(text, false);
}

ILabelPtrList LabelManager::labelsNameStartsWith(const QString &text)
{
    return labelsNameLike(text, true);
}
