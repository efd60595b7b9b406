#include "medialib/store/resourcesearchprocess.h"

#include "medialib/store/medialibtypes.h"
#include "medialib/store/resource.h"
#include "medialib/store/resourcemanager.h"
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/storequery.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

QString liveFilter(const QString &statement)
{
    return QStringLiteral("select * from (%1) where %2 = false or %3 is null")
        .arg(statement, QStringLiteral("isDelete"), QStringLiteral("isDelete"));
}

QString dustbinFilter(const QString &statement)
{
    return QStringLiteral("select * from (%1) where %2 = true")
        .arg(statement, QStringLiteral("isDelete"));
}

// The texts of a LIKE search: the folder statement narrowed by the bound
// pattern. Rows are checked again for texts the database cannot match as
// given (an embedded NUL character).
IResourcePtrList likeSearch(const IFolderPtr &folder, const QString &text, bool startsWith)
{
    QVariantList values;
    const QString scope = ResourceSearchProcess::folderStatement(folder, values);
    if (scope.isEmpty())
        return IResourcePtrList();
    const QString statement = QStringLiteral("select * from (%1) where %2 like ? escape '/'")
                                  .arg(scope, QStringLiteral("resourceName"));
    values.append(startsWith ? StoreQuery::startsWithPattern(text)
                             : StoreQuery::containsPattern(text));
    IResourcePtrList found = ResourceSearchProcess::runStatement(statement, values);
    if (!text.contains(QChar(0)))
        return found;
    IResourcePtrList kept;
    for (const IResourcePtr &resource : qAsConst(found)) {
        if (StoreQuery::likeMatches(resource->name(), text, startsWith))
            kept.append(resource);
    }
    return kept;
}

} // namespace

IResourcePtrList ResourceSearchProcess::searchResources(IExplorer *explorer, IFolderPtr folder,
                                                        int searchType, const QVariant &param)
{
    Q_UNUSED(explorer)
    Q_UNUSED(folder)
    Q_UNUSED(searchType)
    Q_UNUSED(param)
    return IResourcePtrList();
}

QString ResourceSearchProcess::folderStatement(const IFolderPtr &folder, QVariantList &values)
{
    if (!folder)
        return QString();
    switch (folder->type()) {
    case FolderTypeAll:
        return liveFilter(QStringLiteral("select %1 from %2")
                              .arg(QStringLiteral("*"), QStringLiteral("resourceMananger")));
    case FolderTypeUnclassified:
        return liveFilter(QStringLiteral("select %1 from %2 where %3.%4 not in(select %5.%6 from %7)")
                              .arg(QStringLiteral("*"), QStringLiteral("resourceMananger"),
                                   QStringLiteral("resourceMananger"), QStringLiteral("resourceId"),
                                   QStringLiteral("resFolderRelationManager"),
                                   QStringLiteral("resId"),
                                   QStringLiteral("resFolderRelationManager")));
    case FolderTypeDustbin:
        return dustbinFilter(QStringLiteral("select %1 from %2")
                                 .arg(QStringLiteral("*"), QStringLiteral("resourceMananger")));
    case FolderTypeOrdinary: {
        const QString relations =
            QStringLiteral("select %1.%2 from %3 where %4.%5 = ?")
                .arg(QStringLiteral("resFolderRelationManager"), QStringLiteral("resId"),
                     QStringLiteral("resFolderRelationManager"),
                     QStringLiteral("resFolderRelationManager"), QStringLiteral("folderId"));
        values.append(folder->id());
        return liveFilter(QStringLiteral("select %1 from %2 where %3.%4 in (%5)")
                              .arg(QStringLiteral("*"), QStringLiteral("resourceMananger"),
                                   QStringLiteral("resourceMananger"), QStringLiteral("resourceId"),
                                   relations));
    }
    default:
        return QString();
    }
}

IResourcePtrList ResourceSearchProcess::runStatement(const QString &statement,
                                                     const QVariantList &values)
{
    IResourcePtrList list;
    QSqlQuery query;
    query.setForwardOnly(true);
    bool ok = query.prepare(statement);
    if (ok) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok) {
        qDebug() << query.lastError().text();
        return list;
    }
    // The columns are in the same places in every row: find them once, and
    // fill each resource straight from the row.
    const Resource::RowLayout layout = Resource::RowLayout::of(query.record());
    while (query.next()) {
        Resource *resource = new Resource;
        resource->fromRow(query, layout);
        list.append(IResourcePtr(resource));
    }
    return list;
}

IResourcePtrList ResourceSearchProcessKeyword::searchResources(IExplorer *, IFolderPtr folder,
                                                               int, const QVariant &param)
{
    return likeSearch(folder, param.toString(), false);
}

IResourcePtrList ResourceSearchProcessInitial::searchResources(IExplorer *, IFolderPtr folder,
                                                               int, const QVariant &param)
{
    return likeSearch(folder, param.toString(), true);
}

IResourcePtrList ResourceSearchProcessLabel::searchResources(IExplorer *, IFolderPtr folder, int,
                                                             const QVariant &param)
{
    QVariantList values;
    const QString scope = folderStatement(folder, values);
    if (scope.isEmpty())
        return IResourcePtrList();
    const QString labelIds = QStringLiteral("select %1 from %2 where %3 = ?")
                                 .arg(QStringLiteral("labelId"), QStringLiteral("labelManager"),
                                      QStringLiteral("labelName"));
    const QString resIds = QStringLiteral("select %1 from %2 where %3 in (%4)")
                               .arg(QStringLiteral("resId"),
                                    QStringLiteral("resLabelRelationMananger"),
                                    QStringLiteral("labelId"), labelIds);
    const QString labelled = QStringLiteral("select * from (%1) where %2 in (%3)")
                                 .arg(scope, QStringLiteral("resourceId"), resIds);
    values.append(param.toString());
    return runStatement(liveFilter(labelled), values);
}

IResourcePtrList ResourceSearchProcessAll::searchResources(IExplorer *, IFolderPtr folder, int,
                                                           const QVariant &)
{
    QVariantList values;
    const QString statement = folderStatement(folder, values);
    if (statement.isEmpty())
        return IResourcePtrList();
    return runStatement(statement, values);
}
