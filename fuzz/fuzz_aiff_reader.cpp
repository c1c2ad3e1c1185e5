// Any bytes through the AIFF reader: a ConversionError is an answer, anything
// else that escapes (a read outside the view included) is a finding.

#include <cstddef>
#include <cstdint>

#include "engine/aiff_format.h"
#include "engine/conversion_error.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using korvalt::fuzz::require;
  // A FORM header takes 12 bytes; shorter input skips the walk but still goes to readAiff.
  if (size >= 12) korvalt::fuzz::requireThePlainWalk(korvalt::ByteView(data, size), korvalt::ByteOrder::bigEndian);
  try {
    const korvalt::AiffInfo info = korvalt::readAiff(korvalt::ByteView(data, size));
    const auto n = static_cast<std::int64_t>(size);
    require(info.channels >= 1, "at least 1 channel");
    require(info.sampleFrames >= 0 && info.sampleFrames <= 0xFFFFFFFFLL, "frames as declared");
    require(info.sampleSize >= 1 && info.sampleSize <= 32, "sample size 1 to 32");
    require(info.sampleRate >= 1.0 && info.sampleRate < 4000000000.0, "rate from 1 to below 4e9");
    // 12 bytes of FORM header, 8 of SSND chunk header and 8 of offset and block size make 28.
    // Subtracting the length from n avoids a sum that could overflow.
    require(info.soundDataOffset >= 28 && info.soundDataLength >= 0 && info.soundDataOffset <= n - info.soundDataLength,
            "sound data inside the file");
    // A marker takes at least 7 bytes: 2 of id, 4 of position, 1 of name length.
    require(info.markers.size() <= size / 7, "no more markers than the file holds");
    std::size_t nameBytes = 0;
    for (const auto& marker : info.markers) nameBytes += marker.name.size();
    // One source byte can grow to three in UTF-8.
    require(nameBytes <= 3 * size, "names no longer than their bytes in UTF-8");
  } catch (const korvalt::ConversionError&) {
  }
  return 0;
}
