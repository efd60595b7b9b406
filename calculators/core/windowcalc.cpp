/*
 * Derives per-axis window resolutions and output counts for a media-server screen, and rounds
 * metre sizes typed on the page to whole-pixel texts.
 */
#include "calculators/core/windowcalc.h"

#include "calculators/core/calcconvert.h"

#include <cmath>

int windowAxis(int output, float screen, float window)
{
    // The negated test also sends a NaN screen size to 0.
    if (!(screen > 0.0f))
        return 0;
    const float product = static_cast<float>(output) * window;
    return truncChecked<int>(product / screen);
}

WindowResolution windowResolution(int outputWidth, int outputHeight, float screenWidth, float screenHeight,
                                  float windowWidth, float windowHeight)
{
    return {windowAxis(outputWidth, screenWidth, windowWidth), windowAxis(outputHeight, screenHeight, windowHeight)};
}

int outputCountForScreen(float screenWidth, float screenHeight)
{
    int count = 0;
    if (screenHeight > 0.0f) {
        // Example: a 6 x 1.5 screen gives 6 x 1080 / 1.5 / 1920 = 2.25, so 2 outputs.
        const float ratio = screenWidth * 1080.0f / screenHeight / 1920.0f;
        count = truncChecked<int>(ratio);
    } else if (screenWidth > 0.0f) {
        count = 10; // no height: as wide as the list goes
    }
    // A ratio under 1 or a zero-size screen still yields 1.
    return qBound(1, count, 10);
}

QString roundedPixelText(const QString &text)
{
    const float v = fieldFloat(text);
    // Adding 0.5 then flooring rounds halves up: 2.5 gives 3, -2.5 gives -2.
    return QString::number(truncChecked<int>(std::floor(static_cast<double>(v) + 0.5)));
}
