/*
 * Sizes one row or one column of identical blended projectors for a screen, and separately checks
 * decimal field text. blendCalc compares the screen's aspect with one projector image's aspect and
 * turns the ratio into an oversize factor of at least 1. projectorCount turns that factor into a
 * projector count, and blendCalc derives the band share, the image size and the content pixels
 * from that count. checkDecimalText shares no state with the other two functions.
 */
#include "calculators/core/blendcalc.h"

#include "calculators/core/calcconvert.h"

#include <cmath>

int projectorCount(float oversize)
{
    // NaN fails every comparison, so it also lands here. One projector means there is no blend.
    if (!(oversize > 1.0f))
        return 1;
    // An infinite or huge oversize returns 0, which blendCalc treats as no result.
    if (!std::isfinite(oversize) || oversize > 1.0e9f)
        return 0;
    // Start near the answer so a long wall does not step through millions of
    // candidates, then settle on the exact float comparison.
    auto covers = [oversize](qint64 r) { return static_cast<float>(0.8 * r + 0.2) >= oversize; };
    // Example: oversize 2.6 gives ceil(2.4 / 0.8) = 3. covers(2) is 1.8, below 2.6, so there is no
    // step down, and covers(3) is 2.6, so the result is 3.
    qint64 r = qMax<qint64>(2, static_cast<qint64>(std::ceil((oversize - 0.2) / 0.8)));
    while (r > 2 && covers(r - 1))
        --r;
    while (!covers(r))
        ++r;
    return static_cast<int>(r);
}

BlendResult blendCalc(float screenWidth, float screenHeight, float projectorWidth, float projectorHeight)
{
    BlendResult res;
    const int pw = truncChecked<int>(projectorWidth);
    const int ph = truncChecked<int>(projectorHeight);
    if (!(screenWidth > 0.0f) || !(screenHeight > 0.0f) || pw <= 0 || ph <= 0)
        return res;

    const float aspect = static_cast<float>(pw) / static_cast<float>(ph);
    // An m above 1 means the screen is wider than one image, so the images go side by side. Below
    // 1 they stack, and oversize is always the factor that is 1 or more.
    const float m = (screenWidth / screenHeight) / aspect;
    const float oversize = m >= 1.0f ? m : 1.0f / m;
    const int r = projectorCount(oversize);
    if (r <= 0)
        return res;
    // One projector covers the screen alone: there is no band.
    const float t = r == 1 ? 0.0f : (oversize - static_cast<float>(r)) / (1.0f - static_cast<float>(r));

    if (m >= 1.0f) {
        // Content pixels grow by m so that their aspect matches the screen. truncChecked gives 0
        // if pw * m does not fit.
        res.contentWidth = truncChecked<qint64>(static_cast<float>(pw) * m);
        res.contentHeight = ph;
        res.imageWidth = aspect * screenHeight;
        res.imageHeight = screenHeight;
    } else {
        res.contentWidth = pw;
        res.contentHeight = truncChecked<qint64>(static_cast<float>(ph) / m);
        res.imageWidth = screenWidth;
        res.imageHeight = screenWidth / aspect;
    }
    res.projectors = r;
    res.bandWidth = res.imageWidth * t;
    res.bandRatio = t * 100.0f;
    res.valid = true;
    return res;
}

DecimalCheck checkDecimalText(const QString &text, double bottom, double top, int decimals)
{
    if (text.isEmpty())
        return DecimalCheck::Intermediate;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        return DecimalCheck::Invalid;
    // Only characters after the first full stop count as decimals, so an exponent such as "1.5e3"
    // counts its "e3" too.
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0 && text.size() - dot - 1 > decimals)
        return DecimalCheck::Invalid;
    // Both bounds are exclusive, so a value equal to bottom or top is Invalid.
    return (bottom < v && v < top) ? DecimalCheck::Acceptable : DecimalCheck::Invalid;
}
