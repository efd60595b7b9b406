/*
 * Each reader trims surrounding whitespace, parses with Qt's conversion and returns 0 whenever the
 * text does not parse.
 */
#include "calculators/core/calcconvert.h"

#include <QString>

float fieldFloat(const QString &text)
{
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    return ok ? v : 0.0f;
}

double fieldDouble(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

int fieldInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}
