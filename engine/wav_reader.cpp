#include <algorithm>
#include <string>

#include "conversion_error.h"
#include "other_chunks.h"
#include "summary.h"
#include "texts.h"
#include "wav_format.h"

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

WavFormat readFmtChunk(ByteView file, std::uint64_t d, std::uint64_t u) {
  using Code = ConversionError::Code;
  if (u < kFmtPcmBytes) throw error(Code::badFormatChunk);
  const ByteView fmt = file.sub(d, u);

  std::uint16_t tag = fmt.u16le(kFmtTagAt);
  const std::uint16_t channels = fmt.u16le(kFmtChannelsAt);
  const std::uint32_t rate = fmt.u32le(kFmtRateAt);
  const std::uint16_t blockAlign = fmt.u16le(kFmtBlockAlignAt);
  const std::uint16_t bits = fmt.u16le(kFmtBitsAt);

  // A short chunk that claims the extensible form has no sub-format to read
  // and keeps the tag 0xFFFE, which is then rejected as unknown.
  std::int64_t significantBits = bits;
  if (u >= kFmtExtensibleBytes && tag == kFormatExtensible) {
    const std::uint16_t validBits = fmt.u16le(kFmtValidBitsAt);
    tag = fmt.u16le(kFmtSubFormatAt);
    if (validBits != 0) significantBits = validBits;
  }

  if (tag == kFormatFloat) throw ConversionError::unsupported(tr("floating-point WAV"));
  if (tag != kFormatPcm) throw ConversionError::unsupported(formatText(tr("format tag %@"), {std::to_string(tag)}));
  if (channels == 0 || rate == 0 || bits == 0) throw error(Code::badFormatChunk);

  const std::int64_t frameBytes =
      blockAlign != 0 ? std::int64_t{blockAlign} : (std::int64_t{bits} + 7) / 8 * std::int64_t{channels};
  if (frameBytes % channels != 0) throw error(Code::badFormatChunk);
  const std::int64_t bytesPerSample = frameBytes / channels;
  if (bytesPerSample < 1 || bytesPerSample > 4) throw ConversionError::unsupported(bitDepthText(bits));

  WavFormat format;
  format.channels = channels;
  format.sampleRate = rate;
  format.bytesPerSample = bytesPerSample;
  format.bitsPerSample = std::min(8 * bytesPerSample, significantBits);
  return format;
}

std::optional<SamplerChunk> readSmplChunk(ByteView file, std::uint64_t d, std::uint64_t u) {
  if (u < kSmplHeaderBytes) return std::nullopt;
  const ByteView smpl = file.sub(d, u);

  // Only complete records count, whatever the header declares.
  const std::uint64_t count =
      std::min<std::uint64_t>(smpl.u32le(kSmplLoopCountAt), (u - kSmplHeaderBytes) / kSmplLoopBytes);

  SamplerChunk sampler;
  sampler.midiUnityNote = smpl.u32le(kSmplUnityNoteAt);
  sampler.midiPitchFraction = smpl.u32le(kSmplPitchFractionAt);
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

std::vector<CuePoint> readCueChunk(ByteView file, std::uint64_t d, std::uint64_t u) {
  std::vector<CuePoint> points;
  if (u < kCueHeaderBytes) return points;
  const ByteView cue = file.sub(d, u);

  const std::uint64_t count = std::min<std::uint64_t>(cue.u32le(0), (u - kCueHeaderBytes) / kCuePointBytes);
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
  const std::uint64_t n = file.size();
  if (n < kRiffHeaderBytes || file.fourCC(0) != "RIFF") throw error(Code::notRIFF);
  if (file.fourCC(8) != "WAVE") throw error(Code::notWAVE);

  WavInfo info;
  bool formatSeen = false;

  // The RIFF size is ignored: chunks are read up to the end of the bytes.
  std::uint64_t p = kRiffHeaderBytes;
  while (p + kChunkHeaderBytes <= n) {
    const std::string id = file.fourCC(p);
    const std::uint64_t s = file.u32le(p + 4);
    const std::uint64_t d = p + kChunkHeaderBytes;
    const std::uint64_t u = std::min(s, n - d);

    if (id == "fmt ") {
      const WavFormat format = readFmtChunk(file, d, u);
      info.channels = format.channels;
      info.sampleRate = format.sampleRate;
      info.bytesPerSample = format.bytesPerSample;
      info.bitsPerSample = format.bitsPerSample;
      formatSeen = true;
    } else if (id == "data") {
      info.dataOffset = static_cast<std::int64_t>(d);
      info.dataLength = static_cast<std::int64_t>(u);
    } else if (id == "smpl") {
      info.sampler = readSmplChunk(file, d, u);
    } else if (id == "inst") {
      if (u >= kInstBytes) {
        info.instrument = readInstChunk(file.sub(d, u));
      } else {
        info.instrument.reset();
      }
    } else if (id == "cue ") {
      info.cuePoints = readCueChunk(file, d, u);
    } else if (id == "LIST") {
      readListChunk(file.sub(d, u), info);
    } else {
      noteOtherChunk(info.otherChunks, id);
    }

    // The declared size decides where the next chunk starts, plus the pad byte
    // that is not part of it. In 64 bits this cannot wrap, so a size near 2^32
    // simply ends the walk.
    p = d + s + (s & 1);
  }

  if (!formatSeen) throw error(Code::missingFormat);
  if (info.dataOffset < 0) throw error(Code::missingData);
  return info;
}

}  // namespace korvalt
