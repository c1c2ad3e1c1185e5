/*
 * Checks what describeFile reports about a sound file, both against literal values and against
 * what converting the same file gives. Small WAV, AIFF and AIFF-C files are built chunk by chunk
 * in memory, written to a temporary directory and read back from there. Warnings and refusals are
 * mostly not spelled out: a test runs the real converter on the same file and expects the
 * description to carry the same text, so a wording may change as long as both sides change
 * together. The cases run from complete files through ambiguous ones to files that cannot be read,
 * are refused by default, or are read but not convertible.
 */
#include "batch/file_description.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/aiff_to_wav.h"
#include "tests/support/chunk_builder.h"
#include "engine/conversion_error.h"
#include "engine/conversion_job.h"
#include "tests/support/temp_dir.h"
#include "engine/wav_format.h"
#include "engine/wav_to_aiff.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;

// 16-bit stereo, 100 frames and half a frame more.
Bytes describedWav() {
  // A stereo 16-bit frame takes 4 bytes, so 402 bytes hold 100 frames and 2 bytes over. The loops
  // carry the ids 1 to 4, and cue points 1 and 2 share an id with a loop while 5 and 6 stand
  // alone. Both smpl and inst give a root key, 60 and 61, and a tuning, so that the test shows
  // which of the two wins.
  return ChunkFile::wav()
      .chunk("fmt ", test::fmtPcm(2, 44100, 16))
      .chunk("data", Bytes(402, 0x11))
      .chunk("smpl", test::smplData(60, 0x80000000U,
                                    {{1, 0, 10, 49, 0, 0}, {2, 1, 20, 29, 0, 3}, {3, 2, 5, 9, 0, 0}, {4, 7, 0, 99, 0, 0}}))
      .chunk("cue ", test::cueData({{1, 10}, {2, 20}, {5, 70}, {6, 80}}))
      .chunk("LIST", test::listData("adtl", {{"labl", test::cueTextData(5, "Intro")},
                                             {"ltxt", test::ltxtData(6, 10, "Verse")}}))
      .chunk("inst", test::instData(61, -3, -6, 10, 100, 5, 120))
      .chunk("LIST", test::listData("INFO", {{"INAM", test::zeroText("Pad")},
                                             {"IART", test::zeroText("Me")},
                                             {"ICMT", test::zeroText("two\nlines")}}))
      .chunk("bext", Bytes(10, 0))
      .build();
}

// AIFF-C, little-endian 16-bit mono, a sustain
// and a release loop between named markers, texts and a comment.
Bytes describedAiff() {
  // Marker 2 at frame 40 both ends the sustain loop and starts the release loop. Marker 3 has an
  // empty name, and the 200 bytes of sound are the 100 frames of 2 bytes that COMM states.
  return ChunkFile::aifc()
      .chunk("COMM", test::commData(1, 100, 16, test::extended80(22050), "sowt", ""))
      .chunk("MARK", test::markData({{1, 5, "start"}, {2, 40, "end"}, {3, 60, ""}}))
      .chunk("INST", test::instChunkData(64, 5, 0, 127, 1, 127, -3, 1, 1, 2, 2, 2, 3))
      .chunk("NAME", test::textData("Title"))
      .chunk("ANNO", test::textData("a"))
      .chunk("COMT", test::comtData({{0, "b"}}))
      .chunk("SSND", test::ssndData(Bytes(200, 0x22)))
      .build();
}

// The warnings a real conversion gives, without and with names and text.
std::pair<std::vector<std::string>, std::vector<std::string>> conversionWarnings(const fs::path& source, bool aiff) {
  // Converts the source twice into a directory of its own, under two output names, and keeps
  // nothing but the warnings. The source must be convertible, since an exception from the
  // converter passes straight to the calling test.
  test::TempDir out;
  const auto convert = aiff ? convertAiffToWav : convertWavToAiff;
  return {convert(source, out / "plain", nullptr, {.namesAndText = NamesAndText::dropped}).warnings,
          convert(source, out / "kept", nullptr, {.namesAndText = NamesAndText::kept}).warnings};
}

// Loops, cue points, instrument and text come from different chunks here, so one file shows both
// how each is read and how overlapping ones are merged.
TEST(DescribeFile, WavLoopsCuePointsInstrumentTextAndChunks) {
  test::TempDir dir;
  test::writeFile(dir / "take.wav", describedWav());
  const FileDescription d = describeFile(dir / "take.wav");
  // The error is dereferenced only when the assertion fails, which is when it is set.
  ASSERT_FALSE(d.error) << *d.error;
  EXPECT_EQ(d.path, dir / "take.wav");
  EXPECT_EQ(d.format, "WAV");
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.bitsPerSample, 16);
  EXPECT_EQ(d.sampleRate, 44100.0);
  EXPECT_EQ(d.frames, 100U);
  // An smpl loop stores its last frame, while a description gives the frame after it: 10 to 49
  // becomes 10 to 50, and 0 to 99 becomes 0 to 100. The type number is kept next to its name, so
  // type 7, which has no name here, can still be told apart. The last value is the play count, 3
  // for the second loop.
  EXPECT_EQ(d.loops, (std::vector<LoopDescription>{{10, 50, 0, "forward", 0},
                                                    {20, 30, 1, "alternating", 3},
                                                    {5, 10, 2, "backward", 0},
                                                    {0, 100, 7, std::nullopt, 0}}));
  // A cue point takes its text from either labl or ltxt. Without one it has no name at all, which
  // is not the same as an empty name.
  EXPECT_EQ(d.markers, (std::vector<MarkerDescription>{{1, 10, std::nullopt}, {2, 20, std::nullopt}, {5, 70, "Intro"},
                                                        {6, 80, "Verse"}}));
  // Root key and tuning from smpl, the rest from inst.
  EXPECT_EQ(d.instrument, (InstrumentDescription{60, 50, -6, 10, 100, 5, 120}));
  // The text without a chunk of its own stays unset, and the line break inside the comment is
  // kept.
  EXPECT_EQ(d.text, (TextDescription{"Pad", "Me", std::nullopt, "two\nlines"}));
  std::vector<std::string> ids;
  for (const auto& chunk : d.chunks) ids.push_back(chunk.id);
  // Chunks are listed in file order, with both LIST chunks separate and bext included, although no
  // other field is filled from it.
  EXPECT_EQ(ids, (std::vector<std::string>{"fmt ", "data", "smpl", "cue ", "LIST", "inst", "LIST", "bext"}));
  // The size is that of the stored data, with the incomplete frame counted in.
  EXPECT_EQ(d.chunks[1].size, 402U);
  const auto [plain, kept] = conversionWarnings(dir / "take.wav", false);
  EXPECT_EQ(d.warnings, plain);
  EXPECT_EQ(d.warningsKeepingText, kept);
  // A lower bound keeps the comparisons above from passing on two empty lists, and the inequality
  // below shows that the two choices really give different warnings.
  EXPECT_GE(plain.size(), 3U) << "incomplete frame, backward loop, play count, loop beyond two";
  EXPECT_NE(plain, kept);
}

// AIFF loops name marker ids instead of frames, so the positions expected here exist only once
// INST has been matched against MARK.
TEST(DescribeFile, AiffLoopsResolvedToFramesMarkersInstrumentAndText) {
  test::TempDir dir;
  test::writeFile(dir / "pad.aifc", describedAiff());
  const FileDescription d = describeFile(dir / "pad.aifc");
  ASSERT_FALSE(d.error) << *d.error;
  EXPECT_EQ(d.format, "AIFF-C");
  EXPECT_EQ(d.channels, 1);
  EXPECT_EQ(d.bitsPerSample, 16);
  EXPECT_EQ(d.frames, 100U);
  // Marker positions are taken over without adding one, since an AIFF marker lies between frames:
  // 5 to 40 stays 5 to 40. INST play modes 1 and 2 come out as 0 and 1, the numbers that forward
  // and alternating have in the WAV test.
  EXPECT_EQ(d.loops, (std::vector<LoopDescription>{{5, 40, 0, "forward", 0}, {40, 60, 1, "alternating", 0}}));
  // The empty name of marker 3 is described as no name.
  EXPECT_EQ(d.markers, (std::vector<MarkerDescription>{{1, 5, "start"}, {2, 40, "end"}, {3, 60, std::nullopt}}));
  EXPECT_EQ(d.instrument, (InstrumentDescription{64, 5, -3, 0, 127, 1, 127}));
  // The ANNO text and the COMT comment are joined by a line break into one comment.
  EXPECT_EQ(d.text, (TextDescription{"Title", std::nullopt, std::nullopt, "a\nb"}));
  EXPECT_EQ(d.chunks.size(), 7U);
  const auto [plain, kept] = conversionWarnings(dir / "pad.aifc", true);
  EXPECT_EQ(d.warnings, plain);
  EXPECT_EQ(d.warningsKeepingText, kept);

  // A plain AIFF file, a loop without its markers and one turned off.
  test::writeFile(dir / "plain.aif", ChunkFile::aiff()
                                         .chunk("COMM", test::commData(2, 10, 24, test::extended80(48000)))
                                         .chunk("MARK", test::markData({{1, 2, "a"}}))
                                         .chunk("INST", test::instChunkData(60, 0, 0, 127, 1, 127, 0, 1, 1, 9, 0, 1, 1))
                                         .chunk("SSND", test::ssndData(Bytes(60, 1)))
                                         .build());
  const FileDescription plainAiff = describeFile(dir / "plain.aif");
  EXPECT_EQ(plainAiff.format, "AIFF");
  // The sustain loop ends at marker 9, which MARK does not have, and the release loop has play
  // mode 0, so neither is described.
  EXPECT_TRUE(plainAiff.loops.empty());
  EXPECT_EQ(plainAiff.sampleRate, 48000.0);
  EXPECT_EQ(plainAiff.warnings, conversionWarnings(dir / "plain.aif", true).first);
}

// Two markers with one id: a loop ends at the last of them, in the
// description as in the conversion's warning and its output.
TEST(DescribeFile, ALoopOfADuplicatedMarkerIdIsDescribedAsItIsConverted) {
  // Ids 3 and 4 each occur twice. The sustain loop runs from id 4 to id 2 and the release loop
  // from id 2 to id 3, so a duplicate is tried both as a start and as an end.
  test::TempDir dir;
  test::writeFile(dir / "dup.aif", ChunkFile::aiff()
                                       .chunk("COMM", test::commData(1, 1000, 16, test::extended80(44100)))
                                       .chunk("MARK", test::markData({{1, 100, "a"}, {2, 300, "b"}, {3, 100, "c"},
                                                                      {3, 150, "d"}, {4, 50, "e"}, {4, 80, "f"}}))
                                       .chunk("INST", test::instChunkData(60, 0, 0, 127, 1, 127, 0, 1, 4, 2, 1, 2, 3))
                                       .chunk("SSND", test::ssndData(Bytes(2000, 0)))
                                       .build());
  const FileDescription d = describeFile(dir / "dup.aif");
  ASSERT_FALSE(d.error) << *d.error;
  // With the last marker of an id winning, the sustain loop starts at 80, not 50, and the release
  // loop ends at 150, not 100. The release loop is listed although it ends before it starts;
  // skipping it is left to the conversion, whose warning is checked next.
  EXPECT_EQ(d.loops, (std::vector<LoopDescription>{{80, 300, 0, "forward", 0}, {300, 150, 0, "forward", 0}}));
  const auto [plain, kept] = conversionWarnings(dir / "dup.aif", true);
  EXPECT_EQ(plain, (std::vector<std::string>{"Release loop is invalid (start 300, end 150) – skipped."}));
  EXPECT_EQ(d.warnings, plain);

  // The description could agree with the warnings and still differ from the file written, so the
  // output is read back as well.
  convertAiffToWav(dir / "dup.aif", dir / "dup.wav", nullptr);
  const auto bytes = test::readFile(dir / "dup.wav");
  const WavInfo wav = readWav(ByteView(bytes.data(), bytes.size()));
  ASSERT_TRUE(wav.sampler);
  // Just the sustain loop is written. Its end is 299 because smpl stores the last frame, one less
  // than the 300 described above.
  ASSERT_EQ(wav.sampler->loops.size(), 1U);
  EXPECT_EQ(wav.sampler->loops[0].start, 80U);
  EXPECT_EQ(wav.sampler->loops[0].end, 299U);
}

// 24-bit samples in 4-byte containers: left-justified, in the low-order
// bytes, or with set bits below the 24: the preview says what converting says.
TEST(DescribeFile, WarningsOfSamplesInLargerContainersAreThoseOfTheConversion) {
  // In the first file the low byte of each sample is zero, so the 24 bits fill the top. In the
  // second the top byte merely repeats the sign, 00 or FF. The third has 0x12345678, which uses
  // the top and the bottom byte, and so fits neither layout.
  const struct {
    const char* name;
    std::vector<std::uint32_t> samples;
  } cases[] = {
      {"left.wav", {0x12345600U, 0xFEDCBA00U}},
      {"low.wav", {0x00123456U, 0xFFFEDCBAU}},
      {"mixed.wav", {0x12345678U, 0x00000001U}},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = ChunkFile::wav().writer();
    for (std::uint32_t sample : c.samples) data.u32(sample);
    // The block size of 4 bytes for one channel is what makes the container larger than the 3
    // bytes that 24 bits need.
    test::writeFile(dir / c.name,
                    ChunkFile::wav().chunk("fmt ", test::fmtPcm(1, 44100, 24, 4)).chunk("data", data.bytes()).build());
    const FileDescription d = describeFile(dir / c.name);
    ASSERT_FALSE(d.error) << *d.error;
    const auto [plain, kept] = conversionWarnings(dir / c.name, false);
    EXPECT_EQ(d.warnings, plain);
    EXPECT_EQ(d.warningsKeepingText, kept);
    // Left-justified samples are the one case without a warning. This also keeps the comparisons
    // above from holding merely because both sides are empty.
    EXPECT_EQ(d.warnings.empty(), std::string(c.name) == "left.wav");
  }
}

// The three files fail at different stages: one does not exist, one is no sound file, and one is a
// WAV file without the fmt chunk needed to understand its data.
TEST(DescribeFile, AFileThatCannotBeReadOrConvertedGetsTheConversionsMessage) {
  test::TempDir dir;
  test::writeFile(dir / "text.wav", std::string("just some text here"));
  test::writeFile(dir / "nofmt.wav", ChunkFile::wav().chunk("data", Bytes(4, 0)).build());
  for (const char* name : {"missing.wav", "text.wav", "nofmt.wav"}) {
    SCOPED_TRACE(name);
    const FileDescription d = describeFile(dir / name);
    ASSERT_TRUE(d.error);
    // Stays empty if the conversion does not throw, so an unexpected success shows up as a
    // mismatch below.
    std::string expected;
    try {
      convertWavToAiff(dir / name, dir / "out.aif", nullptr);
    } catch (...) {
      expected = errorMessage(std::current_exception());
    }
    // The WAV converter is told what to expect, whereas describeFile has to find out the format
    // itself, so its message for plain text names both formats.
    if (std::string(name) == "text.wav") expected = ConversionError::unsupported("neither WAV nor AIFF").errorDescription();
    EXPECT_EQ(*d.error, expected);
    EXPECT_TRUE(d.format.empty());
    EXPECT_TRUE(d.chunks.empty());
  }
  // A failed conversion must leave no output behind.
  EXPECT_FALSE(fs::exists(dir / "out.aif"));
}

// Floating-point, RF64 and RIFX files are described whatever the choice;
// without it their error is the one converting them gives.
TEST(DescribeFile, FilesOnlyExtraFormatsConvertAreDescribedWithTheirRefusal) {
  // The frame counts expected below follow from the data sizes: 8 bytes of 32-bit mono are 2
  // frames, 12 bytes of 16-bit stereo are 3, and 16 bytes of 64-bit mono are 2.
  test::TempDir dir;
  const Bytes floatWav =
      ChunkFile::wav().chunk("fmt ", test::fmtPcm(1, 44100, 32, 0, 3)).chunk("data", Bytes(8, 0)).build();
  test::writeFile(dir / "float.wav", floatWav);
  Bytes rf64 = ChunkFile::wav().chunk("fmt ", test::fmtPcm(2, 44100, 16)).chunk("data", Bytes(12, 0)).build();
  // Replaces just the four-byte id at the start, leaving the sizes and chunks of an ordinary WAV
  // file.
  std::memcpy(rf64.data(), "RF64", 4);
  test::writeFile(dir / "rf64.wav", rf64);
  test::writeFile(dir / "float.aifc", ChunkFile::aifc()
                                          .chunk("COMM", test::commData(1, 2, 64, test::extended80(8000), "fl64", ""))
                                          .chunk("SSND", test::ssndData(Bytes(16, 0)))
                                          .build());
  struct Case {
    const char* name;
    const char* format;
    std::int64_t channels;
    std::uint64_t frames;
  };
  for (const Case c : {Case{"float.wav", "WAV", 1, 2}, Case{"rf64.wav", "WAV", 2, 3}, Case{"float.aifc", "AIFF-C", 1, 2}}) {
    SCOPED_TRACE(c.name);
    std::string expected;
    try {
      // Default settings are used because the refusal is what is wanted, and this one call takes
      // both WAV and AIFF-C sources.
      runConversion(dir / c.name, {}, {}, nullptr);
    } catch (...) {
      expected = errorMessage(std::current_exception());
    }
    // An empty text would mean that the conversion went through and there was no refusal to
    // compare with.
    ASSERT_FALSE(expected.empty());
    const FileDescription refused = describeFile(dir / c.name);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(*refused.error, expected);
    EXPECT_EQ(refused.format, c.format);
    EXPECT_EQ(refused.channels, c.channels);
    EXPECT_FALSE(refused.chunks.empty());

    // The same file with the choice turned on loses its error and gains a frame count.
    const FileDescription read = describeFile(dir / c.name, ExtraFormats::read);
    EXPECT_FALSE(read.error) << *read.error;
    EXPECT_EQ(read.format, c.format);
    EXPECT_EQ(read.frames, c.frames);
  }
}

// A refused encoding keeps today's message and is named beside it, from
// the fmt tag (or the extensible sub-format) or the AIFF-C type.
TEST(DescribeFile, RefusedEncodingsAreNamed) {
  test::TempDir dir;
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
    const char* encoding;
  };
  // The four data bytes have no bearing on the result, since the encoding alone leads to the
  // refusal.
  const auto wav = [](Bytes fmt) { return ChunkFile::wav().chunk("fmt ", fmt).chunk("data", Bytes(4, 0)).build(); };
  const auto aifc = [](const char* type) {
    return ChunkFile::aifc()
        .chunk("COMM", test::commData(1, 4, 8, test::extended80(8000), type, "x"))
        .chunk("SSND", test::ssndData(Bytes(4, 0)))
        .build();
  };
  // The GSM and MPEG entries state zero bits per sample and must still be reported by their tag.
  // The extensible entry is reported by its sub-format, 7, and the unknown tag and type get the
  // error but an empty encoding name.
  const Case cases[] = {
      {"ms.wav", wav(test::fmtPcm(1, 8000, 4, 256, 2)), "format tag 2", "MS ADPCM (format tag 2)"},
      {"alaw.wav", wav(test::fmtPcm(1, 8000, 8, 1, 6)), "format tag 6", "A-law (format tag 6)"},
      {"ulaw.wav", wav(test::fmtPcm(1, 8000, 8, 1, 7)), "format tag 7", "μ-law (format tag 7)"},
      {"ima.wav", wav(test::fmtPcm(1, 8000, 4, 256, 17)), "format tag 17", "IMA ADPCM (format tag 17)"},
      {"gsm.wav", wav(test::fmtPcm(1, 8000, 0, 65, 49)), "format tag 49", "GSM 6.10 (format tag 49)"},
      {"mp3.wav", wav(test::fmtPcm(2, 44100, 0, 1, 85)), "format tag 85", "MPEG Layer 3 (format tag 85)"},
      {"ext.wav", wav(test::fmtExtensible(1, 8000, 8, 8, 0, 7)), "format tag 7", "μ-law (format tag 7)"},
      {"odd.wav", wav(test::fmtPcm(1, 8000, 8, 1, 1234)), "format tag 1234", ""},
      {"ulaw.aifc", aifc("ulaw"), "AIFF-C with compression 'ulaw'", "μ-law (ulaw)"},
      {"alaw.aifc", aifc("alaw"), "AIFF-C with compression 'alaw'", "A-law (alaw)"},
      {"ima4.aifc", aifc("ima4"), "AIFF-C with compression 'ima4'", "IMA ADPCM (ima4)"},
      {"odd.aifc", aifc("abcd"), "AIFF-C with compression 'abcd'", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeFile(dir / c.name, c.file);
    // Reading extra formats does not extend to these encodings, so both choices must give the same
    // error and name.
    for (const ExtraFormats extra : {ExtraFormats::refused, ExtraFormats::read}) {
      const FileDescription d = describeFile(dir / c.name, extra);
      ASSERT_TRUE(d.error);
      EXPECT_EQ(*d.error, "Unsupported format: " + std::string(c.error));
      EXPECT_EQ(d.encoding, c.encoding);
    }
  }
}

// Read but refused by the conversion, as a frame too large for WAV is: what
// was read stays beside the conversion's message, with no frames and no
// warnings.
TEST(DescribeFile, AFileReadButNotConvertibleKeepsWhatWasRead) {
  // 30000 channels of 4 bytes make a frame of 120000 bytes, more than the 65535 that the 16-bit
  // block size in a WAV fmt chunk can hold. The limit concerns the frame, so the file needs no
  // sound data to reach it.
  test::TempDir dir;
  test::writeFile(dir / "wide.aif", ChunkFile::aiff()
                                        .chunk("COMM", test::commData(30000, 0, 32, test::extended80(44100)))
                                        .chunk("NAME", test::textData("Title"))
                                        .chunk("SSND", test::ssndData({}))
                                        .build());
  const FileDescription d = describeFile(dir / "wide.aif");
  std::string expected;
  try {
    convertAiffToWav(dir / "wide.aif", dir / "out.wav", nullptr);
  } catch (...) {
    expected = errorMessage(std::current_exception());
  }
  ASSERT_FALSE(expected.empty());
  ASSERT_TRUE(d.error);
  EXPECT_EQ(*d.error, expected);
  EXPECT_EQ(d.format, "AIFF");
  EXPECT_EQ(d.channels, 30000);
  EXPECT_EQ(d.text.title, "Title");
  EXPECT_EQ(d.chunks.size(), 3U);
  EXPECT_EQ(d.frames, 0U);
  EXPECT_TRUE(d.warnings.empty());
  EXPECT_TRUE(d.warningsKeepingText.empty());
}

}  // namespace
}  // namespace korvalt
