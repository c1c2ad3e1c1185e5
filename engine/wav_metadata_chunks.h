#pragma once
// The WAV metadata records as chunk data, the mirror of the WAV reader.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/aiff_to_wav_mapping.h"
#include "engine/byte_writer.h"
#include "engine/wav_format.h"

namespace korvalt {

// The shape of the samples a `fmt ` chunk states.
struct WavLayout {
  std::uint64_t channels = 0;
  std::uint64_t bytesPerSample = 0;
  std::uint64_t frameSize = 0;
  std::uint32_t sampleRate = 0;
  std::int64_t validBits = 0;
  bool extensible = false;  // WAVE_FORMAT_EXTENSIBLE with validBits
  bool floatingPoint = false;
};

// `fmt ` data: PCM or floating point, in the extensible form when layout
// asks for it.
Bytes fmtChunkData(const WavLayout& layout);

// `cue ` data: each point with the data chunk as its place.
Bytes cueChunkData(const std::vector<CuePoint>& cuePoints);
// `smpl` data: no manufacturer, no SMPTE, endless loops.
Bytes smplChunkData(const SamplerChunk& sampler, std::uint32_t samplePeriod);
// `inst` data, 7 bytes.
Bytes instChunkData(const InstrumentChunk& instrument);
// A LIST chunk of type adtl: the labels, then the regions; none without either.
void appendAdtlList(ByteWriter& chunks, const std::vector<CueText>& labels, const std::vector<CueRegion>& regions);
// A LIST chunk of type INFO; none without texts.
void appendInfoList(ByteWriter& chunks, const std::vector<InfoText>& texts);

// The chunks after the sample data, in file order: `cue `, `smpl`, `inst`,
// LIST/adtl, LIST/INFO, each only when it has something to hold.
Bytes wavMetadataChunks(const WavMetadata& metadata);

}  // namespace korvalt
