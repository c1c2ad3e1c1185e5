// WAV -> AIFF -> WAV and AIFF -> WAV -> AIFF: the samples come back bit for
// bit, and every field that both formats hold comes back as it was.

#include <algorithm>

#include "tests/interop/interop_test.h"
#include "tests/interop/meta_view.h"

namespace korvalt::interop {
namespace {

// GoogleTest accepts letters, digits and underscores in parameter names, so "builder_labels.wav"
// becomes "builder_labels_wav". Source names that differ only in other characters would clash.
template <typename Source>
std::string caseName(const ::testing::TestParamInfo<Source>& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

std::uint32_t le16(const test::Bytes& b, std::size_t at) { return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8; }
std::uint32_t be16(const test::Bytes& b, std::size_t at) { return std::uint32_t{b[at]} << 8 | std::uint32_t{b[at + 1]}; }

// The sample bytes of a file: the data chunk, or the SSND chunk past its
// offset field (0 in every source here) and block size.
test::Bytes sampleBytes(const test::Bytes& file) {
  if (file[0] == 'R') return chunkData(file, "data").value_or(test::Bytes{});
  auto ssnd = chunkData(file, "SSND").value_or(test::Bytes{});
  return ssnd.size() < 8 ? test::Bytes{} : test::Bytes(ssnd.begin() + 8, ssnd.end());
}

// Reverses the bytes inside each sample: with width 3, 01 02 03 04 05 06 becomes 03 02 01 06 05
// 04. A tail shorter than one sample stays zero.
test::Bytes swapped(const test::Bytes& bytes, std::size_t width) {
  test::Bytes out(bytes.size());
  for (std::size_t i = 0; i + width <= bytes.size(); i += width) {
    std::reverse_copy(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                      bytes.begin() + static_cast<std::ptrdiff_t>(i + width), out.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return out;
}

// The second conversion reads the first one's output, so a fatal failure in the first ends the
// function. The way back must give no warnings: whatever the other format cannot hold was dropped
// on the way there. front() is evaluated only when the expectation fails, that is when the list
// has an entry.
void convertTwice(const std::filesystem::path& original, Converted& first, Converted& back) {
  ASSERT_NO_FATAL_FAILURE(convertCopy(original, first));
  ASSERT_NO_FATAL_FAILURE(convertInPlace(first.output, back));
  EXPECT_TRUE(back.entry.warnings.empty()) << "the way back lost something: " << back.entry.warnings.front();
}

class SampleRoundTrip : public ::testing::TestWithParam<SampleSource> {};

TEST_P(SampleRoundTrip, SamplesAndFormatComeBack) {
  const SampleSource& s = GetParam();
  REQUIRE_SOURCE(s.name);
  Converted first, back;
  ASSERT_NO_FATAL_FAILURE(convertTwice(sourcesFolder() / s.name, first, back));
  EXPECT_EQ(back.output.extension(), s.wav ? ".wav" : ".aif");

  const PeerAudio audio = readWithSndfile(back.output);
  ASSERT_TRUE(audio.opened) << audio.complaint;
  EXPECT_EQ(audio.complaint, "");
  EXPECT_EQ(audio.channels, s.channels);
  EXPECT_EQ(audio.sampleRate, s.rate);
  EXPECT_TRUE(sameSamples(writtenSamples(s), audio.samples));

  const auto source = test::readFile(first.source);
  const auto final = test::readFile(back.output);
  // Whole bytes per sample, rounded up: 12 bits need 2 bytes, 20 bits need 3.
  const int width = (s.bits + 7) / 8;
  if (s.wav) {
    // The zero-filled fallback keeps the reads at offsets 0, 14 and 18 in range, so a missing
    // chunk shows up as failed expectations.
    const auto fmt = chunkData(final, "fmt ").value_or(test::Bytes(40, 0));
    // A 12-bit mono source must come back with tag 0xFFFE, 16 container bits and 12 valid bits; a
    // 24-bit stereo one with tag 1, even if its source used 32-bit containers.
    const bool extensible = s.bits % 8 != 0 || s.channels > 2;
    EXPECT_EQ(le16(fmt, 0), extensible ? 0xFFFEu : 1u);
    EXPECT_EQ(le16(fmt, 14), static_cast<std::uint32_t>(8 * width)) << "container bits";
    if (extensible) {
      EXPECT_EQ(le16(fmt, 18), static_cast<std::uint32_t>(s.bits)) << "valid bits";
    }
    // Containers wider than the significant bytes come back packed.
    if (s.wavContainerBytes == 0 || s.wavContainerBytes == width) {
      EXPECT_EQ(sampleBytes(final), sampleBytes(source));
    }
  } else {
    EXPECT_EQ(std::string(final.begin() + 8, final.begin() + 12), "AIFF");
    const auto comm = chunkData(final, "COMM").value_or(test::Bytes(18, 0));
    EXPECT_EQ(be16(comm, 6), static_cast<std::uint32_t>(s.bits)) << "COMM sample size";
    // A streamed source's SSND size does not tell where its samples end;
    // libsndfile's reading above checks them.
    if (!s.streamed) {
      // A "sowt" source stores its samples little-endian, while the file that comes back is a
      // plain AIFF and so big-endian; each sample of the source is turned round before comparing.
      const auto expected = s.compression == "sowt" ? swapped(sampleBytes(source), static_cast<std::size_t>(width))
                                                    : sampleBytes(source);
      EXPECT_EQ(sampleBytes(final), expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, SampleRoundTrip, ::testing::ValuesIn(sampleSources()), caseName<SampleSource>);

class MetadataRoundTrip : public ::testing::TestWithParam<MetadataSource> {};

TEST_P(MetadataRoundTrip, SharedFieldsComeBack) {
  const MetadataSource& m = GetParam();
  REQUIRE_SOURCE(m.name);
  Converted first, back;
  ASSERT_NO_FATAL_FAILURE(convertTwice(sourcesFolder() / m.name, first, back));
  // roundTrip is set where the way back changes the view once more, as when two cue points at one
  // frame become one marker. Otherwise the view after the first conversion must survive.
  const MetaView expected = m.roundTrip.value_or(m.expected);
  const MetaReading final = readMetaView(back.output);
  ASSERT_EQ(final.error, "");
  EXPECT_EQ(final.view, expected) << "after the round trip: " << describe(final.view)
                                  << "\nexpected: " << describe(expected);
  const PeerAudio audio = readWithSndfile(back.output);
  ASSERT_TRUE(audio.opened) << audio.complaint;
  // An expectedRate of 0 means the rate is unchanged; the 22050.5 Hz source sets it to 22051, the
  // rounded rate its WAV received.
  EXPECT_EQ(audio.sampleRate, m.expectedRate != 0 ? m.expectedRate : m.rate);
  EXPECT_TRUE(sameSamples(writtenSamples(m), audio.samples));
}

INSTANTIATE_TEST_SUITE_P(Sources, MetadataRoundTrip, ::testing::ValuesIn(metadataSources()),
                         caseName<MetadataSource>);

}  // namespace
}  // namespace korvalt::interop
