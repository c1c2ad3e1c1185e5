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

// The samples to encode. produce hands the frames from first on, count of
// them, to the sink in order, in pieces; it may run on several threads at
// once, each with a range of its own. written is told on the encoding
// thread, in order, how many frames from the start are encoded into the
// output; what it throws (a cancel) ends the encoding.
struct FlacSamples {
  std::function<void(std::uint64_t first, std::uint64_t count, const SampleSink& sink)> produce;
  std::function<void(std::uint64_t frames)> written;
};

// Writes the FLAC stream at the end of out: its metadata, then the frames
// of the samples, with the MD5 signature in STREAMINFO. A large stream is
// encoded in stretches on several threads, as many as there are cores not
// held by other conversions; its frames are the same as one encoder's. What
// produce or written throws passes through; an encoder failure is a
// ConversionError.
void encodeFlac(OutputFile& out, const FlacEncoding& encoding, const FlacSamples& samples);

// Streams whose samples take fewer bytes than this, at whole bytes per
// sample, go through one encoder on the calling thread: starting threads
// would cost more than they save.
inline constexpr std::uint64_t kFlacThreadedBytes = std::uint64_t{2} << 20;

namespace detail {
// For tests: the threads to encode on whatever the stream's size and the
// cores (1: one encoder on the calling thread); 0 for the usual choice.
void setFlacEncoderThreads(unsigned threads);
}  // namespace detail

// Decodes every frame of a whole FLAC file in order, handing each frame's
// samples to take, and checks the MD5 signature where the file has one.
// Fails with a ConversionError (damagedFlac) for a damaged or cut-off
// stream, fewer frames than STREAMINFO states, or samples that do not match
// the signature. What take throws passes through.
// consumed, when given, is told after each frame how far the file is done with.
void decodeFlac(ByteView file, std::uint64_t expectedFrames, const SampleSink& take,
                const std::function<void(std::uint64_t)>& consumed = {});

}  // namespace korvalt
