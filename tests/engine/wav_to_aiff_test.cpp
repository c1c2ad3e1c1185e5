/*
 * Converts WAV files built in memory to AIFF and judges the output three ways: by the project's
 * own AIFF reader, by raw bytes, and by libsndfile unless KORVALT_NO_SNDFILE is defined. The
 * expected sample bytes are made together with the source from the same values, so the converter's
 * output is compared with an independent result. The tests work in temporary folders and follow
 * one path: write the source, convert, check summary and warnings, read the output back. Sources
 * of many megabytes or gigabytes are sparse files with a declared data size, since their sample
 * values play no part in those checks.
 */
#include "engine/wav_to_aiff.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/aiff_format.h"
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

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;
using test::readFile;
using test::TempDir;
using test::writeFile;

// containerBytes is what a sample occupies in the WAV file, validBits what it means. The AIFF
// sample is as wide as validBits rounded up to whole bytes, so the two files can differ in size:
// 24 bits in 4 bytes become 3 bytes per sample.
struct WavShape {
  const char* name;
  int channels;
  int containerBytes;
  int validBits;
  bool extensible;
  std::uint32_t rate;
  std::size_t frames;
  bool sndfileReads;  // libsndfile opens source and output of this shape
};

// Both members come from one run of makeWav over the same sample values, so they agree only for
// the shape they were made with.
struct WavSource {
  Bytes file;
  Bytes expectedSound;  // the SSND sample bytes the output must hold
};

// Builds the source and, in the same loop, the bytes its conversion must yield. A sample is
// narrowed by dropping whole low bytes: 24 bits in 4 bytes give outBytes 3 and a shift of 8, 8
// bits in 2 bytes give outBytes 1 and a shift of 8. For 12 bits in 2 bytes outBytes is 2 and
// nothing is shifted.
WavSource makeWav(const WavShape& s) {
  const auto values = test::sampleValues(s.frames * static_cast<std::size_t>(s.channels), s.validBits, s.containerBytes);
  const int outBytes = (s.validBits + 7) / 8;
  WavSource source;
  Bytes data;
  for (const auto v : values) {
    test::appendWavSample(data, v, s.containerBytes);
    test::appendAiffSample(source.expectedSound, v >> (8 * (s.containerBytes - outBytes)), outBytes);
  }
  const auto channels = static_cast<std::uint16_t>(s.channels);
  const auto containerBits = static_cast<std::uint16_t>(8 * s.containerBytes);
  // The extensible form states container and valid bits separately. The plain form has only the
  // valid bits, so the container width shows in the frame size alone: 12-bit mono is passed with a
  // frame of 1 * 2 bytes.
  const Bytes fmt = s.extensible ? test::fmtExtensible(channels, s.rate, containerBits, static_cast<std::uint16_t>(s.validBits))
                                 : test::fmtPcm(channels, s.rate, static_cast<std::uint16_t>(s.validBits),
                                                static_cast<std::uint16_t>(s.channels * s.containerBytes));
  source.file = ChunkFile::wav().chunk("fmt ", fmt).chunk("data", data).build();
  return source;
}

// Fills the caller's buffer as well as returning the parsed info, because the offsets in AiffInfo
// are used afterwards to look into those same bytes.
AiffInfo readBack(const fs::path& path, Bytes& bytes) {
  bytes = readFile(path);
  return readAiff(ByteView(bytes));
}

TEST(WavToAiff, SampleFormats) {
  // The rows are chosen for their edges. Five mono 8-bit frames give an odd sound size. 262145
  // frames of 8 bytes are one frame more than 2 MiB, which forces a second piece. 32767 is the
  // largest channel count a signed 16-bit COMM field can hold, and that row leaves libsndfile out.
  const std::vector<WavShape> shapes = {
      {"8-bit mono, odd sound size", 1, 1, 8, false, 22050, 5, true},
      {"16-bit stereo", 2, 2, 16, false, 44100, 1000, true},
      {"24 bits in 32, two pieces", 2, 4, 24, true, 44100, 262145, true},
      {"24-bit stereo", 2, 3, 24, false, 48000, 777, true},
      {"32-bit mono", 1, 4, 32, false, 96000, 100, true},
      {"12 bits in 16", 1, 2, 12, false, 8000, 50, true},
      {"20 bits in 24, six channels", 6, 3, 20, true, 88200, 64, true},
      {"8 bits in 16, extensible", 1, 2, 8, true, 11025, 10, true},
      {"32767 channels, the most COMM holds; two pieces", 32767, 2, 16, false, 1, 17, false},
  };
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.name);
    const TempDir dir;
    const auto source = makeWav(s);
    writeFile(dir / "in.wav", source.file);
    const fs::path output = dir / "out.aif";

    const ConversionResult result = convertWavToAiff(dir / "in.wav", output, nullptr);
    EXPECT_EQ(result.outputURL, output);
    EXPECT_EQ(result.summary, summaryText(s.validBits, s.channels, s.rate, std::nullopt, 0, 0, 0, 0));
    EXPECT_TRUE(result.warnings.empty());

    Bytes bytes;
    const AiffInfo info = readBack(output, bytes);
    EXPECT_EQ(ByteView(bytes).fourCC(8), "AIFF");
    // The size field of FORM does not count its own id and size, hence the 8 bytes added before
    // comparing with the whole file.
    EXPECT_EQ(ByteView(bytes).u32be(4) + 8, bytes.size()) << "FORM size";
    EXPECT_EQ(info.channels, s.channels);
    EXPECT_EQ(info.sampleFrames, static_cast<std::int64_t>(s.frames));
    EXPECT_EQ(info.sampleSize, s.validBits);
    EXPECT_EQ(info.sampleRate, static_cast<double>(s.rate));
    EXPECT_FALSE(info.littleEndian);
    EXPECT_TRUE(info.markers.empty());
    EXPECT_FALSE(info.instrument);
    // COMM then SSND, nothing else: samples start right after the SSND header.
    EXPECT_EQ(info.soundDataOffset, 12 + 26 + 16);
    // Fatal on a mismatch, since the comparison below relies on the output holding as many sound
    // bytes as expected.
    ASSERT_EQ(info.soundDataLength, static_cast<std::int64_t>(source.expectedSound.size()));
    EXPECT_TRUE(std::equal(source.expectedSound.begin(), source.expectedSound.end(),
                           bytes.begin() + info.soundDataOffset));
    // The pad byte lies in the file but not in the SSND sound length. The 8-bit mono row has 54 +
    // 5 + 1 = 60 bytes while soundDataLength stays 5.
    const bool odd = source.expectedSound.size() % 2 == 1;
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(info.soundDataOffset) + source.expectedSound.size() + (odd ? 1 : 0));
    if (odd) {
      EXPECT_EQ(bytes.back(), 0) << "pad byte";
    }

#ifndef KORVALT_NO_SNDFILE
    // Here libsndfile reads source and output alike, so equal samples show that the sound survived
    // without relying on the project's reader or on makeWav.
    if (s.sndfileReads) {
      const auto original = test::readWithSndfile(dir / "in.wav");
      const auto converted = test::readWithSndfile(output);
      EXPECT_EQ(converted.format & SF_FORMAT_TYPEMASK, SF_FORMAT_AIFF);
      EXPECT_EQ(converted.channels, s.channels);
      EXPECT_EQ(converted.sampleRate, static_cast<int>(s.rate));
      EXPECT_EQ(converted.frames, static_cast<sf_count_t>(s.frames));
      EXPECT_EQ(converted.samples, original.samples);
    }
#endif
  }
}

// The example of a 16-bit stereo file of 1000 frames, byte by byte.
TEST(WavToAiff, HeaderBytes) {
  const TempDir dir;
  const auto source = makeWav({"", 2, 2, 16, false, 44100, 1000, true});
  writeFile(dir / "in.wav", source.file);
  convertWavToAiff(dir / "in.wav", dir / "out.aif", nullptr);
  const Bytes bytes = readFile(dir / "out.aif");
  // 1000 frames of 4 bytes after 54 bytes of headers.
  ASSERT_EQ(bytes.size(), 4054u);
  // The sizes follow from the 4054 bytes: FORM holds 4054 - 8 = 4046 (0x0FCE), SSND 4000 + 8 =
  // 4008 (0x0FA8), the 8 being its offset and block size fields. COMM holds 18 bytes: 2 channels,
  // 1000 frames (0x03E8), 16 bits, and the rate as an 80-bit float. Its exponent 0x400E is 16383 +
  // 15, and the mantissa starts with 0xAC44, which is 44100.
  const Bytes expected = {'F', 'O', 'R', 'M', 0x00, 0x00, 0x0F, 0xCE, 'A', 'I', 'F', 'F',
                          'C', 'O', 'M', 'M', 0x00, 0x00, 0x00, 0x12, 0x00, 0x02, 0x00, 0x00, 0x03, 0xE8, 0x00, 0x10,
                          0x40, 0x0E, 0xAC, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                          'S', 'S', 'N', 'D', 0x00, 0x00, 0x0F, 0xA8, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 54), expected);
}

// Loops, cue points and instrument data reach the AIFF file as markers and
// INST, judged by our reader and by libsndfile.
TEST(WavToAiff, Metadata) {
  const TempDir dir;
  const auto values = test::sampleValues(8000, 16, 2);
  Bytes data;
  for (const auto v : values) test::appendWavSample(data, v, 2);
  // The source has 8000 frames. Cue 8 stands at 1000, exactly where loop 1 starts, and cue 9 at
  // 9000, past the end; neither turns up among the markers below, and no warning is expected for
  // them.
  const Bytes wav = ChunkFile::wav()
                        .chunk("fmt ", test::fmtPcm(1, 48000, 16))
                        .chunk("cue ", test::cueData({{7, 500}, {8, 1000}, {9, 9000}}))
                        .chunk("data", data)
                        .chunk("smpl", test::smplData(60, 0, {{0, 0, 1000, 1999, 0, 0}, {1, 1, 3000, 3999, 0, 0}}))
                        .chunk("inst", test::instData(60, -10, -6, 36, 84, 1, 127))
                        .build();
  writeFile(dir / "in.wav", wav);
  const ConversionResult result = convertWavToAiff(dir / "in.wav", dir / "out.aif", nullptr);
  EXPECT_TRUE(result.warnings.empty());
  // The 2 counts the loops; the 5 equals the number of markers written, four of which bound the
  // loops.
  EXPECT_EQ(result.summary, summaryText(16, 1, 48000, 60, -10, 2, 5, 0));

  Bytes bytes;
  const AiffInfo info = readBack(dir / "out.aif", bytes);
  // A smpl loop names its last frame, an AIFF end marker stands after it, so the ends 1999 and
  // 3999 become 2000 and 4000. Loop markers come first and take the ids 1 to 4, which the
  // instrument refers to; the remaining cue gets 5.
  const std::vector<AiffMarker> markers = {{1, 1000, "Loop 1 Start"}, {2, 2000, "Loop 1 End"},
                                           {3, 3000, "Loop 2 Start"}, {4, 4000, "Loop 2 End"},
                                           {5, 500, "Cue 7"}};
  EXPECT_EQ(info.markers, markers);
  ASSERT_TRUE(info.instrument);
  // The last two groups are the loops as play mode, start marker id and end marker id: {1, 1, 2}
  // is a forward loop between markers 1 and 2, {2, 3, 4} a forward/backward one between markers 3
  // and 4.
  EXPECT_EQ(*info.instrument, (AiffInstrument{60, -10, 36, 84, 1, 127, -6, {1, 1, 2}, {2, 3, 4}}));
  EXPECT_EQ(info.soundDataLength, 16000);

#ifndef KORVALT_NO_SNDFILE
  const auto converted = test::readWithSndfile(dir / "out.aif");
  EXPECT_EQ(converted.samples, test::readWithSndfile(dir / "in.wav").samples);
  ASSERT_TRUE(converted.instrument);
  const SF_INSTRUMENT& instrument = *converted.instrument;
  EXPECT_EQ(instrument.basenote, 60);
  EXPECT_EQ(instrument.detune, -10);
  EXPECT_EQ(instrument.key_lo, 36);
  EXPECT_EQ(instrument.key_hi, 84);
  EXPECT_EQ(instrument.gain, -6);
  // Stops the test here if a loop is missing, before the entries of the loop array are judged.
  ASSERT_EQ(instrument.loop_count, 2);
  EXPECT_EQ(instrument.loops[0].mode, SF_LOOP_FORWARD);
  EXPECT_EQ(instrument.loops[0].start, 1000u);
  EXPECT_EQ(instrument.loops[0].end, 2000u);
  // libsndfile has no name for the forward/backward play mode: only the
  // positions of the second loop are its to judge.
  EXPECT_EQ(instrument.loops[1].start, 3000u);
  EXPECT_EQ(instrument.loops[1].end, 4000u);
  // It lists the markers no loop uses as cue points.
  ASSERT_EQ(converted.cues.size(), 1u);
  EXPECT_EQ(converted.cues[0].sample_offset, 500u);
  EXPECT_STREQ(converted.cues[0].name, "Cue 7");
#endif
}

// The last smpl, inst and cue chunk is read; an earlier one is named in a
// warning of the conversion and of its preview.
TEST(WavToAiff, ASecondSamplerInstrumentOrCueChunkIsNamed) {
  const TempDir dir;
  // The earlier chunks differ from the last ones so that using the wrong one would show: the first
  // smpl has note 72 and a backward loop at 100, the first cue chunk a point at 50. The data holds
  // 1000 frames, so every position here lies within the sound.
  const Bytes wav = ChunkFile::wav()
                        .chunk("fmt ", test::fmtPcm(1, 44100, 16))
                        .chunk("smpl", test::smplData(72, 0, {{0, 2, 100, 199, 0, 0}}))
                        .chunk("cue ", test::cueData({{1, 50}}))
                        .chunk("data", Bytes(2000, 0x11))
                        .chunk("smpl", test::smplData(60, 0, {{0, 0, 300, 399, 0, 0}}))
                        .chunk("inst", test::instData(60, 0, 0, 0, 127, 1, 127))
                        .chunk("cue ", test::cueData({{1, 700}}))
                        .chunk("inst", test::instData(60, 0, 0, 0, 127, 1, 127))
                        .chunk("smpl", test::smplData(60, 0, {{0, 0, 300, 399, 0, 0}}))
                        .build();
  writeFile(dir / "in.wav", wav);
  // One warning per kind of chunk, even though smpl occurs three times. The order matches that in
  // which the kinds first repeat in the file: smpl, cue, inst. A warning about a backward loop
  // would mean that the first smpl was used.
  const std::vector<std::string> warnings = {"More than one smpl chunk: only the last one was used.",
                                             "More than one cue chunk: only the last one was used.",
                                             "More than one inst chunk: only the last one was used."};
  const ConversionResult result = convertWavToAiff(dir / "in.wav", dir / "out.aif", nullptr);
  EXPECT_EQ(result.warnings, warnings);
  // The preview takes just the mapped source and options, no output path, and must announce the
  // same warnings as the conversion.
  EXPECT_EQ(previewWavToAiff(MappedFile(dir / "in.wav"), {}).warnings, warnings);

  Bytes bytes;
  const AiffInfo info = readBack(dir / "out.aif", bytes);
  // The loop end 399 becomes the marker position 400, and the cue at 700 comes from the last cue
  // chunk.
  EXPECT_EQ(info.markers, (std::vector<AiffMarker>{{1, 300, "Loop 1 Start"}, {2, 400, "Loop 1 End"}, {3, 700, "Cue 1"}}));
#ifndef KORVALT_NO_SNDFILE
  const auto converted = test::readWithSndfile(dir / "out.aif");
  ASSERT_TRUE(converted.instrument);
  EXPECT_EQ(converted.instrument->basenote, 60);
  ASSERT_EQ(converted.instrument->loop_count, 1);
  EXPECT_EQ(converted.instrument->loops[0].mode, SF_LOOP_FORWARD);
  EXPECT_EQ(converted.instrument->loops[0].start, 300u);
  EXPECT_EQ(converted.instrument->loops[0].end, 400u);
#endif
}

TEST(WavToAiff, FrameRemainderAndEmptyData) {
  struct Case {
    const char* name;
    Bytes data;
    std::int64_t frames;
    std::vector<std::string> warnings;
    std::vector<double> progress;
  };
  // 1001 bytes make 500 frames of 2 bytes with one byte left over. The loop from 600 to 700 lies
  // past the end in both cases, so it is skipped with a warning that repeats the numbers of the
  // smpl chunk. Without any frames, progress is still reported once, as 1.0.
  const std::vector<Case> cases = {
      {"1001 bytes of 16-bit mono", Bytes(1001, 0x11), 500,
       {"Incomplete last frame discarded.", "Loop 1 is invalid (start 600, end 700) – skipped."}, {1.0}},
      {"no data", {}, 0, {"Loop 1 is invalid (start 600, end 700) – skipped."}, {1.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    writeFile(dir / "in.wav", ChunkFile::wav()
                                  .chunk("fmt ", test::fmtPcm(1, 44100, 16))
                                  .chunk("data", c.data)
                                  .chunk("smpl", test::smplData(60, 0, {{0, 0, 600, 700, 0, 0}}))
                                  .build());
    std::vector<double> calls;
    const auto result = convertWavToAiff(dir / "in.wav", dir / "out.aif", [&](double f) { calls.push_back(f); });
    EXPECT_EQ(result.warnings, c.warnings);
    EXPECT_EQ(calls, c.progress);
    Bytes bytes;
    const AiffInfo info = readBack(dir / "out.aif", bytes);
    EXPECT_EQ(info.sampleFrames, c.frames);
    // The left-over byte must not reach the output: 500 frames give 1000 sound bytes, not 1001.
    EXPECT_EQ(info.soundDataLength, 2 * c.frames);
    EXPECT_EQ(ByteView(bytes).u32be(4) + 8, bytes.size());
  }
}

// 3 million 16-bit stereo frames: 524288 frames per piece, 6 pieces.
TEST(WavToAiff, ProgressOncePerPiece) {
  const TempDir dir;
  const std::uint64_t dataBytes = 3000000ULL * 4;
  // The data chunk declares 12000000 bytes but brings none; the sparse file supplies them by its
  // length alone.
  const Bytes header = ChunkFile::wav()
                           .chunk("fmt ", test::fmtPcm(2, 44100, 16))
                           .chunk("data", {}, static_cast<std::uint32_t>(dataBytes), false)
                           .build();
  test::writeSparseFile(dir / "in.wav", header.size() + dataBytes, {{0, header}});
  std::vector<double> calls;
  convertWavToAiff(dir / "in.wav", dir / "out.aif", [&](double f) { calls.push_back(f); });
  // Five full pieces cover 2621440 frames and the sixth the remaining 378560. The check is fatal
  // because calls[0] and calls.back() need a filled vector.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_DOUBLE_EQ(calls[0], 524288.0 / 3000000.0);
  EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
  EXPECT_EQ(calls.back(), 1.0);
  EXPECT_EQ(fs::file_size(dir / "out.aif"), 54 + dataBytes);
}

// A 16-bit mono WAV file with a data chunk of dataBytes that costs no disk
// space, followed by the bytes of after.
void sparseWav(const fs::path& p, std::uint64_t dataBytes, const Bytes& after) {
  const Bytes header = ChunkFile::wav()
                           .chunk("fmt ", test::fmtPcm(1, 44100, 16))
                           .chunk("data", {}, static_cast<std::uint32_t>(dataBytes), false)
                           .build();
  // An odd data size is followed by a pad byte, so that the chunks in after start at an even
  // offset, where a RIFF reader looks for them.
  const std::uint64_t end = header.size() + dataBytes + (dataBytes & 1);
  test::writeSparseFile(p, end + after.size(), {{0, header}, {end, after}});
}

// Rejected sources change nothing: no folder is made, an existing output stays.
TEST(WavToAiff, RejectedSourceLeavesDiskUnchanged) {
  struct Case {
    const char* name;
    // Writes the source at the path; nothing written means a missing source.
    void (*make)(const fs::path&);
    std::optional<ConversionError> error;  // else a system error with errnoValue
    int errnoValue;
  };
  // Since make is a plain function pointer, the lambdas capture nothing and spell out their own
  // sizes.
  const std::vector<Case> cases = {
      {"not a RIFF file", [](const fs::path& p) { writeFile(p, std::string("FORM....AIFF")); },
       ConversionError(ConversionError::Code::notRIFF), 0},
      {"no data chunk",
       [](const fs::path& p) { writeFile(p, ChunkFile::wav().chunk("fmt ", test::fmtPcm(1, 44100, 16)).build()); },
       ConversionError(ConversionError::Code::missingData), 0},
      {"empty file", [](const fs::path& p) { writeFile(p, Bytes{}); }, ConversionError(ConversionError::Code::notRIFF), 0},
      {"missing source", [](const fs::path&) {}, std::nullopt, ENOENT},
      {"source is a folder", [](const fs::path& p) { fs::create_directory(p); }, std::nullopt, EISDIR},
      {"more channels than COMM holds",
       [](const fs::path& p) {
         // One whole frame of 40000 one-byte samples: the WAV field can hold that channel count,
         // COMM ends at 32767.
         writeFile(p, ChunkFile::wav().chunk("fmt ", test::fmtPcm(40000, 8000, 8)).chunk("data", Bytes(40000, 0x80)).build());
       },
       ConversionError::unsupported("40000 channels"), 0},
      // 2147483132 frames: SSND size 4294966272, two bytes over its limit.
      {"SSND too large", [](const fs::path& p) { sparseWav(p, 4294966264, {}); },
       ConversionError(ConversionError::Code::tooLarge), 0},
      // SSND exactly at its limit, but the markers push FORM past 4 GiB.
      {"FORM too large",
       [](const fs::path& p) {
         // The sound size 4294966262 + 8 gives an SSND size of 4294966270. With the form type,
         // COMM and the SSND header, FORM then comes to 4294966308, only 987 below the largest
         // 32-bit value. A hundred cues at different frames need more than that as named markers.
         std::vector<std::pair<std::uint32_t, std::uint32_t>> cues;
         for (std::uint32_t i = 0; i < 100; ++i) cues.push_back({i, i});
         const Bytes cue = ChunkFile::wav().chunk("cue ", test::cueData(cues)).build();
         // Skips the 12 bytes of RIFF id, size and WAVE type, which leaves the bare cue chunk to
         // stand after the samples.
         sparseWav(p, 4294966262, Bytes(cue.begin() + 12, cue.end()));
       },
       ConversionError(ConversionError::Code::tooLarge), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    c.make(dir / "in.wav");
    // The converter is handed over as a function rather than called here, with either the expected
    // ConversionError or the errno value to go by.
    test::expectRejectedWithoutChange(convertWavToAiff, dir, dir / "in.wav", "out.aif", c.error, c.errnoValue);
  }
}

}  // namespace
}  // namespace korvalt
