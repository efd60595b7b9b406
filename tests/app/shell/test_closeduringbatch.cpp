/*
 * Checks that closing the main window mid-batch stops the transcode pool and leaves no file in the
 * output folder. A generated 60-second clip is queued twice, the test polls the pool until it
 * reports decoding and a positive decoded time, then answers the close confirmation with Ok and
 * scans the output tree. The window and the test reach the pool through the same DecodeOperator
 * instance.
 */
#include "app/shell/decodetool.h"
#include "app/state/decodeoperator.h"
#include "mediafixtures.h"
#include "modalanswerer.h"
#include "src/lumaretresources.h"
#include "transcode/core/decdethreadpool.h"
#include "transcode/core/decodebatchdata.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

// Closing the window while the engine transcodes stops the batch, waits for
// the workers and leaves no partial output behind.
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
        // An empty string means the clip was written; any text is the fixture's error and fails
        // the comparison.
        QCOMPARE(MediaFixtures::write(source, spec), QString());
        const QString outDir = dir.filePath("out");

        DecodeOperator *state = DecodeOperator::instance();
        DecodeTool window;

        DecodeBatchData batch;
        for (int i = 0; i < 2; ++i) {
            SrcFileData file;
            file.strSrcFilePath = QDir::toNativeSeparators(source);
            // The second job gets its own subfolder, which is why the leftover scan below walks
            // subdirectories too.
            file.strSubDir = i == 0 ? QString() : QStringLiteral("second");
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
        // A batch that had already ended would leave whole outputs, so the leftover check would no
        // longer test the close.
        QVERIFY2(state->pool->isDecoding(), "the batch ended before the window was closed");

        // Armed before close(), because close() opens the confirmation box modally and does not
        // return until it is answered.
        ModalAnswerer confirm(ModalAnswerer::clickButton(QMessageBox::Ok));
        QVERIFY(window.close());
        QVERIFY(confirm.answered());
        QVERIFY(!state->pool->isDecoding());

        // Stopped runs delete what they had written.
        QStringList leftovers;
        // Files only, recursively; an output folder that was never created simply yields an empty
        // list.
        QDirIterator it(outDir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            leftovers << it.next();
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(", ")));
    }
};

QTEST_MAIN(TestCloseDuringBatch)
#include "test_closeduringbatch.moc"
