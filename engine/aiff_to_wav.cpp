/*
 * Converts a mapped AIFF or AIFF-C file to WAV, or reports what that conversion would give. Both
 * ways go through planConversion, which settles the layout, frame count, header bytes, trailing
 * chunks, summary and warnings without touching the output, so a preview and a conversion report
 * the same things. convertAiffToWav then writes in file order: header, samples piece by piece, pad
 * byte, trailing chunks, and last the commit. The sizes in the header are fixed before the first
 * sample is written, so the later steps must write exactly what the plan counted.
 */
#include "engine/aiff_to_wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/aiff_format.h"
#include "engine/conversion_error.h"
#include "engine/aiff_sound.h"
#include "engine/aiff_to_wav_mapping.h"
#include "engine/byte_writer.h"
#include "engine/chunk_walker.h"
#include "engine/mapped_file.h"
#include "engine/mapped_read_guard.h"
#include "engine/other_chunks.h"
#include "engine/output_file.h"
#include "engine/sample_conversion.h"
#include "engine/sample_pieces.h"
#include "engine/summary.h"
#include "text/texts.h"
#include "engine/wav_format.h"
#include "engine/wav_metadata_chunks.h"
#include "engine/warning_kinds.h"

namespace korvalt {

namespace {

constexpr std::uint64_t kMaxRiffSize = 0xFFFFFFFF;
// Block align is a 16-bit field.
constexpr std::uint64_t kMaxFrameSize = 65535;
// At most 2 MiB of sample data per write.
constexpr std::uint64_t kPieceBytes = 2097152;
// In hertz: 44100.0005 is rounded without a word, 44100.4 gives a warning.
constexpr double kRateTolerance = 0.001;
// The frame count every format other than PCM is to state.
Bytes factChunk(std::uint64_t frames) {
  // The field has 32 bits, so a larger count is stated as 0xFFFFFFFF instead of wrapping round to
  // a small number.
  return ByteWriter(ByteOrder::littleEndian).u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, 0xFFFFFFFF))).take();
}

// Everything a conversion decides before it writes: the header, the pieces
// of samples, what follows them, and what it will report.
struct Plan {
  WavLayout layout;
  std::uint64_t framesUsed = 0;
  std::uint64_t dataSize = 0;
  ByteWriter header{ByteOrder::littleEndian};
  Bytes trailing;
  std::string summary;
  std::vector<std::string> warnings;
};

// Throws for what WAV cannot hold, so callers run it before they open an output. info must have at
// least one channel and one bit per sample, since the frame size is used as a divisor.
Plan planConversion(const AiffInfo& info, const ConversionOptions& options) {
  Plan plan;
  WavLayout& layout = plan.layout;
  layout.channels = static_cast<std::uint64_t>(info.channels);
  layout.bytesPerSample = static_cast<std::uint64_t>(info.sampleSize + 7) / 8;
  layout.frameSize = layout.channels * layout.bytesPerSample;
  layout.validBits = info.sampleSize;
  // Needed when the samples do not fill their bytes, such as 12 or 20 bits, or when there are more
  // than two channels.
  layout.extensible = info.sampleSize % 8 != 0 || info.channels > 2;
  layout.floatingPoint = info.floatingPoint;
  // With 3-byte samples, 21845 channels make exactly 65535 and pass; one channel more is refused.
  if (layout.frameSize > kMaxFrameSize) throw ConversionError::unsupported(channelCountText(info.channels));

  const std::uint64_t framesPresent = static_cast<std::uint64_t>(info.soundDataLength) / layout.frameSize;
  // A writer that could not set the SSND size could not set the frame count
  // either; a count it did set still limits the frames.
  const bool framesUnset = info.soundSizeUnset && info.sampleFrames == 0;
  const auto declaredFrames = framesUnset ? framesPresent : static_cast<std::uint64_t>(info.sampleFrames);
  // The smaller count wins: 900 frames present of 1000 declared gives 900 and the warning below,
  // while 1000 present of 900 declared also gives 900, without that warning.
  const std::uint64_t framesUsed = std::min(framesPresent, declaredFrames);
  plan.framesUsed = framesUsed;

  std::vector<std::string>& warnings = plan.warnings;
  if (info.soundSizeUnset) {
    warnings.push_back(warningText(Warning::soundSizeUnset));
  }
  addChunkWarnings(info.repeatedChunks, info.damagedChunks, options.namesAndText, warnings);
  if (framesPresent < declaredFrames) {
    warnings.push_back(warningText(Warning::soundShorter,
                                  {std::to_string(framesPresent), std::to_string(declaredFrames)}));
  }
  const std::uint64_t dataSize = framesUsed * layout.frameSize;
  plan.dataSize = dataSize;

  // std::round rounds halves away from zero; the reader keeps rates below 4e9.
  const double rounded = std::round(info.sampleRate);
  layout.sampleRate = static_cast<std::uint32_t>(rounded);
  if (std::fabs(info.sampleRate - rounded) > kRateTolerance) {
    warnings.push_back(warningText(Warning::rateRounded,
                                  {doubleText(info.sampleRate), std::to_string(layout.sampleRate)}));
  }

  // The metadata is fitted to the frames actually written and to the rounded rate, not to what the
  // AIFF file declares.
  const WavMetadata metadata =
      fitToWav(soundOf(info), static_cast<std::uint32_t>(std::min<std::uint64_t>(framesUsed, 0xFFFFFFFF)),
               layout.sampleRate, warnings, options);

  ByteWriter formatChunks(ByteOrder::littleEndian);
  formatChunks.chunk("fmt ", fmtChunkData(layout));
  if (layout.floatingPoint) formatChunks.chunk("fact", factChunk(framesUsed));
  plan.trailing = wavMetadataChunks(metadata);
  const Bytes& trailing = plan.trailing;

  // Counts everything after the RIFF size field: 4 bytes for "WAVE", the format chunks, the data
  // chunk with its header and pad byte, and the trailing chunks. 101 bytes of samples count as 102
  // plus the header.
  const std::uint64_t riffSize =
      4 + formatChunks.size() + (kChunkHeaderBytes + dataSize + (dataSize & 1)) + trailing.size();
  ByteWriter& header = plan.header;
  if (riffSize <= kMaxRiffSize) {
    header.code("RIFF").u32(static_cast<std::uint32_t>(riffSize)).code("WAVE").raw(formatChunks.bytes());
    header.code("data").u32(static_cast<std::uint32_t>(dataSize));
  } else if (options.extraFormats == ExtraFormats::read) {
    // Past 4 GiB as RF64: the sizes that do not fit their fields go into
    // the ds64 chunk, and the fields say 0xFFFFFFFF.
    ByteWriter ds64(ByteOrder::littleEndian);
    // riffSize was summed without the ds64 chunk, so that chunk's own header and body are added
    // here. The closing zero says that no table of further chunk sizes follows.
    ds64.u64(riffSize + kChunkHeaderBytes + kDs64Bytes).u64(dataSize).u64(framesUsed).u32(0);
    header.code("RF64").u32(kSizeInDs64).code("WAVE").chunk("ds64", ds64.bytes()).raw(formatChunks.bytes());
    header.code("data").u32(kSizeInDs64);
  } else {
    throw ConversionError(ConversionError::Code::tooLarge);
  }

  plan.summary =
      summaryText(info.sampleSize, info.channels, layout.sampleRate, summaryOf(metadata), info.floatingPoint);
  return plan;
}

AiffInfo readForConversion(const MappedFile& mapped, ExtraFormats extra) {
  return guardedMappedRead(mapped, [&] { return readAiffWith(mapped.view(), extra); });
}

}  // namespace

ConversionPreview previewAiffToWav(const MappedFile& mapped, const ConversionOptions& options) {
  return previewAiffToWav(readForConversion(mapped, options.extraFormats), options);
}

ConversionPreview previewAiffToWav(const AiffInfo& info, const ConversionOptions& options) {
  // info may have been read under another setting than options holds, so the refusal is made here
  // as well; the overload above passes the setting on to the reader.
  if (info.floatingPoint && options.extraFormats == ExtraFormats::refused) {
    throw ConversionError::unsupported(formatText(tr("AIFF-C with compression '%@'"), {info.compression}));
  }
  Plan plan = planConversion(info, options);
  return {std::move(plan.summary), std::move(plan.warnings), plan.framesUsed};
}

ConversionResult convertAiffToWav(const std::filesystem::path& source, const OutputTarget& output,
                                  const ProgressCallback& progress, const ConversionOptions& options) {
  MappedFile mapped(source);
  const AiffInfo info = readForConversion(mapped, options.extraFormats);

  // Reading and planning both finish before OutputFile is constructed, so a file that cannot be
  // converted fails before any output is begun.
  Plan plan = planConversion(info, options);
  const WavLayout& layout = plan.layout;
  const std::uint64_t framesUsed = plan.framesUsed;
  const std::uint64_t dataSize = plan.dataSize;
  const Bytes& trailing = plan.trailing;

  // The header goes in first and already holds its final sizes; nothing returns to patch it.
  OutputFile out(output, plan.header.bytes());
  SamplePieces pieces;
  pieces.frames = framesUsed;
  pieces.sourceOffset = static_cast<std::uint64_t>(info.soundDataOffset);
  pieces.sourceFrameBytes = layout.frameSize;
  // Source and output frames are equally long, because conversion keeps the width of each sample.
  pieces.outputFrameBytes = layout.frameSize;
  // The frame size limit keeps this at 32 or more. A 6-byte frame gives 349525 frames, so a piece
  // holds whole frames only.
  pieces.framesPerPiece = kPieceBytes / layout.frameSize;
  const auto sampleBytes = static_cast<int>(layout.bytesPerSample);
  const bool littleEndian = info.littleEndian;
  writeSamplePieces(
      mapped, pieces,
      [&](std::span<const std::uint8_t> in, std::span<std::uint8_t> piece, std::uint64_t n) {
        // n counts frames while the converter counts single samples, hence the factor: 1000 stereo
        // frames are 2000 samples.
        convertAiffSamples(in, piece, n * layout.channels, sampleBytes, littleEndian);
      },
      out, progress);
  // Chunks start at even offsets, so the pad must come before the trailing chunks. The data size
  // in the header leaves it out, but the RIFF size includes it.
  if (dataSize % 2 == 1) {
    const std::uint8_t pad = 0;
    out.append({&pad, 1});
  }
  if (!trailing.empty()) out.append(trailing);
  // A sound without frames has no piece to report on, so its completion is reported here.
  if (progress && framesUsed == 0) progress(1.0);

  // Only the summary and warnings are moved out of the plan; layout and trailing are references
  // into it and stay valid.
  ConversionResult result{output.path, std::move(plan.summary), std::move(plan.warnings)};
  // Commit comes after the last append, and the place it returns is the one reported to the
  // caller.
  result.outputURL = out.commit();
  return result;
}

}  // namespace korvalt
