// Any bytes through the FLAC metadata reader and the foreign WAV or AIFF
// chunks it hands to their readers: a ConversionError is an answer, anything
// else that escapes (a read outside the view included) is a finding.

#include <cstddef>
#include <cstdint>

#include "engine/conversion_error.h"
#include "engine/flac_sound.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvalt::fuzz::require;
  try {
    const korvalt::Sound sound = korvalt::readFlacSound(korvalt::ByteView(data, size));
    require(sound.format == korvalt::SoundFormat::flac, "a FLAC sound");
    require(sound.channels >= 1 && sound.channels <= 8, "channels 1 to 8");
    require(sound.encoding.bits >= 1 && sound.encoding.bits <= 8 * sound.encoding.containerBytes,
            "bits fit the container");
    require(sound.encoding.containerBytes >= 1 && sound.encoding.containerBytes <= 4, "1 to 4 bytes a sample");
    require(sound.data.offset >= 42 && static_cast<std::uint64_t>(sound.data.offset) <= size,
            "audio after the metadata, inside the file");
    require(sound.chunks.size() <= size / 4, "no more blocks than the file holds");
  } catch (const korvalt::ConversionError&) {
  }
  return 0;
}
