/*
 * Turns the bytes of a WAV file into one WavInfo. readWav checks the RIFF and WAVE marks, then
 * walks the top-level chunks in file order and hands each one's data to the reader for its id.
 * Chunks may come in different orders, so whether format and data were present is judged after the
 * walk. Problems with the format throw, while a smpl, cue or inst chunk too short for its fixed
 * part leaves its result empty and lets the reading go on. When the data chunk's size turns out
 * unset, the callback ignores whatever the walk still finds.
 */
#include <algorithm>
#include <string>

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

// Has no size check of its own: the caller must pass at least kInstBytes bytes.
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

}  // namespace

WavFormat readFmtChunk(ByteView fmt) {
  using Code = ConversionError::Code;
  // The fields read below end at byte 16, so this one check covers them all; only the extensible
  // fields need another.
  if (fmt.size() < kFmtPcmBytes) throw error(Code::badFormatChunk);

  std::uint16_t tag = fmt.u16le(kFmtTagAt);
  const std::uint16_t channels = fmt.u16le(kFmtChannelsAt);
  const std::uint32_t rate = fmt.u32le(kFmtRateAt);
  const std::uint16_t blockAlign = fmt.u16le(kFmtBlockAlignAt);
  const std::uint16_t bits = fmt.u16le(kFmtBitsAt);

  // A short chunk that claims the extensible form has no sub-format to read
  // and keeps the tag 0xFFFE, which is then rejected as unknown.
  std::int64_t significantBits = bits;
  // The size is tested too because the sub-format field lies beyond a 16-byte chunk. The first two
  // bytes of the sub-format hold the real format tag, which replaces 0xFFFE so that the checks
  // below treat both forms alike. Valid bits of 0 leave the plain bits field in force.
  if (fmt.size() >= kFmtExtensibleBytes && tag == kFormatExtensible) {
    const std::uint16_t validBits = fmt.u16le(kFmtValidBitsAt);
    tag = fmt.u16le(kFmtSubFormatAt);
    if (validBits != 0) significantBits = validBits;
  }

  if (tag == kFormatFloat) throw ConversionError::unsupported(tr("floating-point WAV"));
  if (tag != kFormatPcm) throw ConversionError::unsupported(formatText(tr("format tag %@"), {std::to_string(tag)}));
  // Besides being meaningless, zero channels would divide by zero below.
  if (channels == 0 || rate == 0 || bits == 0) throw error(Code::badFormatChunk);

  // A block align of 0 is replaced by one worked out from the bit depth, rounded up to whole
  // bytes: 12 bits and 2 channels give (12 + 7) / 8 = 2 bytes per sample and 4 per frame.
  const std::int64_t frameBytes =
      blockAlign != 0 ? std::int64_t{blockAlign} : (std::int64_t{bits} + 7) / 8 * std::int64_t{channels};
  // Each channel must get the same number of whole bytes: a block align of 5 with 2 channels is
  // refused.
  if (frameBytes % channels != 0) throw error(Code::badFormatChunk);
  const std::int64_t bytesPerSample = frameBytes / channels;
  if (bytesPerSample < 1 || bytesPerSample > 4) throw ConversionError::unsupported(bitDepthText(bits));

  WavFormat format;
  format.channels = channels;
  format.sampleRate = rate;
  format.bytesPerSample = bytesPerSample;
  // The significant bits can't exceed the container: 24 declared bits in 2-byte samples become 16.
  format.bitsPerSample = std::min(8 * bytesPerSample, significantBits);
  return format;
}

std::optional<SamplerChunk> readSmplChunk(ByteView smpl) {
  if (smpl.size() < kSmplHeaderBytes) return std::nullopt;

  // Only complete records count, whatever the header declares.
  const std::uint64_t count =
      std::min<std::uint64_t>(smpl.u32le(kSmplLoopCountAt), (smpl.size() - kSmplHeaderBytes) / kSmplLoopBytes);

  SamplerChunk sampler;
  sampler.midiUnityNote = smpl.u32le(kSmplUnityNoteAt);
  sampler.midiPitchFraction = smpl.u32le(kSmplPitchFractionAt);
  // The count is already capped by the records that fit, so a huge declared number can't ask for
  // huge memory. With 90 bytes of data and 1000 declared loops it is (90 - 36) / 24 = 2.
  sampler.loops.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = kSmplHeaderBytes + i * kSmplLoopBytes;
    SampleLoop loop;
    loop.cueID = smpl.u32le(at);
    loop.type = smpl.u32le(at + 4);
    loop.start = smpl.u32le(at + 8);
    loop.end = smpl.u32le(at + 12);
    // at + 16 holds the fraction, which nothing uses.
    loop.playCount = smpl.u32le(at + 20);
    sampler.loops.push_back(loop);
  }
  return sampler;
}

std::vector<CuePoint> readCueChunk(ByteView cue) {
  std::vector<CuePoint> points;
  if (cue.size() < kCueHeaderBytes) return points;

  // As with smpl loops, the declared count is cut to the complete records: 60 bytes hold (60 - 4)
  // / 24 = 2 points.
  const std::uint64_t count = std::min<std::uint64_t>(cue.u32le(0), (cue.size() - kCueHeaderBytes) / kCuePointBytes);
  points.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = kCueHeaderBytes + i * kCuePointBytes;
    // The frame is the sample offset; the position field is only a play order.
    points.push_back(CuePoint{cue.u32le(at), cue.u32le(at + kCueSampleOffsetAt)});
  }
  return points;
}

WavInfo readWav(ByteView file) {
  using Code = ConversionError::Code;
  // The size comes first in the condition, so the marks at 0 and 8 are read only when all 12
  // header bytes exist.
  if (file.size() < kRiffHeaderBytes || file.fourCC(0) != "RIFF") throw error(Code::notRIFF);
  if (file.fourCC(8) != "WAVE") throw error(Code::notWAVE);

  WavInfo info;
  bool formatSeen = false;
  std::vector<std::string> singleChunks;

  // Only an unset data size looks at where the RIFF size ends.
  const std::uint64_t riffEnd = kChunkHeaderBytes + std::uint64_t{file.u32le(4)};
  walkChunks(file, kRiffHeaderBytes, ByteOrder::littleEndian, [&](const Chunk& chunk) {
    // After a data chunk whose size was never set everything is samples.
    if (info.dataSizeUnset) return;
    const std::string& id = chunk.id;
    listChunk(info.chunks, info.chunksNotListed, id, chunk.declaredSize, chunk.count);
    // Of these ids the last chunk replaces earlier ones, so a repeat is noted. LIST is left out
    // because its entries add up over several chunks.
    if (id == "fmt " || id == "data" || id == "smpl" || id == "inst" || id == "cue ") {
      noteSingleChunk(singleChunks, info.repeatedChunks, id);
    }
    if (id == "fmt ") {
      const WavFormat format = readFmtChunk(chunk.data);
      info.channels = format.channels;
      info.sampleRate = format.sampleRate;
      info.bytesPerSample = format.bytesPerSample;
      info.bitsPerSample = format.bitsPerSample;
      formatSeen = true;
    } else if (id == "data") {
      info.dataOffset = static_cast<std::int64_t>(chunk.dataOffset);
      info.dataLength = static_cast<std::int64_t>(chunk.data.size());
      info.dataDeclaredLength = static_cast<std::int64_t>(chunk.declaredSize);
      // A recorder that was cut off wrote neither size: what follows the
      // header are its samples, up to the last whole frame.
      if (chunk.declaredSize == 0 && riffEnd <= chunk.dataOffset && file.size() > chunk.dataOffset) {
        // In a file with a 16-byte fmt chunk followed directly by data, the samples start at 12 +
        // 24 + 8 = 44. A RIFF size of 36 ends there too (8 + 36), and so the size counts as unset;
        // a larger RIFF size would mean a data chunk that is really empty.
        std::uint64_t length = file.size() - chunk.dataOffset;
        // Without a format yet the frame size is still 0 and can't be divided by. With 4-byte
        // frames, 1003 bytes become 1000.
        if (formatSeen) length -= length % static_cast<std::uint64_t>(info.channels * info.bytesPerSample);
        info.dataLength = static_cast<std::int64_t>(length);
        info.dataDeclaredLength = info.dataLength;
        info.dataSizeUnset = true;
      }
    } else if (id == "smpl") {
      // Assigned even when the reader returns nothing, so a later chunk that is too short also
      // clears the earlier result.
      info.sampler = readSmplChunk(chunk.data);
      if (chunk.data.size() < chunk.declaredSize) noteDamagedChunk(info.damagedChunks, id);
    } else if (id == "inst") {
      if (chunk.data.size() < chunk.declaredSize) noteDamagedChunk(info.damagedChunks, id);
      if (chunk.data.size() >= kInstBytes) {
        info.instrument = readInstChunk(chunk.data);
      } else {
        // Keeps the rule that the last chunk counts: an earlier inst does not survive a later
        // short one.
        info.instrument.reset();
      }
    } else if (id == "cue ") {
      info.cuePoints = readCueChunk(chunk.data);
      if (chunk.data.size() < chunk.declaredSize) noteDamagedChunk(info.damagedChunks, id);
    } else if (id == "LIST") {
      readListChunk(chunk.data, info);
      if (chunk.data.size() < chunk.declaredSize) noteDamagedChunk(info.damagedChunks, id);
    } else {
      noteOtherChunk(info.otherChunks, id);
    }
  });

  if (!formatSeen) throw error(Code::missingFormat);
  // The offset starts at -1, which no chunk can have, so a negative value means that no data chunk
  // came. An empty data chunk passes.
  if (info.dataOffset < 0) throw error(Code::missingData);
  return info;
}

}  // namespace korvalt
