/*
 * Gathers what a WAV file states about itself into one WavInfo, in a single walk over its chunks.
 * The file header settles the container and with it the byte order, then a visitor passes each
 * chunk to the reader for its id. The visitor shares the ds64 sizes, the RIFF end and whether a
 * format was seen, so what a chunk yields can depend on those before it. Sample data is located by
 * offset and length, not decoded. A bad or missing format and missing data throw, while short
 * smpl, inst and cue chunks give fewer values or none.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "engine/chunk_walker.h"
#include "engine/conversion_error.h"
#include "engine/other_chunks.h"
#include "engine/summary.h"
#include "engine/wav_format.h"
#include "text/texts.h"

namespace korvalt {

namespace {

// Field offsets inside the chunks' data.
constexpr std::uint64_t kFmtTagAt = 0;
constexpr std::uint64_t kFmtChannelsAt = 2;
constexpr std::uint64_t kFmtRateAt = 4;
constexpr std::uint64_t kFmtBlockAlignAt = 12;
constexpr std::uint64_t kFmtBitsAt = 14;
constexpr std::uint64_t kFmtValidBitsAt = 18;
constexpr std::uint64_t kFmtSubFormatAt = 24;

constexpr std::uint64_t kSmplUnityNoteAt = 12;
constexpr std::uint64_t kSmplPitchFractionAt = 16;
constexpr std::uint64_t kSmplLoopCountAt = 28;

constexpr std::uint64_t kCueSampleOffsetAt = 20;

ConversionError error(ConversionError::Code code) { return ConversionError(code); }

// Reads seven bytes without looking at the size, so the caller compares it with kInstBytes first.
// Single bytes need no byte order; fine tune and gain are signed.
InstrumentChunk readInstChunk(ByteView inst) {
  InstrumentChunk result;
  result.unshiftedNote = inst.u8(0);
  result.fineTune = inst.s8(1);
  result.gain = inst.s8(2);
  result.lowNote = inst.u8(3);
  result.highNote = inst.u8(4);
  result.lowVelocity = inst.u8(5);
  result.highVelocity = inst.u8(6);
  return result;
}

// The sizes an RF64 or BW64 file keeps in its ds64 chunk, for the chunks
// whose size field says 0xFFFFFFFF.
struct Ds64 {
  std::uint64_t riff = 0;
  std::uint64_t data = 0;
  std::vector<std::pair<std::string, std::uint64_t>> table;  // other chunks by id

  // A field other than the marker stands, even where ds64 has another size. For a marked chunk the
  // first table entry with its id counts; without one the marker itself is returned as the size.
  std::uint64_t sizeOf(const std::string& id, std::uint64_t field) const {
    if (field != kSizeInDs64) return field;
    if (id == "data") return data;
    for (const auto& [tableId, size] : table) {
      if (tableId == id) return size;
    }
    return field;
  }
};

// Needs no byte order, since the containers that use ds64 are little-endian. Too short a chunk
// leaves zero sizes and an empty table. The entry count is cut to the room there is: 5 declared
// with space for 2 gives 2.
Ds64 readDs64Chunk(ByteView ds64) {
  Ds64 sizes;
  if (ds64.size() < kDs64Bytes) return sizes;
  sizes.riff = ds64.u64le(0);
  sizes.data = ds64.u64le(8);
  // At 16 the sample count, which the data's size already gives.
  const std::uint64_t entries = std::min<std::uint64_t>(ds64.u32le(24), (ds64.size() - kDs64Bytes) / kDs64EntryBytes);
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint64_t at = kDs64Bytes + i * kDs64EntryBytes;
    sizes.table.emplace_back(ds64.fourCC(at), ds64.u64le(at + 4));
  }
  return sizes;
}

// A container that is known but refused gives the same empty result as an unknown id, so the
// caller reports notRIFF for both.
std::optional<WavContainer> containerOf(const std::string& id, ExtraFormats extra) {
  if (id == "RIFF") return WavContainer::riff;
  if (extra != ExtraFormats::read) return std::nullopt;
  if (id == "RF64") return WavContainer::rf64;
  if (id == "BW64") return WavContainer::bw64;
  if (id == "RIFX") return WavContainer::rifx;
  return std::nullopt;
}

}  // namespace

// True for what readWav rejects, so a caller holding a WavInfo read with the extra formats can
// tell without reading again.
bool needsExtraFormats(const WavInfo& info) { return info.floatingPoint || info.container != WavContainer::riff; }

// Returns a format whose channels, rate and sample size are nonzero, or throws; later divisions by
// the frame size rely on that. The tag is judged before the zero fields, so an unknown tag is
// reported as unsupported even when the channel count is zero.
WavFormat readFmtChunk(ByteView fmt, ExtraFormats extra, ByteOrder order) {
  using Code = ConversionError::Code;
  if (fmt.size() < kFmtPcmBytes) throw error(Code::badFormatChunk);

  std::uint16_t tag = fmt.u16(kFmtTagAt, order);
  const std::uint16_t channels = fmt.u16(kFmtChannelsAt, order);
  const std::uint32_t rate = fmt.u32(kFmtRateAt, order);
  const std::uint16_t blockAlign = fmt.u16(kFmtBlockAlignAt, order);
  const std::uint16_t bits = fmt.u16(kFmtBitsAt, order);

  // A short chunk that claims the extensible form has no sub-format to read
  // and keeps the tag 0xFFFE, which is then rejected as unknown.
  std::int64_t significantBits = bits;
  if (fmt.size() >= kFmtExtensibleBytes && tag == kFormatExtensible) {
    const std::uint16_t validBits = fmt.u16(kFmtValidBitsAt, order);
    // The first two bytes of the sub-format hold the actual format tag, which replaces 0xFFFE for
    // the checks below.
    tag = fmt.u16(kFmtSubFormatAt, order);
    // Zero valid bits state nothing, so the plain bits field stays in force.
    if (validBits != 0) significantBits = validBits;
  }

  const bool floating = tag == kFormatFloat && extra == ExtraFormats::read;
  if (tag == kFormatFloat && !floating) throw ConversionError::unsupported(tr("floating-point WAV"));
  if (tag != kFormatPcm && !floating) {
    throw ConversionError::unsupported(formatText(tr("format tag %@"), {std::to_string(tag)}));
  }
  // Must come before the divisions by channels below.
  if (channels == 0 || rate == 0 || bits == 0) throw error(Code::badFormatChunk);

  // Without a block align the frame size follows from the bits, rounded up to whole bytes: 12 bits
  // in 2 channels give (12 + 7) / 8 * 2 = 4 bytes.
  const std::int64_t frameBytes =
      blockAlign != 0 ? std::int64_t{blockAlign} : (std::int64_t{bits} + 7) / 8 * std::int64_t{channels};
  // Each channel has an equal share of the frame: 5 bytes for 2 channels are rejected, 8 bytes
  // make 4-byte containers even if the bits field says 24.
  if (frameBytes % channels != 0) throw error(Code::badFormatChunk);
  const std::int64_t bytesPerSample = frameBytes / channels;
  if (floating) {
    // IEEE 754 single or double precision, each in a container of its size.
    if ((bytesPerSample != 4 && bytesPerSample != 8) || bits != 8 * bytesPerSample) {
      throw ConversionError::unsupported(floatDepthText(bits));
    }
    return {channels, rate, bytesPerSample, 8 * bytesPerSample, true};
  }
  if (bytesPerSample < 1 || bytesPerSample > 4) throw ConversionError::unsupported(bitDepthText(bits));

  WavFormat format;
  format.channels = channels;
  format.sampleRate = rate;
  format.bytesPerSample = bytesPerSample;
  // The depth can't exceed the container: 24 bits in 4 bytes stay 24, but 32 stated for 3 bytes
  // become 24.
  format.bitsPerSample = std::min(8 * bytesPerSample, significantBits);
  return format;
}

// Empty only when the header is incomplete; a full header without loops still gives a sampler with
// its pitch.
std::optional<SamplerChunk> readSmplChunk(ByteView smpl, ByteOrder order) {
  if (smpl.size() < kSmplHeaderBytes) return std::nullopt;

  // Only complete records count, whatever the header declares.
  const std::uint64_t count =
      std::min<std::uint64_t>(smpl.u32(kSmplLoopCountAt, order), (smpl.size() - kSmplHeaderBytes) / kSmplLoopBytes);

  SamplerChunk sampler;
  sampler.midiUnityNote = smpl.u32(kSmplUnityNoteAt, order);
  sampler.midiPitchFraction = smpl.u32(kSmplPitchFractionAt, order);
  // The count is already cut to the records present, so a wild header value can't ask for more
  // memory than the chunk warrants.
  sampler.loops.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = kSmplHeaderBytes + i * kSmplLoopBytes;
    SampleLoop loop;
    loop.cueID = smpl.u32(at, order);
    loop.type = smpl.u32(at + 4, order);
    loop.start = smpl.u32(at + 8, order);
    loop.end = smpl.u32(at + 12, order);
    // at + 16 holds the fraction, which nothing uses.
    loop.playCount = smpl.u32(at + 20, order);
    sampler.loops.push_back(loop);
  }
  return sampler;
}

// An incomplete header and a count of zero both give an empty list. A partial record at the end is
// left out.
std::vector<CuePoint> readCueChunk(ByteView cue, ByteOrder order) {
  std::vector<CuePoint> points;
  if (cue.size() < kCueHeaderBytes) return points;

  const std::uint64_t count =
      std::min<std::uint64_t>(cue.u32(0, order), (cue.size() - kCueHeaderBytes) / kCuePointBytes);
  points.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = kCueHeaderBytes + i * kCuePointBytes;
    // The frame is the sample offset; the position field is only a play order.
    points.push_back(CuePoint{cue.u32(at, order), cue.u32(at + kCueSampleOffsetAt, order)});
  }
  return points;
}

WavInfo readWav(ByteView file) { return readWavWith(file, ExtraFormats::refused); }

WavInfo readWavWith(ByteView file, ExtraFormats extra) {
  using Code = ConversionError::Code;
  if (file.size() < kRiffHeaderBytes) throw error(Code::notRIFF);
  const std::optional<WavContainer> container = containerOf(file.fourCC(0), extra);
  if (!container) throw error(Code::notRIFF);
  if (file.fourCC(8) != "WAVE") throw error(Code::notWAVE);

  WavInfo info;
  info.container = *container;
  info.byteOrder = *container == WavContainer::rifx ? ByteOrder::bigEndian : ByteOrder::littleEndian;
  const ByteOrder order = info.byteOrder;
  bool formatSeen = false;
  std::vector<std::string> singleChunks;
  Ds64 sizes;
  const bool rf64 = *container == WavContainer::rf64 || *container == WavContainer::bw64;

  // Only an unset data size looks at where the RIFF size ends.
  std::uint64_t riffEnd = kChunkHeaderBytes + std::uint64_t{file.u32(4, order)};
  // Runs once per chunk. For the ids that should occur once, a later chunk replaces what an
  // earlier one gave, and the repeat is noted.
  const auto visit = [&](const Chunk& chunk) {
    // After a data chunk whose size was never set everything is samples.
    if (info.dataSizeUnset) return;
    const std::string& id = chunk.id;
    listChunk(info.chunks, info.chunksNotListed, id, chunk.declaredSize, chunk.count);
    if (id == "fmt " || id == "data" || id == "smpl" || id == "inst" || id == "cue ") {
      noteSingleChunk(singleChunks, info.repeatedChunks, id);
    }
    if (id == "fmt ") {
      const WavFormat format = readFmtChunk(chunk.data, extra, order);
      info.channels = format.channels;
      info.sampleRate = format.sampleRate;
      info.bytesPerSample = format.bytesPerSample;
      info.bitsPerSample = format.bitsPerSample;
      info.floatingPoint = format.floatingPoint;
      formatSeen = true;
    } else if (id == "ds64" && rf64) {
      sizes = readDs64Chunk(chunk.data);
      // The 64-bit size takes over only if the 32-bit field holds the marker; otherwise the end
      // computed from that field remains.
      if (file.u32(4, order) == kSizeInDs64) riffEnd = kChunkHeaderBytes + sizes.riff;
    } else if (id == "data") {
      // The length is what the file really holds and the declared length what the chunk claims;
      // the conversion compares the two to report missing frames.
      info.dataOffset = static_cast<std::int64_t>(chunk.dataOffset);
      info.dataLength = static_cast<std::int64_t>(chunk.data.size());
      info.dataDeclaredLength = static_cast<std::int64_t>(chunk.declaredSize);
      // A recorder that was cut off wrote neither size: what follows the
      // header are its samples, up to the last whole frame.
      if (chunk.declaredSize == 0 && riffEnd <= chunk.dataOffset && file.size() > chunk.dataOffset) {
        std::uint64_t length = file.size() - chunk.dataOffset;
        // Needs a fmt chunk before the data, for without one the frame size is still zero. With
        // 6-byte frames, 1000 remaining bytes become 996.
        if (formatSeen) length -= length % static_cast<std::uint64_t>(info.channels * info.bytesPerSample);
        info.dataLength = static_cast<std::int64_t>(length);
        // Made equal so that no shortfall is reported against the declared size of zero.
        info.dataDeclaredLength = info.dataLength;
        info.dataSizeUnset = true;
      }
    } else if (id == "smpl") {
      info.sampler = readSmplChunk(chunk.data, order);
      // Fewer bytes than declared mark the chunk as damaged, though its complete records are still
      // used.
      if (chunk.data.size() < chunk.declaredSize) noteDamagedChunk(info.damagedChunks, id);
    } else if (id == "inst") {
      if (chunk.data.size() < chunk.declaredSize) noteDamagedChunk(info.damagedChunks, id);
      if (chunk.data.size() >= kInstBytes) {
        info.instrument = readInstChunk(chunk.data);
      } else {
        // The last inst chunk decides: one too short to read also clears the instrument of an
        // earlier one.
        info.instrument.reset();
      }
    } else if (id == "cue ") {
      info.cuePoints = readCueChunk(chunk.data, order);
      if (chunk.data.size() < chunk.declaredSize) noteDamagedChunk(info.damagedChunks, id);
    } else if (id == "LIST") {
      readListChunk(chunk.data, info);
      if (chunk.data.size() < chunk.declaredSize) noteDamagedChunk(info.damagedChunks, id);
    } else {
      noteOtherChunk(info.otherChunks, id);
    }
  };
  // The lookup holds sizes by reference, so a ds64 chunk visited earlier in the walk supplies the
  // sizes of those after it.
  if (rf64) {
    walkChunks(file, kRiffHeaderBytes, order, visit,
               [&](const std::string& id, std::uint64_t field) { return sizes.sizeOf(id, field); });
  } else {
    walkChunks(file, kRiffHeaderBytes, order, visit);
  }

  // Checked after the walk because the chunks may come in another order. With both missing, the
  // format is reported. An empty data chunk still sets the offset and so counts as present.
  if (!formatSeen) throw error(Code::missingFormat);
  if (info.dataOffset < 0) throw error(Code::missingData);
  return info;
}

}  // namespace korvalt
