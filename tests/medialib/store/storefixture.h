#pragma once

#include "medialib/store/iglobalsignalmanager.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace StoreFixture {

// "[id,id,...]" of a list of entities, and of relation rows by relation id,
// as the recorders log them.
template <typename List>
QString ids(const List &list)
{
    QStringList parts;
    for (const auto &item : list)
        parts.append(item ? item->id() : QStringLiteral("null"));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

template <typename List>
QString relationIds(const List &list)
{
    QStringList parts;
    for (const auto &item : list)
        parts.append(item ? item->relationId() : QStringLiteral("null"));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The names the settings store runs under; set before the first use of the
// library settings.
void setApplicationNames();

// Opens Qt's default connection on dbPath (the file is made when missing).
bool openDefault(const QString &dbPath, QString &error);
// Creates the five tables through their managers, in the library order.
bool createAllTables(QString &error);
void closeDefault();

// Runs statement on a separate connection to dbPath and gives every row.
QList<QVariantMap> rows(const QString &dbPath, const QString &statement);
// The same for statements that change the file (fixtures, tampering).
bool exec(const QString &dbPath, const QString &statement);

// Writes a small file (parents are made).
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace StoreFixture

// Records every announcement of the change hub in order, as text such as
// "resourceRemoved [id1,id2]" or "resourceNameChanged id new-name".
class HubRecorder : public QObject
{
    Q_OBJECT
public:
    explicit HubRecorder(QObject *parent = nullptr);

    QStringList events;
    // The objects carried by the last announcements, for identity checks.
    IResourcePtrList lastResources;
    ILabelPtrList lastLabels;
    IFolderPtrList lastFolders;
    IResLabelRelationPtrList lastLabelRelations;
    IResFolderRelationPtrList lastFolderRelations;

    void clear();
};
