#pragma once

#include <QJsonObject>
#include <QString>

// One calculation as JSON in, JSON out, for the headless driver. calc is
// "window", "blend", "power" or "arc"; missing members read as 0 (texts as
// the page would read them). Returns an object with "error" for an unknown
// calc.
//   window: outputWidth, outputHeight, screenWidth, screenHeight, windowWidth,
//           windowHeight -> width, height, outputCount (from the screen size)
//   blend:  screenWidth, screenHeight, projectorWidth, projectorHeight
//           -> valid, contentWidth, contentHeight, imageWidth, imageHeight,
//              projectors, bandWidth, bandRatio (metres and percent as the
//              page shows them, one decimal)
//   power:  power (kW), density, threePhase -> current, section (as shown)
//   arc:    degrees, radius -> length
QJsonObject runCalculatorJson(const QString &calc, const QJsonObject &input);
