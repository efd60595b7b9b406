/*
 * Keeps and puts back the current library's settings and checks the paths and names a library
 * switch works with. take copies the database path, database folder, thumbnail folder and recent
 * list out of the settings singleton, and restore writes the same four back before reopening the
 * kept database through the store. splitLibraryDbPath and createInputProblem only inspect their
 * inputs and the file system; they change no settings.
 */
#include "medialib/browser/libraryswitch.h"

#include "medialib/store/explorer.h"
#include "medialib/store/setting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace LibrarySwitch {

namespace {

const QLatin1String kDbPath("resourceDbPath");
const QLatin1String kDbFolder("resourceDbFolder");
const QLatin1String kThumbnailFolder("resourceThumbnailFolder");

// Messages are looked up in the "CreateDbWidget" translation context, because these free functions
// have no QObject context of their own.
QString tr(const char *text)
{
    return QCoreApplication::translate("CreateDbWidget", text);
}

} // namespace

Snapshot take()
{
    ISettings *settings = Setting::instance();
    Snapshot snapshot;
    snapshot.dbPath = settings->value(kDbPath).toString();
    snapshot.dbFolder = settings->value(kDbFolder).toString();
    snapshot.thumbnailFolder = settings->value(kThumbnailFolder).toString();
    snapshot.recent = settings->recentlyDbPathList();
    return snapshot;
}

void restore(const Snapshot &snapshot)
{
    ISettings *settings = Setting::instance();
    settings->setValue(kDbPath, snapshot.dbPath);
    settings->setValue(kDbFolder, snapshot.dbFolder);
    settings->setValue(kThumbnailFolder, snapshot.thumbnailFolder);
    settings->setRecentlyDbPathList(snapshot.recent);
    // The settings are written back in every case; only the reopening is skipped when the kept
    // path is empty or no longer names a file. The error text openDb fills is not looked at.
    if (snapshot.dbPath.isEmpty() || !QFileInfo(snapshot.dbPath).isFile())
        return;
    QString error;
    Explorer::instance()->openDb(snapshot.dbPath, error);
}

bool splitLibraryDbPath(const QString &dbPath, QString &parentFolder, QString &name)
{
    const QFileInfo file(dbPath);
    // Example: "/libs/Cats.zezuvidiz/Cats.db" gives the name "Cats", the folder name
    // "Cats.zezuvidiz" and the parent "/libs". The name is written even when the function then
    // returns false.
    name = file.completeBaseName();
    if (name.isEmpty() || file.fileName() != name + QStringLiteral(".db"))
        return false;
    QDir folder = file.absoluteDir();
    if (folder.dirName() != name + QStringLiteral(".zezuvidiz"))
        return false;
    // cdUp fails, for instance at a file-system root; parentFolder is then left as the caller
    // passed it.
    if (!folder.cdUp())
        return false;
    parentFolder = folder.absolutePath();
    return true;
}

QString createInputProblem(const QString &name, const QString &folder)
{
    // The name is checked before the folder, so only the first problem found is returned.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')) || name.startsWith(QLatin1Char('.')))
        return tr("资源库名称不能为空，不能包含 / \\ : 且不能以 . 开头");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return tr("资源库路径必须是已存在的文件夹");
    return QString();
}

} // namespace LibrarySwitch
