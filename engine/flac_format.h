#pragma once
// The FLAC container as Korvalt reads it: the metadata blocks before the
// audio frames. A FLAC file made from a WAV or AIFF file may keep that file's
// chunks in APPLICATION blocks of the id "riff" or "aiff", one chunk per
// block in file order, with the sample data's chunk header alone (and the
// SSND offset and block size) where the samples stood.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/byte_view.h"
#include "engine/chunk_entry.h"

namespace korvalt {

inline constexpr std::uint64_t kFlacMarkerBytes = 4;       // "fLaC"
inline constexpr std::uint64_t kFlacBlockHeaderBytes = 4;  // last flag and type, 24-bit length
inline constexpr std::uint64_t kStreamInfoBytes = 34;
inline constexpr std::uint64_t kApplicationIdBytes = 4;

enum class FlacBlockType : std::uint8_t {
  streamInfo = 0,
  padding = 1,
  application = 2,
  seekTable = 3,
  vorbisComment = 4,
  cueSheet = 5,
  picture = 6,
};

struct FlacStreamInfo {
  std::uint32_t sampleRate = 0;
  std::int64_t channels = 0;           // 1 to 8
  std::int64_t bitsPerSample = 0;      // 4 to 32
  std::uint64_t totalFrames = 0;       // 0 when the encoder did not know it
  std::array<std::uint8_t, 16> md5{};  // all zero when not set
};

// Which container the foreign blocks hold.
enum class ForeignContainer {
  none,
  wav,   // "riff"
  aiff,  // "aiff"
};

struct FlacInfo {
  FlacStreamInfo stream;
  std::string vendor;                 // of VORBIS_COMMENT
  std::vector<std::string> comments;  // "NAME=value" as stored, in order
  ForeignContainer foreign = ForeignContainer::none;
  std::vector<ByteView> foreignBlocks;  // each block's data after its id, in order
  std::uint64_t audioOffset = 0;        // file offset of the first frame
  // Blocks no reader carries: PICTURE, CUESHEET, APPLICATION of other ids.
  std::vector<std::string> otherBlocks;
  // Every metadata block in file order, named by its type (an APPLICATION
  // block by its id), and how many more there are.
  std::vector<ChunkEntry> blocks;
  std::uint64_t blocksNotListed = 0;
};

// Reads the metadata blocks of a FLAC file; fails with a ConversionError
// for a file that does not start with "fLaC", lacks STREAMINFO or has a block
// that runs past the end. Never touches the audio frames.
FlacInfo readFlac(ByteView file);

// The chunks the foreign blocks hold as one WAV or AIFF file without its
// samples: the header block, then every chunk but the sample data's, which
// comes last with its header only, so that the file's own reader finds the
// metadata and a sample chunk that holds nothing. Fails with a
// ConversionError when the blocks do not form such a file.
std::vector<std::uint8_t> foreignContainerBytes(const FlacInfo& info);

}  // namespace korvalt
