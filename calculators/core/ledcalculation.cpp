/*
 * Implements the LED wall sizing and the sending-card layout. calculate reads the wall sides and
 * either a custom cabinet, pitch and capacity or a built-in type and cabinet entry. It rounds the
 * wall to cabinet columns and rows, then derives resolution, points, send cards, power cords,
 * kilowatts and back racks. splitSendCards takes that capacity, columns, rows and cabinet pixels
 * and tiles the cabinet grid into rectangular per-card regions, which cardLabel formats. The
 * checked conversions turn non-finite or out-of-range doubles into 0, so later guards reject them.
 */
#include "calculators/core/ledcalculation.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace LedCalc {

int checkedInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(value);
    // Both int limits are exact in a double, so a truncated value equal to the maximum still fits.
    if (t < double(std::numeric_limits<int>::min()) || t > double(std::numeric_limits<int>::max()))
        return 0;
    return int(t);
}

qint64 checkedInt64(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(value);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        return 0;
    return qint64(t);
}

QStringList builtinTypes()
{
    return {QStringLiteral("P2.84"), QStringLiteral("P2.97"), QStringLiteral("P3.91"),
            QStringLiteral("P4.81"), QStringLiteral("P5.95"), QStringLiteral("P2.976")};
}

int builtinPixelsPer50cm(const QString &type)
{
    static const struct { const char *name; int pixels; } table[] = {
        {"P2.84", 176}, {"P2.97", 168}, {"P3.91", 128},
        {"P4.81", 104}, {"P5.95", 84},  {"P2.976", 168}};
    for (const auto &row : table) {
        if (type == QLatin1String(row.name))
            return row.pixels;
    }
    // An unknown type gives 0 pixels, which calculate rejects as an unusable cabinet.
    return 0;
}

qint64 labelDigits(const QString &label)
{
    qint64 value = 0;
    for (const QChar c : label) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Stops before value * 10 + 9 could overflow. A too-long digit run gives 0, which
            // calculate treats as no rack.
            if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
                return 0;
            value = value * 10 + (c.unicode() - '0');
        }
    }
    return value;
}

double kilowatts(double area, double averagePower)
{
    const float product = float(area * averagePower);
    // Narrows the product to float, then rounds half up: area 60 at 0.6 gives 36. A product beyond
    // float range becomes infinite, and trunc keeps it that way.
    return std::trunc(double(product) + 0.5);
}

QString wholeNumberText(double value)
{
    return QString::number(value, 'f', 0);
}

namespace {

// Single-precision ceiling of a quotient: the truncated quotient plus 1 when
// a fraction remains.
qint64 floatCeil(float quotient)
{
    const qint64 t = checkedInt64(quotient);
    // Example: 2.5f truncates to 2, which differs from it, so the result is 3. For 4.0f the result
    // is 4.
    return float(t) != quotient ? t + 1 : t;
}

// Integer quotient plus 1 when the single-precision quotient differs from it.
int intCeil(int a, int b)
{
    const int q = a / b;
    // Example: 7 and 2 give q = 3, and 3.5 differs from 3, so the result is 4.
    return float(a) / float(b) != float(q) ? q + 1 : q;
}

} // namespace

Result calculate(const Input &in)
{
    Result r;
    const float w = in.width.toFloat();
    const float h = in.height.toFloat();
    // Also false for a side that is not a number.
    if (!(w > 0 && w <= MaxWallSide && h > 0 && h <= MaxWallSide))
        return r;

    double cwD = 0, chD = 0;
    QSize px;
    if (in.custom) {
        // Custom cabinet sides are typed in centimetres, so dividing by 100 gives metres.
        cwD = in.customBoxWidth.toDouble() / 100;
        chD = in.customBoxHeight.toDouble() / 100;
        const double pitch = in.customPitch.toDouble();
        if (!(pitch > 0) || !(cwD > 0) || !(chD > 0))
            return r;
        // k is pixels per metre. Pitch 3.91 gives about 255.75, so a 0.5 m cabinet is truncated to
        // 127 pixels.
        const double k = 1 / (pitch / 1000);
        px = QSize(checkedInt(cwD * k), checkedInt(chD * k));
        r.capacity = in.customCapacity.toLongLong();
    } else {
        const QStringList parts = in.boxType.split(QLatin1Char('x'));
        // A box text without exactly one 'x' leaves both sides at 0, which the guard below
        // rejects.
        if (parts.size() == 2) {
            cwD = parts.at(0).toDouble() / 100;
            chD = parts.at(1).toDouble() / 100;
        }
        const int n = builtinPixelsPer50cm(in.type);
        // boxIndex 1 doubles only the pixel height. The metre height still comes from the box
        // text.
        px = QSize(n, in.boxIndex == 1 ? 2 * n : n);
        r.capacity = in.capacityIndex == 0 ? BigCardCapacity : SmallCardCapacity;
    }
    // Guards the divisions below: a capacity, cabinet or pitch the formulas
    // cannot use takes the same message as a missing size.
    if (r.capacity <= 0 || !(cwD > 0) || !(chD > 0) || px.width() <= 0 || px.height() <= 0)
        return r;
    r.valid = true;
    r.cabinetPixels = px;

    const float cw = float(cwD);
    const float ch = float(chD);
    const float qx = w / cw;
    const float qy = h / ch;
    // True only when both sides are whole multiples of the cabinet in float arithmetic. A
    // remainder still gives results, rounded to the nearest count.
    r.wholeCabinets = !(w - std::trunc(qx) * cw != 0 || h - std::trunc(qy) * ch != 0);

    // Cabinets so small that their count leaves int.
    if (double(qx) + 0.5 >= double(std::numeric_limits<int>::max())
        || double(qy) + 0.5 >= double(std::numeric_limits<int>::max()))
        return Result();

    r.area = w * h;
    // Rounds to nearest: 12 m over 0.5 m cabinets gives 24 columns, and 12.3 m gives trunc(24.6 +
    // 0.5) = 25.
    r.columns = checkedInt(double(qx) + 0.5);
    r.rows = checkedInt(double(qy) + 0.5);
    r.cabinets = qint64(r.columns) * r.rows;

    r.resolutionWidth = checkedInt64(float(px.width()) * float(r.columns));
    r.resolutionHeight = checkedInt64(float(px.height()) * float(r.rows));
    // A tiny custom pitch or cabinet can take the point count past 64 bits.
    if (r.resolutionHeight > 0 && r.resolutionWidth > std::numeric_limits<qint64>::max() / r.resolutionHeight)
        return Result();
    r.points = r.resolutionWidth * r.resolutionHeight;
    // Ceiling division that cannot overflow: 3 points at capacity 2 give (3 - 1) / 2 + 1 = 2
    // cards.
    r.sendCards = r.points > 0 ? (r.points - 1) / r.capacity + 1 : 0;

    // A per-cord count of 0 or less is taken as 1, so the division is always defined.
    const int perCord = in.screensPerPower > 0 ? in.screensPerPower : 1;
    r.powerCords = floatCeil(float(double(r.cabinets) / perCord));
    r.kilowatts = kilowatts(double(r.area), in.averagePower);
    if (!std::isfinite(r.kilowatts))
        return Result();

    const qint64 rack = labelDigits(in.backRackLabel);
    if (rack > 0) {
        // The label digits are read as centimetres of rack height. Example: a 5 m high, 12 m wide
        // wall with label 75 gives trunc(5 / 0.75) = 6 times 13, so 78.
        r.backRacks = checkedInt64(double(h) / (double(rack) / 100))
                      * checkedInt64(double(float(w + 1)));
    }
    return r;
}

Split splitSendCards(qint64 capacity, int maxWidth, int maxHeight, int columns, int rows,
                     const QSize &cabinetPixels)
{
    Split s;
    const int cw = cabinetPixels.width();
    const int ch = cabinetPixels.height();
    if (columns <= 0 || rows <= 0 || cw <= 0 || ch <= 0 || capacity <= 0)
        return s;
    // perCard is how many whole cabinets one card's capacity covers. It is 0 when a single cabinet
    // exceeds the capacity.
    const qint64 perCard = capacity / (qint64(cw) * ch);
    const int maxCols = maxWidth / cw;
    // maxCols and maxRows are how many cabinets fit in one card's pixel width and height.
    const int maxRows = maxHeight / ch;
    if (maxCols <= 0 || maxRows <= 0 || perCard <= 0)
        return s;

    // The band height l = rows / h for the smallest h = 1, 2, 3 ... that
    // brings it to maxRows or under, found without counting h up.
    const int h = int(rows / (qint64(maxRows) + 1)) + 1;
    // Example: 10 rows with maxRows 4 give h = 10 / 5 + 1 = 3, so l = 3.
    const int l = rows / h;
    // t is how many cabinet columns one card's capacity covers at band height l.
    const float t = float(perCard) / float(l);

    qint64 cardCols = 0;
    int cardWidth = 0;
    qint64 bands = 0;
    int bandHeight = 0;
    // When t is below maxCols, the capacity limits the card width and the bands are l rows high.
    // Otherwise maxCols limits the width, and the remaining capacity sets the rows per card.
    if (float(maxCols) > t) {
        // No card is narrower than one cabinet.
        cardCols = std::min<qint64>(floatCeil(float(columns) / t), columns);
        cardWidth = intCeil(columns, int(cardCols));
        bands = floatCeil(float(rows) / float(l));
        bandHeight = l;
    } else {
        cardCols = floatCeil(float(columns) / float(maxCols));
        cardWidth = intCeil(columns, int(cardCols));
        const qint64 rowsPerCard = perCard / maxCols;
        bands = std::min<qint64>(floatCeil(float(rows) / float(rowsPerCard)), rows);
        bandHeight = intCeil(rows, int(bands));
    }
    // Too many card columns or bands for their size would leave an empty last
    // card; count them again from the size instead.
    if (columns - (cardCols - 1) * cardWidth <= 0)
        cardCols = (columns + cardWidth - 1) / cardWidth;
    if (rows - (bands - 1) * bandHeight <= 0)
        bands = (rows + bandHeight - 1) / bandHeight;

    s.valid = true;
    s.bandHeight = bandHeight;
    s.cardCount = bands * cardCols;
    // The split stays valid and keeps its count past MaxPlanCards, but its card list is left
    // empty.
    if (s.cardCount > MaxPlanCards)
        return s;
    s.cards.reserve(int(s.cardCount));
    int k = 0;
    for (qint64 i = 0; i < bands; ++i) {
        const int y = int(i) * bandHeight;
        // The last band and the last column take whatever remains, so they can be smaller than the
        // regular size.
        const int height = i == bands - 1 ? rows - int(bands - 1) * bandHeight : bandHeight;
        int x = 0;
        for (qint64 j = 0; j < cardCols; ++j) {
            const int width = j == cardCols - 1 ? columns - int(cardCols - 1) * cardWidth : cardWidth;
            // Cards are numbered from 1 band by band, left to right within each band.
            s.cards.append(Card{++k, QRect(x, y, width, height)});
            x += cardWidth;
        }
    }
    return s;
}

QString cardLabel(const QString &cardWord, const Card &card)
{
    // Example: word "Card" with card 2, 4 wide and 3 high, gives "Card2:4X3".
    return QStringLiteral("%1%2:%3").arg(cardWord).arg(card.number)
        .arg(QStringLiteral("%1X%2").arg(card.cabinets.width()).arg(card.cabinets.height()));
}

} // namespace LedCalc
