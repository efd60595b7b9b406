#pragma once

// MIDI short messages to value changes and back, feedback addressing and MIDI
// time code. Value changes carry 8-bit values: received 7-bit data v becomes
// 2v (127 becomes 255); a value is sent as value >> 1.

#include <QtGlobal>

#include <cstdint>

struct ValueChange
{
    uint channel = 0; // 0..15
    uint cc = 0;      // data byte 1
    uchar value = 0;  // 8-bit value
    uint ccType = 0;  // status high nibble: 0x80, 0x90, 0xA0 or 0xB0
};

struct ShortMessage
{
    uchar status = 0;
    uchar data1 = 0;
    uchar data2 = 0;
    bool hasData2 = true;

    // Status in bits 0-7, data 1 in bits 8-15, data 2 in bits 16-23.
    quint32 packed() const { return quint32(status) | (quint32(data1) << 8) | (quint32(data2) << 16); }
};

inline uchar statusOf(quint32 packed) { return uchar(packed & 0xFF); }
inline uchar data1Of(quint32 packed) { return uchar((packed >> 8) & 0xFF); }
inline uchar data2Of(quint32 packed) { return uchar((packed >> 16) & 0xFF); }

// 127 reads as 255, everything else doubles (kept to 8 bits).
uchar midiToValue(uchar data);

// True for an MTC quarter frame (status 0xF1), with its piece and nibble.
bool isMtcQuarterFrame(uchar status, quint32 packed, int *piece = nullptr, int *nibble = nullptr);

// False for status bytes below 0x80 and for anything other than note off,
// note on, polyphonic pressure and control change.
bool decodeShortMessage(uchar status, uchar data1, uchar data2, ValueChange *out);

ShortMessage encodeShortMessage(uint ccType, uint cc, uchar value, uint channel);

// The feedback message for a plug-in channel number; false for "no message"
// (128 and above 387). The MIDI channel 16 and above ("any") sends on
// channel 0: or-ing it into the status would change the message kind.
bool encodeFeedback(uint pluginChannel, uchar value, uint midiChannel, ShortMessage *out);

// The plug-in channel number and 8-bit value a message addresses; false for
// kinds that have none.
bool decodePluginChannel(uchar status, uchar data1, uchar data2, uint *pluginChannel, uchar *value);

struct MtcTime
{
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
};

// Rate code in the time code: 0 = 24 fps, 1 = 25, 2 = 29.97 drop, 3 = 30.
int mtcRateCode(int fps);
// Position in ms from the eight quarter-frame nibbles; *rate gets 24, 25 or 30.
qulonglong decodeMtcNibbles(const uchar nibbles[8], int *rate);
// Takes a time apart; false (and nothing written) for fps <= 0.
bool splitMtcTime(qulonglong ms, int fps, MtcTime *out);
// F0 7F 7F 01 01 hr mn sc fr F7; false for fps <= 0.
bool mtcFullFrame(qulonglong ms, int fps, uchar out[10]);
// The eight packed quarter-frame messages of pieces 0..7; false for fps <= 0.
bool mtcQuarterFrames(qulonglong ms, int fps, quint32 out[8]);
// A 30 fps frame count packed: frames bits 0-7, seconds 8-15, minutes 16-23,
// hours from bit 24, rate code 3 in bits 29-30.
quint32 mtcPackedFromFrames30(qulonglong frames);
