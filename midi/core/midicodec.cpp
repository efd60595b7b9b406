/*
 * Converts between raw MIDI bytes and the 8-bit value changes and plug-in channel numbers used
 * elsewhere, and builds and reads MIDI time code. Incoming data goes through decodeShortMessage or
 * decodePluginChannel. Outgoing values go through encodeShortMessage or encodeFeedback, which
 * share one numbering of plug-in channels with decodePluginChannel. The time code builders both
 * take the time apart with splitMtcTime, so full frames and quarter frames carry the same fields.
 * decodeMtcNibbles rebuilds a position from eight received nibbles, and no function keeps state
 * between calls.
 */
#include "midi/core/midicodec.h"

uchar midiToValue(uchar data)
{
    // Doubling alone would turn 127 into 254, so 127 is mapped straight to the top of the 8-bit
    // range; 64 gives 128.
    return data == 127 ? uchar(255) : uchar((data * 2) & 0xFF);
}

bool isMtcQuarterFrame(uchar status, quint32 packed, int *piece, int *nibble)
{
    if (status != 0xF1)
        return false;
    const uchar data = data1Of(packed);
    // The piece is the high nibble of data byte 1 and is not range-checked here; a data byte of
    // 0x75 gives piece 7, nibble 5.
    if (piece)
        *piece = data >> 4;
    if (nibble)
        *nibble = data & 0x0F;
    return true;
}

bool decodeShortMessage(uchar status, uchar data1, uchar data2, ValueChange *out)
{
    if (status < 0x80)
        return false;
    ValueChange v;
    v.channel = status & 0x0F;
    // The channel is split off from the kind, so status 0x93 yields channel 3 with ccType 0x90.
    v.ccType = status & 0xF0;
    v.cc = data1;
    switch (v.ccType) {
    case 0x80:
        // Note off always reports 0, whatever velocity it carries.
        v.value = 0;
        break;
    case 0x90:
    case 0xA0:
    case 0xB0:
        v.value = midiToValue(data2);
        break;
    default:
        return false;
    }
    if (out)
        *out = v;
    return true;
}

ShortMessage encodeShortMessage(uint ccType, uint cc, uchar value, uint channel)
{
    ShortMessage m;
    // Note on or off is chosen by the value, not by ccType, so a zero value always goes out as
    // note off and any other value as note on.
    if (ccType == 0x80 || ccType == 0x90)
        m.status = uchar((value != 0 ? 0x90 : 0x80) | channel);
    else
        m.status = uchar((ccType & 0xFF) | channel);
    m.data1 = uchar(cc & 0xFF);
    // Halving undoes midiToValue: 255 sends 127, 128 sends 64, 1 sends 0.
    m.data2 = uchar(value >> 1);
    return m;
}

bool encodeFeedback(uint pluginChannel, uchar value, uint midiChannel, ShortMessage *out)
{
    const uchar channel = midiChannel > 15 ? 0 : uchar(midiChannel);
    const uchar data = uchar(value >> 1);
    ShortMessage m;
    // Example: plug-in channel 130, value 200, MIDI channel 2 gives status 0x92, data 1 equal to 1
    // and data 2 equal to 100.
    if (pluginChannel <= 127) {
        m.status = 0xB0;
        m.data1 = uchar(pluginChannel);
        m.data2 = data;
    } else if (pluginChannel >= 129 && pluginChannel <= 256) {
        m.status = value != 0 ? 0x90 : 0x80;
        m.data1 = uchar(pluginChannel - 129);
        m.data2 = data;
    } else if (pluginChannel >= 257 && pluginChannel <= 384) {
        m.status = 0xA0;
        m.data1 = uchar(pluginChannel - 257);
        m.data2 = data;
    } else if (pluginChannel >= 385 && pluginChannel <= 387) {
        // Numbers 385, 386 and 387 select channel pressure, program change and pitch bend in that
        // order, each with the value in data 1 only.
        static const uchar kinds[] = {0xD0, 0xC0, 0xE0};
        m.status = kinds[pluginChannel - 385];
        m.data1 = data;
        m.data2 = 0;
        m.hasData2 = false;
    } else {
        return false;
    }
    m.status = uchar(m.status | channel);
    if (out)
        *out = m;
    return true;
}

bool decodePluginChannel(uchar status, uchar data1, uchar data2, uint *pluginChannel, uchar *value)
{
    uint number;
    uchar v;
    // A status below 0x80 masks to 0x00 to 0x70 and reaches the default case, as do system
    // messages at 0xF0, so these return false.
    switch (status & 0xF0) {
    case 0x80:
        number = 129 + (data1 & 0x7F);
        v = 0;
        break;
    case 0x90:
        number = 129 + (data1 & 0x7F);
        v = midiToValue(data2);
        break;
    case 0xA0:
        number = 257 + (data1 & 0x7F);
        v = midiToValue(data2);
        break;
    case 0xB0:
        number = data1 & 0x7F;
        v = midiToValue(data2);
        break;
    case 0xC0:
        // Program change and channel pressure carry their value in data 1, pitch bend in data 2.
        number = 386;
        v = midiToValue(data1);
        break;
    case 0xD0:
        number = 385;
        v = midiToValue(data1);
        break;
    case 0xE0:
        number = 387;
        v = midiToValue(data2);
        break;
    default:
        return false;
    }
    if (pluginChannel)
        *pluginChannel = number;
    if (value)
        *value = v;
    return true;
}

int mtcRateCode(int fps)
{
    // Any rate other than 24 or 25 gives code 3.
    return fps == 24 ? 0 : fps == 25 ? 1 : 3;
}

qulonglong decodeMtcNibbles(const uchar nibbles[8], int *rate)
{
    // The rate code sits in bits 1 and 2 of piece 7, so codes 4 and 6 both read as 30 fps; bit 0
    // of that piece is hour bit 4.
    const int code = nibbles[7] & 0x6;
    const int fps = code == 0 ? 24 : code == 2 ? 25 : 30;
    if (rate)
        *rate = fps;
    int frames = nibbles[1] * 16 + nibbles[0];
    // Raw nibbles can give a frame count at or past the rate; it is clamped to the last frame, so
    // 30 at 25 fps becomes 24.
    if (frames > fps - 1)
        frames = fps - 1;
    const qulonglong hours = (nibbles[7] & 1) * 16 + nibbles[6];
    const qulonglong minutes = nibbles[5] * 16 + nibbles[4];
    const qulonglong seconds = nibbles[3] * 16 + nibbles[2];
    // Example: 1 h 2 min 3 s and 12 frames at 24 fps give 3723000 plus 12 * 1000 / 24 = 500, so
    // 3723500 ms.
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + qulonglong(frames) * 1000 / qulonglong(fps);
}

bool splitMtcTime(qulonglong ms, int fps, MtcTime *out)
{
    if (fps <= 0)
        return false;
    const qulonglong total = ms / 1000;
    MtcTime t;
    // Hours wrap at 24, and minutes and seconds at 60.
    t.hours = int((total / 3600) % 24);
    t.minutes = int((total / 60) % 60);
    t.seconds = int(total % 60);
    // Example: 3723500 ms at 25 fps is 93087 whole frames, and 93087 mod 25 gives frame 12,
    // alongside 1 h 2 min 3 s.
    t.frames = int((ms * qulonglong(fps) / 1000) % qulonglong(fps));
    if (out)
        *out = t;
    return true;
}

bool mtcFullFrame(qulonglong ms, int fps, uchar out[10])
{
    MtcTime t;
    if (!splitMtcTime(ms, fps, &t))
        return false;
    // The rate code goes into bits 5 and 6 of the hours byte, so at 25 fps hour 1 is sent as 33.
    const uchar bytes[10] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, uchar(t.hours + mtcRateCode(fps) * 32),
                             uchar(t.minutes), uchar(t.seconds), uchar(t.frames), 0xF7};
    for (int i = 0; i < 10; ++i)
        out[i] = bytes[i];
    return true;
}

bool mtcQuarterFrames(qulonglong ms, int fps, quint32 out[8])
{
    MtcTime t;
    if (!splitMtcTime(ms, fps, &t))
        return false;
    // Piece 7 holds the rate code shifted left one bit plus hour bit 4, the layout
    // decodeMtcNibbles reads back.
    const int nibbles[8] = {t.frames & 0x0F, t.frames >> 4, t.seconds & 0x0F, t.seconds >> 4,
                            t.minutes & 0x0F, t.minutes >> 4, t.hours & 0x0F,
                            mtcRateCode(fps) * 2 + (t.hours >> 4)};
    for (int piece = 0; piece < 8; ++piece)
        out[piece] = 0xF1u | (quint32((piece * 16 + nibbles[piece]) & 0xFF) << 8);
    return true;
}

quint32 mtcPackedFromFrames30(qulonglong frames)
{
    const quint32 fr = quint32(frames % 30);
    const quint32 s = quint32((frames / 30) % 60);
    // At 30 fps a minute is 1800 frames and an hour 108000, so 1830 frames pack as frame 0, second
    // 1, minute 1.
    const quint32 m = quint32((frames / 1800) % 60);
    const quint32 h = quint32((frames / 108000) % 24);
    return fr | (s << 8) | (m << 16) | (h << 24) | (3u << 29);
}
