// The media-library driver killed while it imports: whatever moment the
// process dies, no thumbnail file is left empty or cut short under its name,
// and importing the same paths again leaves every stored picture with a
// complete thumbnail.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TstMedialibCli : public QObject
{
    Q_OBJECT
private slots:
    void killedImportLeavesNoCutThumbnail();

private:
    // Every file of folder reads as a whole picture; the names of those
    // that do not.
    static QStringList brokenFiles(const QString &folder)
    {
        QStringList broken;
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo &file : files) {
            QImageReader reader(file.filePath());
            const QSize header = reader.size();
            const QImage image = reader.read();
            if (image.isNull() || image.size() != header || file.size() == 0)
                broken.append(file.fileName());
        }
        return broken;
    }
};

void TstMedialibCli::killedImportLeavesNoCutThumbnail()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess create;
    create.start(QStringLiteral(MEDIALIB_CLI),
                 {QStringLiteral("create"), dir.path(), QStringLiteral("Kill")});
    QVERIFY(create.waitForFinished(60000));
    QCOMPARE(create.exitCode(), 0);
    const QString db = dir.filePath(QStringLiteral("Kill.zezuvidiz/Kill.db"));
    const QString thumbs = dir.filePath(QStringLiteral("Kill.zezuvidiz/thumbnail"));
    QVERIFY(QFileInfo(db).isFile());

    // Tall pictures: each thumbnail is 400 x 16000 and takes a while to
    // write, so most kills land in the middle of one.
    QStringList paths;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("media"))));
    for (int i = 0; i < 24; ++i) {
        QImage image(60, 2400, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 15, 200, 200));
        const QString path = dir.filePath(QStringLiteral("media/pole%1.png").arg(i));
        QVERIFY(image.save(path));
        paths.append(path);
    }

    const QStringList importArgs = QStringList{QStringLiteral("--db"), db, QStringLiteral("import")}
                                   + paths;
    for (int round = 0; round < 6; ++round) {
        QProcess import;
        import.start(QStringLiteral(MEDIALIB_CLI), importArgs);
        QVERIFY(import.waitForStarted());
        QTest::qWait(150 + round * 97);
        import.kill(); // SIGKILL: nothing of the program runs afterwards
        QVERIFY(import.waitForFinished(30000));
        const QStringList broken = brokenFiles(thumbs);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char(' '))));
    }

    QProcess again;
    again.start(QStringLiteral(MEDIALIB_CLI), importArgs);
    QVERIFY(again.waitForFinished(120000));
    QCOMPARE(again.exitCode(), 0);
    {
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
        check.setDatabaseName(db);
        QVERIFY(check.open());
        QSqlQuery query(check);
        QVERIFY(query.exec(QStringLiteral("select count(*) from resourceMananger")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), paths.size());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    QCOMPARE(QDir(thumbs).entryList(QDir::Files).size(), paths.size());
    const QStringList broken = brokenFiles(thumbs);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TstMedialibCli)
#include "tst_medialibcli.moc"
