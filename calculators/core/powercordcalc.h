#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Cable sizing: current from the power on a 220 V supply (two-phase) or on
// three phases (380 V x sqrt 3 x 0.765 = 503.4924 V as one divisor), and the
// conductor cross-section that current needs at a current density.
struct PowerCordResult
{
    double current = 0; // amperes
    double section = 0; // mm²; 0 when the density is 0 or less
};

constexpr double kTwoPhaseVolts = 220.0;
constexpr double kThreePhaseVolts = 503.4924;

PowerCordResult powerCordCalc(double kilowatts, double density, bool threePhase);

// The cable table: UTF-8 (a leading byte-order mark skipped), lines ended by
// CR LF or LF, fields split at every "," with empty fields kept. Reading
// stops at maxRows rows.
QList<QStringList> parseCableTable(const QByteArray &data, int maxRows = 1000);

// Distinct second fields of the rows after the title row, in order of first
// appearance.
QStringList cableDensities(const QList<QStringList> &rows);
