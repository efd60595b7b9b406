#pragma once

#include <QString>

// Window resolution inside a media server: per axis, output resolution x
// window size / screen size, in single precision with the multiplication
// first, truncated. An axis whose screen size is 0 or less gives 0.
struct WindowResolution
{
    int width = 0;
    int height = 0;
};

WindowResolution windowResolution(int outputWidth, int outputHeight, float screenWidth, float screenHeight,
                                  float windowWidth, float windowHeight);
int windowAxis(int output, float screen, float window);

// Number of 1920x1080 outputs side by side whose combined aspect does not
// exceed the screen's, kept to the 1..10 the output list offers.
int outputCountForScreen(float screenWidth, float screenHeight);

// Output width for a count of 1920-pixel outputs.
inline int outputWidthForCount(int count) { return count * 1920; }

// A size typed in metres, rounded to whole pixels (halves up) when the page
// switches to pixel input.
QString roundedPixelText(const QString &text);
