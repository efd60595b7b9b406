/*
 * Dispatches one named calculation from a JSON object to the core calculators and packs the
 * results into a JSON object. Every input passes through number(), so a member may hold a JSON
 * number or field-style text. Integer inputs are then truncated with truncChecked. Counts keep
 * their numeric type, while the blend lengths and the power figures are formatted as text.
 */
#include "calculators/core/calcjson.h"

#include "calculators/core/arccalc.h"
#include "calculators/core/blendcalc.h"
#include "calculators/core/calcconvert.h"
#include "calculators/core/powercordcalc.h"
#include "calculators/core/windowcalc.h"

namespace {

// A member given as a number or as the text a field would hold.
double number(const QJsonObject &in, const char *key)
{
    const QJsonValue v = in.value(QLatin1String(key));
    // Text goes through fieldDouble, so an unreadable string reads as 0, as an empty field does.
    if (v.isString())
        return fieldDouble(v.toString());
    return v.toDouble(0.0);
}

QString fixed1(float v) { return QString::number(v, 'f', 1); }

} // namespace

QJsonObject runCalculatorJson(const QString &calc, const QJsonObject &in)
{
    QJsonObject out;
    if (calc == QLatin1String("window")) {
        const WindowResolution r = windowResolution(
            truncChecked<int>(number(in, "outputWidth")), truncChecked<int>(number(in, "outputHeight")),
            float(number(in, "screenWidth")), float(number(in, "screenHeight")), float(number(in, "windowWidth")),
            float(number(in, "windowHeight")));
        out.insert("width", r.width);
        out.insert("height", r.height);
        // outputCount depends only on the screen size, which is read again from the input here.
        out.insert("outputCount",
                   outputCountForScreen(float(number(in, "screenWidth")), float(number(in, "screenHeight"))));
    } else if (calc == QLatin1String("blend")) {
        const BlendResult r = blendCalc(float(number(in, "screenWidth")), float(number(in, "screenHeight")),
                                        float(number(in, "projectorWidth")), float(number(in, "projectorHeight")));
        out.insert("valid", r.valid);
        // Only a valid blend carries the size fields. Otherwise the object holds just valid set to
        // false.
        if (r.valid) {
            out.insert("contentWidth", double(r.contentWidth));
            out.insert("contentHeight", double(r.contentHeight));
            out.insert("imageWidth", fixed1(r.imageWidth));
            out.insert("imageHeight", fixed1(r.imageHeight));
            out.insert("projectors", r.projectors);
            out.insert("bandWidth", fixed1(r.bandWidth));
            out.insert("bandRatio", fixed1(r.bandRatio));
        }
    } else if (calc == QLatin1String("power")) {
        const PowerCordResult r =
            powerCordCalc(number(in, "power"), number(in, "density"), in.value("threePhase").toBool());
        // Six significant digits in 'g' form, so large values switch to exponent notation.
        out.insert("current", QString::number(r.current, 'g', 6));
        out.insert("section", QString::number(r.section, 'g', 6));
    } else if (calc == QLatin1String("arc")) {
        out.insert("length", arcLength(number(in, "degrees"), number(in, "radius")));
    } else {
        // An unknown name yields an object holding only the error member, which names the calc.
        out.insert("error", QStringLiteral("unknown calculation: %1").arg(calc));
    }
    return out;
}
