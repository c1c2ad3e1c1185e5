#pragma once
// The AIFF metadata records as chunk data, the mirror of the AIFF reader.

#include <cstdint>
#include <vector>

#include "engine/aiff_format.h"
#include "engine/byte_writer.h"
#include "engine/wav_to_aiff_mapping.h"

namespace korvalt {

// COMM data of a plain AIFF file: a whole sample rate.
Bytes commChunkData(std::int64_t channels, std::uint32_t frames, std::int64_t bits, std::uint32_t sampleRate);
// MARK data: each marker's name in Mac OS Roman as a counted string.
Bytes markChunkData(const std::vector<AiffMarker>& markers);
// INST data, 20 bytes.
Bytes instChunkData(const AiffInstrument& instrument);

// The chunks before the sound data, after COMM, in file order: MARK, INST,
// then the text chunks, each only when it has something to hold.
Bytes aiffMetadataChunks(const AiffMetadata& metadata);

}  // namespace korvalt
