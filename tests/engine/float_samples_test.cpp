// Floating-point samples both ways: only reordered, every bit kept, judged
// by libsndfile's reader.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/aiff_to_wav.h"
#include "engine/conversion_error.h"
#include "engine/wav_to_aiff.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;

// Floating point is refused by default, so each conversion here that is to succeed needs this
// choice.
constexpr ConversionOptions kExtra{.extraFormats = ExtraFormats::read};

// Bit patterns that a conversion through numbers would change: NaNs with
// payloads (quiet and signalling, either sign), infinities, denormals, -0.0
// and the extremes.
const std::vector<std::uint64_t> kSingles = {0x7FC12345, 0xFFA00001, 0x7F800001, 0x7F800000, 0xFF800000, 0x00000001,
                                             0x807FFFFF, 0x80000000, 0x7F7FFFFF, 0x3F800000, 0xBF000000, 0x00000000};
// The same kinds in the same order as the singles, so an index means the same case at either
// width: index 1 is a negative signalling NaN, index 7 is -0.0.
const std::vector<std::uint64_t> kDoubles = {0x7FF8000000000123, 0xFFF4000000000001, 0x7FF0000000000001,
                                             0x7FF0000000000000, 0xFFF0000000000000, 0x0000000000000001,
                                             0x800FFFFFFFFFFFFF, 0x8000000000000000, 0x7FEFFFFFFFFFFFFF,
                                             0x3FF0000000000000, 0xBFE0000000000000, 0x0000000000000000};

// The samples for channels × frames, cycling through the patterns.
std::vector<std::uint64_t> patterns(int bytes, int channels, int frames) {
  // Singles sit in the low 32 bits of each entry. Twelve patterns cycle, so 7 stereo frames use
  // them all and begin again, while 7 mono frames reach only the first seven.
  const auto& base = bytes == 4 ? kSingles : kDoubles;
  std::vector<std::uint64_t> out;
  for (int i = 0; i < channels * frames; ++i) out.push_back(base[static_cast<std::size_t>(i) % base.size()]);
  return out;
}

// Writes the patterns as whole numbers, so no floating-point load or store can alter a NaN on the
// way. 0x7FC12345 becomes 45 23 C1 7F in little-endian order and 7F C1 23 45 in big-endian order.
Bytes encode(const std::vector<std::uint64_t>& samples, int bytes, ByteOrder order) {
  ByteWriter w(order);
  for (std::uint64_t s : samples) {
    if (bytes == 4) {
      w.u32(static_cast<std::uint32_t>(s));
    } else {
      w.u64(s);
    }
  }
  return w.take();
}

Bytes floatFmt(int channels, int bytes, bool extensible) {
  const auto bits = static_cast<std::uint16_t>(8 * bytes);
  const auto ch = static_cast<std::uint16_t>(channels);
  // The closing 3 is the WAVE format tag for IEEE floating point. The extensible form carries it
  // as its subformat, so the same samples can be described in two ways.
  return extensible ? test::fmtExtensible(ch, 48000, bits, bits, 0, 3) : test::fmtPcm(ch, 48000, bits, 0, 3);
}

// The bytes of the chunk with this id at the top level of a RIFF or FORM file.
Bytes chunkOf(const Bytes& file, const std::string& id, ByteOrder order) {
  ByteView view(file.data(), file.size());
  // Chunks start after the 12-byte container header, and a further one needs at least 8 bytes for
  // its id and size.
  for (std::uint64_t at = 12; at + 8 <= file.size();) {
    const std::uint64_t size = view.u32(at + 4, order);
    if (view.fourCC(at) == id)
      return Bytes(file.begin() + static_cast<long>(at + 8), file.begin() + static_cast<long>(at + 8 + size));
    // An odd size is followed by a pad byte that the size does not count: 5 bytes of data move on
    // by 14.
    at += 8 + size + (size & 1);
  }
  // A missing chunk and an empty one look alike, so two files that both lack a chunk compare as
  // equal.
  return {};
}

// libsndfile's samples as the raw bits of its floats or doubles.
struct SndfileFloats {
  // Container and sample type combined, as libsndfile reports them.
  int format = 0;
  int channels = 0;
  std::vector<std::uint64_t> bits;
};

// Each value's bits, read through libsndfile's reader of Value.
template <typename Value, typename Bits>
void readAs(SNDFILE* file, std::size_t count, sf_count_t (*read)(SNDFILE*, Value*, sf_count_t),
            std::vector<std::uint64_t>& out) {
  std::vector<Value> values(count);
  read(file, values.data(), static_cast<sf_count_t>(count));
  for (const Value v : values) {
    // Bits must be as wide as Value, since memcpy fills all of b. Being unsigned, it widens with
    // zeros: the single -0.0 stays 0x80000000 in 64 bits and matches its entry in the pattern
    // list.
    Bits b = 0;
    std::memcpy(&b, &v, sizeof b);
    out.push_back(b);
  }
}

SndfileFloats readFloatsWithSndfile(const fs::path& path, int bytes) {
  // libsndfile wants the format field zero when it opens a file for reading.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error(std::string("libsndfile: ") + sf_strerror(nullptr));
  SndfileFloats result{info.format, info.channels, {}};
  // The item readers count single values, not frames, hence the channels in the product.
  const auto count = static_cast<std::size_t>(info.frames * info.channels);
  // The reader has to match the stored width; reading singles as doubles would convert them and
  // change the bits.
  if (bytes == 4) {
    readAs<float, std::uint32_t>(file, count, sf_read_float, result.bits);
  } else {
    readAs<double, std::uint64_t>(file, count, sf_read_double, result.bits);
  }
  sf_close(file);
  return result;
}

// libsndfile's float path may quiet a signalling NaN; every other pattern
// must come through as it is.
bool quieted(std::uint64_t expected, std::uint64_t actual, int bytes) {
  // The top bit of the fraction tells a quiet NaN from a signalling one. 0xFFA00001 may come back
  // as 0xFFE00001, with its sign and payload kept.
  const std::uint64_t quietBit = bytes == 4 ? 0x00400000 : 0x0008000000000000;
  return (expected | quietBit) == actual;
}

struct Shape {
  int bytes;
  int channels;
  // Affects the fmt chunk of the input only; the form of the output follows from the channel
  // count.
  bool extensible;
};

// Empty, as it only brings in the parameter. The plain TESTs below share its name but do not use
// it.
class FloatSamples : public ::testing::TestWithParam<Shape> {};

// Takes one sound through WAV, AIFF-C, WAV and AIFF-C again. The bytes of each stage are checked
// directly, and libsndfile reads the first two outputs as an independent judge.
TEST_P(FloatSamples, WavToAifcToWavKeepsEveryBit) {
  const Shape s = GetParam();
  test::TempDir dir;
  const int frames = 7;
  const auto samples = patterns(s.bytes, s.channels, frames);
  test::writeFile(dir / "in.wav", ChunkFile::wav()
                                      .chunk("fmt ", floatFmt(s.channels, s.bytes, s.extensible))
                                      .chunk("fact", ByteWriter(ByteOrder::littleEndian).u32(frames).take())
                                      .chunk("data", encode(samples, s.bytes, ByteOrder::littleEndian))
                                      .build());

  const ConversionResult toAiff = convertWavToAiff(dir / "in.wav", dir / "mid.aif", nullptr, kExtra);
  const std::string depth = s.bytes == 4 ? "32-bit float" : "64-bit float";
  // The comma and space are included, so that nothing may stand between the depth and the rest of
  // the summary.
  EXPECT_EQ(toAiff.summary.substr(0, depth.size() + 2), depth + ", ");
  EXPECT_TRUE(toAiff.warnings.empty());

  const Bytes aifc = test::readFile(dir / "mid.aif");
  // Size checks like this one stop the test before the iterators below could leave the buffer.
  ASSERT_GE(aifc.size(), 12U);
  EXPECT_EQ(std::string(aifc.begin() + 8, aifc.begin() + 12), "AIFC");
  EXPECT_EQ(chunkOf(aifc, "FVER", ByteOrder::bigEndian), (Bytes{0xA2, 0x80, 0x51, 0x40}));
  const Bytes comm = chunkOf(aifc, "COMM", ByteOrder::bigEndian);
  ASSERT_GE(comm.size(), 22U);
  // The compression type follows 18 bytes of channels (2), frames (4), sample size (2) and rate
  // (10).
  EXPECT_EQ(std::string(comm.begin() + 18, comm.begin() + 22), s.bytes == 4 ? "fl32" : "fl64");
  Bytes ssnd = chunkOf(aifc, "SSND", ByteOrder::bigEndian);
  ASSERT_GE(ssnd.size(), 8U);
  // SSND data opens with 8 bytes of offset and block size; the samples start after them.
  EXPECT_EQ(Bytes(ssnd.begin() + 8, ssnd.end()), encode(samples, s.bytes, ByteOrder::bigEndian));

  const SndfileFloats peer = readFloatsWithSndfile(dir / "mid.aif", s.bytes);
  EXPECT_EQ(peer.format, SF_FORMAT_AIFF | (s.bytes == 4 ? SF_FORMAT_FLOAT : SF_FORMAT_DOUBLE));
  EXPECT_EQ(peer.channels, s.channels);
  ASSERT_EQ(peer.bits.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Equal bits need no further look; only a differing value has to be explained as a quieted
    // NaN.
    if (peer.bits[i] != samples[i]) {
      EXPECT_TRUE(quieted(samples[i], peer.bits[i], s.bytes)) << i;
    }
  }

  const ConversionResult back = convertAiffToWav(dir / "mid.aif", dir / "out.wav", nullptr, kExtra);
  EXPECT_EQ(back.summary, toAiff.summary);
  const Bytes wav = test::readFile(dir / "out.wav");
  EXPECT_EQ(chunkOf(wav, "data", ByteOrder::littleEndian), encode(samples, s.bytes, ByteOrder::littleEndian));
  // fact counts frames whatever the number of channels, so it is 7 for six channels too.
  EXPECT_EQ(chunkOf(wav, "fact", ByteOrder::littleEndian), ByteWriter(ByteOrder::littleEndian).u32(frames).take());
  const Bytes fmt = chunkOf(wav, "fmt ", ByteOrder::littleEndian);
  // The extensible form exactly where whole numbers take it: past two channels.
  const bool extensible = s.channels > 2;
  // 18 bytes are the basic 16 and an empty extension's size field; the extensible form adds 22
  // more.
  ASSERT_EQ(fmt.size(), extensible ? 40U : 18U);
  EXPECT_EQ(fmt[0] | fmt[1] << 8, extensible ? 0xFFFE : 3);
  if (extensible) {
    // The subformat starts at byte 24, and its first two bytes repeat the format tag that 0xFFFE
    // displaced.
    EXPECT_EQ(fmt[24] | fmt[25] << 8, 3);
  }
  const SndfileFloats wavPeer = readFloatsWithSndfile(dir / "out.wav", s.bytes);
  // Only the sample type is compared, because libsndfile has a container type of its own for the
  // extensible form.
  EXPECT_EQ(wavPeer.format & SF_FORMAT_SUBMASK, s.bytes == 4 ? SF_FORMAT_FLOAT : SF_FORMAT_DOUBLE);
  EXPECT_EQ(wavPeer.bits.size(), samples.size());

  // And once more to AIFF-C: the same file as the first time.
  convertWavToAiff(dir / "out.wav", dir / "again.aif", nullptr, kExtra);
  // Equality of the whole file also shows that the second WAV lost nothing the AIFF-C file depends
  // on.
  EXPECT_EQ(test::readFile(dir / "again.aif"), aifc);
}

// Both widths, with one, two and more channels. The stereo shapes with an extensible fmt chunk
// matter on the way back: they must return in the short form.
INSTANTIATE_TEST_SUITE_P(Encodings, FloatSamples,
                         ::testing::Values(Shape{4, 1, false}, Shape{4, 2, false}, Shape{4, 6, true}, Shape{4, 2, true},
                                           Shape{8, 1, false}, Shape{8, 2, true}, Shape{8, 3, true}));

// AIFF-C by both spellings of the types, whatever the sample size field
// says, back to WAV bit for bit.
TEST(FloatSamples, AifcTypesInBothSpellingsBecomeFloatWav) {
  struct Case {
    const char* type;
    int bytes;
    // Written to COMM as given. FL32 with 0 and FL64 with 32 show that the width comes from the
    // type and not from here.
    std::int16_t sampleSizeField;
  };
  for (const Case c : {Case{"fl32", 4, 32}, Case{"FL32", 4, 0}, Case{"fl64", 8, 64}, Case{"FL64", 8, 32}}) {
    SCOPED_TRACE(c.type);
    test::TempDir dir;
    // Two channels of 6 frames use each of the twelve patterns exactly once.
    const auto samples = patterns(c.bytes, 2, 6);
    test::writeFile(dir / "in.aifc",
                    ChunkFile::aifc()
                        .chunk("FVER", ByteWriter(ByteOrder::bigEndian).u32(0xA2805140).take())
                        .chunk("COMM", test::commData(2, 6, c.sampleSizeField, test::extended80(44100), c.type, "x"))
                        .chunk("SSND", test::ssndData(encode(samples, c.bytes, ByteOrder::bigEndian)))
                        .build());
    const ConversionResult result = convertAiffToWav(dir / "in.aifc", dir / "out.wav", nullptr, kExtra);
    EXPECT_EQ(result.summary, std::string(c.bytes == 4 ? "32" : "64") + "-bit float, stereo, 44100 Hz");
    const Bytes wav = test::readFile(dir / "out.wav");
    EXPECT_EQ(chunkOf(wav, "data", ByteOrder::littleEndian), encode(samples, c.bytes, ByteOrder::littleEndian));
    convertWavToAiff(dir / "out.wav", dir / "back.aif", nullptr, kExtra);
    const Bytes back = chunkOf(test::readFile(dir / "back.aif"), "SSND", ByteOrder::bigEndian);
    ASSERT_GE(back.size(), 8U);
    EXPECT_EQ(Bytes(back.begin() + 8, back.end()), encode(samples, c.bytes, ByteOrder::bigEndian));
  }
}

// Loops, cue points and instrument data reach the AIFF-C file exactly as
// they reach the AIFF file of the same sound in whole numbers.
TEST(FloatSamples, MetadataTravelsAsForWholeNumbers) {
  test::TempDir dir;
  // Everything but fmt and data is the same in both files, so any difference in the metadata
  // written must come from the sample type.
  const auto build = [](const Bytes& fmt, const Bytes& data) {
    return ChunkFile::wav()
        .chunk("fmt ", fmt)
        .chunk("data", data)
        .chunk("smpl", test::smplData(61, 0x40000000U, {{1, 0, 2, 9, 0, 0}, {2, 1, 3, 7, 0, 0}}))
        .chunk("cue ", test::cueData({{5, 4}, {6, 11}}))
        .chunk("LIST", test::listData("adtl", {{"labl", test::cueTextData(5, "Hit")}}))
        .chunk("inst", test::instData(61, 10, -3, 20, 100, 1, 127))
        .build();
  };
  // 48 bytes are 12 mono frames, so the loop ends at 7 and 9 and the cue points at 4 and 11 lie
  // within the sound.
  test::writeFile(dir / "float.wav", build(floatFmt(1, 4, false), Bytes(48, 0x3F)));
  test::writeFile(dir / "pcm.wav", build(test::fmtPcm(1, 48000, 32), Bytes(48, 0x3F)));
  for (const NamesAndText names : {NamesAndText::dropped, NamesAndText::kept}) {
    const ConversionOptions options{.namesAndText = names, .extraFormats = ExtraFormats::read};
    const ConversionResult floating = convertWavToAiff(dir / "float.wav", dir / "float.aif", nullptr, options);
    const ConversionResult whole = convertWavToAiff(dir / "pcm.wav", dir / "pcm.aif", nullptr, options);
    // The summaries may differ in the word "float" alone: "32-bit" is cut from the whole-number
    // one and the longer depth put in its place.
    EXPECT_EQ(floating.summary, "32-bit float" + whole.summary.substr(std::string("32-bit").size()));
    EXPECT_EQ(floating.warnings, whole.warnings);
    const Bytes a = test::readFile(dir / "float.aif");
    const Bytes b = test::readFile(dir / "pcm.aif");
    // COMM and SSND are left out, as the AIFF-C form rightly changes them.
    for (const char* id : {"MARK", "INST", "NAME"}) {
      EXPECT_EQ(chunkOf(a, id, ByteOrder::bigEndian), chunkOf(b, id, ByteOrder::bigEndian)) << id;
    }
    const ConversionResult back = convertAiffToWav(dir / "float.aif", dir / "float.wav2", nullptr, options);
    const ConversionResult wholeBack = convertAiffToWav(dir / "pcm.aif", dir / "pcm.wav2", nullptr, options);
    EXPECT_EQ(back.warnings, wholeBack.warnings);
    const Bytes c = test::readFile(dir / "float.wav2");
    const Bytes d = test::readFile(dir / "pcm.wav2");
    // These come from the way back, so they also show that the AIFF-C file was read like its AIFF
    // counterpart.
    for (const char* id : {"cue ", "smpl", "inst", "LIST"}) {
      EXPECT_EQ(chunkOf(c, id, ByteOrder::littleEndian), chunkOf(d, id, ByteOrder::littleEndian)) << id;
    }
    // The next round uses the same names; with the old outputs gone, it can compare only what it
    // wrote itself.
    fs::remove(dir / "float.aif");
    fs::remove(dir / "pcm.aif");
    fs::remove(dir / "float.wav2");
    fs::remove(dir / "pcm.wav2");
  }
}

// Without the choice the files fail as before; sizes floating point has
// no IEEE form for fail with it.
TEST(FloatSamples, RefusedWithoutTheChoiceAndOddSizesAlways) {
  test::TempDir dir;
  test::writeFile(dir / "f.wav",
                  ChunkFile::wav().chunk("fmt ", floatFmt(1, 4, true)).chunk("data", Bytes(8, 0)).build());
  test::writeFile(dir / "f.aifc", ChunkFile::aifc()
                                      .chunk("COMM", test::commData(1, 2, 32, test::extended80(44100), "fl32", ""))
                                      .chunk("SSND", test::ssndData(Bytes(8, 0)))
                                      .build());
  // A width that floating point does not have, in an otherwise complete file: 6 bytes are two mono
  // frames.
  test::writeFile(dir / "f24.wav",
                  ChunkFile::wav().chunk("fmt ", test::fmtPcm(1, 44100, 24, 0, 3)).chunk("data", Bytes(6, 0)).build());
  // Gives the error's text, or "converted" on success, so an unexpected success shows up as a
  // plain mismatch. Only ConversionError is caught; any other exception fails the test.
  const auto message = [&](const char* name, const ConversionOptions& options) {
    try {
      // The suffix picks the direction: "f.aifc" does not end in ".wav" and so goes to the AIFF
      // reader.
      if (std::string(name).ends_with(".wav")) {
        convertWavToAiff(dir / name, dir / "out", nullptr, options);
      } else {
        convertAiffToWav(dir / name, dir / "out", nullptr, options);
      }
    } catch (const ConversionError& e) {
      return e.errorDescription();
    }
    return std::string("converted");
  };
  EXPECT_EQ(message("f.wav", {}), "Unsupported format: floating-point WAV");
  EXPECT_EQ(message("f.aifc", {}), "Unsupported format: AIFF-C with compression 'fl32'");
  // Without the choice the 24-bit file gets the general refusal; its odd width is named only once
  // floating point is allowed.
  EXPECT_EQ(message("f24.wav", {}), "Unsupported format: floating-point WAV");
  EXPECT_EQ(message("f24.wav", kExtra), "Unsupported format: 24-bit float");
  // All four calls share this output path, so one check shows that no failed conversion left a
  // file there.
  EXPECT_FALSE(fs::exists(dir / "out"));
}

}  // namespace
}  // namespace korvalt
