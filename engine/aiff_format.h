#pragma once
// The AIFF and AIFF-C container as Korvalt reads it. All integers big-endian.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/byte_view.h"
#include "engine/chunk_entry.h"
#include "engine/conversion_types.h"

namespace korvalt {

inline constexpr std::uint64_t kFormHeaderBytes = 12;
inline constexpr std::uint64_t kCommBytes = 18;
inline constexpr std::uint64_t kCommAifcBytes = 22;  // with the compression type
inline constexpr std::uint64_t kSsndHeaderBytes = 8;
inline constexpr std::uint64_t kMarkerEntryBytes = 7;  // id, position, count byte
inline constexpr std::uint64_t kInstChunkBytes = 20;
inline constexpr std::uint64_t kExtended80Bytes = 10;

// One entry of `MARK`.
struct AiffMarker {
  std::int16_t id = 0;
  std::uint32_t position = 0;  // stands before the frame with this index
  std::string name;            // UTF-8
  bool operator==(const AiffMarker&) const = default;
};

// A loop record of `INST`.
struct AiffLoop {
  std::int16_t playMode = 0;  // 0 none, 1 forward, 2 forward/backward
  std::int16_t beginMarker = 0;
  std::int16_t endMarker = 0;  // the loop ends before this marker's frame
  bool operator==(const AiffLoop&) const = default;
};

// The `INST` chunk.
struct AiffInstrument {
  std::int8_t baseNote = 0;
  std::int8_t detune = 0;  // cents
  std::int8_t lowNote = 0;
  std::int8_t highNote = 0;
  std::int8_t lowVelocity = 0;
  std::int8_t highVelocity = 0;
  std::int16_t gain = 0;  // dB
  AiffLoop sustainLoop;
  AiffLoop releaseLoop;
  bool operator==(const AiffInstrument&) const = default;
};

// A text chunk: NAME, AUTH, "(c) " or ANNO.
struct AiffText {
  std::string id;
  std::string text;          // UTF-8
  bool junkDropped = false;  // control characters were left out of text
  bool operator==(const AiffText&) const = default;
};

// One comment of COMT.
struct AiffComment {
  std::int16_t marker = 0;   // 0 when the comment belongs to no marker
  std::string text;          // UTF-8
  bool junkDropped = false;  // control characters were left out of text
  bool operator==(const AiffComment&) const = default;
};

struct AiffInfo {
  std::int64_t channels = 0;      // at least 1
  std::int64_t sampleFrames = 0;  // as declared in COMM
  std::int64_t sampleSize = 0;    // bits, 1 to 32; 32 or 64 for floating point
  double sampleRate = 0.0;        // at least 1.0, below 4e9
  bool littleEndian = false;      // AIFF-C "sowt"
  bool floatingPoint = false;     // AIFF-C "fl32" or "fl64": IEEE 754 samples
  std::string compression;        // the AIFF-C compression type as stored; empty for AIFF
  std::int64_t soundDataOffset = -1;
  std::int64_t soundDataLength = 0;
  // The SSND chunk's size was never set (below its 8-byte header, with a
  // FORM size that ends at that header: written to a pipe); the sound data
  // runs to the end of the file in whole frames.
  bool soundSizeUnset = false;
  std::vector<AiffMarker> markers;  // file order
  std::optional<AiffInstrument> instrument;
  std::vector<AiffText> texts;  // file order
  std::vector<AiffComment> comments;
  // Chunks Korvalt does not read, without those that hold nothing (FVER,
  // FLLR, PAD …).
  std::vector<std::string> otherChunks;
  // Chunks that came more than once, of which the last one was read.
  std::vector<std::string> repeatedChunks;
  // Chunks or entries whose sizes cover what should follow them (see
  // noteDamagedChunk).
  std::vector<std::string> damagedChunks;
  // Every top-level chunk in file order (see kMaxListedChunks), and how
  // many more there are.
  std::vector<ChunkEntry> chunks;
  std::uint64_t chunksNotListed = 0;
  bool aifc = false;  // the form type is "AIFC"
};

// Reads a whole AIFF or AIFF-C file; fails with a ConversionError. Never
// touches the sound data. Floating-point samples are read only when extra
// says so; otherwise they fail as other compression types do.
AiffInfo readAiffWith(ByteView file, ExtraFormats extra);
// Without extra formats.
AiffInfo readAiff(ByteView file);

// COMT data; a cut chunk keeps the complete comments before the cut. A
// comment that runs past the chunk is noted in damaged.
std::vector<AiffComment> readCommentChunk(ByteView comt, std::vector<std::string>& damaged);

// The 80-bit extended number at offset; the sign bit is ignored.
double decodeExtended80(ByteView file, std::uint64_t offset);
// A whole number as an 80-bit extended number.
std::array<std::uint8_t, kExtended80Bytes> encodeExtended80(std::uint32_t value);

}  // namespace korvalt
