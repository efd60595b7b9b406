// The USB write-protection page: the switch follows the stored policy, a
// change is written after the notice, and a write that fails is not shown
// as done. The virus-repair tools are looked up beside the program.

#include "app/pages/systemsettingswidget.h"
#include "app/state/decodeoperator.h"
#include "boxrecorder.h"
#include "platform/registry/registry.h"
#include "platform/shellexecute/shellexecute.h"
#include "src/lumaretresources.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <unistd.h>

namespace {

// Drives SystemSettingsWidget against the registry layer and the shell launcher. The WriteProtect
// dword under the storage policy key sets the switch, a click writes it after a notice box, and a
// failed write ends in a warning with the switch back at its stored value. storedValue and
// storeValue use the same registry calls as the page, with the hive kept as a file under
// LUMARET_REGISTRY_DIR, which init resets before each test. A hook records or fakes launcher
// results, and BoxRecorder reads back the message boxes shown.
const QString kKey = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\StorageDevicePolicies");
const QString kValue = QStringLiteral("WriteProtect");
const QString kNotice = QStringLiteral("重新插入U盘后生效");

// -1: absent
int storedValue()
{
    // Gives -1 both when the key cannot be opened and when the value cannot be read, so "absent"
    // also covers a value that fails to read.
    RegKey *key = nullptr;
    if (regOpenKeyEx(RegHive::LocalMachine, kKey, REG_KEY_QUERY_VALUE, &key) != REG_STATUS_OK)
        return -1;
    quint32 value = 0;
    const long status = regQueryDword(key, kValue, &value);
    regCloseKey(key);
    return status == REG_STATUS_OK ? int(value) : -1;
}

bool storeValue(int value)
{
    // Creates the key when it is missing; returns false when either the create or the write fails.
    RegKey *key = nullptr;
    if (regCreateKeyEx(RegHive::LocalMachine, kKey, REG_KEY_WRITE, &key) != REG_STATUS_OK)
        return false;
    const long status = regSetDword(key, kValue, quint32(value));
    regCloseKey(key);
    return status == REG_STATUS_OK;
}

} // namespace

class TestSystemSettingsWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formAfterConstruction();
    void initialStateFollowsStore_data();
    void initialStateFollowsStore();
    void switchRoundTrip();
    void failedWriteIsNotShownAsDone_data();
    void failedWriteIsNotShownAsDone();
    void virusToolsStartBesideProgram();
    void virusToolProblemsAreSaid_data();
    void virusToolProblemsAreSaid();

private:
    QByteArray m_registryDir;
    QTemporaryDir m_tmp;
};

void TestSystemSettingsWidget::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Keeps the folder set by the test wrapper; otherwise uses a folder inside m_tmp, which lives
    // as long as the test object.
    m_registryDir = qgetenv("LUMARET_REGISTRY_DIR");
    if (m_registryDir.isEmpty()) // run outside the test wrapper
        m_registryDir = QFile::encodeName(m_tmp.filePath(QStringLiteral("registry")));
    // Loads the compiled-in resources, among them the English translation used in
    // virusToolProblemsAreSaid.
    lumaretInitResources();
    DecodeOperator::instance();
}

void TestSystemSettingsWidget::init()
{
    // Re-sets the folder because failedWriteIsNotShownAsDone points it elsewhere, then deletes the
    // hive file so each test starts with the value absent.
    qputenv("LUMARET_REGISTRY_DIR", m_registryDir);
    QFile::remove(registryHiveFile(RegHive::LocalMachine));
}

void TestSystemSettingsWidget::cleanup()
{
    qputenv("LUMARET_REGISTRY_DIR", m_registryDir);
    // A default-constructed hook puts the real launcher back for the next test.
    setShellExecuteHook(ShellExecuteHook());
}

void TestSystemSettingsWidget::formAfterConstruction()
{
    SystemSettingsWidget page;
    // Shown so that isVisible reflects the page's own choice of what to show.
    page.show();
    auto *hiddenBox = page.findChild<QCheckBox *>(QStringLiteral("checkBox_forbiddenUDisk"));
    auto *box = page.findChild<QCheckBox *>(QStringLiteral("checkBox_doNotCopyToTheUDisk"));
    auto *folderTool = page.findChild<QPushButton *>(QStringLiteral("pushButton_folderAntivirusTools"));
    auto *diskTool = page.findChild<QPushButton *>(QStringLiteral("pushButton_UDiskAntivirusTools"));
    QVERIFY(hiddenBox && box && folderTool && diskTool);
    QVERIFY(hiddenBox->isHidden());
    QVERIFY(diskTool->isHidden());
    QVERIFY(box->isVisible());
    QVERIFY(folderTool->isVisible());
    QCOMPARE(box->text(), QStringLiteral("禁止拷贝文件到U盘"));
    QCOMPARE(folderTool->text(), QStringLiteral("文件夹EXE病毒查杀修复工具"));
    QVERIFY(folderTool->minimumWidth() >= 230 && folderTool->minimumHeight() >= 42);
    // In the main window (a dialog) Return must not press a page button.
    QVERIFY(!folderTool->autoDefault() && !folderTool->isDefault());
}

void TestSystemSettingsWidget::initialStateFollowsStore_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("checked");
    // Only a stored 1 turns the switch on; a missing value, 0 and 2 all leave it off.
    QTest::newRow("absent") << -1 << false;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("2") << 2 << false;
}

void TestSystemSettingsWidget::initialStateFollowsStore()
{
    QFETCH(int, stored);
    QFETCH(bool, checked);
    if (stored >= 0)
        QVERIFY(storeValue(stored));
    BoxRecorder boxes;
    SystemSettingsWidget page;
    // Lets queued work run, so a box or a write that came late would still be counted.
    QTest::qWait(100);
    QCOMPARE(page.findChild<QCheckBox *>(QStringLiteral("checkBox_doNotCopyToTheUDisk"))->isChecked(),
             checked);
    // Starting the page asks nothing and writes nothing.
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(storedValue(), stored);
}

void TestSystemSettingsWidget::switchRoundTrip()
{
    {
        SystemSettingsWidget page;
        auto *box = page.findChild<QCheckBox *>(QStringLiteral("checkBox_doNotCopyToTheUDisk"));
        BoxRecorder boxes;
        // Turning the switch on stores 1 after a single parentless notice with one OK button, and
        // DecodeOperator then reports the disk as not writable.
        box->click();
        QCOMPARE(boxes.texts(), QStringList{kNotice});
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("提示"));
        QCOMPARE(boxes.boxes.first().buttons, QStringList{QStringLiteral("确定")});
        QVERIFY(!boxes.boxes.first().hasParent);
        QVERIFY(box->isChecked());
        QCOMPARE(storedValue(), 1);
        QVERIFY(!DecodeOperator::instance()->isUDiskWritable());
    }
    {
        // The next start shows the stored state.
        SystemSettingsWidget page;
        auto *box = page.findChild<QCheckBox *>(QStringLiteral("checkBox_doNotCopyToTheUDisk"));
        QVERIFY(box->isChecked());
        BoxRecorder boxes;
        box->click();
        QCOMPARE(boxes.texts(), QStringList{kNotice});
        QVERIFY(!box->isChecked());
        QCOMPARE(storedValue(), 0);
        // Two more clicks turn it on and off again, each with its notice, three in this block, and
        // the value ends at 0.
        box->click();
        box->click();
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(storedValue(), 0);
        QVERIFY(DecodeOperator::instance()->isUDiskWritable());
    }
}

void TestSystemSettingsWidget::failedWriteIsNotShownAsDone_data()
{
    QTest::addColumn<bool>("readOnlyFolder"); // else: the store's path runs through a file
    QTest::newRow("store path through a file") << false;
    QTest::newRow("read-only store folder") << true;
}

void TestSystemSettingsWidget::failedWriteIsNotShownAsDone()
{
    QFETCH(bool, readOnlyFolder);

    bool startChecked = false;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString registry;
    // The first way to make the write fail stores 1, then removes write permission from the hive
    // file and its folder. Root ignores these permissions, hence the skip.
    if (readOnlyFolder) {
        if (::geteuid() == 0)
            QSKIP("folder permissions do not bind the root user");
        registry = dir.filePath(QStringLiteral("registry"));
        QVERIFY(QDir().mkpath(registry));
        qputenv("LUMARET_REGISTRY_DIR", QFile::encodeName(registry));
        QVERIFY(storeValue(1));
        startChecked = true;
        QFile::setPermissions(registryHiveFile(RegHive::LocalMachine), QFile::ReadOwner);
        QFile::setPermissions(registry, QFile::ReadOwner | QFile::ExeOwner);
    } else {
        // The second way puts a plain file named "file" where the store wants a folder, so no hive
        // can exist under file/registry and the switch starts off.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        registry = dir.filePath(QStringLiteral("file/registry"));
        qputenv("LUMARET_REGISTRY_DIR", QFile::encodeName(registry));
    }

    SystemSettingsWidget page;
    auto *box = page.findChild<QCheckBox *>(QStringLiteral("checkBox_doNotCopyToTheUDisk"));
    QCOMPARE(box->isChecked(), startChecked);
    QSignalSpy changes(box, &QCheckBox::stateChanged);
    BoxRecorder boxes;
    box->click();

    // The notice, then a warning; the switch is back at the stored state
    // without a further change being handled.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.boxes.at(0).text, kNotice);
    QCOMPARE(boxes.boxes.at(1).icon, QMessageBox::Warning);
    QCOMPARE(box->isChecked(), startChecked);
    // One stateChanged, from the click itself: putting the switch back emits none, so the change
    // handler runs once.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(!DecodeOperator::instance()->isUDiskWritable(), startChecked);

    if (readOnlyFolder) {
        // Write permission is given back so the temporary folder can be removed.
        QFile::setPermissions(registry, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(registryHiveFile(RegHive::LocalMachine),
                              QFile::ReadOwner | QFile::WriteOwner);
    }
}

void TestSystemSettingsWidget::virusToolsStartBesideProgram()
{
    QList<ShellExecuteRequest> requests;
    // Each launch is recorded instead of run; returning 42 is what the page treats as started.
    setShellExecuteHook([&requests](const ShellExecuteRequest &request) -> qintptr {
        requests.append(request);
        return 42; // started
    });

    // A "virscan" folder in the current folder is not what runs.
    QTemporaryDir elsewhere;
    // The working folder moves to a temp folder with its own virscan folder, so a tool path
    // resolved against the working folder would point there rather than beside the program.
    QVERIFY(QDir(elsewhere.path()).mkpath(QStringLiteral("virscan")));
    const QString savedCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    BoxRecorder boxes;
    SystemSettingsWidget page;
    page.findChild<QPushButton *>(QStringLiteral("pushButton_folderAntivirusTools"))->click();
    page.findChild<QPushButton *>(QStringLiteral("pushButton_UDiskAntivirusTools"))->click();
    // The working folder is put back right after the clicks, before any check can leave the test.
    QDir::setCurrent(savedCwd);
    QTest::qWait(100);

    const QString appDir = QCoreApplication::applicationDirPath();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].operation, QStringLiteral("open"));
    QCOMPARE(requests[0].file, appDir + QStringLiteral("/virscan/DirFixer.exe"));
    QVERIFY(requests[0].parameters.isEmpty());
    QVERIFY(requests[0].directory.isEmpty());
    QCOMPARE(requests[0].showCommand, 1);
    QCOMPARE(requests[1].file, appDir + QStringLiteral("/virscan/KillVirus.exe"));
}

void TestSystemSettingsWidget::virusToolProblemsAreSaid_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("result"); // of the launcher; 0: the real one
    QTest::addColumn<QString>("text"); // %1: the tool's path; empty: no box
    QTest::newRow("started") << false << 42 << QString();
    QTest::newRow("not found") << false << 2 << QStringLiteral("未找到病毒修复工具：%1");
    QTest::newRow("folder not found") << false << 3 << QStringLiteral("未找到病毒修复工具：%1");
    QTest::newRow("does not start") << false << 11 << QStringLiteral("病毒修复工具无法启动：%1");
    QTest::newRow("real launcher, no tool") << false << 0 << QStringLiteral("未找到病毒修复工具：%1");
    QTest::newRow("en not found") << true << 2 << QStringLiteral("Virus repair tool not found: %1");
    QTest::newRow("en does not start") << true << 5
                                       << QStringLiteral("The virus repair tool could not be started: %1");
}

void TestSystemSettingsWidget::virusToolProblemsAreSaid()
{
    QFETCH(bool, english);
    QFETCH(int, result);
    QFETCH(QString, text);
    // Installed only for the English rows; the translator leaves the application when it goes out
    // of scope at the end of the test.
    QTranslator translator;
    if (english) {
        QVERIFY(translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    // Result 0 keeps the real launcher, which finds no tool beside the test program, so the row
    // expects the not-found text.
    if (result != 0)
        setShellExecuteHook([result](const ShellExecuteRequest &) -> qintptr { return result; });

    SystemSettingsWidget page;
    BoxRecorder boxes;
    page.findChild<QPushButton *>(QStringLiteral("pushButton_folderAntivirusTools"))->click();
    QTest::qWait(50);
    // The path shown in the message uses native separators.
    const QString tool =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/virscan/DirFixer.exe"));
    if (text.isEmpty()) {
        QCOMPARE(boxes.count(), 0);
        return;
    }
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes.first().text, text.arg(tool));
    QCOMPARE(boxes.boxes.first().icon, QMessageBox::Warning);
    // The English rows expect the title and button translated too, not only the message.
    QCOMPARE(boxes.boxes.first().title, english ? QStringLiteral("Hint") : QStringLiteral("提示"));
    QCOMPARE(boxes.boxes.first().buttons, QStringList{english ? QStringLiteral("Ok") : QStringLiteral("确定")});
}

QTEST_MAIN(TestSystemSettingsWidget)
#include "tst_systemsettingswidget.moc"
