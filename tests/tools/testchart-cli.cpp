// Headless driver of the test-chart renderer: reads the chart's parameters as
// one JSON object on standard input (the renderer's member names; colours as
// "#rrggbb" texts, colour lists as arrays of them, "logo" as a picture file)
// and writes the rendered chart to the file named by --out, in the format of
// its suffix (png, bmp or jpg; PNG when there is none).
// Exit 0 on success, 1 with the reason on standard error for bad input or a
// chart that cannot be rendered.

#include "src/lumaretresources.h"
#include "testchart/core/drawtestchart.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>
#include <functional>
#include <map>

namespace {

// The JSON parameters on standard input are capped at 1 MiB.
constexpr qint64 MaxInputBytes = 1 << 20;
// A logo may have at most 2^26 = 67,108,864 pixels. For example, 8192x8192 passes, while 8193x8192
// is rejected.
constexpr qint64 MaxLogoPixels = qint64(1) << 26;

int fail(const QString &reason)
{
    std::fprintf(stderr, "testchart-cli: %s\n", qPrintable(reason));
    return 1;
}

// Any colour text that QColor accepts works, not only "#rrggbb". On failure, out is left
// unchanged.
bool toColour(const QJsonValue &v, QColor &out)
{
    if (!v.isString())
        return false;
    const QColor c(v.toString());
    if (!c.isValid())
        return false;
    out = c;
    return true;
}

// The value must be a whole JSON number within int range. For example, 3.5 and 2147483648 are
// rejected, while -2147483648 is accepted.
bool toInt(const QJsonValue &v, int &out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (d != double(qint64(d)) || d < -2147483648.0 || d > 2147483647.0)
        return false;
    out = int(d);
    return true;
}

// An empty string clears the logo. For a file, the size is read from the image header before
// decoding, so an oversized or unreadable picture is rejected without being decoded.
bool loadLogo(const QJsonValue &v, QImage &out)
{
    if (!v.isString())
        return false;
    if (v.toString().isEmpty()) {
        out = QImage();
        return true;
    }
    QImageReader reader(v.toString());
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > MaxLogoPixels)
        return false;
    return reader.read(&out);
}

using Setter = std::function<bool(drawTestChart *, const QJsonValue &)>;

// The table maps each JSON key to a setter bound to one renderer member through a member pointer.
// A setter returns false for a value of the wrong type.
std::map<QString, Setter> setters()
{
    std::map<QString, Setter> s;
    auto integer = [&s](const char *name, int drawTestChart::*m) {
        s[QString::fromLatin1(name)] = [m](drawTestChart *t, const QJsonValue &v) { return toInt(v, t->*m); };
    };
    auto flag = [&s](const char *name, bool drawTestChart::*m) {
        s[QString::fromLatin1(name)] = [m](drawTestChart *t, const QJsonValue &v) {
            if (!v.isBool())
                return false;
            t->*m = v.toBool();
            return true;
        };
    };
    auto colour = [&s](const char *name, QColor drawTestChart::*m) {
        s[QString::fromLatin1(name)] = [m](drawTestChart *t, const QJsonValue &v) { return toColour(v, t->*m); };
    };
    auto text = [&s](const char *name, QString drawTestChart::*m) {
        s[QString::fromLatin1(name)] = [m](drawTestChart *t, const QJsonValue &v) {
            if (!v.isString())
                return false;
            t->*m = v.toString();
            return true;
        };
    };
    auto colours = [&s](const char *name, QList<QColor> drawTestChart::*m) {
        s[QString::fromLatin1(name)] = [m](drawTestChart *t, const QJsonValue &v) {
            // A colour list holds at most 4096 entries. It is built in full before it is assigned,
            // so one bad entry leaves the member's previous list in place.
            if (!v.isArray() || v.toArray().size() > 4096)
                return false;
            QList<QColor> list;
            for (const QJsonValue &e : v.toArray()) {
                QColor c;
                if (!toColour(e, c))
                    return false;
                list.append(c);
            }
            t->*m = list;
            return true;
        };
    };
    flag("showNumber", &drawTestChart::showNumber);
    integer("numberSize", &drawTestChart::numberSize);
    integer("width", &drawTestChart::width);
    integer("height", &drawTestChart::height);
    colour("numberColor", &drawTestChart::numberColor);
    integer("fillMode", &drawTestChart::fillMode);
    colour("oddColor", &drawTestChart::oddColor);
    colour("evenColor", &drawTestChart::evenColor);
    colour("solidColor", &drawTestChart::solidColor);
    integer("borderWidth", &drawTestChart::borderWidth);
    colour("borderColor", &drawTestChart::borderColor);
    integer("rows", &drawTestChart::rows);
    integer("columns", &drawTestChart::columns);
    colour("lineColor", &drawTestChart::lineColor);
    flag("lineVisible", &drawTestChart::lineVisible);
    integer("circleRadius", &drawTestChart::circleRadius);
    integer("circleWidth", &drawTestChart::circleWidth);
    colour("circleColor", &drawTestChart::circleColor);
    flag("circleVisible", &drawTestChart::circleVisible);
    integer("diagonalWidth", &drawTestChart::diagonalWidth);
    colour("diagonalColor", &drawTestChart::diagonalColor);
    flag("diagonalVisible", &drawTestChart::diagonalVisible);
    // The logo has its own setter because its value is a file path that must be decoded, not a
    // value to store.
    s[QStringLiteral("logo")] = [](drawTestChart *t, const QJsonValue &v) { return loadLogo(v, t->logo); };
    integer("logoX", &drawTestChart::logoX);
    integer("logoY", &drawTestChart::logoY);
    integer("logoScale", &drawTestChart::logoScale);
    integer("logoOpacity", &drawTestChart::logoOpacity);
    integer("logoMode", &drawTestChart::logoMode);
    flag("logoVisible", &drawTestChart::logoVisible);
    text("logoText", &drawTestChart::logoText);
    integer("logoTextSize", &drawTestChart::logoTextSize);
    colour("logoTextColor", &drawTestChart::logoTextColor);
    text("caption", &drawTestChart::caption);
    integer("captionSize", &drawTestChart::captionSize);
    colour("captionColor", &drawTestChart::captionColor);
    flag("showResolution", &drawTestChart::showResolution);
    flag("showCabinetCount", &drawTestChart::showCabinetCount);
    integer("infoSize", &drawTestChart::infoSize);
    colour("infoColor", &drawTestChart::infoColor);
    integer("brightness", &drawTestChart::brightness);
    integer("numberingMode", &drawTestChart::numberingMode);
    colours("gradientColors", &drawTestChart::gradientColors);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so charts render without a display, unless
    // QT_QPA_PLATFORM is already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    lumaretInitResources();

    QString out;
    const QStringList args = app.arguments();
    // "--out FILE" is the only argument accepted. Any other argument, or "--out" given last with
    // no file, stops the run. When "--out" is repeated, the last file wins.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--out") && i + 1 < args.size())
            out = args.at(++i);
        else
            return fail(QStringLiteral("unknown argument %1 (usage: testchart-cli --out FILE < params.json)")
                            .arg(args.at(i)));
    }
    if (out.isEmpty())
        return fail(QStringLiteral("--out FILE is required"));

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read standard input"));
    // A pipe hands the input over in pieces: read until the end or past the limit.
    QByteArray json;
    while (json.size() <= MaxInputBytes) {
        const QByteArray piece = in.read(MaxInputBytes + 1 - json.size());
        if (piece.isEmpty())
            break;
        json += piece;
    }
    // An input larger than the limit is rejected before any parsing.
    if (json.size() > MaxInputBytes)
        return fail(QStringLiteral("input larger than %1 bytes").arg(MaxInputBytes));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("input is not one JSON object: %1").arg(err.errorString()));

    // The parameters are applied on top of whatever state the shared renderer instance already
    // holds, so keys that are not given keep that state.
    drawTestChart *chart = drawTestChart::instance();
    const auto table = setters();
    const QJsonObject params = doc.object();
    // Keys are applied in QJsonObject's sorted order. The first unknown key or bad value stops the
    // run before anything is rendered.
    for (auto it = params.begin(); it != params.end(); ++it) {
        const auto setter = table.find(it.key());
        if (setter == table.end())
            return fail(QStringLiteral("unknown parameter \"%1\"").arg(it.key()));
        if (!setter->second(chart, it.value()))
            return fail(QStringLiteral("bad value for \"%1\"").arg(it.key()));
    }

    chart->render();
    const QImage img = chart->image();
    // A null image means render() produced no chart, which the message attributes to the width and
    // height limits.
    if (img.isNull())
        return fail(QStringLiteral("no chart: width and height must be positive and at most %1 pixels in all")
                        .arg(drawTestChart::MaxChartPixels));

    // The suffix is lowercased, so "chart.JPG" is written as JPEG. "chart.jpeg" or a missing
    // suffix falls back to PNG data under the given name.
    QByteArray format = QFileInfo(out).suffix().toLower().toLatin1();
    if (format != "png" && format != "bmp" && format != "jpg")
        format = "png";
    // Using QSaveFile means a failed save or commit never leaves a truncated file at the output
    // path.
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || !img.save(&file, format.constData()) || !file.commit())
        return fail(QStringLiteral("cannot write %1").arg(out));
    return 0;
}
