#include "medialib/store/labelmanager.h"

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/label.h"
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/storequery.h"

#include <QSqlQuery>
#include <QUuid>

LabelManager::LabelManager()
    : m_table(QStringLiteral("labelManager"))
{
    const QString type = QStringLiteral("varchar[128]");
    m_columns << SqlColumn(QStringLiteral("labelId"), type, SqlColumnConstraintPrimaryKey)
              << SqlColumn(QStringLiteral("labelName"), type, SqlColumnConstraintNone);
}

QString LabelManager::tableName() const
{
    return m_table;
}

QList<SqlColumn> LabelManager::columns() const
{
    return m_columns;
}

ILabelPtr LabelManager::labelFromRow(const QVariantMap &row) const
{
    Label *label = new Label(QString());
    label->setTableName(m_table);
    label->fromMap(row);
    return ILabelPtr(label);
}

ILabelPtrList LabelManager::labelsFromRows(const QList<QVariantMap> &rows) const
{
    ILabelPtrList list;
    for (const QVariantMap &row : rows)
        list.append(labelFromRow(row));
    return list;
}

ILabelPtr LabelManager::addLabel(const QString &name, QString &error)
{
    QVariantMap map;
    map.insert(QStringLiteral("labelId"), QUuid::createUuid().toString());
    map.insert(QStringLiteral("labelName"), name);
    if (!SqliteCommand::instance()->insert(m_table, map, error))
        return ILabelPtr();
    Label *label = new Label(name);
    label->setTableName(m_table);
    label->fromMap(map);
    ILabelPtr pointer(label);
    emit GlobalSignalManager::instance()->labelAdded(ILabelPtrList{pointer});
    return pointer;
}

bool LabelManager::removeLabel(const QString &labelId, QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    const QVariantMap row = command->rowByKey(m_table, QStringLiteral("labelId"), labelId, error);
    if (!command->remove(m_table, QStringLiteral("labelId"), labelId, error))
        return false;
    emit GlobalSignalManager::instance()->labelRemoved(ILabelPtrList{labelFromRow(row)});
    return true;
}

int LabelManager::labelCount()
{
    return SqliteCommand::instance()->count(m_table);
}

ILabelPtr LabelManager::labelById(const QString &labelId)
{
    QString error;
    return labelFromRow(
        SqliteCommand::instance()->rowByKey(m_table, QStringLiteral("labelId"), labelId, error));
}

ILabelPtr LabelManager::labelAt(int row)
{
    QString error;
    return labelFromRow(SqliteCommand::instance()->rowAt(m_table, row, error));
}

ILabelPtrList LabelManager::allLabels()
{
    ILabelPtrList list;
    QSqlQuery query = SqliteCommand::instance()->selectAll(m_table);
    while (query.next())
        list.append(labelFromRow(SqliteCommand::recordToMap(query)));
    return list;
}

ILabelPtrList LabelManager::labelsByName(const QString &name)
{
    QList<QVariantMap> rows;
    QString error;
    if (!StoreQuery::selectRows(QStringLiteral("select * from labelManager where labelName = ?"),
                                QVariantList{name}, rows, error))
        return ILabelPtrList();
    return labelsFromRows(rows);
}

ILabelPtrList LabelManager::labelsNameLike(const QString &text, bool startsWith)
{
    QList<QVariantMap> rows;
    QString error;
    const QString pattern =
        startsWith ? StoreQuery::startsWithPattern(text) : StoreQuery::containsPattern(text);
    if (!StoreQuery::selectRows(
            QStringLiteral("select * from labelManager where labelName like ? escape '/'"),
            QVariantList{pattern}, rows, error))
        return ILabelPtrList();
    return labelsFromRows(
        StoreQuery::filterLike(rows, QStringLiteral("labelName"), text, startsWith));
}

ILabelPtrList LabelManager::labelsNameContains(const QString &text)
{
    return labelsNameLike(text, false);
}

ILabelPtrList LabelManager::labelsNameStartsWith(const QString &text)
{
    return labelsNameLike(text, true);
}

bool LabelManager::createTableIfMissing(QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    if (command->tableExists(m_table, error))
        return true;
    return command->createTable(m_table, m_columns, error);
}
