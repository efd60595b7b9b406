// The transcode worker running jobs against the fake engine: results, output
// files, still images, stops, the engine's log.

#include "transcode/core/decodethread.h"
#include "transcode/core/outputstaging.h"

#include "fakeengine.h"
#include "tests/support/mediafixtures.h"
#include "tests/support/testmain.h"
#include "tests/transcode/core/stderrcapture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Runs DecodeThread jobs against the scripted fake engine and checks what each job leaves behind:
// result codes, output names and folders, still-picture handling, the hidden staging file that
// becomes the output, stops at each stage of a run, the engine's log and the clamped progress
// value. Every test writes its sources under one shared temporary folder and gets a fresh output
// folder and a reset fake engine from init(). Most tests start a job through runJob, which waits
// for the end signal and returns its result code. Tests that stop a job drive the worker by hand,
// with signal spies and the fake engine's counters. The helpers in the unnamed namespace build
// jobs and files, limit file sizes, compare pictures by PSNR and read JPEG quantisation tables, so
// outputs can be checked for more than their existence.
DecodeJobData makeJob(const QString &source, const QString &outDir, const QString &sub = QString())
{
    // Every test starts from these modes and codes; a test that needs other values overwrites the
    // fields after the call, and the same values are passed to outputFilePath throughout so the
    // expected path matches the job's.
    DecodeJobData job;
    job.strSrcFilePath = source;
    job.strSubDir = sub;
    job.outDir = outDir;
    job.videoMode = 0;
    job.videoQuality = 1;
    job.audioMode = 0;
    job.sampleRateCode = 0;
    job.bitRateCode = 1;
    return job;
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    // Parent folders are created first, so nested sources such as the fallback folder or a
    // non-ASCII subfolder can be written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as failure, so a QVERIFY around this call also catches a partly written
    // file.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The engine was given a hidden temporary name beside `output`, not the output.
bool writesStagingOf(const QString &written, const QString &output)
{
    const QFileInfo w(written);
    const QFileInfo o(output);
    // Both the folder and the name must match: a staging-looking name in another folder does not
    // count.
    return w.path() == o.path() && OutputStaging::isStagingNameOf(w.fileName(), output);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a comparison with expected content
    // fails instead of reading stale data.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Limits the size of files this process may write, so that writing a still
// picture fails as on a full disk; SIGXFSZ is ignored so the write just fails.
class FileSizeLimit
{
public:
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise it
    // back; SIGXFSZ is ignored before the limit applies so no write in between can end the
    // process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The old limit is restored before the old handler, so nothing written after this point
        // still runs into the small limit.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // The limits in force before construction, restored on destruction.
    rlimit m_old{};
    // The SIGXFSZ handler in force before construction, put back on destruction.
    void (*m_oldHandler)(int) = nullptr;
};

// Peak signal-to-noise ratio of two same-sized pictures over R, G and B.
double psnr(const QImage &a, const QImage &b)
{
    // RGB888 gives exactly three bytes a pixel in R, G, B order, so the inner loop can walk width
    // * 3 bytes and never touches row padding.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) {
            const double d = double(p[i]) - double(q[i]);
            sum += d * d;
        }
    }
    // The mean runs over every channel of every pixel; both pictures must be the same size, as the
    // loop indexes them alike.
    const double mse = sum / (double(x.width()) * x.height() * 3);
    // Identical pictures give mse 0 and the fixed 99 dB instead of a division by zero; an mse of 1
    // gives 10 * log10(65025), about 48.1 dB.
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A picture whose three channels differ from each other everywhere, so a
// swap of red and blue or a row read at the wrong stride shows.
QImage channelPattern(const QSize &size, bool alpha)
{
    // For 333 by 101, pixel (332, 100) gets r = 255, g = 255 and b = 255 - 532 * 255 / 535 = 255 -
    // 253 = 2, while (0, 0) gets 0, 0, 255; qMax keeps a width or height of 1 from dividing by
    // zero.
    QImage picture(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int r = x * 255 / qMax(1, size.width() - 1);
            const int g = y * 255 / qMax(1, size.height() - 1);
            const int b = 255 - (x + 2 * y) * 255 / qMax(1, size.width() + 2 * size.height());
            // With alpha, opacity grows from 64 on the left to 255 on the right, so alpha has to
            // survive unpremultiplied; without it every pixel is opaque.
            const int a = alpha ? 64 + (x * 191) / qMax(1, size.width() - 1) : 255;
            picture.setPixel(x, y, qRgba(r, g, b, a));
        }
    }
    return picture;
}

// The quantisation tables of a JPEG file (in the file's zig-zag order), by
// table number.
QMap<int, QVector<int>> jpegQuantTables(const QByteArray &data)
{
    // Tables are keyed by their id, so a table defined twice keeps only its last definition.
    QMap<int, QVector<int>> tables;
    // Starts after the two-byte start-of-image marker; the loop then reads segment after segment
    // until a byte that is not 0xff or a start of scan.
    int pos = 2;
    while (pos + 4 <= data.size() && uchar(data[pos]) == 0xff) {
        const int marker = uchar(data[pos + 1]);
        // The big-endian segment length counts its own two bytes but not the marker, so the next
        // marker sits at pos + 2 + length.
        const int length = (uchar(data[pos + 2]) << 8) | uchar(data[pos + 3]);
        if (marker == 0xda)   // start of scan: no more tables
            break;
        // One DQT segment may hold several tables; each starts with a byte whose high nibble
        // selects 8- or 16-bit values and whose low nibble is the table id.
        if (marker == 0xdb) {
            int p = pos + 4;
            while (p < pos + 2 + length) {
                const int precision = uchar(data[p]) >> 4;
                const int id = uchar(data[p]) & 0x0f;
                ++p;
                QVector<int> values;
                for (int i = 0; i < 64; ++i) {
                    // 16-bit entries are read high byte first.
                    values << (precision ? (uchar(data[p]) << 8 | uchar(data[p + 1]))
                                         : uchar(data[p]));
                    p += precision ? 2 : 1;
                }
                tables.insert(id, values);
            }
        }
        pos += 2 + length;
    }
    return tables;
}

// The JPEG library's tables for a quality, in zig-zag order.
QVector<int> standardQuantTable(int table, int quality)
{
    static const int luminance[64] = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int chrominance[64] = {
        17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
        24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    // Position in natural (row) order of each zig-zag entry.
    static const int zigzag[64] = {
        0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    // Follows the JPEG library's quality scaling: quality 90 gives scale 20, so a base entry of 16
    // becomes (16 * 20 + 50) / 100 = 3; quality 75 gives scale 50 and (16 * 50 + 50) / 100 = 8;
    // below 50, quality 25 gives 5000 / 25 = 200.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const int *base = table == 0 ? luminance : chrominance;
    QVector<int> values;
    for (int i = 0; i < 64; ++i)
        values << qBound(1, (base[zigzag[i]] * scale + 50) / 100, 255);
    return values;
}

QStringList filesUnder(const QString &dir)
{
    QStringList out;
    // Hidden and system files are listed too, so dot-named staging files and leftovers count when
    // a test checks that nothing else remains.
    QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

// Each slot ending in _data fills the rows for the slot of the same name, which Qt Test then runs
// once per row, with init() before every row.
class TestTranscodeWorker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void stillImage_data();
    void stillImage();
    void stillPixelsMatchSource_data();
    void stillPixelsMatchSource();
    void loadScaledImagePixels();
    void stillJpegQuality();
    void stillImageEngineFallback_data();
    void stillImageEngineFallback();
    void hasAlphaChannel_data();
    void hasAlphaChannel();

    void missingSourceMakesFolder();
    void unsupportedTypeReportsError();
    void engineRunWritesOutput();
    void failedRunKeepsPreviousOutput_data();
    void failedRunKeepsPreviousOutput();
    void successReplacesPreviousOutput();
    void staleTemporaryFilesRemoved();
    void stagingNames_data();
    void stagingNames();
    void engineLog_data();
    void engineLog();
    void nothingToRun_data();
    void nothingToRun();
    void nonAsciiNames();
    void rotatedSourceScaledUpright();

    void stopBeforeRunSkipsJob();
    void stopBetweenHandOutAndEngine();
    void stopAtEngineEntryReachesRun();
    void stopDuringRun();
    void busyWorkerDropsJob();
    void decodeSecondsClamped_data();
    void decodeSecondsClamped();

private:
    // Starts the job, waits for its end and returns the end signal's result code, or INT_MIN if no
    // end came within twenty seconds.
    int runJob(DecodeThread &worker, const DecodeJobData &job);

    // Holds the input folder and every per-test output folder; everything in it is removed when
    // the test object goes.
    QTemporaryDir m_tmp;
    // Source files of all tests; names differ between tests, since this folder is never emptied.
    QString m_in;
    // Output folder of the current test or data row, set anew in init().
    QString m_out;
};

void TestTranscodeWorker::initTestCase()
{
    // Without a valid temporary folder every later path would be wrong, so the whole run stops
    // here.
    QVERIFY(m_tmp.isValid());
    m_in = m_tmp.filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(m_in));
}

void TestTranscodeWorker::init()
{
    // Clears scripts, run records and held runs left by the previous test, so counts such as
    // runCount() start from zero.
    FakeEngine::reset();
    // The counter lives across all calls, so each test and each data row writes to its own out1,
    // out2, ... folder and filesUnder never sees an earlier test's files.
    static int round = 0;
    m_out = m_tmp.filePath(QStringLiteral("out%1").arg(++round));
}

int TestTranscodeWorker::runJob(DecodeThread &worker, const DecodeJobData &job)
{
    // The spy exists before startDecode, so an end signal emitted before the wait begins is still
    // recorded.
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    worker.startDecode(job);
    // wait() reports false both on a timeout and when the signal had already arrived, so only an
    // empty spy counts as no end at all.
    if (!ends.wait(20000) && ends.isEmpty())
        return INT_MIN;
    // The thread must have finished before the worker goes out of scope in the caller.
    worker.wait();
    // Argument 0 of the end signal is the source's file data and argument 1 the result code.
    return ends.first().at(1).toInt();
}

void TestTranscodeWorker::stillImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<bool>("useMax");
    QTest::addColumn<QSize>("maxSize");
    QTest::addColumn<QString>("expectedSuffix");
    QTest::addColumn<QSize>("expectedSize");

    // A PNG with alpha stays PNG and is fitted into the 100 by 100 limit.
    QTest::newRow("png with alpha, limited") << "logo.png" << QSize(200, 100) << true << true
                                             << QSize(100, 100) << "png" << QSize(100, 48);
    QTest::newRow("opaque png") << "flat.png" << QSize(60, 40) << false << false << QSize()
                                << "jpg" << QSize(60, 40);
    // A picture without alpha becomes JPEG whether it came as PNG or JPEG.
    QTest::newRow("jpeg") << "photo.jpg" << QSize(64, 48) << false << false << QSize() << "jpg"
                          << QSize(64, 48);
    // Even without a size limit a 13000-pixel-wide picture is cut to 12000 wide; the height keeps
    // the ratio, 100 * 12000 / 13000 = 92.3, expected as 92.
    QTest::newRow("over the still limit") << "wide.png" << QSize(13000, 100) << false << false
                                          << QSize() << "jpg" << QSize(12000, 92);
}

void TestTranscodeWorker::stillImage()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    QFETCH(bool, useMax);
    QFETCH(QSize, maxSize);
    QFETCH(QString, expectedSuffix);
    QFETCH(QSize, expectedSize);

    QImage picture(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A half-transparent fill, so alpha 128 can be read back from the output below.
    picture.fill(alpha ? QColor(255, 0, 0, 128) : QColor(0, 128, 255));
    const QString source = m_in + QLatin1Char('/') + name;
    QVERIFY(picture.save(source));

    DecodeThread worker;
    DecodeJobData job = makeJob(source, m_out);
    job.useMaxSize = useMax;
    job.maxSize = maxSize;
    QCOMPARE(runJob(worker, job), 0);
    // Still pictures never go through the engine when libvips or Qt can read them.
    QCOMPARE(FakeEngine::runCount(), 0);   // libvips and Qt did it

    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    QVERIFY(output.endsWith(QStringLiteral("_Lumaret优化.") + expectedSuffix));
    QImageReader reader(output);
    QCOMPARE(reader.size(), expectedSize);
    // The reader names JPEG files "jpeg", so the expected suffix "jpg" is mapped to that name.
    QCOMPARE(QString::fromLatin1(reader.format()),
             expectedSuffix == QLatin1String("png") ? QStringLiteral("png")
                                                    : QStringLiteral("jpeg"));
    if (alpha) {
        const QImage back = reader.read();
        QVERIFY(back.hasAlphaChannel());
        // Any inside pixel would do, as the whole picture has one colour; 128 shows the alpha was
        // kept, not just an alpha channel.
        QCOMPARE(qAlpha(back.pixel(10, 10)), 128);
    }
}

void TestTranscodeWorker::stillPixelsMatchSource_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QSize>("maxSize");        // invalid: no limit
    QTest::addColumn<QSize>("expectedSize");
    QTest::addColumn<double>("minPsnr");       // 0: every channel exact

    // Odd widths: rows of 3 or 4 bytes a pixel are not multiples of 4 bytes.
    QTest::newRow("jpeg, odd width") << "odd.png" << false << QSize() << QSize(333, 101) << 38.0;
    // The limit squeezes the 333 by 101 picture, so the output is compared with a smooth Qt
    // scaling of the source and only needs 30 dB.
    QTest::newRow("jpeg, scaled to odd width")
        << "odd-scaled.png" << false << QSize(165, 165) << QSize(165, 48) << 30.0;
    QTest::newRow("png with alpha, odd width")
        << "odd-alpha.png" << true << QSize() << QSize(333, 101) << 0.0;
}

void TestTranscodeWorker::stillPixelsMatchSource()
{
    QFETCH(QString, name);
    QFETCH(bool, alpha);
    QFETCH(QSize, maxSize);
    QFETCH(QSize, expectedSize);
    QFETCH(double, minPsnr);

    // Every row uses the same 333 by 101 source; only the name, the alpha channel and the limit
    // differ.
    const QImage picture = channelPattern(QSize(333, 101), alpha);
    const QString source = m_in + QLatin1Char('/') + name;
    QVERIFY(picture.save(source));
    DecodeJobData job = makeJob(source, m_out);
    job.useMaxSize = maxSize.isValid();
    job.maxSize = maxSize;
    DecodeThread worker;
    QCOMPARE(runJob(worker, job), 0);

    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    const QImage back = QImage(output);
    QCOMPARE(back.size(), expectedSize);
    // Without scaling the source itself is the reference; otherwise Qt's smooth scaling stands in
    // for the worker's resampling.
    const QImage reference =
        expectedSize == picture.size()
            ? picture
            : picture.scaled(expectedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Lossy rows only need a minimum PSNR and end here; a row with 0 falls through to the exact
    // comparison.
    if (minPsnr > 0) {
        const double quality = psnr(reference, back);
        QVERIFY2(quality >= minPsnr, qPrintable(QStringLiteral("PSNR %1 dB").arg(quality)));
        return;
    }
    // Lossless: colour and alpha of every pixel as in the source.
    const QImage a = reference.convertToFormat(QImage::Format_RGBA8888);
    const QImage b = back.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < a.height(); ++y) {
        if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(y)));
    }
}

void TestTranscodeWorker::loadScaledImagePixels()
{
    // The picture handed to Qt from libvips: same pixels, odd widths, both
    // band counts.
    for (const bool alpha : {false, true}) {
        // 201 by 37 is far below the 12000 by 12000 bound, so the loaded picture must come back
        // unscaled and byte for byte equal.
        const QImage picture = channelPattern(QSize(201, 37), alpha);
        const QString source = m_in + (alpha ? QStringLiteral("/load-a.png")
                                             : QStringLiteral("/load-o.png"));
        QVERIFY(picture.save(source));
        const QImage loaded = DecodeThread::loadScaledImage(source, QSize(12000, 12000));
        QCOMPARE(loaded.size(), picture.size());
        // An opaque source must come back without alpha and a source with alpha with it, as both
        // band counts go through this path.
        QCOMPARE(loaded.hasAlphaChannel(), alpha);
        const QImage a = picture.convertToFormat(QImage::Format_RGBA8888);
        const QImage b = loaded.convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < a.height(); ++y)
            QVERIFY(memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) == 0);
    }
}

void TestTranscodeWorker::stillJpegQuality()
{
    const QString source = m_in + QStringLiteral("/quality.png");
    // The source is a PNG without alpha, so the worker writes a JPEG whose tables can be read
    // back.
    QVERIFY(channelPattern(QSize(64, 48), false).save(source));
    DecodeThread worker;
    QCOMPARE(runJob(worker, makeJob(source, m_out)), 0);
    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    const QMap<int, QVector<int>> tables = jpegQuantTables(readAll(output));
    // One table for brightness and one for colour; a third table or a missing one fails here.
    QCOMPARE(tables.size(), 2);
    // The JPEG library's tables scaled to quality 90, for brightness and colour.
    QCOMPARE(tables.value(0), standardQuantTable(0, 90));
    QCOMPARE(tables.value(1), standardQuantTable(1, 90));
    // Rules out quality 75 explicitly, so a match at 90 cannot come from tables that happen to
    // match both.
    QVERIFY(tables.value(0) != standardQuantTable(0, 75));
}

void TestTranscodeWorker::stillImageEngineFallback_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");   // SRC and OUT stand for the paths
    QTest::newRow("plain name") << "odd.png" << 0 << "ffmpeg|-i|SRC|-y|OUT";
    QTest::newRow("percent in the name")
        << "p50%d.png" << 0 << "ffmpeg|-f|image2|-pattern_type|none|-i|SRC|-update|1|-y|OUT";
    // The failing engine gets the same plain arguments; only the result differs.
    QTest::newRow("engine fails too") << "bad.png" << 1 << "ffmpeg|-i|SRC|-y|OUT";
}

void TestTranscodeWorker::stillImageEngineFallback()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, expected);
    // Neither libvips nor Qt can read this picture: the engine converts it.
    const QString source = m_in + QStringLiteral("/fallback/") + name;
    // 64 bytes of one repeated value are no picture either reader accepts, which forces the
    // fallback to the engine.
    QVERIFY(writeBytes(source, QByteArray(64, '\x5a')));
    FakeEngine::Script script;
    script.wallMs = 20;
    script.result = status;
    FakeEngine::setScript(source, script);

    DecodeThread worker;
    // The engine's result becomes the job's result, 0 or 1 here.
    QCOMPARE(runJob(worker, makeJob(source, m_out)), status);
    QCOMPARE(FakeEngine::runCount(), 1);
    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    QVERIFY(output.endsWith(QLatin1String(".jpg")));
    const QList<FakeEngine::Run> runs = FakeEngine::runs();
    QStringList args;
    for (const QByteArray &a : runs.first().args)
        args << QString::fromUtf8(a);
    // The engine writes to the hidden staging name; it is checked first and then replaced by OUT
    // so the rest compares as text.
    QVERIFY(writesStagingOf(args.last(), output));
    args.last() = QStringLiteral("OUT");
    QString got = args.join(QLatin1Char('|'));
    // The source path is replaced after joining, so the expected strings hold no temporary paths.
    got.replace(source, QStringLiteral("SRC"));
    QCOMPARE(got, expected);
    QCOMPARE(QFileInfo::exists(output), status == 0);
    // On success only the output remains; on failure the staging file is gone too and the folder
    // holds nothing.
    QCOMPARE(filesUnder(m_out).size(), status == 0 ? 1 : 0);
}

void TestTranscodeWorker::hasAlphaChannel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("argb png") << "a.png" << int(QImage::Format_ARGB32) << true;
    QTest::newRow("rgb png") << "b.png" << int(QImage::Format_RGB32) << false;
    QTest::newRow("jpeg") << "c.jpg" << int(QImage::Format_RGB32) << false;
    // An empty name skips writing, so the path points at a file that does not exist and must
    // report no alpha.
    QTest::newRow("missing") << "" << 0 << false;
}

void TestTranscodeWorker::hasAlphaChannel()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(bool, alpha);
    QString path = m_in + QStringLiteral("/nothing-here.png");
    if (!name.isEmpty()) {
        path = m_in + QStringLiteral("/alpha-") + name;
        // The format travels through the data table as an int and is cast back here.
        QImage picture(8, 8, QImage::Format(format));
        picture.fill(Qt::white);
        QVERIFY(picture.save(path));
    }
    QCOMPARE(DecodeThread::hasAlphaChannel(path), alpha);
}

void TestTranscodeWorker::missingSourceMakesFolder()
{
    DecodeThread worker;
    QSignalSpy begins(&worker, &DecodeThread::decodeBeginSignal);
    const QString source = m_in + QStringLiteral("/gone.mp4");
    QCOMPARE(runJob(worker, makeJob(source, m_out, QStringLiteral("clips/day1"))), 1);
    // Even a missing source announces the job with one begin signal before it ends with result 1.
    QCOMPARE(begins.count(), 1);
    // The job's subfolder is created under the output folder although no output is written into
    // it.
    QVERIFY(QFileInfo(m_out + QStringLiteral("/clips/day1")).isDir());
    QCOMPARE(FakeEngine::runCount(), 0);
}

void TestTranscodeWorker::unsupportedTypeReportsError()
{
    const QString source = m_in + QStringLiteral("/notes.txt");
    QVERIFY(writeBytes(source, "text"));
    DecodeThread worker;
    QSignalSpy errors(&worker, &DecodeThread::decodeError);
    // An unknown type ends with -1 and one error signal whose text is the fixed prefix followed by
    // the source path.
    QCOMPARE(runJob(worker, makeJob(source, m_out)), -1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("不支持文件解码:") + source);
    QCOMPARE(FakeEngine::runCount(), 0);
    // Not even the output folder gets a file.
    QVERIFY(filesUnder(m_out).isEmpty());
}

void TestTranscodeWorker::engineRunWritesOutput()
{
    const QString source = m_in + QStringLiteral("/run.mp4");
    QVERIFY(writeBytes(source, "not really a video"));
    DecodeThread worker;
    QSignalSpy begins(&worker, &DecodeThread::decodeBeginSignal);
    // The source is no real video, yet the fake engine still succeeds, so the worker's argument
    // building can be checked without a decoder.
    QCOMPARE(runJob(worker, makeJob(source, m_out, QStringLiteral("sub"))), 0);

    QCOMPARE(begins.count(), 1);
    // The begin signal carries the source as SrcFileData, with the job's path and subfolder.
    const SrcFileData file = begins.first().at(0).value<SrcFileData>();
    QCOMPARE(file.strSrcFilePath, source);
    QCOMPARE(file.strSubDir, QStringLiteral("sub"));

    // The output name keeps the base name, adds the worker's suffix and the H264 tag, and takes
    // the .mov suffix, inside the job's subfolder.
    const QString output = m_out + QStringLiteral("/sub/run_Lumaret优化_H264.mov");
    QFile f(output);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("fake output of "));

    const QList<FakeEngine::Run> runs = FakeEngine::runs();
    QCOMPARE(runs.size(), 1);
    // An unreadable source has no size and no audio: no scale, AAC all the same.
    const QList<QByteArray> expected{"ffmpeg", "-i", source.toUtf8(), "-vcodec", "libx264",
                                     "-g", "10", "-profile:v", "baseline", "-preset",
                                     "ultrafast", "-crf", "20", "-pix_fmt", "yuv420p",
                                     "-acodec", "aac", "-b:a", "320000", "-y"};
    QList<QByteArray> args = runs.first().args;
    // The last argument is the staging path; it is taken off before the remaining list is compared
    // exactly.
    QVERIFY(writesStagingOf(QString::fromUtf8(args.takeLast()), output));
    QCOMPARE(args, expected);
    // The temporary file became the output.
    QCOMPARE(filesUnder(m_out), QStringList{output});
}

void TestTranscodeWorker::failedRunKeepsPreviousOutput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");     // the fake engine's result
    QTest::addColumn<bool>("stop");       // stopped while running
    QTest::addColumn<bool>("diskFull");   // no file can grow beyond a few bytes
    QTest::addColumn<bool>("previous");   // an earlier complete output exists
    QTest::addColumn<int>("result");

    // Each failure kind runs twice, once into an empty folder and once over a complete earlier
    // output.
    for (const bool previous : {false, true}) {
        const char *tag = previous ? ", earlier output" : ", first run";
        QTest::newRow(qPrintable(QStringLiteral("engine fails") + tag))
            << "fails.mp4" << 1 << false << false << previous << 1;
        QTest::newRow(qPrintable(QStringLiteral("too many decode errors") + tag))
            << "errors.mp4" << 69 << false << false << previous << 69;
        // A stopped run ends with 255 whatever the held engine would have returned.
        QTest::newRow(qPrintable(QStringLiteral("stopped") + tag))
            << "stopped.mp4" << 0 << true << false << previous << 255;
        // The JPEG source is converted without the engine, so the failure comes from writing the
        // still picture under the file size limit.
        QTest::newRow(qPrintable(QStringLiteral("still picture, disk full") + tag))
            << "full.jpg" << 1 << false << true << previous << 1;
    }
}

void TestTranscodeWorker::failedRunKeepsPreviousOutput()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(bool, stop);
    QFETCH(bool, diskFull);
    QFETCH(bool, previous);
    QFETCH(int, result);

    const QString source = m_in + QLatin1Char('/') + name;
    if (name.endsWith(QLatin1String(".jpg"))) {
        QImage picture(QSize(64, 64), QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(source));
    } else {
        QVERIFY(writeBytes(source, "x"));
    }
    FakeEngine::Script script;
    script.wallMs = 50;
    script.result = status;
    script.hold = stop;
    FakeEngine::setScript(source, script);

    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    // The earlier output is 34 bytes repeated 40 times, 1360 bytes in all, well above the 16-byte
    // limit, and it is written before the limit applies.
    const QByteArray earlier = QByteArray("complete output of an earlier run ").repeated(40);
    if (previous)
        QVERIFY(writeBytes(output, earlier));

    DecodeThread worker;
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    {
        // The limit lives only in this block, so later file checks and test output are no longer
        // limited.
        std::unique_ptr<FileSizeLimit> limit;
        if (diskFull)
            limit.reset(new FileSizeLimit(16));
        worker.startDecode(makeJob(source, m_out));
        if (stop) {
            // The stop is sent only once the held run is active, so it hits a running engine
            // rather than a job that has not started.
            QTRY_COMPARE(FakeEngine::activeRuns(), 1);
            worker.stopDecode();
        }
        QVERIFY(ends.wait(10000));
        QVERIFY(worker.wait(5000));
    }
    // The checks after the block run with normal file limits again.
    QCOMPARE(ends.first().at(1).toInt(), result);
    // The earlier output is untouched, byte for byte; nothing else is left.
    if (previous) {
        QCOMPARE(readAll(output), earlier);
        QCOMPARE(filesUnder(m_out), QStringList{output});
    } else {
        QVERIFY(filesUnder(m_out).isEmpty());
    }
}

void TestTranscodeWorker::successReplacesPreviousOutput()
{
    const QString source = m_in + QStringLiteral("/again.mp4");
    QVERIFY(writeBytes(source, "x"));
    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    // A 5000-byte placeholder differs in length and content from the fake engine's output, so any
    // partial or missing replacement shows.
    QVERIFY(writeBytes(output, QByteArray(5000, 'o')));
    DecodeThread worker;
    QCOMPARE(runJob(worker, makeJob(source, m_out)), 0);
    // The fake engine writes its fixed prefix followed by the source path.
    QCOMPARE(readAll(output), QByteArray("fake output of ") + source.toUtf8());
    // The output gets the access rights of any new file, as before.
    const QString plain = m_tmp.filePath(QStringLiteral("plain-file"));
    QVERIFY(writeBytes(plain, "x"));
    // A freshly written file in the same temporary folder gives the rights any new file gets in
    // this process, which the committed output must also have.
    QCOMPARE(QFileInfo(output).permissions(), QFileInfo(plain).permissions());
    QCOMPARE(filesUnder(m_out), QStringList{output});
}

void TestTranscodeWorker::staleTemporaryFilesRemoved()
{
    // Temporary files of this output that a killed process left behind go;
    // look-alikes of other outputs stay.
    const QString source = m_in + QStringLiteral("/stale.mp4");
    QVERIFY(writeBytes(source, "x"));
    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    const QString other = DecodeThread::outputFilePath(m_in + QStringLiteral("/stale2.mp4"),
                                                       m_out, QString(), 0, 1, 0);
    // Two leftovers of this output with six-character tags, the form the worker's stale-file
    // removal matches.
    const QStringList leftovers{OutputStaging::stagingPath(output, QStringLiteral("k1ll3d")),
                                OutputStaging::stagingPath(output, QStringLiteral("000000"))};
    // A staging name of another output, a tag of another length and an unrelated file must all
    // survive the run.
    const QStringList keep{OutputStaging::stagingPath(other, QStringLiteral("k1ll3d")),
                           OutputStaging::stagingPath(output, QStringLiteral("TooLongTag")),
                           m_out + QStringLiteral("/notes.txt")};
    for (const QString &path : leftovers + keep)
        QVERIFY(writeBytes(path, "partial"));

    DecodeThread worker;
    QCOMPARE(runJob(worker, makeJob(source, m_out)), 0);
    QStringList expected = keep;
    expected << output;
    // Both lists are sorted, since directory iteration order is not fixed.
    expected.sort();
    QStringList found = filesUnder(m_out);
    found.sort();
    QCOMPARE(found, expected);
}

void TestTranscodeWorker::stagingNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "clip_Lumaret优化_H264.mov";
    QTest::newRow("percent") << "p50%d_Lumaret优化.jpg";
    QTest::newRow("wildcards") << "[a]*?_Lumaret优化.png";
    QTest::newRow("two dots") << "archive.tar_Lumaret优化.m4a";
    // 244 characters, so the staging name's dot, tag and suffix have to fit in the 255 bytes left.
    QTest::newRow("longest name") << QString(240, QLatin1Char('n')) + QStringLiteral(".mov");
    // 80 characters of three bytes each plus "_x.mov" make 246 bytes, so a limit counted in
    // characters instead of UTF-8 bytes would fail here.
    QTest::newRow("long non-ASCII name")
        << QString(80, QChar(0x7d20)) + QStringLiteral("_x.mov");   // 3 bytes a character
}

void TestTranscodeWorker::stagingNames()
{
    QFETCH(QString, name);
    const QString dir = m_tmp.filePath(QStringLiteral("staging"));
    QVERIFY(QDir().mkpath(dir));
    const QString final = dir + QLatin1Char('/') + name;
    // An empty string would mean no staging name could be reserved.
    const QString staged = OutputStaging::reserve(final);
    QVERIFY(!staged.isEmpty());
    const QFileInfo info(staged);
    // Beside the output, hidden, with the output's suffix (which picks the
    // muxer), short enough for the file system, and never taken for an
    // output: folder listings skip it and the final name does not exist.
    QCOMPARE(info.path(), dir);
    QVERIFY(info.fileName().startsWith(QLatin1Char('.')));
    QCOMPARE(info.suffix(), QFileInfo(final).suffix());
    QVERIFY(info.fileName().toUtf8().size() <= 255);
    QVERIFY(OutputStaging::isStagingNameOf(info.fileName(), final));
    QVERIFY(!OutputStaging::isStagingNameOf(QFileInfo(final).fileName(), final));
    // entryList() leaves out hidden files by default, so an empty filter result shows the staging
    // file is hidden from ordinary listings.
    QVERIFY(QDir(dir).entryList().filter(info.fileName()).isEmpty());
    QVERIFY(!QFileInfo::exists(final));
    // A second reservation gets a name of its own.
    const QString other = OutputStaging::reserve(final);
    QVERIFY(!other.isEmpty() && other != staged);
    // Commit moves the second reservation onto the final name, leaving nothing under the staging
    // name.
    QVERIFY(OutputStaging::commit(other, final));
    QVERIFY(QFileInfo::exists(final) && !QFileInfo::exists(other));
    // The first reservation is left over like a killed run's file, and removing stale files must
    // delete it while keeping the final output.
    OutputStaging::removeStale(final);
    QVERIFY(!QFileInfo::exists(staged));
    QVERIFY(QFileInfo::exists(final));
    // The staging folder is shared by all rows, so the final file is removed for the next row.
    QVERIFY(QFile::remove(final));
}

void TestTranscodeWorker::engineLog_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("reported");   // the job's failure comes with a message
    QTest::newRow("failure") << 1 << true;
    // Result 69 counts as a failure and is reported like any other.
    QTest::newRow("too many decode errors") << 69 << true;
    QTest::newRow("success") << 0 << false;
}

void TestTranscodeWorker::engineLog()
{
    QFETCH(int, status);
    QFETCH(bool, reported);
    const QString source = m_in + QStringLiteral("/chatty.mp4");
    QVERIFY(writeBytes(source, "x"));
    FakeEngine::Script script;
    script.wallMs = 20;
    script.result = status;
    // About what a run says at its default level: banner, stream maps and
    // statistics, with a few warnings and errors among them.
    for (int i = 0; i < 80; ++i)
        script.log << qMakePair(int(AV_LOG_INFO), QByteArray("  info line %1\n").replace("%1", QByteArray::number(i)));
    // Warnings and errors alternate, each split in two writes, with a verbose line between them,
    // so the filter must join pieces and drop the lines around them.
    for (int i = 0; i < 10; ++i) {
        const int level = i % 2 ? AV_LOG_ERROR : AV_LOG_WARNING;
        // Some lines come in two pieces.
        script.log << qMakePair(level, QByteArray("[demuxer @ 0x1] problem "));
        script.log << qMakePair(level, QByteArray::number(i) + "\n");
        script.log << qMakePair(int(AV_LOG_VERBOSE), QByteArray("verbose detail\n"));
    }
    FakeEngine::setScript(source, script);

    DecodeThread worker;
    QSignalSpy errors(&worker, &DecodeThread::decodeError);
    // Everything the worker prints to stderr during the run is collected for the checks below.
    StderrCapture capture;
    QCOMPARE(runJob(worker, makeJob(source, m_out)), status);
    const QByteArray printed = capture.text();

    // Only warnings and errors reach the terminal.
    QVERIFY2(!printed.contains("info line"), printed.constData());
    QVERIFY(!printed.contains("verbose detail"));
    // Each split line must reach the terminal whole, with its newline.
    for (int i = 0; i < 10; ++i)
        QVERIFY(printed.contains("[demuxer @ 0x1] problem " + QByteArray::number(i) + "\n"));

    if (!reported) {
        QCOMPARE(errors.count(), 0);
        return;
    }
    // The failure's message ends with the run's last warning and error lines.
    QCOMPARE(errors.count(), 1);
    QStringList expected{QStringLiteral("转码失败:") + source};
    // The message holds the prefix and source, then the last kKeptLines problem lines from 10 -
    // kKeptLines to 9, without their newlines, joined by newlines.
    for (int i = 10 - EngineLogTail::kKeptLines; i < 10; ++i)
        expected << QStringLiteral("[demuxer @ 0x1] problem %1").arg(i);
    QCOMPARE(errors.first().at(0).toString(), expected.join(QLatin1Char('\n')));
}

void TestTranscodeWorker::nothingToRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withAudio");
    QTest::addColumn<int>("videoMode");
    QTest::addColumn<int>("audioMode");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("engineRuns");
    // Video mode 5 drops video and the source has no audio, so there is nothing to encode: result
    // 0 without an engine run.
    QTest::newRow("no video, silent source") << "silent.mp4" << false << 5 << 0 << 0 << 0;
    QTest::newRow("audio file, no audio") << "song.m4a" << true << 0 << 4 << 0 << 0;
    // With video and audio both dropped the job still reaches the engine once and ends with 1.
    QTest::newRow("no video and no audio") << "both.mp4" << true << 5 << 4 << 1 << 1;
}

void TestTranscodeWorker::nothingToRun()
{
    QFETCH(QString, name);
    QFETCH(bool, withAudio);
    QFETCH(int, videoMode);
    QFETCH(int, audioMode);
    QFETCH(int, result);
    QFETCH(int, engineRuns);

    const QString source = m_in + QLatin1Char('/') + name;
    MediaFixtures::Spec spec;
    // Real media is written so the worker can find which streams the source has; only the .m4a
    // source has no video.
    spec.video = !name.endsWith(QLatin1String(".m4a"));
    spec.audio = withAudio;
    spec.seconds = 0.5;
    const QString error = MediaFixtures::write(source, spec);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    DecodeJobData job = makeJob(source, m_out);
    job.videoMode = videoMode;
    // Video mode 5 goes with video quality -1, the other modes with quality 0.
    job.videoQuality = videoMode == 5 ? -1 : 0;
    job.audioMode = audioMode;
    DecodeThread worker;
    QCOMPARE(runJob(worker, job), result);
    QCOMPARE(FakeEngine::runCount(), engineRuns);
    // None of the rows leaves a file in the output folder.
    QVERIFY(filesUnder(m_out).isEmpty());
}

void TestTranscodeWorker::nonAsciiNames()
{
    const QString source = m_in + QString::fromUtf8("/素材/第1集.mp4");
    QVERIFY(writeBytes(source, "x"));
    DecodeThread worker;
    QCOMPARE(runJob(worker, makeJob(source, m_out, QString::fromUtf8("素材"))), 0);

    const QString expected = m_out + QString::fromUtf8("/素材/第1集_Lumaret优化_H264.mov");
    // outputFilePath must agree with the file actually written, including the non-ASCII subfolder
    // and base name.
    QCOMPARE(DecodeThread::outputFilePath(source, m_out, QString::fromUtf8("素材"), 0, 1, 0),
             expected);
    // The name on disk is the UTF-8 name whatever the locale.
    QCOMPARE(filesUnder(m_out), QStringList{expected});
    QVERIFY(writesStagingOf(QString::fromUtf8(FakeEngine::runs().first().args.last()), expected));
    // Argument 2, after "ffmpeg" and "-i", is the source path in UTF-8 bytes.
    QCOMPARE(FakeEngine::runs().first().args.at(2), source.toUtf8());
}

void TestTranscodeWorker::rotatedSourceScaledUpright()
{
    const QString source = m_in + QStringLiteral("/phone.mp4");
    MediaFixtures::Spec spec;
    spec.width = 128;
    spec.height = 64;
    // A 128 by 64 picture rotated 90 degrees shows as 64 by 128.
    spec.rotation = 90;
    spec.audio = false;
    spec.seconds = 0.2;
    const QString error = MediaFixtures::write(source, spec);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    DecodeJobData job = makeJob(source, m_out);
    job.useMaxSize = true;
    job.maxSize = QSize(64, 64);
    DecodeThread worker;
    QCOMPARE(runJob(worker, job), 0);
    const QList<QByteArray> args = FakeEngine::runs().first().args;
    const int vf = args.indexOf("-vf");
    QVERIFY(vf > 0);
    // Fitting the upright 64 by 128 picture into 64 by 64 halves it to 32 by 64; scaling the
    // stored 128 by 64 picture would give 64 by 32 instead.
    QCOMPARE(args.at(vf + 1), QByteArray("scale=w=32:h=64"));
}

void TestTranscodeWorker::stopBeforeRunSkipsJob()
{
    const QString source = m_in + QStringLiteral("/skip.mp4");
    QVERIFY(writeBytes(source, "x"));
    DecodeThread worker;
    QSignalSpy begins(&worker, &DecodeThread::decodeBeginSignal);
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    // Stop right after the hand-out, usually before run() can look.
    worker.startDecode(makeJob(source, m_out));
    worker.stopDecode();
    // The thread has to end within five seconds whichever way the race went.
    QVERIFY(worker.wait(5000));
    // The worker's signals cross threads, so queued deliveries are let through before the spies
    // are read.
    QCoreApplication::processEvents();
    // Either the stop came before run() looked (nothing at all), or right
    // after (ended with 255 and nothing run): never a finished transcode.
    if (begins.isEmpty()) {
        QCOMPARE(ends.count(), 0);
    } else {
        QCOMPARE(ends.count(), 1);
        QCOMPARE(ends.first().at(1).toInt(), 255);
    }
    // In both cases the engine never ran and no output exists.
    QCOMPARE(FakeEngine::runCount(), 0);
    QVERIFY(!QFileInfo::exists(DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0)));
}

void TestTranscodeWorker::stopBetweenHandOutAndEngine()
{
    const QString source = m_in + QStringLiteral("/late.mp4");
    QVERIFY(writeBytes(source, "x"));
    DecodeThread worker;
    // The begin signal comes after run() has seen the job armed and before
    // the engine starts; a stop delivered right there must still count.
    connect(&worker, &DecodeThread::decodeBeginSignal, &worker,
            [&worker](const QVariant &) { worker.stopDecode(); }, Qt::DirectConnection);
    // The job ends with 255 and the engine is never called.
    QCOMPARE(runJob(worker, makeJob(source, m_out)), 255);
    QCOMPARE(FakeEngine::runCount(), 0);
    QVERIFY(filesUnder(m_out).isEmpty());
}

void TestTranscodeWorker::stopAtEngineEntryReachesRun()
{
    // A stop that lands after the worker's last look at its flag and before
    // the run resets its context must still end the run.
    const QString source = m_in + QStringLiteral("/entry.mp4");
    QVERIFY(writeBytes(source, "x"));
    FakeEngine::Script script;
    script.holdAtEntry = true;
    // A scripted minute of work, so only a stop that reaches the run can end it within the
    // fifteen-second wait.
    script.wallMs = 60000;
    FakeEngine::setScript(source, script);

    DecodeThread worker;
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    worker.startDecode(makeJob(source, m_out));
    // The run is held at its entry, past the worker's last look at its stop flag.
    QTRY_COMPARE(FakeEngine::runsAtEntry(), 1);
    worker.stopDecode();
    // The stop is sent before the held run is released, so the run must pick it up once it
    // continues.
    FakeEngine::releaseHeld();
    // Far less than the scripted minute.
    QVERIFY(ends.wait(15000));
    QCOMPARE(ends.first().at(1).toInt(), 255);
    QVERIFY(worker.wait(5000));
    QCOMPARE(FakeEngine::runCount(), 1);
    // The fake engine records that the run itself was cancelled, not just that the worker reported
    // 255.
    QVERIFY(FakeEngine::runs().first().cancelled);
    QVERIFY(filesUnder(m_out).isEmpty());
}

void TestTranscodeWorker::stopDuringRun()
{
    const QString source = m_in + QStringLiteral("/long.mp4");
    QVERIFY(writeBytes(source, "x"));
    FakeEngine::Script script;
    script.hold = true;
    // The held run reports position 3, which the worker must show as three decoded seconds.
    script.heldPosition = 3;
    FakeEngine::setScript(source, script);

    DecodeThread worker;
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    worker.startDecode(makeJob(source, m_out));
    QTRY_COMPARE(FakeEngine::activeRuns(), 1);
    const QString output = DecodeThread::outputFilePath(source, m_out, QString(), 0, 1, 0);
    // The partial output, under its temporary name only.
    QTRY_COMPARE(filesUnder(m_out).size(), 1);
    QVERIFY(writesStagingOf(filesUnder(m_out).first(), output));
    QTRY_COMPARE(worker.decodeSeconds(), qint64(3));
    worker.stopDecode();
    QVERIFY(ends.wait(5000));
    QCOMPARE(ends.first().at(1).toInt(), 255);
    QVERIFY(worker.wait(5000));
    // After the stop the partial staging file is gone and no output was committed.
    QVERIFY(filesUnder(m_out).isEmpty());
    QVERIFY(FakeEngine::runs().first().cancelled);
}

void TestTranscodeWorker::busyWorkerDropsJob()
{
    const QString first = m_in + QStringLiteral("/first.mp4");
    const QString second = m_in + QStringLiteral("/second.mp4");
    QVERIFY(writeBytes(first, "x"));
    QVERIFY(writeBytes(second, "x"));
    FakeEngine::Script script;
    script.hold = true;
    FakeEngine::setScript(first, script);

    DecodeThread worker;
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    worker.startDecode(makeJob(first, m_out));
    QTRY_COMPARE(FakeEngine::activeRuns(), 1);
    // The first job is still held, so this second job must be dropped, not queued.
    worker.startDecode(makeJob(second, m_out));   // dropped: the worker is busy
    FakeEngine::releaseHeld();
    QVERIFY(ends.wait(5000));
    QVERIFY(worker.wait(5000));
    // A short extra wait gives a wrongly queued second job time to end and show up in the spy.
    QTest::qWait(50);
    QCOMPARE(ends.count(), 1);
    // The one end signal belongs to the first job.
    QCOMPARE(ends.first().at(0).value<SrcFileData>().strSrcFilePath, first);
    QCOMPARE(FakeEngine::runCount(), 1);
}

void TestTranscodeWorker::decodeSecondsClamped_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("expected");
    // Without clamping the position is reported as is: 12 with a limit of 90.
    QTest::newRow("plain") << 12 << qint64(90) << qint64(12);
    QTest::newRow("no limit") << 5000 << qint64(-1) << qint64(5000);
    // A position past the limit is held at the limit: 5000 with limit 30 gives 30.
    QTest::newRow("beyond the duration") << 5000 << qint64(30) << qint64(30);
    // A negative position, such as INT_MIN before the first packet, gives 0 with or without a
    // limit.
    QTest::newRow("garbage before first packet") << INT_MIN << qint64(30) << qint64(0);
    QTest::newRow("negative, no limit") << -7 << qint64(-1) << qint64(0);
    // A limit of 0 gives 0 whatever the position.
    QTest::newRow("unknown duration") << 12 << qint64(0) << qint64(0);
}

void TestTranscodeWorker::decodeSecondsClamped()
{
    QFETCH(int, position);
    QFETCH(qint64, limit);
    QFETCH(qint64, expected);
    const QString source = m_in + QStringLiteral("/pos.mp4");
    QVERIFY(writeBytes(source, "x"));
    FakeEngine::Script script;
    script.hold = true;
    script.heldPosition = position;
    FakeEngine::setScript(source, script);

    DecodeThread worker;
    // Before any job the worker reports zero seconds.
    QCOMPARE(worker.decodeSeconds(), qint64(0));
    // The limit is set before the job starts, so the first reading is already clamped.
    worker.setProgressLimit(limit);
    worker.startDecode(makeJob(source, m_out));
    QTRY_COMPARE(FakeEngine::activeRuns(), 1);
    // A short wait lets the worker pick up the held position before it is read.
    QTest::qWait(30);
    QCOMPARE(worker.decodeSeconds(), expected);
    FakeEngine::releaseHeld();
    // The held run is released so the worker can end before it is destroyed.
    QVERIFY(worker.wait(5000));
}

// Expands to the program's entry point for this test class, with the QCoreApplication named in its
// first argument.
LUMARET_MEDIA_TEST_MAIN(QCoreApplication, TestTranscodeWorker)
#include "tst_transcodeworker.moc"
