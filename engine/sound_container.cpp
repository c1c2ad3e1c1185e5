/*
 * Lays out the bytes around a sound's sample data for a WAV or AIFF file, without reading a
 * sample. planContainer copies the sound's shape into a ContainerPlan, adds instrument data where
 * loops or a pitch need it, and lets planWav or planAiff round the rate, fit the metadata and
 * write the size fields. WAV metadata goes behind the samples into trailing, AIFF metadata ahead
 * of them into header. foreignBlocks cuts a finished plan's bytes back into single chunks.
 */
#include "engine/sound_container.h"

#include <cmath>
#include <limits>

#include "engine/aiff_format.h"
#include "engine/aiff_metadata_chunks.h"
#include "engine/aiff_to_wav_mapping.h"
#include "engine/chunk_walker.h"
#include "engine/conversion_error.h"
#include "engine/fit_to_aiff.h"
#include "engine/fit_to_wav.h"
#include "engine/summary.h"
#include "engine/warning_kinds.h"
#include "engine/wav_format.h"
#include "engine/wav_metadata_chunks.h"
#include "engine/wav_to_aiff_mapping.h"
#include "text/texts.h"

namespace korvalt {

namespace {

constexpr std::uint64_t kMaxContainerSize = 0xFFFFFFFF;
// In Hz: a rate of 44100.0005 becomes 44100 without a warning, 44100.5 becomes 44101 with one.
constexpr double kRateTolerance = 0.001;
constexpr std::uint64_t kMaxFrameSize = 65535;

std::uint32_t wholeRate(const Sound& sound, std::vector<std::string>& warnings) {
  // At least 1 here and at most 2^32 - 1 below, because converting a double outside the integer's
  // range is undefined. A rate of 0.2 becomes 1.
  const double rounded = std::max(1.0, std::round(sound.sampleRate));
  const auto rate = static_cast<std::uint32_t>(std::min(rounded, 4294967295.0));
  if (std::fabs(sound.sampleRate - rounded) > kRateTolerance) {
    warnings.push_back(warningText(Warning::rateRounded, {doubleText(sound.sampleRate), std::to_string(rate)}));
  }
  return rate;
}

std::uint32_t frameCount(const ContainerPlan& plan) {
  // A plain cast would keep only the low 32 bits of a larger count and declare too few frames.
  if (plan.frames > std::numeric_limits<std::uint32_t>::max()) throw ConversionError(ConversionError::Code::tooLarge);
  return static_cast<std::uint32_t>(plan.frames);
}

void planWav(const Sound& sound, const ConversionOptions& options, ContainerPlan& plan) {
  plan.byteOrder = ByteOrder::littleEndian;
  plan.unsignedBytes = plan.containerBytes == 1;
  WavLayout layout;
  layout.channels = static_cast<std::uint64_t>(plan.channels);
  layout.bytesPerSample = static_cast<std::uint64_t>(plan.containerBytes);
  layout.frameSize = layout.channels * layout.bytesPerSample;
  layout.validBits = plan.bits;
  // 20-bit samples (20 % 8 = 4) or three channels take the extensible form, 24-bit stereo does
  // not.
  layout.extensible = plan.bits % 8 != 0 || plan.channels > 2;
  // With 4-byte samples 16383 channels make 65532 bytes and pass, 16384 make 65536 and fail.
  if (layout.frameSize > kMaxFrameSize) throw ConversionError::unsupported(channelCountText(plan.channels));
  layout.sampleRate = wholeRate(sound, plan.warnings);
  plan.sampleRate = layout.sampleRate;

  const std::uint32_t frames = frameCount(plan);
  const WavMetadata metadata = fitToWav(sound, frames, layout.sampleRate, plan.warnings, options);
  const Bytes fmt = fmtChunkData(layout);
  plan.trailing = wavMetadataChunks(metadata);
  const std::uint64_t dataSize = plan.dataSize;
  // Counts "WAVE", each chunk with its header, and a pad byte after odd sample data, but not the 8
  // bytes of id and size ahead of them. A 16-byte fmt, 3 data bytes and nothing trailing give 4 +
  // 24 + 12 = 40.
  const std::uint64_t riffSize =
      4 + (kChunkHeaderBytes + fmt.size()) + (kChunkHeaderBytes + dataSize + (dataSize & 1)) + plan.trailing.size();
  if (riffSize > kMaxContainerSize) throw ConversionError(ConversionError::Code::tooLarge);

  ByteWriter header(ByteOrder::littleEndian);
  header.code("RIFF").u32(static_cast<std::uint32_t>(riffSize)).code("WAVE").chunk("fmt ", fmt);
  header.code("data").u32(static_cast<std::uint32_t>(dataSize));
  plan.header = header.take();
  plan.summary = summaryText(plan.bits, plan.channels, layout.sampleRate, summaryOf(metadata));
}

void planAiff(const Sound& sound, const ConversionOptions& options, ContainerPlan& plan) {
  plan.byteOrder = ByteOrder::bigEndian;
  plan.sampleRate = wholeRate(sound, plan.warnings);
  const std::uint32_t frames = frameCount(plan);
  const AiffMetadata metadata = fitToAiff(sound, frames, plan.warnings, options);

  ByteWriter chunks(ByteOrder::bigEndian);
  chunks.chunk("COMM", commChunkData(plan.channels, frames, plan.bits, plan.sampleRate));
  chunks.raw(aiffMetadataChunks(metadata));
  // The chunk's size includes its two zero fields, offset and block size, that stand before the
  // samples.
  const std::uint64_t ssndSize = plan.dataSize + kSsndHeaderBytes;
  const std::uint64_t formSize = 4 + chunks.size() + kChunkHeaderBytes + ssndSize + (ssndSize & 1);
  // ssndSize is part of formSize, so this check covers both casts below.
  if (formSize > kMaxContainerSize) throw ConversionError(ConversionError::Code::tooLarge);

  ByteWriter header(ByteOrder::bigEndian);
  header.code("FORM").u32(static_cast<std::uint32_t>(formSize)).code("AIFF").raw(chunks.bytes());
  header.code("SSND").u32(static_cast<std::uint32_t>(ssndSize)).u32(0).u32(0);
  plan.header = header.take();
  plan.summary = summaryText(plan.bits, plan.channels, plan.sampleRate, summaryOf(metadata));
}

// The chunks of bytes from offset on, each as one block; the sample data's
// chunk, which is last in bytes, by its header alone.
void addChunkBlocks(const Bytes& bytes, std::uint64_t offset, ByteOrder order, std::vector<Bytes>& blocks) {
  const ByteView view(bytes);
  walkChunks(view, offset, order, [&](const Chunk& chunk) {
    const std::uint64_t start = chunk.dataOffset - kChunkHeaderBytes;
    const std::uint64_t length = kChunkHeaderBytes + chunk.data.size() + (chunk.data.size() & 1);
    // Stops at the end of bytes, where an odd last chunk may lack its pad byte.
    const auto whole = view.bytes(start, std::min(length, view.size() - start));
    blocks.emplace_back(whole.begin(), whole.end());
  });
}

// Both formats keep loops with the instrument data. A sound that states only
// its recorded pitch (a WAV smpl without inst), or only loops (tags), gets
// the instrument data that pitch gives, or root key 60, over all notes.
const Sound& withInstrument(const Sound& sound, Sound& copy) {
  // The result refers to sound itself or to copy, so both must outlive it; copy is filled only
  // when an instrument is added.
  if (sound.instrument || (!sound.recordedPitch && sound.loops.empty())) return sound;
  copy = sound;
  Instrument instrument{60, 0, 0, kMaxMidi, 1, kMaxMidi, 0};
  if (sound.recordedPitch) {
    const NearestKey key = nearestKey(*sound.recordedPitch);
    instrument.rootKey = key.rootKey;
    instrument.detune = key.detune;
  }
  copy.instrument = instrument;
  return copy;
}

}  // namespace

ContainerPlan planContainer(const Sound& sound, SoundFormat format, const ConversionOptions& options) {
  ContainerPlan plan;
  plan.format = format;
  plan.channels = sound.channels;
  plan.frames = sound.frames;
  plan.bits = sound.encoding.bits;
  plan.containerBytes = sound.encoding.containerBytes;
  // Counts container bytes, not significant bits: 1000 stereo frames in 3-byte containers take
  // 6000 bytes. Both planners read this size.
  plan.dataSize = plan.frames * static_cast<std::uint64_t>(plan.channels * plan.containerBytes);
  Sound copy;
  const Sound& fitted = withInstrument(sound, copy);
  if (format == SoundFormat::aiff) {
    planAiff(fitted, options, plan);
  } else {
    planWav(fitted, options, plan);
  }
  return plan;
}

std::vector<Bytes> foreignBlocks(const ContainerPlan& plan) {
  std::vector<Bytes> blocks;
  blocks.emplace_back(plan.header.begin(), plan.header.begin() + kRiffHeaderBytes);
  // The header ends in the sample chunk's header, which the walk cuts at
  // the end of the bytes.
  addChunkBlocks(plan.header, kRiffHeaderBytes, plan.byteOrder, blocks);
  // Starts right at a chunk, hence offset 0; an AIFF plan leaves it empty and adds no blocks.
  addChunkBlocks(plan.trailing, 0, plan.byteOrder, blocks);
  return blocks;
}

}  // namespace korvalt
