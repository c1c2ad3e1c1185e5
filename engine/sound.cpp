/*
 * Maps a field's enum value to its string and splits a recorded pitch into key and detune.
 */
#include "engine/sound.h"

#include <algorithm>
#include <cmath>

namespace korvalt {

namespace {

// Text deduces as const or not, so both operators share this switch.
template <typename Text>
auto& fieldOf(Text& text, TextField field) {
  switch (field) {
    case TextField::title:
      return text.title;
    case TextField::artist:
      return text.artist;
    case TextField::copyright:
      return text.copyright;
    case TextField::comment:
      break;
  }
  return text.comment;
}

}  // namespace

std::string& SoundText::operator[](TextField field) { return fieldOf(*this, field); }

const std::string& SoundText::operator[](TextField field) const { return fieldOf(*this, field); }

std::int64_t pitchFractionCents(std::uint32_t fraction) {
  // Ranges from 0 to 100, as the largest fractions round up to a whole semitone.
  return static_cast<std::int64_t>(std::round(static_cast<double>(fraction) / 4294967296.0 * 100.0));
}

NearestKey nearestKey(const RecordedPitch& pitch) {
  const std::int64_t note = std::min<std::int64_t>(pitch.note, kMaxMidi);
  const std::int64_t cents = pitchFractionCents(pitch.fraction);
  // 50 cents stay on note with detune -50; 51 give note + 1 with 49.
  return cents < 51 ? NearestKey{note, -cents} : NearestKey{note + 1, 100 - cents};
}

}  // namespace korvalt
