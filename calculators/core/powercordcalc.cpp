/*
 * Computes cable current and cross-section from a power, and reads the cable table text into rows
 * of fields from which the distinct densities are listed.
 */
#include "calculators/core/powercordcalc.h"

#include <cmath>

PowerCordResult powerCordCalc(double kilowatts, double density, bool threePhase)
{
    PowerCordResult res;
    // A non-finite power returns the zeroed result, so both current and section read 0.
    if (!std::isfinite(kilowatts))
        return res;
    // Example: 11 kW on two phases gives 11000 / 220 = 50 A; at density 5 the section is 10 mm².
    res.current = kilowatts * 1000.0 / (threePhase ? kThreePhaseVolts : kTwoPhaseVolts);
    res.section = (density > 0.0 && std::isfinite(density)) ? res.current / density : 0.0;
    return res;
}

QList<QStringList> parseCableTable(const QByteArray &data, int maxRows)
{
    QList<QStringList> rows;
    QByteArray text = data;
    // Only the three-byte UTF-8 mark is dropped, so it never stays in the first field.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    int pos = 0;
    while (pos < text.size() && rows.size() < maxRows) {
        int end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        rows.append(QString::fromUtf8(line).split(QLatin1Char(',')));
        // Steps past the newline; a trailing newline ends the loop without adding an empty row.
        pos = end + 1;
    }
    return rows;
}

QStringList cableDensities(const QList<QStringList> &rows)
{
    QStringList out;
    // Starts at 1 to skip the title row; rows with fewer than two fields are passed over.
    for (int i = 1; i < rows.size(); ++i) {
        if (rows.at(i).size() >= 2 && !out.contains(rows.at(i).at(1)))
            out.append(rows.at(i).at(1));
    }
    return out;
}
