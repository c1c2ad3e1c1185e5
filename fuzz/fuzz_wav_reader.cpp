// Any bytes through the WAV reader: a ConversionError is an answer, anything
// else that escapes (a read outside the view included) is a finding.

#include <cstddef>
#include <cstdint>

#include "engine/conversion_error.h"
#include "engine/wav_format.h"
#include "fuzz/fuzz_check.h"

// The walk stands outside the try, so even a ConversionError from it escapes as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvalt::fuzz::require;
  // The plain walk starts at byte 12, behind the RIFF header; shorter inputs go straight to the
  // reader.
  if (size >= 12) korvalt::fuzz::requireThePlainWalk(korvalt::ByteView(data, size), korvalt::ByteOrder::littleEndian);
  try {
    const korvalt::WavInfo info = korvalt::readWav(korvalt::ByteView(data, size));
    const auto n = static_cast<std::int64_t>(size);
    require(info.channels >= 1 && info.channels <= 65535, "channels 1 to 65535");
    require(info.sampleRate >= 1, "sample rate at least 1");
    require(info.bytesPerSample >= 1 && info.bytesPerSample <= 4, "1 to 4 bytes a sample");
    require(info.bitsPerSample >= 1 && info.bitsPerSample <= 8 * info.bytesPerSample, "bits fit the container");
    // The least offset is the 12-byte file header plus the data chunk's own 8-byte header.
    // Subtracting a length already known not to be negative cannot overflow.
    require(info.dataOffset >= 20 && info.dataLength >= 0 && info.dataOffset <= n - info.dataLength,
            "sample data inside the file");
    // A smpl loop and a cue point take 24 bytes each: 100 bytes hold at most 4.
    const std::size_t records = size / 24;
    require(!info.sampler || info.sampler->loops.size() <= records, "no more loops than the file holds");
    require(info.cuePoints.size() <= records, "no more cue points than the file holds");
  } catch (const korvalt::ConversionError&) {
  }
  return 0;
}
