#include "app/shell/appmain.h"

#include "account/ui/luregisterloginmanager.h"
#include "app/shell/decodetool.h"
#include "app/shell/logingate.h"
#include "app/state/decodeoperator.h"
#include "app/state/version.h"
#include "medialib/store/storeheap.h"
#include "platform/crashdump/crashdump.h"
#include "platform/singleinstance/qtsingleapplication.h"
#include "platform/shellexecute/shellexecute.h"
#include "src/lumaretresources.h"
#include "transcode/core/vipsinit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>
#include <QtDebug>

QString joinedStyleSheet()
{
    const QDir folder(QStringLiteral(":/src/qss"));
    const QStringList names = folder.entryList(QStringList() << QStringLiteral("*.qss"));
    QString sheet;
    for (const QString &name : names) {
        QFile file(QStringLiteral(":/src/qss/") + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        sheet += QString::fromUtf8(file.readAll());
    }
    return sheet;
}

bool installQtTranslation(QTranslator &translator)
{
    // Qt's own texts (standard buttons, file dialogs) are English in Qt
    // itself; in the Chinese interface they come from Qt's translations.
    if (DecodeOperator::instance()->language() == 1)
        return false;
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    // "qt_zh_CN" gathers every Qt module's catalogue; "qtbase_zh_CN" alone
    // holds the widgets' texts when a module's file is missing.
    for (const char *name : {"qt_zh_CN", "qtbase_zh_CN"}) {
        if (translator.load(QLatin1String(name), folder)) {
            QCoreApplication::installTranslator(&translator);
            return true;
        }
    }
    return false;
}

bool installTranslation(QTranslator &translator)
{
    if (DecodeOperator::instance()->language() != 1)
        return false;
    if (!translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

void setUpTranslations(QTranslator &own, QTranslator &qt)
{
    installTranslation(own);
    installQtTranslation(qt);
}

static bool launchUpdaterIfDue(bool newerOnServer)
{
    bool pending = newerOnServer;
    if (!pending)
        pending = LuRegisterLoginManager::instance()->hasPendingUpdateDownload();
    if (!pending)
        return false;
    const QString appDir = QCoreApplication::applicationDirPath();
    shellExecute(QStringLiteral("runas"), appDir + QStringLiteral("/LuUpdaterPro.exe"), QString(), appDir, 1);
    return true;
}

bool startPendingUpdate()
{
    return launchUpdaterIfDue(LuRegisterLoginManager::instance()->checkForUpdate());
}

// Start-up does not wait for the update server: the check runs beside the
// login gate and ends within its own time limit; the updater is started when
// the answer comes.
static void startPendingUpdateInBackground()
{
    LuRegisterLoginManager::instance()->startUpdateCheck([](bool newer) { launchUpdaterIfDue(newer); });
}

static void installCrashReport()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString folder = home + QStringLiteral("/LumaretAssist");
    QDir().mkdir(folder);
    const QString base = folder + QStringLiteral("/LumaretAssist_") + QStringLiteral(LUMARET_VERSION);
    CrashDumpHandler::instance()->install(base.toStdWString(), 2);
}

int runStartup()
{
    lumaretInitResources();

    QTranslator translator;
    QTranslator qtTranslator;
    DecodeOperator::instance();
    setUpTranslations(translator, qtTranslator);

    qApp->setStyleSheet(joinedStyleSheet());

    installCrashReport();

    startPendingUpdateInBackground();

    installStartupLoginGate();
    if (!DecodeOperator::instance()->loginGate())
        return 0;

    DecodeTool window(nullptr);
    window.show();
    LuRegisterLoginManager::instance()->loadUsageStatistics();

    return QApplication::exec();
}

int appMain(int &argc, char **argv)
{
    // No GL set-up for the web engine here: the macro page's sharing view
    // loads the engine and makes the shared GL context when first shown.
    // The heap as the media library's long result lists need it.
    StoreHeap::prepare();
    QtSingleApplication app(argc, argv, true);
    if (app.isRunning()) {
        qWarning().noquote() << QCoreApplication::applicationName() << "is allready running";
        return 0;
    }
    // libvips and the FFmpeg libraries are opened when first used (a
    // transcode, a probe, a thumbnail), not at start.
    lumaretInitVipsWhenLoaded(argv[0]);
    return runStartup();
}
