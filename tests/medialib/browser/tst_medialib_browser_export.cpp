// The file worker and the grid's export: never overwriting, the progress
// dialog that closes itself, the box that lists what was not exported, the
// busy worker dropping requests, and tearing the worker down in the middle
// of a long copy.

#include "browserfixture.h"

#include "medialib/browser/filesystem.h"
#include "medialib/browser/progressbardialog.h"
#include "medialib/browser/resourcelistwidget.h"
#include "medialib/browser/resourceview.h"
#include "medialib/store/explorer.h"
#include "tests/support/testmain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Returns an empty array when the file cannot be opened; otherwise the SHA-256 of its whole
// content.
QByteArray hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Parent folders are created first. The result is true only when the file opened and every byte
// was written, so an empty array yields a zero-length file.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lists *.part files, hidden ones included. After any copy, finished or stopped, the tests expect
// none left in the target.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

// The worker's signals as the GUI thread receives them (queued), so the test
// reads its lists on one thread only.
class WorkerLog : public QObject
{
public:
    // Each lambda uses the log as its context object, so deliveries stop once the log is
    // destroyed, and each list grows in the order the signals arrive.
    explicit WorkerLog(FileSystem *worker)
    {
        connect(worker, &FileSystem::processBegin, this, [this](int max) { begins.append(max); });
        connect(worker, &FileSystem::processChanged, this, [this](int n) { changes.append(n); });
        connect(worker, &FileSystem::processFinished, this,
                [this](int max) { finishes.append(max); });
        connect(worker, &FileSystem::fileCopyed, this,
                [this](const QString &src, const QString &) { copied.append(src); });
        connect(worker, &FileSystem::fileCopyError, this,
                [this](const QString &src, const QString &) { copyFailed.append(src); });
        connect(worker, &FileSystem::fileCliped, this,
                [this](const QString &src, const QString &) { clipped.append(src); });
        connect(worker, &FileSystem::fileRemoved, this,
                [this](const QString &path) { removed.append(path); });
    }

    // begins and finishes hold the item count each run announced; changes holds every progress
    // index in turn.
    QList<int> begins;
    QList<int> changes;
    QList<int> finishes;
    // The copy, failure and move lists keep only the source path of each signal.
    QStringList copied;
    QStringList copyFailed;
    QStringList clipped;
    QStringList removed;
};

} // namespace

class TestMedialibBrowserExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copyNeverOverwrites();
    void coverReplaces();
    void busyWorkerDropsRequests();
    void removeReportsMissingFiles();
    void destroyDuringLongCopy();
    void exportFromTheGrid();
    void cancelledFolderDialogStartsNothing();

private:
    QTemporaryDir m_dir;
};

void TestMedialibBrowserExport::initTestCase()
{
    BrowserFixture::setApplicationNames();
    QString error;
    QVERIFY2(BrowserFixture::createLibrary(m_dir.path(), error), qPrintable(error));
}

// Four requests: dest already holds a.bin, and missing.bin has no source. With cover false both of
// these fail, while b and the 3 MiB c are copied.
void TestMedialibBrowserExport::copyNeverOverwrites()
{
    const QString src = m_dir.filePath(QStringLiteral("w1/src/"));
    const QString dest = m_dir.filePath(QStringLiteral("w1/dest/"));
    QVERIFY(writeBytes(src + "a.bin", "new a"));
    QVERIFY(writeBytes(src + "b.bin", "new b"));
    QVERIFY(writeBytes(src + "c.bin", QByteArray(3 << 20, 'c')));
    QVERIFY(writeBytes(dest + "a.bin", "old a"));
    QMap<QString, QString> map;
    // QMap keeps its keys sorted, so the worker sees a, b, c, missing in that order. That is why
    // progress reads 0 to 3 and the failures list a before missing.
    for (const char *name : {"a.bin", "b.bin", "c.bin"})
        map.insert(src + name, dest + name);
    map.insert(src + "missing.bin", dest + "missing.bin");

    FileSystem worker;
    WorkerLog log(&worker);
    worker.copyFiles(map, false);
    // The worker reports through queued signals, so the event loop runs until the single finish
    // arrives.
    QTRY_COMPARE_WITH_TIMEOUT(log.finishes.size(), 1, 10000);
    QCOMPARE(log.begins, QList<int>{4});
    QCOMPARE(log.finishes, QList<int>{4});
    QCOMPARE(log.changes, QList<int>({0, 1, 2, 3}));
    QVERIFY(!worker.isBusy());
    QCOMPARE(log.copyFailed, QStringList({src + "a.bin", src + "missing.bin"}));
    QCOMPARE(log.copied, QStringList({src + "b.bin", src + "c.bin"}));
    // The existing a.bin keeps its old content.
    QCOMPARE(hashOf(dest + "a.bin"), QCryptographicHash::hash("old a", QCryptographicHash::Sha256));
    QCOMPARE(hashOf(dest + "b.bin"), hashOf(src + "b.bin"));
    QCOMPARE(hashOf(dest + "c.bin"), hashOf(src + "c.bin"));
    QVERIFY(!QFileInfo::exists(dest + "missing.bin"));
    // No temporary file is left beside the copies, including for the two failed entries.
    QCOMPARE(leftovers(dest), QStringList());
}

void TestMedialibBrowserExport::coverReplaces()
{
    const QString src = m_dir.filePath(QStringLiteral("w2/src/a.bin"));
    const QString dest = m_dir.filePath(QStringLiteral("w2/dest/a.bin"));
    QVERIFY(writeBytes(src, "new"));
    QVERIFY(writeBytes(dest, "old"));
    FileSystem worker;
    WorkerLog log(&worker);
    // With cover true the existing destination is overwritten.
    worker.copyFiles({{src, dest}}, true);
    QTRY_COMPARE_WITH_TIMEOUT(log.finishes.size(), 1, 10000);
    QCOMPARE(log.copied.size(), 1);
    QCOMPARE(hashOf(dest), hashOf(src));

    // A move with cover replaces too, and the source is gone.
    const QString moved = m_dir.filePath(QStringLiteral("w2/dest/moved.bin"));
    QVERIFY(writeBytes(moved, "old"));
    worker.clipFiles({{src, moved}}, true);
    // finishes counts across both runs on the same worker, hence 2.
    QTRY_COMPARE_WITH_TIMEOUT(log.finishes.size(), 2, 10000);
    QCOMPARE(log.clipped.size(), 1);
    QVERIFY(!QFileInfo::exists(src));
    QCOMPARE(hashOf(moved), QCryptographicHash::hash("new", QCryptographicHash::Sha256));
}

void TestMedialibBrowserExport::busyWorkerDropsRequests()
{
    const QString src = m_dir.filePath(QStringLiteral("w3/big.bin"));
    // Resizing to 64 MiB makes a large file without writing its bytes, so the copy lasts long
    // enough for the next two requests to arrive while it runs.
    QVERIFY(writeBytes(src, QByteArray()));
    {
        QFile file(src);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(64ll << 20));
    }
    const QString dest = m_dir.filePath(QStringLiteral("w3/out/"));
    QDir().mkpath(dest);
    FileSystem worker;
    WorkerLog log(&worker);
    worker.copyFiles({{src, dest + "big.bin"}}, false);
    // isBusy is already true when copyFiles returns, before any signal has been delivered.
    QVERIFY(worker.isBusy());
    // Both requests arrive while the worker is busy and are dropped, not queued: no second begin,
    // no second.bin, and the source is not removed.
    worker.copyFiles({{src, dest + "second.bin"}}, false);
    worker.removeFiles({src});
    QTRY_COMPARE_WITH_TIMEOUT(log.finishes.size(), 1, 30000);
    // A short extra wait lets any late queued begin or finish arrive before the counts are
    // checked.
    QTest::qWait(50);
    QCOMPARE(log.begins.size(), 1);
    QCOMPARE(log.finishes.size(), 1);
    QVERIFY(!QFileInfo::exists(dest + "second.bin"));
    QVERIFY(QFileInfo::exists(src));
    QCOMPARE(QFileInfo(dest + "big.bin").size(), 64ll << 20);
}

void TestMedialibBrowserExport::removeReportsMissingFiles()
{
    const QString present = m_dir.filePath(QStringLiteral("w4/present.bin"));
    const QString missing = m_dir.filePath(QStringLiteral("w4/missing.bin"));
    QVERIFY(writeBytes(present, "x"));
    FileSystem worker;
    WorkerLog log(&worker);
    // fileRemoved is emitted for both paths, including the one that never existed.
    worker.removeFiles({present, missing});
    QTRY_COMPARE_WITH_TIMEOUT(log.finishes.size(), 1, 10000);
    QCOMPARE(log.removed, QStringList({present, missing}));
    QVERIFY(!QFileInfo::exists(present));
}

void TestMedialibBrowserExport::destroyDuringLongCopy()
{
    const QString src = m_dir.filePath(QStringLiteral("w5/sparse.bin"));
    {
        QFile file(src);
        QVERIFY(writeBytes(src, QByteArray()));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // 200 MiB, so the copy is still running when the worker is destroyed.
        QVERIFY(file.resize(200ll << 20));
    }
    const QString dest = m_dir.filePath(QStringLiteral("w5/out/"));
    QDir().mkpath(dest);
    auto worker = std::make_unique<FileSystem>();
    auto log = std::make_unique<WorkerLog>(worker.get());
    // The second entry's source does not exist. Destroying the worker must stop the run before it
    // reaches that entry.
    worker->copyFiles({{src, dest + "sparse.bin"}, {src + "x", dest + "second.bin"}}, false);
    QTRY_COMPARE_WITH_TIMEOUT(log->begins.size(), 1, 10000);
    QElapsedTimer timer;
    timer.start();
    // The destruction is timed: it must return within 3 s, which rules out waiting for the whole
    // 200 MiB copy.
    worker.reset();
    // No fixed sleep and no abort: the copy stops at the next block.
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    // Never a partial file under the final name, nothing temporary left.
    const QFileInfo out(dest + "sparse.bin");
    // The final name holds either nothing or the complete file.
    QVERIFY(!out.exists() || out.size() == (200ll << 20));
    QVERIFY(!QFileInfo::exists(dest + "second.bin"));
    QCOMPARE(leftovers(dest), QStringList());
}

void TestMedialibBrowserExport::exportFromTheGrid()
{
    // a, b and c from one folder, another c from a second folder; the target
    // already holds an a.png.
    const QString one = m_dir.filePath(QStringLiteral("grid/one/"));
    const QString two = m_dir.filePath(QStringLiteral("grid/two/"));
    const QString target = m_dir.filePath(QStringLiteral("grid/target"));
    QStringList paths;
    for (const char *name : {"a.png", "b.png", "c.png"}) {
        // Different sizes and noise rows make the two c.png files differ, so the hash check can
        // tell which one was exported.
        QVERIFY(BrowserFixture::writePng(one + name, 40, 30, Qt::yellow, 3));
        paths.append(one + name);
    }
    QVERIFY(BrowserFixture::writePng(two + "c.png", 50, 30, Qt::cyan, 5));
    paths.append(two + "c.png");
    QVERIFY(writeBytes(target + "/a.png", "already here"));
    const QByteArray before = hashOf(target + "/a.png");
    // The two c.png files are separate resources because their paths differ.
    QCOMPARE(BrowserFixture::add(paths).size(), 4);

    IFolderPtr all = BrowserFixture::allFolder();
    BrowserFixture::selectFolder(all);
    auto view = std::make_unique<ResourceView>();
    view->setResources(Explorer::instance()->searchResourcesByType(all, 5, QString(), 0));
    view->show();
    BrowserFixture::selectPaths(view.get(), paths);

    // The folder dialog, the progress dialog (closes itself) and the box.
    QString folderCaption;
    QString boxTitle;
    QString boxText;
    // The export opens modal dialogs that run their own event loops. This 20 ms timer fires inside
    // them and answers whichever modal is active, and does nothing between dialogs.
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            folderCaption = dialog->windowTitle();
            // The folder typed as an absolute path inside the folder itself
            // (which lists no subfolder), so nothing else can be selected.
            dialog->setDirectory(target);
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(target);
            // The line edit already holds the target folder, so accepting returns that folder.
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxTitle = box->windowTitle();
            boxText = box->text();
            box->accept();
        }
    });
    driver.start();
    view->onActResExport();
    // The box is the last modal of the export, so its recorded text marks the end; the timer is
    // stopped only then.
    QTRY_VERIFY_WITH_TIMEOUT(!boxText.isEmpty(), 15000);
    driver.stop();

    QCOMPARE(folderCaption, QStringLiteral("导出路径选择"));
    // Four selected files give a maximum of 4, and the bar ends full even though two files were
    // skipped.
    QCOMPARE(view->progressBarDialog()->progressBar()->maximum(), 4);
    QCOMPARE(view->progressBarDialog()->progressBar()->value(), 4);
    QVERIFY(!view->progressBarDialog()->isVisible());
    QVERIFY(!view->fileSystem()->isBusy());
    QCOMPARE(view->progressBarDialog()->windowTitle(), QStringLiteral("文件导出"));
    QCOMPARE(hashOf(target + "/a.png"), before);
    QCOMPARE(hashOf(target + "/b.png"), hashOf(one + "b.png"));
    const QByteArray c = hashOf(target + "/c.png");
    // Which c.png reaches the target first is not fixed, so either source's content is accepted;
    // the other one is the file reported in the box.
    QVERIFY(c == hashOf(one + "c.png") || c == hashOf(two + "c.png"));
    QCOMPARE(boxTitle, QStringLiteral("提示"));
    // Both files that were not exported are listed, each once, with why.
    QCOMPARE(boxText.count(QStringLiteral("a.png")), 1);
    QCOMPARE(boxText.count(QStringLiteral("c.png")), 1);
    QVERIFY(!boxText.contains(QStringLiteral("b.png")));
    // The reason phrase appears once for each skipped file, so twice.
    QCOMPARE(boxText.count(QStringLiteral("目标文件夹中已有同名文件")), 2);
    QCOMPARE(leftovers(target), QStringList());
}

void TestMedialibBrowserExport::cancelledFolderDialogStartsNothing()
{
    IFolderPtr all = BrowserFixture::allFolder();
    BrowserFixture::selectFolder(all);
    ResourceView view;
    // The view holds the library's resources as earlier tests left them, and every tile is
    // selected, so an export would have work to do.
    view.setResources(Explorer::instance()->searchResourcesByType(all, 5, QString(), 0));
    view.listWidget()->selectAll();
    WorkerLog log(view.fileSystem());
    // Rejects whatever modal dialog is active 100 ms later, which is the folder dialog opened by
    // the export below.
    QTimer::singleShot(100, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    view.onActResExport();
    // Waits long enough for a queued begin to arrive, had a copy started.
    QTest::qWait(100);
    QCOMPARE(log.begins.size(), 0);
    QVERIFY(!view.fileSystem()->isBusy());
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestMedialibBrowserExport)
#include "tst_medialib_browser_export.moc"
