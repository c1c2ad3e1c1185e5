// Loops, cue points, markers and instrument data: what libsndfile reads back
// from a converted file must be what the source holds, changed only as the
// warnings say.

#include "tests/interop/interop_test.h"
#include "tests/interop/meta_view.h"

namespace korvalt::interop {
namespace {

std::string caseName(const ::testing::TestParamInfo<MetadataSource>& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

class Metadata : public ::testing::TestWithParam<MetadataSource> {};

TEST_P(Metadata, LibsndfileReadsBackWhatTheSourceHolds) {
  const MetadataSource& m = GetParam();
  REQUIRE_SOURCE(m.name);
  Converted c;
  ASSERT_NO_FATAL_FAILURE(convertCopy(sourcesFolder() / m.name, c));
  EXPECT_EQ(c.entry.warnings, m.warnings);

  // The table's view of a source that loses nothing is libsndfile's too, so
  // the expectation below is the source's own metadata.
  if (m.lossless) {
    const MetaReading source = readMetaView(c.source);
    ASSERT_EQ(source.error, "");
    EXPECT_EQ(source.view, m.expected) << "source: " << describe(source.view) << "\nexpected: " << describe(m.expected);
  }
  const MetaReading output = readMetaView(c.output);
  ASSERT_EQ(output.error, "");
  EXPECT_EQ(output.view, m.expected) << "output: " << describe(output.view) << "\nexpected: " << describe(m.expected);

  const PeerAudio audio = readWithSndfile(c.output);
  ASSERT_TRUE(audio.opened) << audio.complaint;
  EXPECT_EQ(audio.complaint, "");
  EXPECT_EQ(audio.sampleRate, m.expectedRate != 0 ? m.expectedRate : m.rate);
  EXPECT_TRUE(sameSamples(writtenSamples(m), audio.samples));

  // The metadata chunks disturb neither of the other two readers.
  using Decoder = PeerAudio (*)(const std::filesystem::path&);
  const std::pair<const char*, Decoder> others[] = {{"sox", decodeWithSox}, {"ffmpeg", decodeWithFfmpeg}};
  for (const auto& [peer, decode] : others) {
    if (!peerMissing(peer).empty()) continue;
    SCOPED_TRACE(peer);
    const PeerAudio decoded = decode(c.output);
    ASSERT_TRUE(decoded.opened) << decoded.complaint;
    EXPECT_EQ(decoded.complaint, "");
    EXPECT_TRUE(sameSamples(writtenSamples(m), decoded.samples));
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, Metadata, ::testing::ValuesIn(metadataSources()), caseName);

// The markers made from loops and cue points are named for the user, and
// libsndfile reads their positions as written.
TEST(MetadataMarkers, LoopsAndCuesBecomeNamedMarkers) {
  REQUIRE_SOURCE("builder_three_loops.wav");
  Converted c;
  ASSERT_NO_FATAL_FAILURE(convertCopy(sourcesFolder() / "builder_three_loops.wav", c));
  const SndfileMetadata meta = readMetadataWithSndfile(c.output);
  ASSERT_TRUE(meta.opened) << meta.error;
  const std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {"Loop 1 Start", 10}, {"Loop 1 End", 1000}, {"Loop 2 Start", 1000}, {"Loop 2 End", 2000},
      {"Loop 3 Start", 3000}, {"Loop 3 End", 4000}, {"Cue 7", 500}, {"Cue 9", 6000}};
  std::vector<std::pair<std::string, std::uint32_t>> actual;
  for (const auto& marker : meta.aiffMarkers) actual.emplace_back(marker.name, marker.position);
  EXPECT_EQ(actual, expected) << meta.log;
  EXPECT_EQ(c.entry.summary, "24-bit, stereo, 48000 Hz, root key 62 (-50 ct), 3 loops, 8 markers");
  // Nothing but the chunks the converter writes, in its order.
  std::vector<std::string> ids;
  for (const auto& chunk : listChunks(test::readFile(c.output))) ids.push_back(chunk.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"COMM", "MARK", "INST", "SSND"}));
}

}  // namespace
}  // namespace korvalt::interop
