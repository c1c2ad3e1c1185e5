/*
 * Turns WAV or AIFF sources into FLAC, and WAV, AIFF or FLAC sources into WAV or AIFF. Both
 * directions parse the mapped source into a Sound and plan the WAV or AIFF container before they
 * construct the OutputFile, so a source that is refused there gets no output. Samples then travel
 * as interleaved signed 32-bit values, handed to sinks piece by piece, while source pages already
 * used are released. The previews stop after the plan, so their summary and warnings come from the
 * same code as the conversion's.
 */
#include "engine/flac_conversion.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/flac_codec.h"
#include "engine/flac_format.h"
#include "engine/flac_sound.h"
#include "engine/mapped_read_guard.h"
#include "engine/sound_container.h"
#include "engine/sound_reader.h"
#include "engine/summary.h"
#include "text/texts.h"

namespace korvalt {

namespace {

// STREAMINFO stores the channel count minus one in three bits, so 8 is the largest it can express.
// The message in checkFlacCanHold spells out the same number and has to change with it.
constexpr std::int64_t kMaxFlacChannels = 8;
// About 1 MiB of source samples per piece.
constexpr std::uint64_t kPieceBytes = 1048576;

Sound soundOfFile(const MappedFile& mapped, SoundFormat format, ExtraFormats extra) {
  return guardedMappedRead(mapped, [&] { return readSound(mapped.view(), format, extra); });
}

void checkFlacCanHold(const Sound& sound) {
  if (sound.encoding.floatingPoint) throw ConversionError::unsupported(tr("floating-point samples in FLAC"));
  if (sound.channels > kMaxFlacChannels) {
    throw ConversionError::unsupported(
        formatText(tr("%@ in FLAC (at most 8 channels)"), {channelCountText(sound.channels)}));
  }
}

// The sound model's own writing takes integer samples only; floating point
// goes between WAV and AIFF through their own converters.
void checkIntegerSamples(const Sound& sound) {
  if (sound.encoding.floatingPoint) {
    throw ConversionError::unsupported(tr("floating-point samples into a file of their own format"));
  }
}

// The samples of a WAV or AIFF sound as signed values of their containers,
// count frames from first on, in pieces.
void produceStoredSamples(ByteView file, const Sound& sound, std::uint64_t first, std::uint64_t count,
                          const SampleSink& sink) {
  const auto bytes = static_cast<std::uint64_t>(sound.encoding.containerBytes);
  const std::uint64_t frameBytes = bytes * static_cast<std::uint64_t>(sound.channels);
  const bool little = sound.encoding.byteOrder == ByteOrder::littleEndian;
  const bool unsignedBytes = sound.format == SoundFormat::wav && bytes == 1;
  const int shift = static_cast<int>(32 - 8 * bytes);
  // 16-bit stereo has 4 bytes per frame, so a piece is 262144 frames. The minimum of 1 keeps the
  // loop advancing when a single frame is larger than a piece.
  const std::uint64_t perPiece = std::max<std::uint64_t>(1, kPieceBytes / frameBytes);
  std::vector<std::int32_t> samples;
  // The position is an absolute frame index in the source, not a count from zero, so that the
  // offset below holds for a range starting anywhere.
  for (std::uint64_t done = first; done < first + count;) {
    const std::uint64_t frames = std::min(perPiece, first + count - done);
    const auto in = file.bytes(static_cast<std::uint64_t>(sound.data.offset) + done * frameBytes, frames * frameBytes);
    samples.resize(static_cast<std::size_t>(frames * static_cast<std::uint64_t>(sound.channels)));
    const std::uint8_t* p = in.data();
    for (std::int32_t& sample : samples) {
      std::uint32_t value = 0;
      for (std::uint64_t i = 0; i < bytes; ++i) {
        // Takes the most significant byte first in either byte order, so the shift below builds
        // the same number from both.
        const std::uint32_t byte = little ? p[bytes - 1 - i] : p[i];
        value = (value << 8) | byte;
      }
      // WAV stores 8-bit samples with silence at 0x80. Flipping the top bit makes them two's
      // complement: 0x80 becomes 0, and 0x00 becomes 0x80, which the sign extension below turns
      // into -128.
      if (unsignedBytes) value ^= 0x80;
      // Into the high bits, then back with the sign.
      sample = static_cast<std::int32_t>(value << shift) >> shift;
      p += bytes;
    }
    // The buffer is refilled for the next piece, so a sink has to finish with the span before it
    // returns.
    sink(samples, frames);
    done += frames;
  }
}

// After the frames below done are carried: the source pages read for them
// are given back, so that a huge source is not held in memory, and progress
// is told.
void carriedStoredSamples(MappedFile& mapped, const Sound& sound, std::uint64_t done,
                          const ProgressCallback& progress) {
  const std::uint64_t frameBytes =
      static_cast<std::uint64_t>(sound.encoding.containerBytes) * static_cast<std::uint64_t>(sound.channels);
  mapped.releaseBefore(static_cast<std::uint64_t>(sound.data.offset) + done * frameBytes);
  if (progress) progress(static_cast<double>(done) / static_cast<double>(sound.frames));
}

// Text fields follow the option for names and text, but the loop is written whatever that option
// says. Only the first usable loop is kept, as the two tags can describe just one.
std::vector<std::string> vorbisComments(const Sound& sound, const ConversionOptions& options) {
  std::vector<std::string> comments;
  if (options.namesAndText == NamesAndText::kept) {
    for (const TextField field : kTextFields) {
      if (!sound.text[field].empty())
        comments.push_back(std::string(vorbisCommentName(field)) + "=" + sound.text[field]);
    }
  }
  for (const SoundLoop& loop : sound.loops) {
    // An empty or reversed loop has no length to store, and one ending past the last frame does
    // not fit the audio, so the search moves on to the next.
    if (loop.start >= loop.end || loop.end > sound.frames) continue;
    comments.push_back(std::string(kLoopStartTag) + "=" + std::to_string(loop.start));
    // The end is exclusive: a loop from 1000 to 5000 is stored as start 1000 and length 4000,
    // which readTags adds up again.
    comments.push_back(std::string(kLoopLengthTag) + "=" + std::to_string(loop.end - loop.start));
    break;
  }
  return comments;
}

// The container is the WAV or AIFF file that would hold this sound. Its chunks become the foreign
// blocks in the encoding, and its summary and warnings go to the caller.
struct FlacPlan {
  ContainerPlan container;
  FlacEncoding encoding;
};

FlacPlan planFlac(const Sound& sound, SoundFormat sourceFormat, const ConversionOptions& options) {
  checkFlacCanHold(sound);
  FlacPlan plan;
  plan.container = planContainer(sound, sourceFormat, options);
  FlacEncoding& encoding = plan.encoding;
  encoding.channels = sound.channels;
  encoding.sampleRate = plan.container.sampleRate;
  // The full container width, not the significant bits, because produceStoredSamples delivers
  // whole container values. A 12-bit sound in 2-byte containers is encoded as 16 bits.
  encoding.bitsPerSample = 8 * sound.encoding.containerBytes;
  encoding.frames = sound.frames;
  encoding.level = options.flacLevel;
  encoding.comments = vorbisComments(sound, options);
  const char* id = sourceFormat == SoundFormat::aiff ? "aiff" : "riff";
  // Each block gets the four-character id in front, which readApplication uses to recognise the
  // kind and then strips.
  for (const Bytes& block : foreignBlocks(plan.container)) {
    Bytes application(id, id + 4);
    application.insert(application.end(), block.begin(), block.end());
    encoding.applications.push_back(std::move(application));
  }
  return plan;
}

// Decoded or stored samples as the container's bytes.
void storeSamples(std::span<const std::int32_t> samples, int shift, const ContainerPlan& plan, std::uint8_t* out) {
  // The reverse of produceStoredSamples. The caller provides room at out for containerBytes bytes
  // per sample.
  const auto bytes = static_cast<int>(plan.containerBytes);
  const bool little = plan.byteOrder == ByteOrder::littleEndian;
  for (const std::int32_t sample : samples) {
    // The shift moves narrower samples to the top of the container: a 12-bit 0x7FF shifted by 4
    // becomes 0x7FF0. Working on the unsigned value keeps the bit pattern of negative samples.
    std::uint32_t value = static_cast<std::uint32_t>(sample) << shift;
    if (plan.unsignedBytes) value ^= 0x80;
    for (int i = 0; i < bytes; ++i) {
      const auto byte = static_cast<std::uint8_t>(value >> (8 * (little ? i : bytes - 1 - i)));
      *out++ = byte;
    }
  }
}

}  // namespace

SoundFormat flacRestoredFormat(const std::filesystem::path& source) {
  const MappedFile mapped(source);
  return guardedMappedRead(mapped, [&] { return restoredFormat(readFlac(mapped.view())); });
}

ConversionPreview previewToFlac(const MappedFile& mapped, SoundFormat sourceFormat, const ConversionOptions& options) {
  const Sound sound = soundOfFile(mapped, sourceFormat, options.extraFormats);
  FlacPlan plan = planFlac(sound, sourceFormat, options);
  return {std::move(plan.container.summary), std::move(plan.container.warnings), plan.container.frames};
}

ConversionResult convertToFlac(const std::filesystem::path& source, SoundFormat sourceFormat,
                               const OutputTarget& output, const ProgressCallback& progress,
                               const ConversionOptions& options) {
  MappedFile mapped(source);
  const Sound sound = soundOfFile(mapped, sourceFormat, options.extraFormats);
  FlacPlan plan = planFlac(sound, sourceFormat, options);
  // No header is passed here, since the encoder writes the whole FLAC stream, metadata included.
  OutputFile out(output, {});
  FlacSamples samples;
  // Several threads may read at once, each under a guard of its own.
  samples.produce = [&](std::uint64_t first, std::uint64_t count, const SampleSink& sink) {
    guardedMappedRead(mapped, [&] { produceStoredSamples(mapped.view(), sound, first, count, sink); });
  };
  // Pages are released only for frames the encoder reports as written, because a producer may
  // still be reading later ones.
  samples.written = [&](std::uint64_t done) { carriedStoredSamples(mapped, sound, done, progress); };
  guardedMappedRead(mapped, [&] { encodeFlac(out, plan.encoding, samples); });
  // An empty sound has no frames to report progress on, so completion is told here.
  if (progress && sound.frames == 0) progress(1.0);
  ConversionResult result{output.path, std::move(plan.container.summary), std::move(plan.container.warnings)};
  result.outputURL = out.commit();
  return result;
}

ConversionPreview previewSound(const MappedFile& mapped, SoundFormat sourceFormat, SoundFormat format,
                               const ConversionOptions& options) {
  const Sound sound = soundOfFile(mapped, sourceFormat, options.extraFormats);
  checkIntegerSamples(sound);
  ContainerPlan plan = planContainer(sound, format, options);
  return {std::move(plan.summary), std::move(plan.warnings), plan.frames};
}

ConversionResult convertSound(const std::filesystem::path& source, SoundFormat sourceFormat, SoundFormat format,
                              const OutputTarget& output, const ProgressCallback& progress,
                              const ConversionOptions& options) {
  MappedFile mapped(source);
  const Sound sound = soundOfFile(mapped, sourceFormat, options.extraFormats);
  checkIntegerSamples(sound);
  ContainerPlan plan = planContainer(sound, format, options);
  OutputFile out(output, plan.header);
  // FLAC samples can be narrower than their container, while stored samples arrive at full
  // container width and need no shift. A 20-bit stream in 3-byte containers gives 24 - 20 = 4.
  const std::int64_t sourceBits =
      sourceFormat == SoundFormat::flac ? readFlac(mapped.view()).stream.bitsPerSample : 8 * plan.containerBytes;
  const int shift = static_cast<int>(8 * plan.containerBytes - sourceBits);
  std::vector<std::uint8_t> piece;
  std::uint64_t done = 0;
  // Shared by both kinds of source. It advances done, which the stored path reads right afterwards
  // for its own progress and page release.
  const SampleSink write = [&](std::span<const std::int32_t> samples, std::uint64_t frames) {
    piece.resize(samples.size() * static_cast<std::size_t>(plan.containerBytes));
    storeSamples(samples, shift, plan, piece.data());
    out.append(piece);
    done += frames;
    // Stored sources report progress through carriedStoredSamples, so reporting here as well would
    // tell them twice.
    if (progress && sourceFormat == SoundFormat::flac) {
      progress(static_cast<double>(done) / static_cast<double>(std::max<std::uint64_t>(1, plan.frames)));
    }
  };
  guardedMappedRead(mapped, [&] {
    if (sourceFormat == SoundFormat::flac) {
      // The decoder reports consumed input as a file position, which can be released directly.
      // Compressed frames have no fixed size from which to compute it.
      decodeFlac(mapped.view(), plan.frames, write, [&](std::uint64_t read) { mapped.releaseBefore(read); });
    } else {
      produceStoredSamples(mapped.view(), sound, 0, sound.frames,
                           [&](std::span<const std::int32_t> samples, std::uint64_t frames) {
                             // This has to come first: it updates done, from which the next call
                             // computes the offset to release.
                             write(samples, frames);
                             carriedStoredSamples(mapped, sound, done, progress);
                           });
    }
  });
  // Chunks are padded to an even length, and the pad byte must come before the trailing chunks.
  // Three mono 8-bit frames make 3 data bytes and one pad byte.
  if (plan.dataSize % 2 == 1) {
    const std::uint8_t pad = 0;
    out.append({&pad, 1});
  }
  if (!plan.trailing.empty()) out.append(plan.trailing);
  if (progress && plan.frames == 0) progress(1.0);
  ConversionResult result{output.path, std::move(plan.summary), std::move(plan.warnings)};
  // The commit comes last, after samples, padding and trailing chunks, so an exception on the way
  // leaves the output uncommitted.
  result.outputURL = out.commit();
  return result;
}

}  // namespace korvalt
