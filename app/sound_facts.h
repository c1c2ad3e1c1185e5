#pragma once
// The texts the loop view shows for a sound: names of its loops and
// markers, and the facts beside its overview.

#include <QString>

#include "engine/sound.h"

namespace korvalt {

// "Sustain loop, forward", "Loop 3 “Tail”, backward".
QString loopLabel(const Sound& sound, const SoundLoop& loop);
// The marker's name, or "Cue 4" / "Marker 4" for one without.
QString markerLabel(const Sound& sound, const SoundMarker& marker);
// Format, samples, root key and detune, ranges, gain, loops and texts, a
// fact a line.
QString soundFacts(const Sound& sound);

}  // namespace korvalt
