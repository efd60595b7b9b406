/*
 * Tests shellExecute by copying a probe program (LAUNCH_PROBE) into a temporary tree and calling
 * shellExecute with verb, file, parameters and folder. The probe writes a JSON record of its
 * working folder and arguments to the path in LAUNCH_PROBE_OUT, which init points at a fresh file
 * before every test function. Data-driven rows cover programs that start, calls refused with small
 * error codes, and documents or folders that go to the QDesktopServices file handler, captured by
 * handleUrl. A further test replaces the launcher with a hook. cleanup resets the hook, the URL
 * handler and the current folder so no case leaks state into the next.
 */
#include "platform/shellexecute/shellexecute.h"

#include <QtTest>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

class TestShellExecute : public QObject
{
    Q_OBJECT

public slots:
    // Once registered as the file-scheme handler, QDesktopServices delivers file URLs here, so
    // every hand-off is recorded in order instead of reaching the desktop.
    void handleUrl(const QUrl &url) { m_opened.append(url); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsProgram_data();
    void startsProgram();
    void refusals_data();
    void refusals();
    void opensDocumentWithDesktop_data();
    void opensDocumentWithDesktop();
    void hookReplacesLauncher();

private:
    // text is taken by value, so replace edits a copy; "<tmp>/work" becomes m_root + "/work", and
    // backslash forms such as "<tmp>\\tools dir" expand the same way.
    QString expand(QString text) const { return text.replace(QLatin1String("<tmp>"), m_root); }
    bool copyProbe(const QString &target);
    QJsonObject readRecord() const;

    QTemporaryDir m_tmp;
    QString m_root;
    QString m_out;
    QString m_savedCurrent;
    // Pre-incremented in init, giving record1.json, record2.json and so on, so a record left by an
    // earlier case can never satisfy a later check.
    int m_counter = 0;
    QList<QUrl> m_opened;
};

bool TestShellExecute::copyProbe(const QString &target)
{
    // QFile::copy fails when the target already exists, so each path is copied only once; the
    // isExecutable check confirms the copy is still runnable.
    return QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::copy(QStringLiteral(LAUNCH_PROBE), target)
           && QFileInfo(target).isExecutable();
}

// Returns an empty object both when the file cannot be opened and when its JSON does not parse, so
// later comparisons fail instead of crashing.
QJsonObject TestShellExecute::readRecord() const
{
    QFile file(m_out);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

void TestShellExecute::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Canonical form resolves symlinks in the temporary path, so it matches the folder the probe
    // reports as its working folder.
    m_root = QFileInfo(m_tmp.path()).canonicalFilePath();
    m_savedCurrent = QDir::currentPath();

    // The space in "tools dir" exercises paths with spaces; the second copy under cur serves rows
    // that resolve a relative file against the current folder.
    QVERIFY(copyProbe(m_root + QStringLiteral("/tools dir/virscan/probe")));
    QVERIFY(copyProbe(m_root + QStringLiteral("/cur/virscan/probe")));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/work")));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/docs")));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/out")));

    QFile document(m_root + QStringLiteral("/docs/readme.txt"));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write("just text\n");
    document.close();

    // Shell commands in a runnable file without an interpreter line: started
    // through a shell they would create the marker.
    QFile script(m_root + QStringLiteral("/virscan/noshebang"));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/virscan")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QFile::encodeName(QStringLiteral("touch '%1/shell-marker'\n").arg(m_root)));
    script.close();
    // The execute bits make the file runnable; the refusals table expects code 11 for it, and no
    // shell-marker file.
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser));
}

void TestShellExecute::init()
{
    m_out = m_root + QStringLiteral("/out/record%1.json").arg(++m_counter);
    // Set before the call so the started probe inherits it and knows where to write its record.
    qputenv("LAUNCH_PROBE_OUT", QFile::encodeName(m_out));
    m_opened.clear();
}

void TestShellExecute::cleanup()
{
    setShellExecuteHook(ShellExecuteHook());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDir::setCurrent(m_savedCurrent);
}

void TestShellExecute::startsProgram_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expectedCwd");
    QTest::addColumn<QStringList>("expectedArguments");

    QTest::newRow("open, absolute file, own working folder")
        << "open" << "<tmp>/tools dir/virscan/probe" << "" << "<tmp>/work" << "<tmp>" << "<tmp>/work" << QStringList();
    // Backslashes in both file and folder are turned into slashes; the file resolves to
    // "<tmp>/tools dir/virscan/probe", and the given folder, not the current one, becomes the
    // working folder.
    QTest::newRow("backslashes, relative to the working folder")
        << "open" << "virscan\\probe" << "" << "<tmp>\\tools dir" << "<tmp>/work" << "<tmp>/tools dir" << QStringList();
    // With no folder given, the relative file resolves against the current folder "<tmp>/cur",
    // which is also the working folder.
    QTest::newRow("relative to the current folder")
        << "open" << "virscan\\probe" << "" << "" << "<tmp>/cur" << "<tmp>/cur" << QStringList();
    QTest::newRow("runas starts the program plainly")
        << "runas" << "<tmp>/tools dir/virscan/probe" << "" << "<tmp>/tools dir" << "<tmp>" << "<tmp>/tools dir"
        << QStringList();
    QTest::newRow("no verb") << "" << "<tmp>/tools dir/virscan/probe" << "" << "" << "<tmp>/work" << "<tmp>/work"
                             << QStringList();
    QTest::newRow("verb in capitals") << "OPEN" << "<tmp>/tools dir/virscan/probe" << "" << "" << "<tmp>"
                                      << "<tmp>" << QStringList();
    QTest::newRow("quoted parameters")
        << "open" << "<tmp>/tools dir/virscan/probe" << "--flag \"two words\" third" << "" << "<tmp>" << "<tmp>"
        << QStringList{"--flag", "two words", "third"};
    // Parameters are split on whitespace and passed as literal arguments with no shell involved,
    // so the separators, variables and backticks reach the probe unchanged and nothing creates
    // "injected".
    QTest::newRow("shell characters stay plain arguments")
        << "open" << "<tmp>/tools dir/virscan/probe" << "; touch <tmp>/injected && echo $HOME `id`" << "" << "<tmp>"
        << "<tmp>" << QStringList{";", "touch", "<tmp>/injected", "&&", "echo", "$HOME", "`id`"};
}

void TestShellExecute::startsProgram()
{
    QFETCH(QString, operation);
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(QString, directory);
    QFETCH(QString, current);
    QFETCH(QString, expectedCwd);
    QFETCH(QStringList, expectedArguments);

    QVERIFY(QDir::setCurrent(expand(current)));
    const qintptr result = shellExecute(operation, expand(file), expand(parameters), expand(directory), 1);
    // Values above 32 mean success; the refusal rows pair smaller values with their causes.
    QVERIFY2(result > 32, qPrintable(QString::number(result)));

    // The probe runs on its own, so the check polls for its record for up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_out), 15000);
    const QJsonObject record = readRecord();
    QCOMPARE(record.value(QStringLiteral("cwd")).toString(), expand(expectedCwd));
    QStringList arguments;
    for (const QJsonValue &value : record.value(QStringLiteral("arguments")).toArray())
        arguments << value.toString();
    QStringList expected;
    for (const QString &argument : expectedArguments)
        expected << expand(argument);
    QCOMPARE(arguments, expected);
    QVERIFY(!QFile::exists(m_root + QStringLiteral("/injected")));
}

void TestShellExecute::refusals_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("missing file") << "open" << "<tmp>/tools dir/virscan/absent" << "" << qint64(2);
    // Here the virscan folder exists but the file does not, giving 2, whereas the next row gives 3
    // because the current folder "<tmp>/work" has no virscan folder at all.
    QTest::newRow("missing relative file") << "open" << "virscan\\absent" << "<tmp>/tools dir" << qint64(2);
    QTest::newRow("relative file not in the current folder") << "open" << "virscan\\probe" << "" << qint64(3);
    QTest::newRow("missing folder of the file") << "runas" << "<tmp>/nowhere/probe" << "" << qint64(3);
    QTest::newRow("missing working folder") << "open" << "virscan\\probe" << "<tmp>/nowhere" << qint64(3);
    QTest::newRow("no file") << "open" << "" << "<tmp>" << qint64(2);
    // runas is accepted only for programs; a document or a folder gives 5.
    QTest::newRow("runas on a document") << "runas" << "<tmp>/docs/readme.txt" << "" << qint64(5);
    QTest::newRow("runas on a folder") << "runas" << "<tmp>/docs" << "" << qint64(5);
    // A verb the target does not support gives 31.
    QTest::newRow("print verb on a program") << "print" << "<tmp>/tools dir/virscan/probe" << "" << qint64(31);
    QTest::newRow("edit verb on a document") << "edit" << "docs\\readme.txt" << "<tmp>" << qint64(31);
    QTest::newRow("runnable text without interpreter") << "open" << "<tmp>/virscan/noshebang" << "" << qint64(11);
}

void TestShellExecute::refusals()
{
    QFETCH(QString, operation);
    QFETCH(QString, file);
    QFETCH(QString, directory);
    QFETCH(qint64, expected);

    // Any hand-off to the desktop would be a mistake here.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "handleUrl");
    QVERIFY(QDir::setCurrent(m_root + QStringLiteral("/work")));
    QCOMPARE(qint64(shellExecute(operation, expand(file), QString(), expand(directory), 1)), expected);
    // Gives any wrongly started process a short time to write its record or the shell marker
    // before the absence checks.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(m_out));
    QVERIFY(!QFile::exists(m_root + QStringLiteral("/shell-marker")));
    QVERIFY(m_opened.isEmpty());
}

void TestShellExecute::opensDocumentWithDesktop_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("expectedPath");

    QTest::newRow("open a document") << "open" << "docs\\readme.txt" << "<tmp>" << "<tmp>/docs/readme.txt";
    QTest::newRow("no verb, absolute path") << "" << "<tmp>/docs/readme.txt" << "" << "<tmp>/docs/readme.txt";
    QTest::newRow("open a folder") << "open" << "<tmp>\\docs" << "" << "<tmp>/docs";
    // The explore verb on a folder also goes through the desktop handler.
    QTest::newRow("explore a folder") << "explore" << "docs" << "<tmp>" << "<tmp>/docs";
}

void TestShellExecute::opensDocumentWithDesktop()
{
    QFETCH(QString, operation);
    QFETCH(QString, file);
    QFETCH(QString, directory);
    QFETCH(QString, expectedPath);

    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "handleUrl");
    QVERIFY(QDir::setCurrent(m_root + QStringLiteral("/work")));
    const qintptr result = shellExecute(operation, expand(file), QString(), expand(directory), 1);
    QVERIFY2(result > 32, qPrintable(QString::number(result)));
    // Exactly one URL is expected: the absolute path with forward slashes, as a file URL.
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(expand(expectedPath))});
}

void TestShellExecute::hookReplacesLauncher()
{
    QList<ShellExecuteRequest> calls;
    // calls is captured by reference and the hook returns 77, so any result of 77 proves the hook
    // ran instead of the launcher.
    setShellExecuteHook([&calls](const ShellExecuteRequest &request) {
        calls.append(request);
        return qintptr(77);
    });

    const QString file = m_root + QStringLiteral("\\tools dir\\virscan\\probe");
    QCOMPARE(qint64(shellExecute(QStringLiteral("runas"), file, QStringLiteral("-x \"y z\""), m_root, 1)), qint64(77));
    // This relative file does not exist, yet the hook receives it and returns 77, so the hook runs
    // before any checks or path resolution.
    QCOMPARE(qint64(shellExecute(QStringLiteral("open"), QStringLiteral("virscan\\DirFixer.exe"), QString(), QString(), 5)),
             qint64(77));
    QCOMPARE(calls.size(), 2);
    // The hook sees the call exactly as made.
    QCOMPARE(calls.at(0).operation, QStringLiteral("runas"));
    QCOMPARE(calls.at(0).file, file);
    QCOMPARE(calls.at(0).parameters, QStringLiteral("-x \"y z\""));
    QCOMPARE(calls.at(0).directory, m_root);
    QCOMPARE(calls.at(0).showCommand, 1);
    QCOMPARE(calls.at(1).file, QStringLiteral("virscan\\DirFixer.exe"));
    QVERIFY(calls.at(1).directory.isEmpty());
    QCOMPARE(calls.at(1).showCommand, 5);
    QTest::qWait(200);
    // No record means the probe was never started while the hook was set.
    QVERIFY(!QFile::exists(m_out));

    // An empty hook brings the real launcher back.
    setShellExecuteHook(ShellExecuteHook());
    // With the real launcher back, a missing absolute file again gives 2.
    QCOMPARE(qint64(shellExecute(QStringLiteral("open"), m_root + QStringLiteral("/tools dir/virscan/absent"), QString(),
                                 QString(), 1)),
             qint64(2));
    // The backslash path is resolved by the real launcher and starts the probe.
    QVERIFY(shellExecute(QStringLiteral("open"), file, QString(), QString(), 1) > 32);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_out), 15000);
    // The count is unchanged, so the cleared hook was not called for these two calls.
    QCOMPARE(calls.size(), 2);
}

QTEST_MAIN(TestShellExecute)
#include "tst_shellexecute.moc"
