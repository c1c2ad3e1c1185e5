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

ConversionResult convertWavToAiff(const std::filesystem::path& source, const OutputTarget& output,
                                  const ProgressCallback& progress) {
  return convertWavToAiffWithText(source, output, progress, NamesAndText::dropped);
}

namespace {

// Which bytes of each sample container the output keeps.
enum class KeptBytes {
  high,      // the most significant ones (the usual, left-justified samples)
  lowOrder,  // the least significant ones, the bytes above only sign
};

// Met while the high bytes are converted: a dropped byte is not zero, so the
// samples are not left-justified and the output under way is wrong.
struct DroppedBitsSet {};

ConversionResult writeAiff(MappedFile& mapped, const WavInfo& info, KeptBytes kept,
                           std::vector<std::string> warnings, const OutputTarget& output,
                           const ProgressCallback& progress, NamesAndText namesAndText) {
  const auto channels = static_cast<std::uint64_t>(info.channels);
  const auto inBytes = static_cast<std::uint64_t>(info.bytesPerSample);
  const auto outBytes = static_cast<std::uint64_t>(info.bitsPerSample + 7) / 8;
  const std::uint64_t inFrameSize = channels * inBytes;
  const auto dataLength = static_cast<std::uint64_t>(info.dataLength);
  const std::uint64_t frames = dataLength / inFrameSize;

  if (info.dataSizeUnset) {
    warnings.push_back(tr("The data chunk's size was not set; the samples up to the end of the file were used."));
  }
  if (dataLength % inFrameSize != 0) warnings.push_back(tr("Incomplete last frame discarded."));

  const std::uint64_t soundBytes = frames * outBytes * channels;
  const std::uint64_t ssndSize = soundBytes + kSsndHeaderBytes;
  if (ssndSize > kMaxSsndSize) throw ConversionError(ConversionError::Code::tooLarge);
  const auto frameCount = static_cast<std::uint32_t>(frames);

  const AiffMetadata metadata = mapWavMetadata(info, frameCount, warnings, namesAndText);

  ByteWriter chunks(ByteOrder::bigEndian);
  chunks.chunk("COMM", commChunk(info, frameCount)).raw(aiffMetadataChunks(metadata));

  const std::uint64_t formSize = 4 + chunks.size() + kChunkHeaderBytes + ssndSize + (ssndSize & 1);
  if (formSize > kMaxFormSize) throw ConversionError(ConversionError::Code::tooLarge);

  ByteWriter header(ByteOrder::bigEndian);
  header.code("FORM").u32(static_cast<std::uint32_t>(formSize)).code("AIFF").raw(chunks.bytes());
  header.code("SSND").u32(static_cast<std::uint32_t>(ssndSize));
  header.u32(0);  // offset
  header.u32(0);  // block size

  OutputFile out(output, header.bytes());

  SamplePieces pieces;
  pieces.frames = frames;
  pieces.sourceOffset = static_cast<std::uint64_t>(info.dataOffset);
  pieces.sourceFrameBytes = inFrameSize;
  pieces.outputFrameBytes = outBytes * channels;
  pieces.framesPerPiece = std::max<std::uint64_t>(1, kPieceBytes / inFrameSize);
  const auto sampleBytes = static_cast<int>(inBytes);
  const auto keptBytes = static_cast<int>(outBytes);
  // Plain PCM does not say where in a larger container the bits sit; the
  // extensible form declares them left-justified, so what lies below its
  // valid bits is padding.
  const int droppedBytes = info.plainPcm ? sampleBytes - keptBytes : 0;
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

  ConversionResult result{output.path,
                          summaryText(info.bitsPerSample, info.channels, info.sampleRate, summaryOf(metadata)),
                          std::move(warnings)};
  result.outputURL = out.commit();
  return result;
}

}  // namespace

ConversionResult convertWavToAiffWithText(const std::filesystem::path& source, const OutputTarget& output,
                                          const ProgressCallback& progress, NamesAndText namesAndText) {
  MappedFile mapped(source);
  const ByteView file = mapped.view();
  const WavInfo info = guardedMappedRead(mapped, [&] { return readWav(file); });
  if (info.channels > kMaxAiffChannels) throw ConversionError::unsupported(channelCountText(info.channels));
  try {
    return writeAiff(mapped, info, KeptBytes::high, {}, output, progress, namesAndText);
  } catch (const DroppedBitsSet&) {
  }
  // The bytes a left-justified reading drops hold bits: look at all samples
  // to see where they sit, then write the output again.
  const std::uint64_t samples = static_cast<std::uint64_t>(info.dataLength / info.bytesPerSample);
  const auto data = file.bytes(static_cast<std::uint64_t>(info.dataOffset), samples * static_cast<std::uint64_t>(info.bytesPerSample));
  const int keptBytes = static_cast<int>(info.bitsPerSample + 7) / 8;
  const bool lowOrder = keptBytes >= 2 && guardedMappedRead(mapped, [&] {
    return highBytesExtendTheSign(data, samples, static_cast<int>(info.bytesPerSample), keptBytes);
  });
  const std::string bits = std::to_string(info.bitsPerSample);
  const std::string container = std::to_string(info.bytesPerSample);
  if (lowOrder) {
    return writeAiff(mapped, info, KeptBytes::lowOrder,
                     {formatText(tr("The %@-bit samples sit in the low-order bytes of their %@-byte containers; "
                                    "those bytes were used."),
                                 {bits, container})},
                     output, progress, namesAndText);
  }
  WavInfo whole = info;
  whole.bitsPerSample = 8 * info.bytesPerSample;
  return writeAiff(mapped, whole, KeptBytes::high,
                   {formatText(tr("The samples have bits set below the declared %@ bits; the whole %@-bit containers "
                                  "were kept."),
                               {bits, std::to_string(whole.bitsPerSample)})},
                   output, progress, namesAndText);
}

}  // namespace korvalt
