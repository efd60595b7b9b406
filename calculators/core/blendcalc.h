#pragma once

#include <QString>
#include <QtGlobal>

// One row of identical projectors blended side by side (or stacked, for a
// screen narrower than one image), in single precision.
struct BlendResult
{
    bool valid = false;      // false: an input read as 0 (or less); nothing to show
    qint64 contentWidth = 0; // pixels the content is made at
    qint64 contentHeight = 0;
    float imageWidth = 0;    // one projector's image, metres
    float imageHeight = 0;
    int projectors = 0;
    float bandWidth = 0;     // blend band, metres
    float bandRatio = 0;     // band as a share of one image, percent
};

// screenWidth/Height in metres; the projector resolution is truncated to
// whole pixels. One projector has no band: width and ratio are 0.
BlendResult blendCalc(float screenWidth, float screenHeight, float projectorWidth, float projectorHeight);

// Smallest r >= 2 with (float)(0.8 r + 0.2) >= oversize; 1 when oversize <= 1.
int projectorCount(float oversize);

// Screen-size input rule: empty is Intermediate; a text that is no number or
// has more characters after the first full stop than decimals allows is
// Invalid; otherwise Acceptable only when bottom < value < top.
enum class DecimalCheck { Invalid, Intermediate, Acceptable };
DecimalCheck checkDecimalText(const QString &text, double bottom, double top, int decimals);
