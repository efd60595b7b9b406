#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// The LED wall calculation and the sending-card split, free of widgets so the
// page, the command-line driver and the tests share one implementation.
namespace LedCalc {

// Float to integer for every calculator: a value that is not finite or does
// not fit gives 0 instead of undefined behaviour.
int checkedInt(double value);
qint64 checkedInt64(double value);

// The built-in screen types in list order, and their pixels per 50 cm.
QStringList builtinTypes();
int builtinPixelsPer50cm(const QString &type); // 0 for an unknown type

// Largest wall side the page takes, in metres: what the built-in types'
// size fields allow, for the custom type as well.
constexpr float MaxWallSide = 1000;

// Capacities of the two built-in card entries.
constexpr qint64 BigCardCapacity = 2359296;
constexpr qint64 SmallCardCapacity = 1310720;

// One calculation's inputs, as the page's fields hold them.
struct Input
{
    bool custom = false;
    QString type = QStringLiteral("P3.91"); // built-in type name
    QString boxType = QStringLiteral("50x50"); // built-in cabinet entry
    int boxIndex = 0;                       // 1 doubles the cabinet height
    int capacityIndex = 0;                  // 0: 230万点, else 130万点
    QString width = QStringLiteral("12");   // metres, text as typed
    QString height = QStringLiteral("5");
    QString customPitch = QStringLiteral("3.91");   // mm
    QString customBoxWidth = QStringLiteral("50");  // cm
    QString customBoxHeight = QStringLiteral("50");
    QString customCapacity = QStringLiteral("2359296");
    int screensPerPower = 10;
    double averagePower = 0.6; // kW per square metre
    int maxWidth = 2560;       // pixels one card drives
    int maxHeight = 1280;
    QString backRackLabel = QStringLiteral("75CM背架：");
};

struct Result
{
    // false: the size message, nothing changes (a side that is 0, negative
    // or above MaxWallSide, a cabinet, pitch or capacity the formulas cannot
    // use, or a point count beyond 64 bits)
    bool valid = false;
    bool wholeCabinets = true; // false: the size message, results still valid
    float area = 0;
    int columns = 0;
    int rows = 0;
    qint64 cabinets = 0;
    QSize cabinetPixels;
    qint64 resolutionWidth = 0;
    qint64 resolutionHeight = 0;
    qint64 points = 0;
    qint64 capacity = 0;
    qint64 sendCards = 0;
    qint64 powerCords = 0;
    double kilowatts = 0; // a whole number; not finite when it cannot be shown
    qint64 backRacks = 0; // also connecting plates; screws 8x and 2x
};

Result calculate(const Input &input);

// Whole number formed by the digits of a label ("75CM背架：" gives 75).
qint64 labelDigits(const QString &label);

// Kilowatts from an area and an average power, in the calculation's precision:
// a whole number, kept in floating point so that values beyond 64-bit
// integers still show; not finite when the product does not fit a float.
double kilowatts(double area, double averagePower);
// A whole number of kilowatts as the page writes it (all digits, no exponent).
QString wholeNumberText(double value);

// One sending card of a split, in cabinets.
struct Card
{
    int number = 0;
    QRect cabinets; // x, y, width, height in cabinets
};

// A split with more cards than this is counted but its cards are not made:
// no list, no drawing (a tiny custom cabinet or capacity can ask for billions).
// The built-in types stay below it up to the largest wall.
constexpr qint64 MaxPlanCards = 200000;

struct Split
{
    bool valid = false;   // false: nothing to report, background only
    int bandHeight = 0;   // regular band height in cabinets
    qint64 cardCount = 0; // bands x card columns
    QVector<Card> cards;  // every card in plan order; empty beyond MaxPlanCards
    bool listed() const { return valid && cardCount <= MaxPlanCards; }
};

Split splitSendCards(qint64 capacity, int maxWidth, int maxHeight, int columns, int rows,
                     const QSize &cabinetPixels);

// "%1%2:%3X%4" with the translated word for card.
QString cardLabel(const QString &cardWord, const Card &card);

} // namespace LedCalc
