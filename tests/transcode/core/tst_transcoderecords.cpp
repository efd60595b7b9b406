/*
 * Checks the plain records the transcoder passes around: file classification by suffix, or by
 * being a folder, and whether a path is decodable; equality of source-file records; their passage
 * through QVariant and a queued call across threads; and the defaults of the batch and job
 * records. initTestCase must run first, since it checks the temporary folder used by the path
 * tests and registers the metatypes the variant test looks up by name.
 */
#include "transcode/core/decodebatchdata.h"
#include "transcode/core/decodethread.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

class TestTranscodeRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fileType_data();
    void fileType();
    void folderBeatsSuffix();
    void srcFileEquality_data();
    void srcFileEquality();
    void srcFileTravelsInVariant();
    void defaultRecords();

private:
    QTemporaryDir m_dir;
};

void TestTranscodeRecords::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Needed before srcFileTravelsInVariant looks SrcFileData up by name and sends it through
    // queued calls.
    registerDecodeMetaTypes();
}

void TestTranscodeRecords::fileType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("decodable");

    // Suffix matching ignores case; codes 2, 10 and 14 are decodable, while 11, 16 and 0 are not.
    QTest::newRow("upper-case video") << "clip.MOV" << 2 << true;
    QTest::newRow("lower-case video") << "clip.mov" << 2 << true;
    // mid and dat get the same code as the video suffixes.
    QTest::newRow("mid is video") << "song.mid" << 2 << true;
    QTest::newRow("dat is video") << "vcd.dat" << 2 << true;
    QTest::newRow("last suffix counts") << "archive.tar.mp4" << 2 << true;
    QTest::newRow("webm") << "a.webm" << 2 << true;
    QTest::newRow("m2ts") << "a.M2TS" << 2 << true;
    QTest::newRow("rmvb") << "a.rmvb" << 2 << true;
    QTest::newRow("upper-case jpeg") << "photo.JPEG" << 10 << true;
    QTest::newRow("gif") << "anim.gif" << 10 << true;
    QTest::newRow("tga") << "tex.tga" << 10 << true;
    QTest::newRow("cur") << "pointer.cur" << 10 << true;
    QTest::newRow("tif") << "scan.tif" << 10 << true;
    // html has its own code, but htm falls to 0.
    QTest::newRow("html") << "page.html" << 11 << false;
    QTest::newRow("htm is other") << "page.htm" << 0 << false;
    QTest::newRow("mp3") << "song.mp3" << 14 << true;
    QTest::newRow("m4a") << "song.M4A" << 14 << true;
    QTest::newRow("amr") << "voice.amr" << 14 << true;
    QTest::newRow("flac is not listed") << "song.flac" << 0 << false;
    QTest::newRow("dmx") << "show.dmx" << 16 << false;
    QTest::newRow("no suffix") << "README" << 0 << false;
    QTest::newRow("trailing dot") << "name." << 0 << false;
    QTest::newRow("text") << "notes.txt" << 0 << false;
    // Only the suffix of the last path part counts; a parent folder named .mp4 does not.
    QTest::newRow("suffix inside path only") << "dir.mp4/file" << 0 << false;
}

void TestTranscodeRecords::fileType()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(bool, decodable);
    // The files do not exist: classification is by suffix alone.
    const QString path = m_dir.filePath(QStringLiteral("missing/") + name);
    QCOMPARE(decodeFileType(path), type);
    QCOMPARE(DecodeThread::isDecodable(path), decodable);
}

void TestTranscodeRecords::folderBeatsSuffix()
{
    // A real folder named like a video file.
    const QString folder = m_dir.filePath(QStringLiteral("x.mp4"));
    QVERIFY(QDir().mkpath(folder));
    // On disk a folder gets 1 and is not decodable, despite its .mp4 suffix.
    QCOMPARE(decodeFileType(folder), 1);
    QVERIFY(!DecodeThread::isDecodable(folder));
}

void TestTranscodeRecords::srcFileEquality_data()
{
    QTest::addColumn<QString>("pathA");
    QTest::addColumn<QString>("subA");
    QTest::addColumn<QString>("pathB");
    QTest::addColumn<QString>("subB");
    QTest::addColumn<bool>("equal");

    // Path and sub-folder both take part in equality, each compared case-sensitively.
    QTest::newRow("same") << "/m/a.mp4" << "clips" << "/m/a.mp4" << "clips" << true;
    QTest::newRow("other sub-folder") << "/m/a.mp4" << "clips" << "/m/a.mp4" << "" << false;
    QTest::newRow("case of path") << "/m/A.mp4" << "" << "/m/a.mp4" << "" << false;
    QTest::newRow("case of sub-folder") << "/m/a.mp4" << "Clips" << "/m/a.mp4" << "clips" << false;
}

void TestTranscodeRecords::srcFileEquality()
{
    QFETCH(QString, pathA);
    QFETCH(QString, subA);
    QFETCH(QString, pathB);
    QFETCH(QString, subB);
    QFETCH(bool, equal);
    const SrcFileData a{pathA, subA};
    const SrcFileData b{pathB, subB};
    QCOMPARE(a == b, equal);
    QCOMPARE(a != b, !equal);
}

void TestTranscodeRecords::srcFileTravelsInVariant()
{
    // Fails unless registerDecodeMetaTypes ran in initTestCase.
    QVERIFY(QMetaType::type("SrcFileData") != QMetaType::UnknownType);
    const SrcFileData file{QString::fromUtf8("/m/素材/第1集.mp4"), QString::fromUtf8("素材")};
    const QVariant v = QVariant::fromValue(file);
    QCOMPARE(v.userType(), QMetaType::type("SrcFileData"));
    QVERIFY(v.value<SrcFileData>() == file);

    // Through a queued connection, as the workers report to the pool.
    QObject receiver;
    SrcFileData got;
    // A second thread, so the value really crosses threads.
    QThread sender;
    sender.start();
    QObject emitter;
    emitter.moveToThread(&sender);
    // The outer call runs on sender's thread; from there the inner call queues the copy back to
    // receiver on the main thread.
    QMetaObject::invokeMethod(
        &emitter, [&receiver, &got, v] {
            QMetaObject::invokeMethod(&receiver, [&got, v] { got = v.value<SrcFileData>(); },
                                      Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // QTRY_VERIFY spins the main event loop, which runs the queued inner call.
    QTRY_VERIFY(got == file);
    // The thread is stopped and joined so it isn't running when the test returns.
    sender.quit();
    sender.wait();
}

void TestTranscodeRecords::defaultRecords()
{
    const DecodeBatchData batch;
    QVERIFY(batch.jobs.isEmpty());
    QVERIFY(batch.durationsMs.isEmpty());
    // maxSize starts as an invalid QSize in both records.
    QVERIFY(!batch.maxSize.isValid());
    const DecodeJobData job;
    QVERIFY(job.strSrcFilePath.isEmpty());
    QVERIFY(!job.maxSize.isValid());
}

QTEST_GUILESS_MAIN(TestTranscodeRecords)
#include "tst_transcoderecords.moc"
