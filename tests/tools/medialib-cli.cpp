// medialib-cli: drives the media-library facade without a window, for
// acceptance checks and benchmarks. Every result and every signal of the
// facade is printed as one JSON object per line on standard output.
//
//   medialib-cli create <folder> <name>
//   medialib-cli --db <file.db> <command> [arguments]
//
// Commands after --db (the library is opened first):
//   import [--select <folderId>]... <path>...
//   search [--view all|unclassified|dustbin|<folderId>] [--types 0,1,2,5]
//          [--text T] [--sort 0-6] [--repeat N]
//   labels [--types 0-3] [--text T]
//   label-add <name> | label-remove <name>
//   label <name> <path>... | unlabel <name> <path>...
//   folder-add <name> | folder-remove <id> | folders
//   to-folder <id> <path>... | from-folder <id> <path>...
//   dustbin <path>... | restore <path>... | remove <path>...
//
// search --repeat N runs the search N times and prints the median time.

#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/setting.h"
#include "medialib/store/storeheap.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

// Writes one object per line in compact form and flushes at once, so a reader of a pipe gets each
// result or signal as soon as it is printed, even while a long import is still running.
void print(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QJsonObject resourceJson(const IResourcePtr &r)
{
    // The date keeps milliseconds so that resources added within the same second can still be told
    // apart and ordered.
    return QJsonObject{{"id", r->id()},
                       {"path", r->path()},
                       {"name", r->name()},
                       {"type", r->type()},
                       {"width", r->resolution().width()},
                       {"height", r->resolution().height()},
                       {"isDelete", r->isDelete()},
                       {"addDate", r->addDate().toString(Qt::ISODateWithMs)}};
}

// Turns any list into a JSON array in the list's own order, with the given function encoding each
// item; the helpers below only choose that function.
template <typename List, typename ToJson>
QJsonArray listJson(const List &list, ToJson toJson)
{
    QJsonArray array;
    for (const auto &item : list)
        array.append(toJson(item));
    return array;
}

QJsonArray resourcesJson(const IResourcePtrList &list)
{
    return listJson(list, resourceJson);
}

QJsonArray labelsJson(const ILabelPtrList &list)
{
    return listJson(list, [](const ILabelPtr &l) {
        return QJsonObject{{"id", l->id()}, {"name", l->name()}};
    });
}

QJsonArray foldersJson(const IFolderPtrList &list)
{
    return listJson(list, [](const IFolderPtr &f) {
        return QJsonObject{{"id", f->id()}, {"name", f->name()}, {"type", f->type()}};
    });
}

QJsonArray labelRelationsJson(const IResLabelRelationPtrList &list)
{
    return listJson(list, [](const IResLabelRelationPtr &r) {
        return QJsonObject{{"id", r->relationId()}, {"resId", r->resId()}, {"labelId", r->labelId()}};
    });
}

QJsonArray folderRelationsJson(const IResFolderRelationPtrList &list)
{
    return listJson(list, [](const IResFolderRelationPtr &r) {
        return QJsonObject{{"id", r->relationId()}, {"resId", r->resId()}, {"folderId", r->folderId()}};
    });
}

// The timer is created on first use and started then, so a signal arriving before the command's
// restart still gets a valid time.
QElapsedTimer &clock()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

// Each signal carries the milliseconds since the command began, so that
// per-file import times can be read from the resourceAdding lines.
void signalLine(const char *name, const QJsonValue &value)
{
    // The time is nanoseconds divided by a million, so 1500000 ns is printed as 1.5.
    print(QJsonObject{{"signal", QLatin1String(name)},
                      {"args", value},
                      {"ms", double(clock().nsecsElapsed()) / 1e6}});
}

// Connected before any library is created or opened, so the signals those steps emit are printed
// too, in the order they arrive.
void printSignals(IExplorer *e)
{
    QObject::connect(e, &IExplorer::dbReplace, [] { signalLine("dbReplace", QJsonValue()); });
    QObject::connect(e, &IExplorer::resourceAdd,
                     [](IResourcePtrList l) { signalLine("resourceAdd", resourcesJson(l)); });
    QObject::connect(e, &IExplorer::resourceRemove,
                     [](IResourcePtrList l) { signalLine("resourceRemove", resourcesJson(l)); });
    QObject::connect(e, &IExplorer::resourceNameChanged, [](IResourcePtr r, QString n) {
        signalLine("resourceNameChanged", QJsonArray{resourceJson(r), n});
    });
    QObject::connect(e, &IExplorer::resourceDeleteStateChanged, [](IResourcePtr r, bool b) {
        signalLine("resourceDeleteStateChanged", QJsonArray{resourceJson(r), b});
    });
    QObject::connect(e, &IExplorer::resourceToDustbin,
                     [](IResourcePtrList l) { signalLine("resourceToDustbin", resourcesJson(l)); });
    QObject::connect(e, &IExplorer::resourceFromDustbin, [](IResourcePtrList l) {
        signalLine("resourceFromDustbin", resourcesJson(l));
    });
    QObject::connect(e, &IExplorer::labelAdd,
                     [](ILabelPtrList l) { signalLine("labelAdd", labelsJson(l)); });
    QObject::connect(e, &IExplorer::labelRemove,
                     [](ILabelPtrList l) { signalLine("labelRemove", labelsJson(l)); });
    QObject::connect(e, &IExplorer::resLabelRelationAdd, [](IResLabelRelationPtrList l) {
        signalLine("resLabelRelationAdd", labelRelationsJson(l));
    });
    QObject::connect(e, &IExplorer::resLabelRelationRemove, [](IResLabelRelationPtrList l) {
        signalLine("resLabelRelationRemove", labelRelationsJson(l));
    });
    QObject::connect(e, &IExplorer::folderAdd,
                     [](IFolderPtrList l) { signalLine("folderAdd", foldersJson(l)); });
    QObject::connect(e, &IExplorer::folderRemove,
                     [](IFolderPtrList l) { signalLine("folderRemove", foldersJson(l)); });
    QObject::connect(e, &IExplorer::resFolderRelationAdd, [](IResFolderRelationPtrList l) {
        signalLine("resFolderRelationAdd", folderRelationsJson(l));
    });
    QObject::connect(e, &IExplorer::resFolderRelationRemove, [](IResFolderRelationPtrList l) {
        signalLine("resFolderRelationRemove", folderRelationsJson(l));
    });
    QObject::connect(e, &IExplorer::folderSelectChanged,
                     [](IFolderPtrList l) { signalLine("folderSelectChanged", foldersJson(l)); });
    // QJsonValue has no unsigned 64-bit form, so counts go out as doubles, which stay exact up to
    // 2^53.
    QObject::connect(e, &IExplorer::resourceAddBegin,
                     [](qulonglong n) { signalLine("resourceAddBegin", double(n)); });
    QObject::connect(e, &IExplorer::resourceAdding,
                     [](qulonglong n) { signalLine("resourceAdding", double(n)); });
    QObject::connect(e, &IExplorer::resourceAddFinished,
                     [](qulonglong n) { signalLine("resourceAddFinished", double(n)); });
}

// The error goes to standard output as JSON like every other result, and the process exits with 1.
int fail(const QString &text)
{
    print(QJsonObject{{"error", text}});
    return 1;
}

// Empty parts are skipped and a part that is not a number becomes 0, so "0,,a,5" gives 0, 0, 5.
QList<int> parseCodes(const QString &text)
{
    QList<int> codes;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        codes.append(part.toInt());
    return codes;
}

// Takes "--name value" out of args; the default when absent.
QString takeOption(QStringList &args, const QString &name, const QString &fallback = QString())
{
    // Only the first occurrence is taken. When the name is the last argument, it has no value, so
    // the fallback is returned and the name stays in args.
    const int at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const QString value = args.at(at + 1);
    // The value is removed before the name because removing the name first would shift the value
    // to the position at.
    args.removeAt(at + 1);
    args.removeAt(at);
    return value;
}

// Collects every occurrence in order and removes each pair: "--select 3 a.png --select 4" gives 3
// and 4 and leaves only a.png.
QStringList takeAll(QStringList &args, const QString &name)
{
    QStringList values;
    for (;;) {
        const int at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size())
            return values;
        values.append(args.at(at + 1));
        args.removeAt(at + 1);
        args.removeAt(at);
    }
}

// The three named views become folders built on the spot with their own type. Any other text is
// taken as a folder id and looked up.
IFolderPtr viewFolder(Explorer *e, const QString &view)
{
    if (view == QLatin1String("all"))
        return e->createFolder(QStringLiteral("all"), FolderTypeAll);
    if (view == QLatin1String("unclassified"))
        return e->createFolder(QStringLiteral("unclassified"), FolderTypeUnclassified);
    if (view == QLatin1String("dustbin"))
        return e->createFolder(QStringLiteral("dustbin"), FolderTypeDustbin);
    return e->folderById(view);
}

int run(QStringList args)
{
    Explorer *e = Explorer::instance();
    printSignals(e);
    QString error;

    // "create" with too few arguments is not rejected here; it falls through to the --db check
    // below and ends with the usage error.
    if (args.value(0) == QLatin1String("create") && args.size() >= 3) {
        Setting::instance()->createLibrary(args.at(1), args.at(2));
        const QString db = Setting::instance()->resourceDbPath();
        if (!e->createDb(db, error))
            return fail(error);
        print(QJsonObject{{"created", db}});
        return 0;
    }

    // The option may stand anywhere on the line. It is removed before the command is taken, so the
    // first remaining argument is the command.
    const QString db = takeOption(args, QStringLiteral("--db"));
    if (db.isEmpty() || args.isEmpty())
        return fail(QStringLiteral("usage: medialib-cli --db <file.db> <command> ..."));
    // Thumbnails live beside the library that is worked on.
    const QString folder = QFileInfo(db).absolutePath();
    // Both folders are set before the library is opened, so thumbnails for this database go to a
    // thumbnail folder beside it.
    Setting::instance()->setValue(QStringLiteral("resourceDbFolder"), folder);
    Setting::instance()->setValue(QStringLiteral("resourceThumbnailFolder"),
                                  folder + QStringLiteral("/thumbnail"));
    if (!e->openDb(db, error))
        return fail(error);

    const QString command = args.takeFirst();
    // Restarting here makes the ms of each signal line count from the command's start rather than
    // from opening the library.
    clock().restart();
    if (command == QLatin1String("import")) {
        IFolderPtrList selected;
        // The --select pairs are taken out first, so everything left in args is a path to import.
        for (const QString &id : takeAll(args, QStringLiteral("--select")))
            selected.append(e->folderById(id));
        // The chosen folders are shown (selected) before the import, so the store can relate the
        // new resources to them.
        FolderSelector::instance()->setSelectedFolders(selected);
        QElapsedTimer timer;
        timer.start();
        const IResourcePtrList added = e->addResources(args, error);
        print(QJsonObject{{"added", resourcesJson(added)},
                          {"ms", double(timer.nsecsElapsed()) / 1e6},
                          {"error", error}});
        // The exit code is 0 even when the store reports an error; the error travels in the JSON
        // line instead.
        return 0;
    }
    if (command == QLatin1String("search")) {
        const IFolderPtr view = viewFolder(e, takeOption(args, QStringLiteral("--view"), "all"));
        const QList<int> types = parseCodes(takeOption(args, QStringLiteral("--types"), "5"));
        const QString text = takeOption(args, QStringLiteral("--text"));
        const int sort = takeOption(args, QStringLiteral("--sort"), "0").toInt();
        // A repeat of zero, a negative count or text that is not a number all become a single run.
        const int repeat = qMax(1, takeOption(args, QStringLiteral("--repeat"), "1").toInt());
        // This flag is only looked for, not removed, and nothing else reads the leftover
        // arguments.
        const bool quiet = args.contains(QStringLiteral("--count-only"));
        QVector<double> times;
        IResourcePtrList found;
        for (int i = 0; i < repeat; ++i) {
            QElapsedTimer timer;
            timer.start();
            // Only the last run's result is kept for printing; the earlier runs serve timing
            // alone.
            found = e->searchResources(view, types, text, sort);
            times.append(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        // The middle of the sorted times. With four runs of 3, 1, 2 and 5 ms the sorted list is 1,
        // 2, 3, 5, and index 4/2 = 2 gives 3, the upper of the two middle values.
        QJsonObject result{{"count", found.size()}, {"medianMs", times.at(times.size() / 2)}};
        if (!quiet)
            result.insert(QStringLiteral("resources"), resourcesJson(found));
        print(result);
        return 0;
    }
    if (command == QLatin1String("labels")) {
        const QList<int> types = parseCodes(takeOption(args, QStringLiteral("--types"), "3"));
        print(QJsonObject{{"labels", labelsJson(e->searchLabels(
                                          types, takeOption(args, QStringLiteral("--text"))))}});
        return 0;
    }
    // These commands need exactly one argument. "label-add a b" matches no branch and ends as
    // "unknown command: label-add".
    if (command == QLatin1String("label-add") && args.size() == 1) {
        print(QJsonObject{{"result", e->addLabel(args.at(0), error)}, {"error", error}});
        return 0;
    }
    if (command == QLatin1String("label-remove") && args.size() == 1) {
        print(QJsonObject{{"result", e->removeLabels(args.at(0), error)}, {"error", error}});
        return 0;
    }
    if ((command == QLatin1String("label") || command == QLatin1String("unlabel"))
        && args.size() >= 2) {
        // The first argument is the label name; the rest are resource paths.
        const QString name = args.takeFirst();
        const bool ok = command == QLatin1String("label") ? e->addResourcesLabel(args, name, error)
                                                           : e->removeResourcesLabel(args, name, error);
        print(QJsonObject{{"result", ok}, {"error", error}});
        return 0;
    }
    if (command == QLatin1String("folder-add") && args.size() == 1) {
        const IFolderPtr made = e->addFolder(args.at(0), FolderTypeOrdinary, error);
        // A folder that was not made prints as null. One that was made is encoded through the same
        // folder encoder, as a one-item list.
        print(QJsonObject{{"folder", made ? foldersJson({made}).first() : QJsonValue()},
                          {"error", error}});
        return 0;
    }
    if (command == QLatin1String("folder-remove") && args.size() == 1) {
        print(QJsonObject{{"result", e->removeFolder(args.at(0), error)}, {"error", error}});
        return 0;
    }
    if (command == QLatin1String("folders")) {
        // Lists the folders the store returns for the type code list {2}, with an empty filter.
        print(QJsonObject{{"folders", foldersJson(e->searchFolders({2}, QVariant()))}});
        return 0;
    }
    if ((command == QLatin1String("to-folder") || command == QLatin1String("from-folder"))
        && args.size() >= 2) {
        // The first argument is the folder id; the rest are resource paths.
        const QString id = args.takeFirst();
        const bool ok = command == QLatin1String("to-folder")
                            ? e->addResourcesToFolder(args, id, error)
                            : e->removeResourcesFromFolder(args, id, error);
        print(QJsonObject{{"result", ok}, {"error", error}});
        return 0;
    }
    // These commands have no count check, so an empty path list is handed to the store as it is.
    if (command == QLatin1String("dustbin")) {
        print(QJsonObject{{"result", e->moveResourcesToDustbin(args, error)}, {"error", error}});
        return 0;
    }
    if (command == QLatin1String("restore")) {
        print(QJsonObject{{"result", e->restoreResourcesFromDustbin(args, error)},
                          {"error", error}});
        return 0;
    }
    if (command == QLatin1String("remove")) {
        print(QJsonObject{{"result", e->removeResources(args, error)}, {"error", error}});
        return 0;
    }
    return fail(QStringLiteral("unknown command: ") + command);
}

} // namespace

// The platform variable must be set before the application object is built, because the platform
// is chosen when it is constructed.
int main(int argc, char **argv)
{
    // Thumbnails are pictures: a GUI application, on the offscreen platform
    // unless the caller chose another.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The heap set up as the program sets it up.
    StoreHeap::prepare();
    // A GUI application rather than a core one, since thumbnails are drawn as pictures.
    QGuiApplication app(argc, argv);
    // Set before run, so that QSettings and QStandardPaths, which read these names when they are
    // used, resolve to the same places as for the program.
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("LumaretAssist"));
    QStringList args = app.arguments();
    // Dropping the program name leaves either "create" or the first option or command at index 0.
    args.removeFirst();
    return run(args);
}
