/*
 * Without ALSA support the sequencer never opens, so only added ports exist.
 */
#include "platform/winmm/alsaseq.h"

bool startAlsaSequencer(MidiRegistry *)
{
    return false;
}
