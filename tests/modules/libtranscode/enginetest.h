// Shared fixture of the engine suites: running the engine on an argument
// list, capturing its log, and the source clips most cases start from.
#ifndef LUMARET_TESTS_LIBTRANSCODE_ENGINETEST_H
#define LUMARET_TESTS_LIBTRANSCODE_ENGINETEST_H

#include "modules/libtranscode/transcode.h"
#include "tests/modules/libtranscode/testmedia.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LogCapture {
    std::mutex lock;
    std::string text;
    static void sink(void *opaque, int, const char *line)
    {
        auto *self = static_cast<LogCapture *>(opaque);
        std::lock_guard<std::mutex> g(self->lock);
        self->text += line;
    }
    std::string get()
    {
        std::lock_guard<std::mutex> g(lock);
        return text;
    }
    bool contains(const char *what) { return get().find(what) != std::string::npos; }
};

inline int run_engine(TranscodeContext *ctx, const QStringList &args, LogCapture *log = nullptr)
{
    std::vector<QByteArray> storage;
    storage.push_back("ffmpeg");
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : storage)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    if (log) {
        ctx->log_sink = &LogCapture::sink;
        ctx->log_opaque = log;
    } else {
        ctx->log_sink = [](void *, int, const char *) {};
        ctx->log_opaque = nullptr;
    }
    return transcode_main((int)storage.size(), argv.data(), ctx);
}

// Base of the engine test classes: a scratch folder and three source clips.
class EngineTestBase : public QObject {
protected:
    QTemporaryDir dir;
    QString src;      // 2 s 320x240 mpeg4 + stereo aac 44.1 kHz
    QString longSrc;  // 12 s 640x360 mpeg4 + aac
    QString audioSrc; // 2 s wav, mono 48 kHz

    QString path(const QString &name) const { return dir.filePath(name); }

    static QString make(const QString &file, const ClipSpec &spec)
    {
        return QString::fromStdString(make_clip(file.toStdString(), spec));
    }

    void makeClips()
    {
        QVERIFY(dir.isValid());
        src = path("src.mp4");
        QCOMPARE(make(src, ClipSpec()), QString());
        longSrc = path("long.mkv");
        ClipSpec l;
        l.width = 640;
        l.height = 360;
        l.seconds = 12;
        QCOMPARE(make(longSrc, l), QString());
        audioSrc = path("tone.wav");
        ClipSpec a;
        a.video = false;
        a.audio_codec = "pcm_s16le";
        a.channels = 1;
        a.sample_rate = 48000;
        QCOMPARE(make(audioSrc, a), QString());
    }
};

Q_DECLARE_METATYPE(std::string)

#endif
