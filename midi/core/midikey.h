#pragma once

// A named control of the VQ64 console, keyed by the first data byte of its
// messages.

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

class MIDIKey
{
public:
    enum Class { Ignored, Analog, Button };

    MIDIKey() = default;
    explicit MIDIKey(int key);

    int key() const { return m_key; }
    int group() const { return m_group; }
    static QString name(int key);
    static int groupOf(const QString &name);
    static Class classOf(int key);
    // Number of named controls (the table is filled on first use).
    static int nameCount();

private:
    int m_key = 0;
    int m_group = 0;
};

Q_DECLARE_METATYPE(MIDIKey)

// Turns console value changes into control changes: analog controls are
// announced when they move by at least the threshold (one value remembered per
// cc for all consoles), buttons on every message. Used on the worker thread.
class MIDIKeyMapper
{
public:
    explicit MIDIKeyMapper(double threshold = 0.01)
        : m_threshold(threshold)
    {
    }
    // True when a change is to be announced, with its key and value.
    bool map(uint cc, uchar value, MIDIKey *key, QVariant *var);
    double threshold() const { return m_threshold; }

private:
    QMap<int, double> m_last;
    double m_threshold;
};
