#include "engine/wav_to_aiff.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/aiff_format.h"
#include "engine/aiff_metadata_chunks.h"
#include "engine/byte_writer.h"
#include "engine/chunk_walker.h"
#include "engine/conversion_error.h"
#include "engine/mapped_file.h"
#include "engine/mapped_read_guard.h"
#include "engine/other_chunks.h"
#include "engine/output_file.h"
#include "engine/sample_conversion.h"
#include "engine/sample_layout.h"
#include "engine/sample_pieces.h"
#include "engine/summary.h"
#include "text/texts.h"
#include "engine/wav_format.h"
#include "engine/wav_sound.h"
#include "engine/wav_to_aiff_mapping.h"
#include "engine/warning_kinds.h"

namespace korvalt {

namespace {

// The SSND size field leaves room below 4 GiB for the header chunks.
constexpr std::uint64_t kMaxSsndSize = 4294966270;
constexpr std::uint64_t kMaxFormSize = 0xFFFFFFFF;
// numChannels of COMM is signed 16-bit.
constexpr std::int64_t kMaxAiffChannels = 32767;
// About 2 MiB of WAV data per write.
constexpr std::uint64_t kPieceBytes = 2097152;

// The AIFF-C version the FVER chunk names: that of May 1990.
constexpr std::uint32_t kAifcVersion1 = 0xA2805140;

// Floating-point samples go into AIFF-C, under the usual compression types
// and names.
Bytes commChunk(const WavInfo& info, std::int64_t bits, std::uint32_t frames) {
  ByteWriter data(ByteOrder::bigEndian);
  data.raw(commChunkData(info.channels, frames, bits, info.sampleRate));
  if (info.floatingPoint) {
    const bool single = info.bytesPerSample == 4;
    const std::string name = single ? "32-bit floating point" : "64-bit floating point";
    data.code(single ? "fl32" : "fl64").countedString(name);
  }
  return data.take();
}

}  // namespace

namespace {

// Which bytes of each sample container the output carries, and what is
// said about that.
struct SampleLayout {
  SampleBits bits = SampleBits::high;
  // Equals the declared bits, except when whole containers are kept; then it is 8 times the
  // container bytes.
  std::int64_t outputBits = 0;  // the output's sample size
  std::vector<std::string> warnings;
};

// The usual reading, taken until a dropped byte turns out to hold bits.
SampleLayout leftJustified(const WavInfo& info) { return {SampleBits::high, info.bitsPerSample, {}}; }

// Everything a conversion decides before it writes: the header and what it
// will report. warnings: those met before.
struct Plan {
  std::uint64_t frames = 0;
  std::uint64_t ssndSize = 0;
  ByteWriter header{ByteOrder::bigEndian};
  std::string summary;
  std::vector<std::string> warnings;
};

Plan planConversion(const WavInfo& info, const SampleLayout& layout, const ConversionOptions& options) {
  Plan plan;
  std::vector<std::string> warnings = layout.warnings;
  const auto channels = static_cast<std::uint64_t>(info.channels);
  const auto inBytes = static_cast<std::uint64_t>(info.bytesPerSample);
  const auto outBytes = static_cast<std::uint64_t>(layout.outputBits + 7) / 8;
  const std::uint64_t inFrameSize = channels * inBytes;
  const auto dataLength = static_cast<std::uint64_t>(info.dataLength);
  const std::uint64_t frames = dataLength / inFrameSize;
  plan.frames = frames;

  if (info.dataSizeUnset) {
    warnings.push_back(warningText(Warning::dataSizeUnset));
  }
  if (dataLength % inFrameSize != 0) warnings.push_back(warningText(Warning::partialFrame));
  const auto declaredFrames = static_cast<std::uint64_t>(info.dataDeclaredLength) / inFrameSize;
  if (frames < declaredFrames) {
    warnings.push_back(warningText(Warning::dataShorter, {std::to_string(frames), std::to_string(declaredFrames)}));
  }
  addChunkWarnings(info.repeatedChunks, info.damagedChunks, options.namesAndText, warnings);

  const std::uint64_t soundBytes = frames * outBytes * channels;
  const std::uint64_t ssndSize = soundBytes + kSsndHeaderBytes;
  plan.ssndSize = ssndSize;
  if (ssndSize > kMaxSsndSize) throw ConversionError(ConversionError::Code::tooLarge);
  const auto frameCount = static_cast<std::uint32_t>(frames);

  const AiffMetadata metadata = fitToAiff(soundOf(info), frameCount, warnings, options);

  ByteWriter chunks(ByteOrder::bigEndian);
  if (info.floatingPoint) chunks.chunk("FVER", ByteWriter(ByteOrder::bigEndian).u32(kAifcVersion1).take());
  chunks.chunk("COMM", commChunk(info, layout.outputBits, frameCount)).raw(aiffMetadataChunks(metadata));

  const std::uint64_t formSize = 4 + chunks.size() + kChunkHeaderBytes + ssndSize + (ssndSize & 1);
  if (formSize > kMaxFormSize) throw ConversionError(ConversionError::Code::tooLarge);

  ByteWriter& header = plan.header;
  header.code("FORM").u32(static_cast<std::uint32_t>(formSize)).code(info.floatingPoint ? "AIFC" : "AIFF");
  header.raw(chunks.bytes());
  header.code("SSND").u32(static_cast<std::uint32_t>(ssndSize));
  header.u32(0);  // offset
  header.u32(0);  // block size

  plan.summary =
      summaryText(layout.outputBits, info.channels, info.sampleRate, summaryOf(metadata), info.floatingPoint);
  plan.warnings = std::move(warnings);
  return plan;
}

// Whether the droppedBytes least significant bytes of every sample are zero,
// in the WAV's byte order: the conversion and its preview ask the same.
bool droppedBytesAreZero(ByteOrder order, std::span<const std::uint8_t> in, std::uint64_t samples, int sampleBytes,
                         int droppedBytes) {
  return order == ByteOrder::bigEndian ? bigEndianLowBytesAreZero(in, samples, sampleBytes, droppedBytes)
                                       : lowBytesAreZero(in, samples, sampleBytes, droppedBytes);
}

// The output in the given layout; none when the layout takes the high bytes
// and a dropped one turns out to hold bits, with nothing kept of what was
// written.
std::optional<ConversionResult> writeAiff(MappedFile& mapped, const WavInfo& info, const SampleLayout& layout,
                                          const OutputTarget& output, const ProgressCallback& progress,
                                          const ConversionOptions& options) {
  Plan plan = planConversion(info, layout, options);
  const auto channels = static_cast<std::uint64_t>(info.channels);
  const auto inBytes = static_cast<std::uint64_t>(info.bytesPerSample);
  const auto outBytes = static_cast<std::uint64_t>(layout.outputBits + 7) / 8;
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
  const int droppedBytes = sampleBytes - keptBytes;
  const bool bigEndian = info.byteOrder == ByteOrder::bigEndian;
  // Never drop a set bit unseen.
  CheckFrames check;
  if (layout.bits == SampleBits::high && droppedBytes > 0) {
    check = [&](std::span<const std::uint8_t> in, std::uint64_t n) {
      return droppedBytesAreZero(info.byteOrder, in, n * channels, sampleBytes, droppedBytes);
    };
  }
  const ConvertFrames convert = [&](std::span<const std::uint8_t> in, std::span<std::uint8_t> piece,
                                    std::uint64_t n) {
    if (bigEndian) {
      convertBigEndianWavSamples(in, piece, n * channels, sampleBytes, keptBytes);
    } else if (layout.bits == SampleBits::lowOrder) {
      convertWavLowOrderSamples(in, piece, n * channels, sampleBytes, keptBytes);
    } else {
      convertWavSamples(in, piece, n * channels, sampleBytes, keptBytes);
    }
  };
  if (writeSamplePieces(mapped, pieces, check, convert, out, progress) == SamplePass::refused) return std::nullopt;
  if (ssndSize % 2 == 1) {
    const std::uint8_t pad = 0;
    out.append({&pad, 1});
  }
  if (progress && frames == 0) progress(1.0);

  ConversionResult result{output.path, std::move(plan.summary), std::move(plan.warnings)};
  result.outputURL = out.commit();
  return result;
}

// The layout of samples whose dropped bytes hold bits, from all of them, with
// the warning that says where they were found.
SampleLayout layoutOfSetLowBits(const MappedFile& mapped, const WavInfo& info) {
  const std::uint64_t samples = static_cast<std::uint64_t>(info.dataLength / info.bytesPerSample);
  const auto data = mapped.view().bytes(static_cast<std::uint64_t>(info.dataOffset),
                                        samples * static_cast<std::uint64_t>(info.bytesPerSample));
  // Big-endian samples are not looked at for low-order bits: they keep their
  // whole containers.
  const SampleBits bits =
      info.byteOrder == ByteOrder::bigEndian ? SampleBits::whole : guardedMappedRead(mapped, [&] {
        return whereSetLowBitsSit(data, samples, static_cast<int>(info.bytesPerSample), info.bitsPerSample);
      });
  const std::string significant = std::to_string(info.bitsPerSample);
  const std::string container = std::to_string(info.bytesPerSample);
  if (bits == SampleBits::lowOrder) {
    return {bits, info.bitsPerSample,
            {warningText(Warning::samplesInLowBytes, {significant, container})}};
  }
  const std::int64_t whole = 8 * info.bytesPerSample;
  return {SampleBits::whole, whole,
          {warningText(Warning::bitsBelowDepth, {significant, std::to_string(whole)})}};
}

void checkConvertible(const WavInfo& info) {
  if (info.channels > kMaxAiffChannels) throw ConversionError::unsupported(channelCountText(info.channels));
}

WavInfo readForConversion(const MappedFile& mapped, ExtraFormats extra) {
  WavInfo info = guardedMappedRead(mapped, [&] { return readWavWith(mapped.view(), extra); });
  checkConvertible(info);
  return info;
}

}  // namespace

ConversionPreview previewWavToAiff(const MappedFile& mapped, const ConversionOptions& options) {
  return previewWavToAiff(mapped, readForConversion(mapped, options.extraFormats), options);
}

ConversionPreview previewWavToAiff(const MappedFile& mapped, const WavInfo& info, const ConversionOptions& options) {
  if (options.extraFormats == ExtraFormats::refused && needsExtraFormats(info)) {
    // Fails as converting would: the form at detection, the encoding in the reader.
    if (info.container != WavContainer::riff) throw ConversionError::unsupported(tr("neither WAV nor AIFF"));
    readForConversion(mapped, ExtraFormats::refused);
  }
  checkConvertible(info);
  SampleLayout layout = leftJustified(info);
  // The conversion finds out while it writes; here all whole frames are looked at first.
  const auto sampleBytes = static_cast<int>(info.bytesPerSample);
  const int droppedBytes = droppedBytesOf(sampleBytes, info.bitsPerSample);
  if (droppedBytes > 0) {
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(info.channels * info.bytesPerSample);
    const std::uint64_t frames = static_cast<std::uint64_t>(info.dataLength) / frameBytes;
    const auto data = mapped.view().bytes(static_cast<std::uint64_t>(info.dataOffset), frames * frameBytes);
    const std::uint64_t samples = frames * static_cast<std::uint64_t>(info.channels);
    const bool clean = guardedMappedRead(mapped, [&] {
      return droppedBytesAreZero(info.byteOrder, data, samples, sampleBytes, droppedBytes);
    });
    if (!clean) layout = layoutOfSetLowBits(mapped, info);
  }
  Plan plan = planConversion(info, layout, options);
  return {std::move(plan.summary), std::move(plan.warnings), plan.frames};
}

ConversionResult convertWavToAiff(const std::filesystem::path& source, const OutputTarget& output,
                                  const ProgressCallback& progress, const ConversionOptions& options) {
  MappedFile mapped(source);
  const WavInfo info = readForConversion(mapped, options.extraFormats);
  if (auto written = writeAiff(mapped, info, leftJustified(info), output, progress, options)) {
    return std::move(*written);
  }
  // The bytes a left-justified reading drops hold bits: look at all samples
  // to see where they sit, then write the output again in a layout that
  // drops none.
  const SampleLayout layout = layoutOfSetLowBits(mapped, info);
  return writeAiff(mapped, info, layout, output, progress, options).value();
}

}  // namespace korvalt
