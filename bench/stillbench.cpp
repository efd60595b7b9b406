// Still-picture benchmark driver for bench/transcode.sh.
//
//   lumaret_bench_stills make PATH WIDTH HEIGHT
//       writes a photo-like JPEG test picture of that size (libvips)
//   lumaret_bench_stills jobs OUTDIR SOURCE...
//       runs one transcode job per source, all at once, each on its own
//       worker (DecodeThread), as the pool does with four idle workers
//   lumaret_bench_stills ref OUTDIR SOURCE...
//       the same pictures through an independent libvips pipeline, one thread
//       each: load (sequential) and save as JPEG with the jobs' settings
//
// jobs and ref print "wall <s> s" and "maxrss <kB> kB" (peak resident memory
// of the process) to standard error, and exit 1 when any picture failed.

// libvips (through GLib) must come before Qt, which defines "signals".
#include <vips/vips.h>

#include "transcode/core/decodethread.h"
#include "transcode/core/vipsinit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

long peakRssKb()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof(line), f)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    }
    std::fclose(f);
    return kb;
}

void report(const QElapsedTimer &clock)
{
    std::fprintf(stderr, "wall %.3f s\n", clock.elapsed() / 1000.0);
    std::fprintf(stderr, "maxrss %ld kB\n", peakRssKb());
}

// Smooth gradients under fine noise: compresses like a photograph, so the
// decoder and encoder do realistic work.
int makePicture(const char *path, int width, int height)
{
    VipsImage *xy = nullptr;
    VipsImage *noise = nullptr;
    if (vips_xyz(&xy, width, height, nullptr)
        || vips_gaussnoise(&noise, width, height, "sigma", 12.0, nullptr)) {
        std::fprintf(stderr, "%s\n", vips_error_buffer());
        return 1;
    }
    VipsImage *x = nullptr;
    VipsImage *y = nullptr;
    VipsImage *r = nullptr;
    VipsImage *g = nullptr;
    VipsImage *rn = nullptr;
    VipsImage *gn = nullptr;
    VipsImage *bands[3] = {nullptr, nullptr, nullptr};
    VipsImage *joined = nullptr;
    VipsImage *out = nullptr;
    int failed = vips_extract_band(xy, &x, 0, nullptr) || vips_extract_band(xy, &y, 1, nullptr)
                 || vips_linear1(x, &r, 255.0 / width, 0.0, nullptr)
                 || vips_linear1(y, &g, 255.0 / height, 0.0, nullptr)
                 || vips_add(r, noise, &rn, nullptr) || vips_add(g, noise, &gn, nullptr)
                 || vips_linear1(noise, &bands[2], 1.0, 128.0, nullptr);
    if (!failed) {
        bands[0] = rn;
        bands[1] = gn;
        failed = vips_bandjoin(bands, &joined, 3, nullptr) || vips_cast_uchar(joined, &out, nullptr)
                 || vips_jpegsave(out, path, "Q", 95, nullptr);
    }
    if (failed)
        std::fprintf(stderr, "%s\n", vips_error_buffer());
    for (VipsImage *image : {xy, noise, x, y, r, g, rn, gn, bands[2], joined, out}) {
        if (image)
            g_object_unref(image);
    }
    return failed ? 1 : 0;
}

int runJobs(const QString &outDir, const QStringList &sources)
{
    std::vector<std::unique_ptr<DecodeThread>> workers;
    std::vector<std::unique_ptr<QSignalSpy>> ends;
    QElapsedTimer clock;
    clock.start();
    for (const QString &source : sources) {
        workers.emplace_back(new DecodeThread);
        ends.emplace_back(new QSignalSpy(workers.back().get(), &DecodeThread::decodeEndSignal));
        DecodeJobData job;
        job.strSrcFilePath = source;
        job.outDir = outDir;
        job.videoQuality = 1;
        job.bitRateCode = 1;
        workers.back()->startDecode(job);
    }
    for (auto &worker : workers)
        worker->wait();
    report(clock);
    QCoreApplication::processEvents();
    int failed = 0;
    for (auto &spy : ends) {
        if (spy->isEmpty() || spy->first().at(1).toInt() != 0)
            ++failed;
    }
    return failed ? 1 : 0;
}

int runReference(const QString &outDir, const QStringList &sources)
{
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < sources.size(); ++i) {
        const QByteArray in = sources.at(i).toUtf8();
        const QByteArray out = (outDir + QStringLiteral("/ref%1.jpg").arg(i)).toUtf8();
        threads.emplace_back([in, out, &failed] {
            VipsImage *image =
                vips_image_new_from_file(in.constData(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
            // The jobs' JPEG settings: quality 90, chroma halved, no metadata.
            if (!image
                || vips_jpegsave(image, out.constData(), "Q", 90, "subsample_mode",
                                 VIPS_FOREIGN_SUBSAMPLE_ON, "strip", TRUE, nullptr))
                ++failed;
            if (image)
                g_object_unref(image);
        });
    }
    for (std::thread &t : threads)
        t.join();
    report(clock);
    return failed.load() ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!lumaretInitVips(argv[0]))
        return 2;
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args.at(0) == QLatin1String("make"))
        return makePicture(args.at(1).toUtf8().constData(), args.at(2).toInt(), args.at(3).toInt());
    if (args.size() >= 3
        && (args.at(0) == QLatin1String("jobs") || args.at(0) == QLatin1String("ref"))) {
        QDir().mkpath(args.at(1));
        const QStringList sources = args.mid(2);
        return args.at(0) == QLatin1String("jobs") ? runJobs(args.at(1), sources)
                                                   : runReference(args.at(1), sources);
    }
    std::fprintf(stderr,
                 "usage: %s make PATH W H | jobs OUTDIR SOURCE... | ref OUTDIR SOURCE...\n",
                 argv[0]);
    return 2;
}
