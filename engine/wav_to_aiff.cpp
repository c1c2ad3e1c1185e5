#include "wav_to_aiff.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "aiff_format.h"
#include "aiff_metadata_chunks.h"
#include "byte_writer.h"
#include "chunk_walker.h"
#include "conversion_error.h"
#include "mapped_file.h"
#include "mapped_read_guard.h"
#include "output_file.h"
#include "sample_conversion.h"
#include "sample_pieces.h"
#include "summary.h"
#include "texts.h"
#include "wav_format.h"
#include "wav_to_aiff_mapping.h"

namespace korvalt {

namespace {

// The SSND size field leaves room below 4 GiB for the header chunks.
constexpr std::uint64_t kMaxSsndSize = 4294966270;
constexpr std::uint64_t kMaxFormSize = 0xFFFFFFFF;
// numChannels of COMM is signed 16-bit.
constexpr std::int64_t kMaxAiffChannels = 32767;
// About 1 MiB of WAV data per write.
constexpr std::uint64_t kPieceBytes = 1048576;

Bytes commChunk(const WavInfo& info, std::uint32_t frames) {
  ByteWriter data(ByteOrder::bigEndian);
  data.u16(static_cast<std::uint16_t>(info.channels)).u32(frames).u16(static_cast<std::uint16_t>(info.bitsPerSample));
  data.raw(encodeExtended80(info.sampleRate));
  return data.take();
}

}  // namespace

namespace {

// Which bytes of each sample container the output keeps.
enum class KeptBytes {
  high,      // the most significant ones (the usual, left-justified samples)
  lowOrder,  // the least significant ones, the bytes above only sign
};

// The low bytes of each container that a left-justified reading drops.
// Plain PCM does not say where in a larger container the bits sit; the
// extensible form declares them left-justified, so what lies below its
// valid bits is padding and none are checked.
int droppedBytesOf(const WavInfo& info) {
  return info.plainPcm ? static_cast<int>(info.bytesPerSample) - static_cast<int>(info.bitsPerSample + 7) / 8 : 0;
}

// Met while the high bytes are converted: a dropped byte is not zero, so the
// samples are not left-justified and the output under way is wrong.
struct DroppedBitsSet {};

// Everything a conversion decides before it writes: the header and what it
// will report. warnings: those met before.
struct Plan {
  std::uint64_t frames = 0;
  std::uint64_t ssndSize = 0;
  ByteWriter header{ByteOrder::bigEndian};
  std::string summary;
  std::vector<std::string> warnings;
};

Plan planConversion(const WavInfo& info, std::vector<std::string> warnings, const ConversionOptions& options) {
  Plan plan;
  const auto channels = static_cast<std::uint64_t>(info.channels);
  const auto inBytes = static_cast<std::uint64_t>(info.bytesPerSample);
  const auto outBytes = static_cast<std::uint64_t>(info.bitsPerSample + 7) / 8;
  const std::uint64_t inFrameSize = channels * inBytes;
  const auto dataLength = static_cast<std::uint64_t>(info.dataLength);
  const std::uint64_t frames = dataLength / inFrameSize;
  plan.frames = frames;

  if (info.dataSizeUnset) {
    warnings.push_back(tr("The data chunk's size was not set; the samples up to the end of the file were used."));
  }
  if (dataLength % inFrameSize != 0) warnings.push_back(tr("Incomplete last frame discarded."));

  const std::uint64_t soundBytes = frames * outBytes * channels;
  const std::uint64_t ssndSize = soundBytes + kSsndHeaderBytes;
  plan.ssndSize = ssndSize;
  if (ssndSize > kMaxSsndSize) throw ConversionError(ConversionError::Code::tooLarge);
  const auto frameCount = static_cast<std::uint32_t>(frames);

  const AiffMetadata metadata = mapWavMetadata(info, frameCount, warnings, options);

  ByteWriter chunks(ByteOrder::bigEndian);
  chunks.chunk("COMM", commChunk(info, frameCount)).raw(aiffMetadataChunks(metadata));

  const std::uint64_t formSize = 4 + chunks.size() + kChunkHeaderBytes + ssndSize + (ssndSize & 1);
  if (formSize > kMaxFormSize) throw ConversionError(ConversionError::Code::tooLarge);

  ByteWriter& header = plan.header;
  header.code("FORM").u32(static_cast<std::uint32_t>(formSize)).code("AIFF").raw(chunks.bytes());
  header.code("SSND").u32(static_cast<std::uint32_t>(ssndSize));
  header.u32(0);  // offset
  header.u32(0);  // block size

  plan.summary = summaryText(info.bitsPerSample, info.channels, info.sampleRate, summaryOf(metadata));
  plan.warnings = std::move(warnings);
  return plan;
}

ConversionResult writeAiff(MappedFile& mapped, const WavInfo& info, KeptBytes kept,
                           std::vector<std::string> warnings, const OutputTarget& output,
                           const ProgressCallback& progress, const ConversionOptions& options) {
  Plan plan = planConversion(info, std::move(warnings), options);
  const auto channels = static_cast<std::uint64_t>(info.channels);
  const auto inBytes = static_cast<std::uint64_t>(info.bytesPerSample);
  const auto outBytes = static_cast<std::uint64_t>(info.bitsPerSample + 7) / 8;
  const std::uint64_t inFrameSize = channels * inBytes;
  const std::uint64_t frames = plan.frames;
  const std::uint64_t ssndSize = plan.ssndSize;

  OutputFile out(output, plan.header.bytes());

  SamplePieces pieces;
  pieces.frames = frames;
  pieces.sourceOffset = static_cast<std::uint64_t>(info.dataOffset);
  pieces.sourceFrameBytes = inFrameSize;
  pieces.outputFrameBytes = outBytes * channels;
  pieces.framesPerPiece = std::max<std::uint64_t>(1, kPieceBytes / inFrameSize);
  const auto sampleBytes = static_cast<int>(inBytes);
  const auto keptBytes = static_cast<int>(outBytes);
  const int droppedBytes = droppedBytesOf(info);
  writeSamplePieces(
      mapped, pieces,
      [&](std::span<const std::uint8_t> in, std::span<std::uint8_t> piece, std::uint64_t n) {
        if (kept == KeptBytes::lowOrder) {
          convertWavLowOrderSamples(in, piece, n * channels, sampleBytes, keptBytes);
          return;
        }
        // Never drop a set bit unseen.
        if (droppedBytes > 0 && !lowBytesAreZero(in, n * channels, sampleBytes, droppedBytes)) throw DroppedBitsSet{};
        convertWavSamples(in, piece, n * channels, sampleBytes, keptBytes);
      },
      out, progress);
  if (ssndSize % 2 == 1) {
    const std::uint8_t pad = 0;
    out.append({&pad, 1});
  }
  if (progress && frames == 0) progress(1.0);

  ConversionResult result{output.path, std::move(plan.summary), std::move(plan.warnings)};
  result.outputURL = out.commit();
  return result;
}

// How samples are read whose low bytes, dropped by a left-justified reading,
// hold bits: by their low-order bytes when the bytes above only extend the
// sign, else as whole containers; with the warning that says so.
struct Reading {
  WavInfo info;
  KeptBytes kept = KeptBytes::high;
  std::vector<std::string> warnings;
};

Reading readingOfSetLowBits(const MappedFile& mapped, const WavInfo& info) {
  const std::uint64_t samples = static_cast<std::uint64_t>(info.dataLength / info.bytesPerSample);
  const auto data = mapped.view().bytes(static_cast<std::uint64_t>(info.dataOffset),
                                        samples * static_cast<std::uint64_t>(info.bytesPerSample));
  const int keptBytes = static_cast<int>(info.bitsPerSample + 7) / 8;
  const bool lowOrder = keptBytes >= 2 && guardedMappedRead(mapped, [&] {
    return highBytesExtendTheSign(data, samples, static_cast<int>(info.bytesPerSample), keptBytes);
  });
  const std::string bits = std::to_string(info.bitsPerSample);
  const std::string container = std::to_string(info.bytesPerSample);
  if (lowOrder) {
    return {info, KeptBytes::lowOrder,
            {formatText(tr("The %@-bit samples sit in the low-order bytes of their %@-byte containers; "
                           "those bytes were used."),
                        {bits, container})}};
  }
  WavInfo whole = info;
  whole.bitsPerSample = 8 * info.bytesPerSample;
  return {whole, KeptBytes::high,
          {formatText(tr("The samples have bits set below the declared %@ bits; the whole %@-bit containers "
                         "were kept."),
                      {bits, std::to_string(whole.bitsPerSample)})}};
}

WavInfo readForConversion(const MappedFile& mapped) {
  WavInfo info = guardedMappedRead(mapped, [&] { return readWav(mapped.view()); });
  if (info.channels > kMaxAiffChannels) throw ConversionError::unsupported(channelCountText(info.channels));
  return info;
}

}  // namespace

ConversionPreview previewWavToAiff(const MappedFile& mapped, const ConversionOptions& options) {
  const WavInfo info = readForConversion(mapped);
  Reading reading{info, KeptBytes::high, {}};
  // The conversion finds out while it writes; here all whole frames are looked at first.
  const auto sampleBytes = static_cast<int>(info.bytesPerSample);
  const int droppedBytes = droppedBytesOf(info);
  if (droppedBytes > 0) {
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(info.channels * info.bytesPerSample);
    const std::uint64_t frames = static_cast<std::uint64_t>(info.dataLength) / frameBytes;
    const auto data = mapped.view().bytes(static_cast<std::uint64_t>(info.dataOffset), frames * frameBytes);
    const std::uint64_t samples = frames * static_cast<std::uint64_t>(info.channels);
    const bool clean =
        guardedMappedRead(mapped, [&] { return lowBytesAreZero(data, samples, sampleBytes, droppedBytes); });
    if (!clean) reading = readingOfSetLowBits(mapped, info);
  }
  Plan plan = planConversion(reading.info, std::move(reading.warnings), options);
  return {std::move(plan.summary), std::move(plan.warnings), plan.frames};
}

ConversionResult convertWavToAiff(const std::filesystem::path& source, const OutputTarget& output,
                                  const ProgressCallback& progress, const ConversionOptions& options) {
  MappedFile mapped(source);
  const WavInfo info = readForConversion(mapped);
  try {
    return writeAiff(mapped, info, KeptBytes::high, {}, output, progress, options);
  } catch (const DroppedBitsSet&) {
  }
  // The bytes a left-justified reading drops hold bits: look at all samples
  // to see where they sit, then write the output again.
  Reading reading = readingOfSetLowBits(mapped, info);
  return writeAiff(mapped, reading.info, reading.kept, std::move(reading.warnings), output, progress, options);
}

}  // namespace korvalt
