// The usage counters file as a real transcode batch leaves it: batches are
// started on the transcode page and run on the engine, then "info.assist" is
// read back whole.

#include "account/ui/luregisterloginmanager.h"
#include "app/state/decodeoperator.h"
#include "tests/support/mediafixtures.h"
#include "tests/support/testhttpserver.h"
#include "tests/support/testmain.h"
#include "transcode/core/decdethreadpool.h"
#include "transcode/ui/decodeoperatorwidget.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {
// Gives the settings object held by the DecodeOperator singleton, so values written here reach the
// transcode page and engine through that one shared object.
QSettings *store()
{
    return DecodeOperator::instance()->settings;
}
} // namespace

// QtTest runs these slots in declaration order, and the fields carry state from one data row to
// the next, so the rows cannot run alone or out of order.
class TestUsageCounters : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void batchesLeaveTheCounterKeys_data();
    void batchesLeaveTheCounterKeys();

private:
    // Holds every batch's in<n> and out<n> folders; everything in it is removed when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // Running totals expected in the TransCode object, built up row by row; a key not yet present
    // reads as 0 through value(key).toInt().
    QJsonObject m_expected;
    // The first-start time stamp as a decimal seconds string, which every later save must repeat
    // unchanged.
    QString m_stamp;
    // Incremented before each row, so rows get folders in1/out1, in2/out2 and so on, and no batch
    // sees another's files.
    int m_batch = 0;
};

void TestUsageCounters::initTestCase()
{
    QVERIFY(m_dir.isValid());
    store()->setValue(QStringLiteral("contentServerUrl"),
                      QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
    // A first start: no counters file, and no configuration folder for it.
    const QString path = LuRegisterLoginManager::usageStatisticsPath();
    QVERIFY(!QFile::exists(path));
    // Removing the folder as well makes loadUsageStatistics start with no folder at all; Qt's
    // removeRecursively also returns true when the folder does not exist.
    QVERIFY(QDir(QFileInfo(path).absolutePath()).removeRecursively());
    // As start-up does once the main window shows.
    LuRegisterLoginManager::instance()->loadUsageStatistics();
    const QDateTime started = LuRegisterLoginManager::instance()->usageTimeStamp();
    // The stamp must be within a minute of now, which shows it was set by this first load rather
    // than read from an older file.
    QVERIFY(qAbs(started.secsTo(QDateTime::currentDateTime())) < 60);
    m_stamp = QString::number(started.toSecsSinceEpoch());
}

// Each row gives two combo indices, a clip count and the keys the batch should raise by one; COPY
// is listed twice, so that row raises it by 2. After row 1 the totals are TransFileNum 2, H.264 1,
// AAC 1; row 2 makes TransFileNum 3.
void TestUsageCounters::batchesLeaveTheCounterKeys_data()
{
    // Rows run in order on one counters file: each adds to the one before.
    QTest::addColumn<int>("videoIndex");
    QTest::addColumn<int>("audioIndex");
    QTest::addColumn<int>("files");
    QTest::addColumn<QStringList>("raised");
    QTest::newRow("first start, H.264 and AAC, two files") << 0 << 0 << 2 << QStringList{"H.264", "AAC"};
    QTest::newRow("MPEG2 and MP3") << 1 << 1 << 1 << QStringList{"MPEG2", "MP3"};
    QTest::newRow("HAP and PCM") << 2 << 2 << 1 << QStringList{"HAP", "PCM"};
    QTest::newRow("copy and copy") << 3 << 3 << 1 << QStringList{"COPY", "COPY"};
    QTest::newRow("no video, AAC") << 4 << 0 << 1 << QStringList{"NoVideo", "AAC"};
    QTest::newRow("H.264, no audio") << 0 << 4 << 1 << QStringList{"H.264", "NoAudio"};
}

void TestUsageCounters::batchesLeaveTheCounterKeys()
{
    QFETCH(int, videoIndex);
    QFETCH(int, audioIndex);
    QFETCH(int, files);
    QFETCH(QStringList, raised);

    const QString folder = m_dir.path() + QStringLiteral("/in%1").arg(++m_batch);
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < files; ++i) {
        MediaFixtures::Spec spec;
        spec.seconds = 0.5;
        // Each clip is a half-second .mp4; an empty return from MediaFixtures::write means it
        // succeeded, and anything else is shown as the failure message.
        const QString error = MediaFixtures::write(folder + QStringLiteral("/clip%1.mp4").arg(i), spec);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    store()->setValue(QStringLiteral("transcoderPath"), m_dir.path() + QStringLiteral("/out%1").arg(m_batch));

    DecodeOperatorWidget page;
    auto *video = page.findChild<QComboBox *>(QStringLiteral("comboBox_videoDecodeMode"));
    auto *audio = page.findChild<QComboBox *>(QStringLiteral("comboBox_audioDecodeMode"));
    video->setCurrentIndex(videoIndex);
    audio->setCurrentIndex(audioIndex);
    // Reading the indices back catches a combo that has fewer entries than the row asks for.
    QCOMPARE(video->currentIndex(), videoIndex);
    QCOMPARE(audio->currentIndex(), audioIndex);
    page.addUrls({QUrl::fromLocalFile(folder)});
    // Adding the folder must list every clip in it and nothing else.
    QCOMPARE(page.listedFiles().size(), files);

    // The spy is made before the click, so an end signal sent quickly is still counted.
    QSignalSpy ended(DecodeOperator::instance()->pool, &DecdeThreadPool::decodeEndSignal);
    page.findChild<QPushButton *>(QStringLiteral("pushButton_decode"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 120000);
    // The batch may take up to two minutes; exactly one end signal must come, and its first
    // argument must be 0.
    QCOMPARE(ended.first().first().toInt(), 0);

    // TransFileNum rises by the number of files, and each key in raised rises by one per time it
    // is listed.
    m_expected.insert(QStringLiteral("TransFileNum"), m_expected.value(QStringLiteral("TransFileNum")).toInt() + files);
    for (const QString &key : raised)
        m_expected.insert(key, m_expected.value(key).toInt() + 1);

    QFile file(LuRegisterLoginManager::usageStatisticsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isObject());
    // Indented, as the file is meant to be read by people too.
    QCOMPARE(bytes, document.toJson(QJsonDocument::Indented));
    const QJsonObject whole = document.object();
    // QJsonObject::keys() comes back sorted, so this checks that the top level has exactly these
    // three keys.
    QCOMPARE(whole.keys(), (QStringList{"LedCal", "TimeStamp", "TransCode"}));
    // The stamp of the first start, as decimal seconds, on every save.
    QCOMPARE(whole.value(QStringLiteral("TimeStamp")), QJsonValue(m_stamp));
    QCOMPARE(whole.value(QStringLiteral("LedCal")), QJsonValue(QJsonObject()));

    const QJsonObject transCode = whole.value(QStringLiteral("TransCode")).toObject();
    static const QStringList counterKeys{"TransFileNum", "H.264", "MPEG2", "HAP", "COPY", "NoVideo",
                                      "AAC",          "MP3",   "PCM",   "NoAudio"};
    for (auto it = transCode.begin(); it != transCode.end(); ++it) {
        QVERIFY2(counterKeys.contains(it.key()), qPrintable(it.key()));
        QVERIFY2(it.value().isDouble(), qPrintable(it.key()));
    }
    // Whole-object equality also fails if the file holds a counter that was never raised, even one
    // written as 0, because m_expected does not have that key.
    QCOMPARE(transCode, m_expected);
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestUsageCounters)
#include "tst_usagecounters.moc"
