#pragma once
// FLAC audio frames through libFLAC: encoding interleaved samples after the
// metadata blocks Korvalt gives, and decoding a file's frames with its MD5
// signature checked. Builds without libFLAC fail both with a clear error.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/byte_view.h"
#include "engine/byte_writer.h"
#include "engine/output_file.h"

namespace korvalt {

// True when this build encodes and decodes FLAC.
bool flacCodecAvailable();

// Told each piece of interleaved samples, right-justified signed values.
using SampleSink = std::function<void(std::span<const std::int32_t> interleaved, std::uint64_t frames)>;

struct FlacEncoding {
  std::int64_t channels = 0;          // 1 to 8
  std::uint32_t sampleRate = 0;       // 1 to 655350
  std::int64_t bitsPerSample = 0;     // 4 to 32
  std::uint64_t frames = 0;           // exactly the frames that will be given
  int level = 5;                      // compression level 0 to 8
  std::vector<std::string> comments;  // Vorbis comments "NAME=value"
  std::vector<Bytes> applications;    // APPLICATION blocks' data: 4-byte id, then the data
};

// Writes the FLAC stream at the end of out: its metadata, then the frames
// of the samples that produce hands to the sink it is given, in order;
// STREAMINFO gets the MD5 signature at the end. What produce throws passes
// through; an encoder failure is a ConversionError.
void encodeFlac(OutputFile& out, const FlacEncoding& encoding, const std::function<void(const SampleSink&)>& produce);

// Decodes every frame of a whole FLAC file in order, handing each frame's
// samples to take, and checks the MD5 signature where the file has one.
// Fails with a ConversionError (damagedFlac) for a damaged or cut-off
// stream, fewer frames than STREAMINFO states, or samples that do not match
// the signature. What take throws passes through.
// consumed, when given, is told after each frame how far the file is done with.
void decodeFlac(ByteView file, std::uint64_t expectedFrames, const SampleSink& take,
                const std::function<void(std::uint64_t)>& consumed = {});

}  // namespace korvalt
