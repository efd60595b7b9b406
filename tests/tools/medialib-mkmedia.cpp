// medialib-mkmedia: writes test media for the media-library benchmarks with
// the FFmpeg libraries and Qt (no outside programs).
//
//   medialib-mkmedia video <path> <width> <height> <seconds>
//   medialib-mkmedia jpeg <path> <width> <height>

#include "tests/medialib/store/medialibmedia.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char **argv)
{
    // A platform the caller set is kept. Otherwise the offscreen plugin lets QImage and QPainter
    // work without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args.at(1) == QLatin1String("video")) {
        const QString error = MedialibMedia::writeVideo(args.at(2), args.at(3).toInt(),
                                                        args.at(4).toInt(), args.at(5).toDouble(),
                                                        MedialibMedia::paintDetailed);
        // writeVideo reports failure as a non-empty message.
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    if (args.size() == 5 && args.at(1) == QLatin1String("jpeg")) {
        QImage image(args.at(3).toInt(), args.at(4).toInt(), QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        QPainter painter(&image);
        // Positions wrap by modulo inside the image. In 640×360, i=3 starts at (291,183) with hue
        // 111.
        for (int i = 0; i < 200; ++i)
            painter.fillRect((i * 97) % image.width(), (i * 61) % image.height(), 300, 200,
                             QColor::fromHsv((i * 37) % 360, 200, 220));
        painter.end();
        return image.save(args.at(2), "JPG", 90) ? 0 : 1;
    }
    // Any other mode or argument count prints usage and exits 2.
    std::fprintf(stderr, "usage: medialib-mkmedia video <path> <w> <h> <s> | jpeg <path> <w> <h>\n");
    return 2;
}
