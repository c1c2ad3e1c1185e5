/*
 * Builds AIFF and AIFF-C files in memory, writes them to a temporary folder, runs convertAiffToWav
 * on them and checks the WAV file that results. The output is judged in up to three ways: raw
 * header bytes at fixed offsets, the fields from readWav, and, unless KORVALT_NO_SNDFILE is
 * defined, the samples and metadata libsndfile reads. Expected sample bytes are made next to the
 * source and not taken from the converter. Each case gets its own TempDir, so no output of an
 * earlier case can satisfy a later one.
 */
#include "engine/aiff_to_wav.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/byte_view.h"
#include "tests/support/chunk_builder.h"
#include "engine/conversion_error.h"
#include "engine/mapped_file.h"
#include "tests/support/sample_values.h"
#ifndef KORVALT_NO_SNDFILE
#include "tests/support/sndfile_reader.h"
#endif
#include "tests/support/sparse_file.h"
#include "engine/summary.h"
#include "tests/support/rejection_check.h"
#include "tests/support/temp_dir.h"
#include "engine/wav_format.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Any positive double as an 80-bit extended number, for rates that are not
// whole.
Bytes extended80Of(double value) {
  // The format stores a 15-bit exponent with a bias of 16383 and a 64-bit mantissa whose top bit
  // is the explicit leading 1. For 44100, frexp gives about 0.673 and exponent 16, so the stored
  // exponent is 15 + 16383 = 16398.
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);  // value = fraction × 2^exponent, fraction in [0.5, 1)
  // Scaling a fraction in [0.5, 1) by 2^64 lands in [2^63, 2^64): the top bit is set and the value
  // fits into 64 bits. No digits are lost, since a double has just 53 significant bits.
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  test::ByteWriter w(test::ByteOrder::bigEndian);
  // One is taken off because frexp puts the leading 1 behind the binary point, while the format
  // puts it in front.
  w.u16(static_cast<std::uint16_t>(exponent - 1 + 16383)).u64(mantissa);
  return w.take();
}

// The chunk identifiers of a RIFF file in file order.
std::vector<std::string> chunkIds(const Bytes& file) {
  const ByteView view(file);
  std::vector<std::string> ids;
  // The first chunk starts behind "RIFF", the size field and "WAVE", four bytes each.
  std::uint64_t p = 12;
  // Fewer than 8 bytes left can't hold a chunk header, so the walk ends there.
  while (view.has(p, 8)) {
    ids.push_back(view.fourCC(p));
    const std::uint64_t size = view.u32le(p + 4);
    // Chunks start at even offsets, and the pad byte isn't part of the size field: a chunk of 3
    // bytes moves on by 8 + 3 + 1 = 12.
    p += 8 + size + (size & 1);
  }
  return ids;
}

// One source format for makeAiff. The sample size is in bits and needn't be a multiple of 8.
struct AiffShape {
  const char* name;
  const char* compression;  // empty: plain AIFF
  int channels;
  int sampleSize;
  double rate;
  std::size_t frames;
};

struct AiffSource {
  Bytes file;
  Bytes expectedData;  // the bytes the data chunk must hold
};

// Writes each value twice, once in the source's byte order and once as WAV stores it, so the
// second copy is what a lossless conversion must produce.
AiffSource makeAiff(const AiffShape& s) {
  // Samples fill whole bytes: 12 bits take 2 bytes and 20 bits take 3.
  const int bytes = (s.sampleSize + 7) / 8;
  // sowt is the AIFF-C type whose samples are little-endian; the others used here are big-endian.
  const bool sowt = std::string(s.compression) == "sowt";
  const auto values = test::sampleValues(s.frames * static_cast<std::size_t>(s.channels), s.sampleSize, bytes);
  AiffSource source;
  Bytes samples;
  for (const auto v : values) {
    test::appendAiffSample(samples, v, bytes, sowt);
    test::appendWavSample(source.expectedData, v, bytes);
  }
  const bool aifc = std::string(s.compression) != "";
  const Bytes comm = test::commData(static_cast<std::int16_t>(s.channels), static_cast<std::uint32_t>(s.frames),
                                    static_cast<std::int16_t>(s.sampleSize), extended80Of(s.rate), s.compression,
                                    aifc ? "not compressed" : "");
  source.file = (aifc ? ChunkFile::aifc() : ChunkFile::aiff()).chunk("COMM", comm).chunk("SSND", test::ssndData(samples)).build();
  return source;
}

// The bytes go into the caller's buffer so that a test can check raw offsets and the parsed fields
// against the same content.
WavInfo readBack(const fs::path& path, Bytes& bytes) {
  bytes = readFile(path);
  return readWav(ByteView(bytes));
}

TEST(AiffToWav, SampleFormats) {
  // The rows cover both header forms, odd data sizes and both byte orders. The 524289 frames of 4
  // bytes are one frame more than a 2 MiB piece, so the copy has to carry on correctly across a
  // piece boundary.
  const std::vector<AiffShape> shapes = {
      {"16-bit stereo", "", 2, 16, 44100, 1000},
      {"24-bit mono", "", 1, 24, 48000, 333},
      {"24-bit, three channels", "", 3, 24, 48000, 100},
      {"12-bit mono", "", 1, 12, 8000, 50},
      {"20-bit stereo", "", 2, 20, 96000, 64},
      {"8-bit mono, odd data size", "", 1, 8, 22050, 3},
      {"32-bit stereo, AIFF-C NONE", "NONE", 2, 32, 44100, 200},
      {"16-bit stereo, sowt, several pieces", "sowt", 2, 16, 44100, 524289},
      {"8-bit mono, sowt", "sowt", 1, 8, 11025, 40},
      {"24-bit, in24", "in24", 2, 24, 44100, 30},
      {"16-bit, twos", "twos", 1, 16, 44100, 30},
  };
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.name);
    const TempDir dir;
    const auto source = makeAiff(s);
    writeFile(dir / "in.aif", source.file);
    const fs::path output = dir / "out.wav";

    const ConversionResult result = convertAiffToWav(dir / "in.aif", output, nullptr);
    EXPECT_EQ(result.outputURL, output);
    EXPECT_EQ(result.summary, summaryText(s.sampleSize, s.channels, static_cast<std::uint32_t>(s.rate), std::nullopt,
                                          0, 0, 0, 0));
    EXPECT_TRUE(result.warnings.empty());

    Bytes bytes;
    const WavInfo info = readBack(output, bytes);
    const ByteView view(bytes);
    const int containerBytes = (s.sampleSize + 7) / 8;
    // The extensible header is needed when the sample size doesn't fill its container or there are
    // more than two channels. 20-bit stereo gets it, with 24 container bits and 20 valid bits;
    // 24-bit mono keeps the plain one.
    const bool extensible = s.sampleSize % 8 != 0 || s.channels > 2;
    // The RIFF size leaves out the 8 bytes of its own identifier and size field.
    EXPECT_EQ(view.u32le(4) + 8, bytes.size()) << "RIFF size";
    EXPECT_EQ(chunkIds(bytes), (std::vector<std::string>{"fmt ", "data"}));
    EXPECT_EQ(view.u32le(16), extensible ? 40u : 16u);
    EXPECT_EQ(view.u16le(20), extensible ? 0xFFFE : 1);
    EXPECT_EQ(view.u32le(28), static_cast<std::uint32_t>(s.rate) * static_cast<std::uint32_t>(s.channels * containerBytes))
        << "byte rate";
    EXPECT_EQ(view.u16le(32), s.channels * containerBytes) << "block align";
    EXPECT_EQ(view.u16le(34), 8 * containerBytes) << "container bits";
    if (extensible) {
      EXPECT_EQ(view.u16le(36), 22);
      EXPECT_EQ(view.u16le(38), s.sampleSize) << "valid bits";
      // Bit 2 (value 4) is the front centre speaker, bits 0 and 1 (value 3) are front left and
      // right. With three channels no positions are claimed.
      EXPECT_EQ(view.u32le(40), s.channels == 1 ? 4u : s.channels == 2 ? 3u : 0u) << "channel mask";
      const Bytes pcmGuid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
      EXPECT_EQ(Bytes(bytes.begin() + 44, bytes.begin() + 60), pcmGuid);
    }
    // 12 bytes of RIFF header, 8 + 16 for fmt and 8 for the data header make 44; the extensible
    // fmt chunk is 24 bytes longer.
    EXPECT_EQ(info.dataOffset, extensible ? 68 : 44);
    EXPECT_EQ(info.channels, s.channels);
    EXPECT_EQ(info.sampleRate, static_cast<std::uint32_t>(s.rate));
    EXPECT_EQ(info.bytesPerSample, containerBytes);
    EXPECT_EQ(info.bitsPerSample, s.sampleSize);
    EXPECT_FALSE(info.sampler);
    EXPECT_FALSE(info.instrument);
    EXPECT_TRUE(info.cuePoints.empty());
    // This has to be an ASSERT: std::equal below reads as many bytes as expectedData holds, and
    // with a shorter data chunk it could run past the end of the file's bytes.
    ASSERT_EQ(info.dataLength, static_cast<std::int64_t>(source.expectedData.size()));
    EXPECT_TRUE(std::equal(source.expectedData.begin(), source.expectedData.end(), bytes.begin() + info.dataOffset));
    const bool odd = source.expectedData.size() % 2 == 1;
    // The pad byte is in the file size but not in dataLength. With 3 bytes of 8-bit mono the file
    // has 44 + 3 + 1 = 48 bytes.
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(info.dataOffset) + source.expectedData.size() + (odd ? 1 : 0));
    if (odd) {
      EXPECT_EQ(bytes.back(), 0) << "pad byte";
    }

#ifndef KORVALT_NO_SNDFILE
    // libsndfile, reading both files, sees the same sample values.
    const auto original = test::readWithSndfile(dir / "in.aif");
    const auto converted = test::readWithSndfile(output);
    EXPECT_EQ(converted.format & SF_FORMAT_TYPEMASK, extensible ? SF_FORMAT_WAVEX : SF_FORMAT_WAV);
    EXPECT_EQ(converted.channels, s.channels);
    EXPECT_EQ(converted.sampleRate, static_cast<int>(s.rate));
    EXPECT_EQ(converted.frames, static_cast<sf_count_t>(s.frames));
    EXPECT_EQ(converted.samples, original.samples);
#endif
  }
}

// Markers and INST become smpl loops, cue points and inst, judged by our
// reader and by libsndfile.
TEST(AiffToWav, Metadata) {
  const TempDir dir;
  Bytes samples;
  for (const auto v : test::sampleValues(8000, 16, 2)) test::appendAiffSample(samples, v, 2);
  // The two loops in INST share markers 1 and 2 and differ in mode: forward for the first,
  // alternating for the second. Marker 3 belongs to no loop.
  const Bytes aiff = ChunkFile::aiff()
                         .chunk("COMM", test::commData(1, 8000, 16, test::extended80(44100)))
                         .chunk("MARK", test::markData({{1, 100, "begin"}, {2, 200, "end"}, {3, 500, "hit"}}))
                         .chunk("INST", test::instChunkData(60, 10, 36, 84, 1, 127, -6, 1, 1, 2, 2, 1, 2))
                         .chunk("SSND", test::ssndData(samples))
                         .build();
  writeFile(dir / "in.aif", aiff);
  const ConversionResult result = convertAiffToWav(dir / "in.aif", dir / "out.wav", nullptr);
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_EQ(result.summary, summaryText(16, 1, 44100, 60, 10, 2, 0, 1));

  Bytes bytes;
  const WavInfo info = readBack(dir / "out.wav", bytes);
  EXPECT_EQ(chunkIds(bytes), (std::vector<std::string>{"fmt ", "data", "cue ", "smpl", "inst"}));
  EXPECT_EQ(ByteView(bytes).u32le(4) + 8, bytes.size());
  EXPECT_EQ(info.dataLength, 16000);
  ASSERT_TRUE(info.sampler);
  // A detune of 10 cents moves the unity note to 60 - 0.10 = 59.90. smpl can only add a fraction
  // to a whole note, so it holds note 59 and 0.9 × 2^32 = 3865470566. The inst chunk further down
  // has a signed detune and keeps 60 and 10.
  EXPECT_EQ(info.sampler->midiUnityNote, 59u);
  EXPECT_EQ(info.sampler->midiPitchFraction, 3865470566u);
  // The end marker stands at 200, behind the last looped frame, while smpl names the last frame
  // that is played, so the end becomes 199.
  const std::vector<SampleLoop> loops = {{0, 0, 100, 199, 0}, {1, 1, 100, 199, 0}};
  EXPECT_EQ(info.sampler->loops, loops);
  ASSERT_TRUE(info.instrument);
  EXPECT_EQ(*info.instrument, (InstrumentChunk{60, 10, -6, 36, 84, 1, 127}));
  // Markers used by a loop don't come back as cue points, which leaves just the marker at 500.
  EXPECT_EQ(info.cuePoints, (std::vector<CuePoint>{{1, 500}}));

#ifndef KORVALT_NO_SNDFILE
  const auto converted = test::readWithSndfile(dir / "out.wav");
  EXPECT_EQ(converted.samples, test::readWithSndfile(dir / "in.aif").samples);
  ASSERT_TRUE(converted.instrument);
  const SF_INSTRUMENT& instrument = *converted.instrument;
  EXPECT_EQ(instrument.basenote, 59);  // the smpl unity note
  ASSERT_EQ(instrument.loop_count, 2);
  EXPECT_EQ(instrument.loops[0].mode, SF_LOOP_FORWARD);
  EXPECT_EQ(instrument.loops[0].start, 100u);
  EXPECT_EQ(instrument.loops[1].mode, SF_LOOP_ALTERNATING);
  EXPECT_EQ(instrument.loops[1].start, 100u);
  EXPECT_EQ(instrument.loops[0].end, instrument.loops[1].end);
  ASSERT_EQ(converted.cues.size(), 1u);
  EXPECT_EQ(converted.cues[0].sample_offset, 500u);
#endif
}

// The converter's own warnings come first, in the order their causes are met.
TEST(AiffToWav, WarningsAndFrameCounts) {
  // framesWritten is the smaller of the declared frames and the whole frames present. The
  // exception is a streamed file that declares 0 frames, where the data alone decides. In 1201
  // bytes of 16-bit mono there are 600 frames, and the odd byte is dropped.
  struct Case {
    const char* name;
    double rate;
    std::uint32_t declaredFrames;
    std::size_t sampleBytes;  // 16-bit mono
    bool loudInst;            // an INST chunk with a gain WAV cannot hold
    std::int64_t framesWritten;
    std::vector<std::string> warnings;
    bool streamed = false;  // FORM and SSND sizes 0, as a writer on a pipe leaves them
  };
  const std::string unset = "The SSND chunk's size was not set; the samples up to the end of the file were used.";
  // A rate less than a thousandth from a whole number is rounded without a warning. 22050.5 is
  // announced and goes up to 22051, as halves round away from zero.
  const std::vector<Case> cases = {
      {"whole rate", 44100.0, 100, 200, false, 100, {}},
      {"rate within a thousandth", 44100.0005, 100, 200, false, 100, {}},
      {"half rate rounded up", 22050.5, 100, 200, false, 100,
       {"Sample rate of 22050.5 Hz rounded to 22051 Hz (WAV only supports whole numbers)."}},
      {"rate rounded down", 8000.4, 100, 200, false, 100,
       {"Sample rate of 8000.4 Hz rounded to 8000 Hz (WAV only supports whole numbers)."}},
      {"more data than declared", 44100.0, 100, 400, false, 100, {}},
      {"less data than declared", 44100.0, 1000, 1201, false, 600,
       {"The SSND chunk contains less data than declared – 600 instead of 1000 frames used."}},
      {"no sound data", 44100.0, 100, 0, false, 0,
       {"The SSND chunk contains less data than declared – 0 instead of 100 frames used."}},
      {"all three in order", 22050.5, 1000, 1201, true, 600,
       {"The SSND chunk contains less data than declared – 600 instead of 1000 frames used.",
        "Sample rate of 22050.5 Hz rounded to 22051 Hz (WAV only supports whole numbers).",
        "A gain of 200 dB does not fit into the WAV inst chunk – clamped."}},
      {"streamed, no frame count", 44100.0, 0, 201, false, 100, {unset}, true},
      {"streamed, a smaller frame count stays", 44100.0, 60, 200, false, 60, {unset}, true},
      {"streamed, a larger frame count", 44100.0, 150, 200, false, 100,
       {unset, "The SSND chunk contains less data than declared – 100 instead of 150 frames used."}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    ChunkFile aiff = ChunkFile::aiff();
    aiff.chunk("COMM", test::commData(1, c.declaredFrames, 16, extended80Of(c.rate)));
    if (c.loudInst) aiff.chunk("INST", test::instChunkData(60, 0, 0, 127, 1, 127, 200));
    const Bytes ssnd = test::ssndData(Bytes(c.sampleBytes, 0x22));
    if (c.streamed) {
      // With no size to go by, the samples reach to the end of the file, so SSND has to be the
      // last chunk and INST is added before it.
      aiff.containerSize(0).chunk("SSND", ssnd, 0, false);
    } else {
      aiff.chunk("SSND", ssnd);
    }
    writeFile(dir / "in.aif", aiff.build());

    std::vector<double> calls;
    const auto result = convertAiffToWav(dir / "in.aif", dir / "out.wav", [&](double f) { calls.push_back(f); });
    EXPECT_EQ(result.warnings, c.warnings);
    // A short file reports progress once, as complete, and that includes the case in which no
    // frame is written.
    EXPECT_EQ(calls, std::vector<double>{1.0});
    Bytes bytes;
    const WavInfo info = readBack(dir / "out.wav", bytes);
    EXPECT_EQ(info.dataLength, 2 * c.framesWritten);
    EXPECT_EQ(info.sampleRate, static_cast<std::uint32_t>(std::round(c.rate)));
    EXPECT_EQ(ByteView(bytes).u32le(4) + 8, bytes.size());
  }
}

// The last COMM, SSND, MARK and INST chunk is read; an earlier one is named
// in a warning. An SSND chunk too short for its header is not used at all.
TEST(AiffToWav, ASecondCommonSoundMarkerOrInstrumentChunkIsNamed) {
  const TempDir dir;
  // The two sets differ in channels, rate, length, note and loop points, so a result mixed from
  // both would show. The 4-byte SSND comes last of all, yet the 200-byte one before it must be
  // used, and it adds no second SSND warning.
  const Bytes aiff = ChunkFile::aiff()
                         .chunk("COMM", test::commData(2, 10, 16, extended80Of(48000)))
                         .chunk("MARK", test::markData({{1, 5, "a"}, {2, 8, "b"}}))
                         .chunk("INST", test::instChunkData(72, 0, 0, 127, 1, 127, 0, 1, 1, 2))
                         .chunk("SSND", test::ssndData(Bytes(40, 0x33)))
                         .chunk("COMM", test::commData(1, 100, 16, extended80Of(44100)))
                         .chunk("MARK", test::markData({{1, 10, "a"}, {2, 60, "b"}}))
                         .chunk("INST", test::instChunkData(60, 0, 0, 127, 1, 127, 0, 1, 1, 2))
                         .chunk("SSND", test::ssndData(Bytes(200, 0x22)))
                         .chunk("SSND", Bytes(4, 0))
                         .build();
  writeFile(dir / "in.aif", aiff);
  const std::vector<std::string> warnings = {"More than one COMM chunk: only the last one was used.",
                                             "More than one MARK chunk: only the last one was used.",
                                             "More than one INST chunk: only the last one was used.",
                                             "More than one SSND chunk: only the last one was used."};
  const ConversionResult result = convertAiffToWav(dir / "in.aif", dir / "out.wav", nullptr);
  EXPECT_EQ(result.warnings, warnings);
  // The preview has to give the same warnings in the same order as a real conversion.
  EXPECT_EQ(previewAiffToWav(MappedFile(dir / "in.aif"), {}).warnings, warnings);

  Bytes bytes;
  const WavInfo info = readBack(dir / "out.wav", bytes);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.sampleRate, 44100u);
  EXPECT_EQ(info.dataLength, 200);
  ASSERT_TRUE(info.sampler);
  EXPECT_EQ(info.sampler->midiUnityNote, 60u);
  ASSERT_EQ(info.sampler->loops.size(), 1u);
  // Markers of the last MARK chunk, at 10 and 60; the end is again one less, 59.
  EXPECT_EQ(info.sampler->loops[0].start, 10u);
  EXPECT_EQ(info.sampler->loops[0].end, 59u);
}

TEST(AiffToWav, ProgressOncePerPiece) {
  const TempDir dir;
  // 16-bit stereo: 524288 frames per piece of 2 MiB, 1200000 frames in 3 pieces.
  const Bytes aiff = ChunkFile::aiff()
                         .chunk("COMM", test::commData(2, 1200000, 16, test::extended80(44100)))
                         .chunk("SSND", test::ssndData(Bytes(4800000, 0x01)))
                         .build();
  writeFile(dir / "in.aif", aiff);
  std::vector<double> calls;
  convertAiffToWav(dir / "in.aif", dir / "out.wav", [&](double f) { calls.push_back(f); });
  // The fractions add up over the pieces: the last one holds the remaining 151424 frames and ends
  // at exactly 1.0. Comparing doubles for equality works because the expected values come from the
  // same divisions.
  EXPECT_EQ(calls, (std::vector<double>{524288.0 / 1200000.0, 1048576.0 / 1200000.0, 1.0}));
  EXPECT_EQ(fs::file_size(dir / "out.wav"), 44u + 4800000u);
}

// An AIFF file of 16-bit stereo frames whose SSND chunk holds soundBytes that
// cost no disk space.
void sparseAiff(const fs::path& p, std::uint32_t frames, std::uint64_t soundBytes) {
  // The declared size covers the 8 bytes of offset and block size in front of the samples. The sum
  // must fit into 32 bits, so soundBytes can be at most 2^32 - 9.
  const Bytes header = ChunkFile::aiff()
                           .chunk("COMM", test::commData(2, frames, 16, test::extended80(44100)))
                           .chunk("SSND", test::ssndData({}), static_cast<std::uint32_t>(8 + soundBytes), false)
                           .build();
  // Just the header is written; the file is then as long as if the samples followed it.
  test::writeSparseFile(p, header.size() + soundBytes, {{0, header}});
}

// Rejected sources change nothing: no folder is made, an existing output stays.
TEST(AiffToWav, RejectedSourceLeavesDiskUnchanged) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*make)(const fs::path&);  // nothing written: a missing source
    std::optional<ConversionError> error;  // else a system error with errnoValue
    int errnoValue;
  };
  // The last row sits right on the limit: 4294967260 bytes of samples plus the 36 bytes the RIFF
  // size counts besides them make 2^32, one more than the field can hold. Its declared frame count
  // is larger still, so the data decides the length.
  const std::vector<Case> cases = {
      {"not an AIFF file", [](const fs::path& p) { writeFile(p, std::string("RIFF....WAVE")); },
       ConversionError(ConversionError::Code::notAIFF), 0},
      {"no SSND chunk",
       [](const fs::path& p) {
         writeFile(p, ChunkFile::aiff().chunk("COMM", test::commData(1, 0, 16, test::extended80(44100))).build());
       },
       ConversionError(ConversionError::Code::missingSound), 0},
      {"missing source", [](const fs::path&) {}, std::nullopt, ENOENT},
      {"frame too large for block align",
       [](const fs::path& p) {
         // 16384 channels of 4 bytes make a frame of 65536 bytes, one more than the 16-bit block
         // align field can hold.
         writeFile(p, ChunkFile::aiff()
                          .chunk("COMM", test::commData(16384, 1, 32, test::extended80(44100)))
                          .chunk("SSND", test::ssndData(Bytes(65536, 0)))
                          .build());
       },
       ConversionError::unsupported("16384 channels"), 0},
      // 1073741815 frames of 4 bytes: the RIFF size would be exactly 2^32.
      {"RIFF too large", [](const fs::path& p) { sparseAiff(p, 0xFFFFFFFF, 4294967260); },
       ConversionError(ConversionError::Code::tooLarge), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    c.make(dir / "in.aif");
    // The converter itself is passed in, so the helper can run it and compare the folder before
    // and after.
    test::expectRejectedWithoutChange(convertAiffToWav, dir, dir / "in.aif", "out.wav", c.error, c.errnoValue);
  }
}

}  // namespace
}  // namespace korvalt
