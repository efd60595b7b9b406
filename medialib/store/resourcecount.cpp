/*
 * Counts a folder's resources by wrapping its search statement in a count query and binding that
 * statement's values in order.
 */
#include "medialib/store/resourcecount.h"

#include "medialib/store/resourcesearchprocess.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace ResourceCount {

int inFolder(const IFolderPtr &folder)
{
    QVariantList values;
    const QString scope = ResourceSearchProcess::folderStatement(folder, values);
    // An empty statement gives 0 without querying.
    if (scope.isEmpty())
        return 0;
    QSqlQuery query;
    query.setForwardOnly(true);
    bool ok = query.prepare(QStringLiteral("select count(*) from (%1)").arg(scope));
    if (ok) {
        for (const QVariant &value : qAsConst(values))
            query.addBindValue(value);
        ok = query.exec() && query.next();
    }
    // A failed prepare, exec or missing row is logged and returns 0, the same as an empty folder.
    if (!ok) {
        qDebug() << query.lastError().text();
        return 0;
    }
    return query.value(0).toInt();
}

} // namespace ResourceCount
