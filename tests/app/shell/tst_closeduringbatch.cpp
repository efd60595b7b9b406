#include "app/shell/decodetool.h"
#include "app/state/decodeoperator.h"
#include "tests/support/mediafixtures.h"
#include "tests/support/modalanswerer.h"
#include "src/lumaretresources.h"
#include "transcode/core/decdethreadpool.h"
#include "transcode/core/decodebatchdata.h"
#include "transcode/core/mediafilemetaprobe.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

// Closing the window while the engine transcodes stops the batch, waits for
// the workers and leaves no partial output behind: whatever is left in the
// output folder is a finished transcode.
class TestCloseDuringBatch : public QObject
{
    Q_OBJECT
private slots:
    void closeStopsWorkersAndRemovesPartialOutput()
    {
        lumaretInitResources();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath("long.mp4");
        MediaFixtures::Spec spec;
        spec.width = 640;
        spec.height = 360;
        spec.seconds = 60.0;
        QCOMPARE(MediaFixtures::write(source, spec), QString());
        const QString outDir = dir.filePath("out");

        DecodeOperator *state = DecodeOperator::instance();
        DecodeTool window;

        DecodeBatchData batch;
        const int jobCount = 8;
        for (int i = 0; i < jobCount; ++i) {
            SrcFileData file;
            file.strSrcFilePath = QDir::toNativeSeparators(source);
            file.strSubDir = QStringLiteral("copy%1").arg(i);
            batch.jobs << file;
            batch.durationsMs << 60000;
        }
        batch.outDir = outDir;
        batch.videoMode = 1; // MPEG-2
        batch.videoQuality = 0;
        batch.audioMode = 2; // PCM
        batch.maxSize = QSize(1920, 1080);
        state->startDecode(batch);

        // Wait until an engine run is under way and has written something.
        QTRY_VERIFY_WITH_TIMEOUT(state->pool->isDecoding(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(state->pool->decodedSeconds() > 0, 20000);
        QVERIFY2(state->pool->isDecoding(), "the batch ended before the window was closed");

        ModalAnswerer confirm(ModalAnswerer::clickButton(QMessageBox::Ok));
        QVERIFY(window.close());
        QVERIFY(confirm.answered());
        QVERIFY(!state->pool->isDecoding());

        // Stopped runs delete what they had written; a job that had already
        // finished keeps its whole output.
        QStringList outputs;
        QDirIterator it(outDir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            outputs << it.next();
        QVERIFY2(outputs.size() < jobCount, "the close did not cut the batch short");
        for (const QString &output : qAsConst(outputs)) {
            const qint64 ms = MediaFileMetaProbe::instance()->durationMs(output);
            QVERIFY2(ms >= 59000, qPrintable(QStringLiteral("%1 holds only %2 ms").arg(output).arg(ms)));
        }
    }
};

QTEST_MAIN(TestCloseDuringBatch)
#include "tst_closeduringbatch.moc"
