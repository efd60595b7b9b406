#pragma once

#include <QObject>
#include <QString>

// One LED cabinet product of the product catalogue: its data sheet as the
// LED calculator page shows it and the import dialog fills it. The size texts
// of the catalogue ("500X1000X65") are kept split into their numbers.
class DecodeLedData : public QObject
{
    Q_OBJECT
public:
    explicit DecodeLedData(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    QString productName;
    double pixelPitch = 0; // mm
    int pixelDensity = 0;  // dots per square metre
    QString led;
    int panelWidth = 0; // pixels
    int panelHeight = 0;
    int angleH = 0; // degrees
    int angleV = 0;
    QString brightness; // nits, a value or a range
    int scanMode = 0;
    int greyLevel = 0;
    int refreshRate = 0; // Hz
    int moduleWidth = 0; // mm
    int moduleHeight = 0;
    int moduleDepth = 0;
    int cabinetWidth = 0; // mm
    int cabinetHeight = 0;
    int cabinetDepth = 0;
    QString cabinetType;
    double cabinetWeight = 0; // kg
    QString voltage;
    double averagePower = 0; // W per square metre
    double maxPower = 0;
};
