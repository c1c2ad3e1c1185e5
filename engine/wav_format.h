#pragma once
// The WAV (RIFF/WAVE) container as Korvalt reads it. All integers
// little-endian, except in RIFX files, which are RIFF in big-endian order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/byte_view.h"
#include "engine/chunk_walker.h"
#include "engine/chunk_entry.h"
#include "engine/conversion_types.h"

namespace korvalt {

// Byte sizes of the WAV structures.
inline constexpr std::uint64_t kRiffHeaderBytes = 12;
inline constexpr std::uint64_t kFmtPcmBytes = 16;
inline constexpr std::uint64_t kFmtExtensibleBytes = 40;
inline constexpr std::uint64_t kSmplHeaderBytes = 36;
inline constexpr std::uint64_t kSmplLoopBytes = 24;
inline constexpr std::uint64_t kCueHeaderBytes = 4;
inline constexpr std::uint64_t kCuePointBytes = 24;
inline constexpr std::uint64_t kInstBytes = 7;
inline constexpr std::uint64_t kDs64Bytes = 28;  // three 64-bit sizes and the table's length
inline constexpr std::uint64_t kDs64EntryBytes = 12;
// The size field of an RF64 chunk whose size the ds64 chunk holds.
inline constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFF;

inline constexpr std::uint16_t kFormatPcm = 1;
inline constexpr std::uint16_t kFormatFloat = 3;
inline constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// One loop record of `smpl`.
struct SampleLoop {
  std::uint32_t cueID = 0;
  std::uint32_t type = 0;       // 0 forward, 1 alternating, 2 backward, others unknown
  std::uint32_t start = 0;      // first frame of the loop
  std::uint32_t end = 0;        // last frame of the loop: inclusive
  std::uint32_t playCount = 0;  // 0 = endlessly
  bool operator==(const SampleLoop&) const = default;
};

// One cue point of `cue `.
struct CuePoint {
  std::uint32_t id = 0;
  std::uint32_t position = 0;  // the sample frame, from the sample offset field
  bool operator==(const CuePoint&) const = default;
};

// The `inst` chunk.
struct InstrumentChunk {
  std::uint8_t unshiftedNote = 0;  // root key
  std::int8_t fineTune = 0;        // cents
  std::int8_t gain = 0;            // dB
  std::uint8_t lowNote = 0;
  std::uint8_t highNote = 0;
  std::uint8_t lowVelocity = 0;
  std::uint8_t highVelocity = 0;
  bool operator==(const InstrumentChunk&) const = default;
};

// What Korvalt uses of `smpl`.
struct SamplerChunk {
  std::uint32_t midiUnityNote = 0;
  std::uint32_t midiPitchFraction = 0;  // 1/2^32 semitone above the unity note
  std::vector<SampleLoop> loops;        // file order
  bool operator==(const SamplerChunk&) const = default;
};

// A text of LIST/adtl for one cue point: `labl` (its name) or `note`.
struct CueText {
  std::uint32_t cueID = 0;
  std::string text;  // UTF-8
  bool operator==(const CueText&) const = default;
};

// `ltxt` of LIST/adtl: the cue point starts a region of sampleLength frames.
struct CueRegion {
  std::uint32_t cueID = 0;
  std::uint32_t sampleLength = 0;
  std::string purpose;  // four characters, such as "rgn "
  std::string text;     // UTF-8
  bool operator==(const CueRegion&) const = default;
};

// One entry of LIST/INFO, such as INAM (title) or ICMT (comment).
struct InfoText {
  std::string id;
  std::string text;  // UTF-8
  bool operator==(const InfoText&) const = default;
};

// The RIFF form a WAV file comes in: RF64 and BW64 keep sizes past 4 GiB in
// a ds64 chunk, RIFX stores every integer and sample big-endian.
enum class WavContainer {
  riff,
  rf64,
  bw64,
  rifx,
};

struct WavInfo {
  WavContainer container = WavContainer::riff;
  ByteOrder byteOrder = ByteOrder::littleEndian;  // of the chunks and samples
  std::int64_t channels = 0;        // 1 to 65535
  std::uint32_t sampleRate = 0;     // at least 1
  std::int64_t bytesPerSample = 0;  // container bytes, 1 to 4; 4 or 8 for floating point
  std::int64_t bitsPerSample = 0;   // significant bits, 1 to 8 × bytesPerSample
  bool floatingPoint = false;       // IEEE 754 samples of 32 or 64 bits
  std::int64_t dataOffset = -1;     // file offset of the sample data
  std::int64_t dataLength = 0;      // sample-data bytes present from dataOffset
  // The data chunk's size was never set (0, with a RIFF size that ends at
  // its header: a recording cut off); the data runs to the end of the file.
  bool dataSizeUnset = false;
  // The data chunk's declared size, larger than dataLength when the file
  // ends before it (a copy or download cut off).
  std::int64_t dataDeclaredLength = 0;
  std::optional<SamplerChunk> sampler;
  std::optional<InstrumentChunk> instrument;
  std::vector<CuePoint> cuePoints;  // file order
  // Names and text, in file order.
  std::vector<CueText> labels;
  std::vector<CueText> notes;
  std::vector<CueRegion> regions;
  std::vector<InfoText> infoTexts;
  // Chunks Korvalt does not read, without those that hold nothing (JUNK,
  // PAD, fact, PEAK …); a LIST of another kind as "LIST" and its type.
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
};

// The values a `fmt ` chunk contributes to WavInfo.
struct WavFormat {
  std::int64_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::int64_t bytesPerSample = 0;
  std::int64_t bitsPerSample = 0;
  bool floatingPoint = false;
};

// Reads a whole WAV file; fails with a ConversionError. Never touches the
// sample data. Floating-point samples and the RF64, BW64 and RIFX forms are
// read only when extra says so; otherwise they fail as other encodings and
// files that are not RIFF do.
WavInfo readWavWith(ByteView file, ExtraFormats extra);
// Without extra formats.
WavInfo readWav(ByteView file);

// True for the files only extra formats read: floating point, or a form
// other than RIFF.
bool needsExtraFormats(const WavInfo& info);

// Chunk readers over a chunk's data as the walk gives it: the declared data,
// cut at the end of the file.
WavFormat readFmtChunk(ByteView fmt, ExtraFormats extra = ExtraFormats::refused,
                       ByteOrder order = ByteOrder::littleEndian);
std::optional<SamplerChunk> readSmplChunk(ByteView smpl, ByteOrder order = ByteOrder::littleEndian);
std::vector<CuePoint> readCueChunk(ByteView cue, ByteOrder order = ByteOrder::littleEndian);
// A LIST chunk's data in info's byte order: adtl and INFO entries into info,
// other kinds into info.otherChunks.
void readListChunk(ByteView list, WavInfo& info);

}  // namespace korvalt
