/*
 * Builds and drives a media library for the browser tests through the store's singletons.
 * createLibrary records a library with Setting, then creates its database at the path Setting
 * reports. Resources come from two sources: real PNG files passed to add, which go through
 * Explorer, or prefill, which writes rows with SQL on Qt's default connection without any files
 * behind them. The folder helpers ask Explorer for folders of each type, and selectFolder hands
 * one to FolderSelector. The grid helpers read and set tiles by their name and path roles.
 */
#include "browserfixture.h"

#include "medialib/browser/resourcelistwidget.h"
#include "medialib/browser/resourceview.h"
#include "medialib/browser/resourceviewitem.h"
#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/setting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace BrowserFixture {

void setApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("LumaretAssist"));
}

bool createLibrary(const QString &folder, QString &error)
{
    // Setting records the library in folder under the name "Lib". Its database path is read back,
    // and an empty path is reported here instead of being passed to createDb.
    Setting::instance()->createLibrary(folder, QStringLiteral("Lib"));
    const QString db = Setting::instance()->resourceDbPath();
    if (db.isEmpty()) {
        error = QStringLiteral("no library path stored");
        return false;
    }
    return Explorer::instance()->createDb(db, error);
}

bool writePng(const QString &path, int width, int height, const QColor &colour, int noiseRows)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // The fixed seed makes the noise, and so the compressed file size, the same on every run.
    // Pictures of one colour but different noiseRows therefore get different sizes.
    QRandomGenerator random(42);
    // noiseRows is clamped to the height, so a larger value covers the whole picture with noise,
    // and zero or less adds none.
    for (int y = 0; y < qMin(noiseRows, height); ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate());
    }
    return image.save(path, "PNG");
}

bool prefill(int rows)
{
    // Zero or negative rows succeed without opening a transaction.
    if (rows <= 0)
        return true;
    QSqlDatabase db = QSqlDatabase::database();
    // All inserts share one transaction, so 10^5 rows commit once. The first failing insert rolls
    // everything back and leaves no partial prefill.
    if (!db.transaction())
        return false;
    QSqlQuery query;
    query.prepare(QStringLiteral(
        "insert into resourceMananger (resourceId, resourcePath, resourceName, "
        "resouceFeatureCode, resourceAddDate, resourceSize, resourceResolutionWidth, "
        "resourceResolutionHeight, isDelete) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // One timestamp is taken before the loop and shared by every row.
    const QString date = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    for (int i = 0; i < rows; ++i) {
        // Names are zero-padded to six digits and grouped 1000 per folder: i = 1500 gives the name
        // clip001500.mp4 and the path /bench-prefill/folder1/clip001500.mp4.
        const QString name = QStringLiteral("clip%1.mp4").arg(i, 6, 10, QLatin1Char('0'));
        // Only the id differs per row besides path and name. Every other value is a fixed string,
        // bound in the column order of the statement.
        query.addBindValue(QUuid::createUuid().toString());
        query.addBindValue(QStringLiteral("/bench-prefill/folder%1/").arg(i / 1000) + name);
        query.addBindValue(name);
        query.addBindValue(QStringLiteral("1000_1234"));
        query.addBindValue(date);
        query.addBindValue(QStringLiteral("1000"));
        query.addBindValue(QStringLiteral("1920"));
        query.addBindValue(QStringLiteral("1080"));
        query.addBindValue(QStringLiteral("0"));
        if (!query.exec()) {
            qWarning("prefill: %s", qPrintable(query.lastError().text()));
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

IResourcePtrList add(const QStringList &paths)
{
    QString error;
    // The error text is dropped; callers check the returned count against the number of paths.
    IResourcePtrList added = Explorer::instance()->addResources(paths, error);
    // Sorting by path makes indexes into the result stable, whatever order the store returns.
    std::sort(added.begin(), added.end(),
              [](const IResourcePtr &a, const IResourcePtr &b) { return a->path() < b->path(); });
    return added;
}

IFolderPtr allFolder()
{
    return Explorer::instance()->createFolder(QStringLiteral("所有"), FolderTypeAll);
}

IFolderPtr dustbinFolder()
{
    return Explorer::instance()->createFolder(QStringLiteral("垃圾箱"), FolderTypeDustbin);
}

IFolderPtr unclassifiedFolder()
{
    return Explorer::instance()->createFolder(QStringLiteral("未分类"), FolderTypeUnclassified);
}

void selectFolder(const IFolderPtr &folder)
{
    // A null folder selects nothing, instead of a list holding null.
    FolderSelector::instance()->setSelectedFolders(folder ? IFolderPtrList{folder}
                                                          : IFolderPtrList());
}

QStringList gridNames(const ResourceView *view)
{
    QStringList names;
    const ResourceListWidget *list = view->listWidget();
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->data(ResourceNameRole).toString());
    return names;
}

void selectPaths(ResourceView *view, const QStringList &paths)
{
    ResourceListWidget *list = view->listWidget();
    // The selection is cleared first, so only the given paths end up selected. A path with no tile
    // is skipped, and every tile with a matching path is selected.
    list->clearSelection();
    for (const QString &path : paths) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(ResourcePathRole).toString() == path)
                list->item(i)->setSelected(true);
        }
    }
}

} // namespace BrowserFixture
