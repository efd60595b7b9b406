/*
 * Maps console control numbers to names, groups and classes, and filters console values into
 * control changes. The name table is built once, under std::call_once, on first use. MIDIKey takes
 * its group from the name, so a number without a name gets group 0. MIDIKeyMapper::map chooses by
 * class: analog values are scaled to 0..1 and passed on only when they move far enough, and
 * buttons are reduced to 0 or 1.
 */
#include "midi/core/midikey.h"

#include <QDebug>
#include <QMap>

#include <cmath>
#include <mutex>

namespace {

const QMap<int, QString> &keyNames()
{
    static QMap<int, QString> names;
    static std::once_flag once;
    // Numbers run in unbroken runs: 1–72 for AT1..FT12, 85–93 for A..F and the three words, 94–123
    // for R1C..R10R, 124 for U1, 125–128 for M1..M4, 129–248 for A1..F20 and 249–256 for U2..U9,
    // which gives 244 names; 73–84 stay unnamed.
    std::call_once(once, [] {
        int key = 1;
        for (const char *prefix : {"AT", "BT", "CT", "DT", "ET", "FT"})
            for (int i = 1; i <= 12; ++i)
                names.insert(key++, QString::fromLatin1(prefix) + QString::number(i));
        key = 85;
        for (const char *letter : {"A", "B", "C", "D", "E", "F"})
            names.insert(key++, QString::fromLatin1(letter));
        for (const char *word : {"Mode", "Edit", "Attr"})
            names.insert(key++, QString::fromLatin1(word));
        for (const char *side : {"C", "L", "R"})
            for (int i = 1; i <= 10; ++i)
                names.insert(key++, QStringLiteral("R") + QString::number(i) + QString::fromLatin1(side));
        names.insert(key++, QStringLiteral("U1"));
        for (int i = 1; i <= 4; ++i)
            names.insert(key++, QStringLiteral("M") + QString::number(i));
        for (const char *letter : {"A", "B", "C", "D", "E", "F"})
            for (int i = 1; i <= 20; ++i)
                names.insert(key++, QString::fromLatin1(letter) + QString::number(i));
        for (int i = 2; i <= 9; ++i)
            names.insert(key++, QStringLiteral("U") + QString::number(i));
    });
    return names;
}

} // namespace

MIDIKey::MIDIKey(int key)
    : m_key(key)
    , m_group(groupOf(name(key)))
{
}

QString MIDIKey::name(int key)
{
    return keyNames().value(key);
}

int MIDIKey::nameCount()
{
    return keyNames().size();
}

int MIDIKey::groupOf(const QString &name)
{
    if (name.isEmpty())
        return 0;
    if (name == QLatin1String("Mode") || name == QLatin1String("Edit") || name == QLatin1String("Attr"))
        return 16;
    // The two-letter prefixes and M are tested before the single letters, so AT1 gets 4 and not 1.
    // A1 does not start with AT, so it falls through to 1.
    for (const char *prefix : {"AT", "BT", "CT", "DT", "ET", "FT", "M"})
        if (name.startsWith(QLatin1String(prefix)))
            return 4;
    for (const char *prefix : {"A", "B", "C", "D", "E", "F"})
        if (name.startsWith(QLatin1String(prefix)))
            return 1;
    if (name.startsWith(QLatin1Char('R')))
        return 2;
    if (name.startsWith(QLatin1Char('U')))
        return 8;
    return 0;
}

MIDIKey::Class MIDIKey::classOf(int key)
{
    if ((key >= 1 && key <= 72) || (key >= 125 && key <= 128))
        return Analog;
    if (key >= 85 && key <= 124)
        return Button;
    // Any number from 129 up is a button, including numbers past the named table, which then have
    // group 0.
    if (key >= 129)
        return Button;
    return Ignored;
}

bool MIDIKeyMapper::map(uint cc, uchar value, MIDIKey *key, QVariant *var)
{
    const int number = int(cc);
    const MIDIKey k(number);
    switch (MIDIKey::classOf(number)) {
    case MIDIKey::Analog: {
        const double v = value / 255.0;
        const double last = m_last.value(number, 0.0);
        qDebug() << last << "---" << v << m_threshold;
        // The difference is rounded to two decimals through text. A step of 1 (1/255 ≈ 0.0039)
        // rounds to 0.00 and is dropped, while a step of 2 (≈ 0.0078) rounds to 0.01 and passes
        // the default threshold. The value is stored before the check, so each message is compared
        // with the previous one rather than the last announced one, and the first message of a cc
        // is compared with 0.
        const double d = QString::number(std::fabs(last - v), 'f', 2).toDouble();
        m_last.insert(number, v);
        if (d < m_threshold)
            return false;
        *key = k;
        *var = QVariant(v);
        return true;
    }
    case MIDIKey::Button:
        *key = k;
        *var = QVariant(int(value > 0 ? 1 : 0));
        return true;
    case MIDIKey::Ignored:
        break;
    }
    return false;
}
