// The FLAC codec where the build has no libFLAC.
#include "engine/conversion_error.h"
#include "engine/flac_codec.h"
#include "text/texts.h"

namespace korvalt {

namespace {

[[noreturn]] void missing() { throw ConversionError::unsupported(tr("FLAC (this build has no FLAC codec)")); }

}  // namespace

bool flacCodecAvailable() { return false; }

void encodeFlac(OutputFile& /*out*/, const FlacEncoding& /*encoding*/, const FlacSamples& /*samples*/) { missing(); }

void detail::setFlacEncoderThreads(unsigned /*threads*/) {}

void decodeFlac(ByteView /*file*/, std::uint64_t /*expectedFrames*/, const SampleSink& /*take*/,
                const std::function<void(std::uint64_t)>& /*consumed*/) {
  missing();
}

}  // namespace korvalt
