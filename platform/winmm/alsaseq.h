#pragma once

class MidiRegistry;

// Joins the ALSA sequencer's ports to the device table: readable ports become
// inputs, writable ports outputs, port arrivals and exits become device
// notifications. False (and nothing changes) when the sequencer cannot be
// opened or ALSA was not built in.
bool startAlsaSequencer(MidiRegistry *registry);
