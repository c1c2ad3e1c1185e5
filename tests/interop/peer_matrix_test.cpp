// Every sample source converted once; SoX, FFmpeg and libsndfile must each
// open the output without complaint and decode the very values the source
// was written with.

#include <cstdio>
#include <string>
#include <vector>

#include "tests/interop/interop_test.h"

namespace korvalt::interop {
namespace {

using Decoder = PeerAudio (*)(const std::filesystem::path&);

struct Peer {
  const char* name;
  Decoder decode;
};

const Peer kPeers[] = {{"sndfile", readWithSndfile}, {"sox", decodeWithSox}, {"ffmpeg", decodeWithFfmpeg}};

class PeerMatrix : public ::testing::TestWithParam<SampleSource> {};

TEST_P(PeerMatrix, PeersReadTheOutputAsTheSource) {
  const SampleSource& s = GetParam();
  REQUIRE_SOURCE(s.name);
  Converted c;
  ASSERT_NO_FATAL_FAILURE(convertCopy(sourcesFolder() / s.name, c));
  EXPECT_EQ(c.output.extension(), s.wav ? ".aif" : ".wav");
  EXPECT_EQ(c.entry.summary, plainSummary(s.bits, s.channels, s.rate));
  if (s.streamed) {
    EXPECT_EQ(c.entry.warnings, std::vector<std::string>{"The SSND chunk's size was not set; the samples up to the "
                                                         "end of the file were used."});
  } else {
    EXPECT_TRUE(c.entry.warnings.empty()) << c.entry.warnings.front();
  }

  const auto expected = writtenSamples(s);
  std::string unchecked;
  int confirmed = 0;
  for (const Peer& peer : kPeers) {
    if (const auto missing = peerMissing(peer.name); !missing.empty()) {
      unchecked += missing + "; ";
      continue;
    }
    SCOPED_TRACE(peer.name);
    // Some peers misread sources that no peer writes (valid bits below the
    // container size); that is noted, and one peer must confirm the source.
    const PeerAudio source = peer.decode(c.source);
    if (auto same = sameSamples(expected, significantBytes(source.samples, s.bits)); source.opened && same) {
      ++confirmed;
    } else {
      std::printf("note: %s reads the source %s differently: %s%s\n", peer.name, s.name.c_str(),
                  source.complaint.c_str(), same.message());
    }
    const PeerAudio output = peer.decode(c.output);
    if (!s.wav && s.bits % 8 != 0 && std::string(peer.name) == "sox") {
      // SoX 14.4 opens no WAV whose valid bits are fewer than its container's.
      EXPECT_FALSE(output.opened);
      EXPECT_NE(output.complaint.find("padded samples is not supported"), std::string::npos) << output.complaint;
      continue;
    }
    ASSERT_TRUE(output.opened) << output.complaint;
    EXPECT_EQ(output.complaint, "");
    EXPECT_EQ(output.channels, s.channels);
    EXPECT_EQ(output.sampleRate, s.rate);
    if (s.bits % 8 == 0 || std::string(peer.name) == "sndfile") {
      EXPECT_EQ(output.bits, 8 * ((s.bits + 7) / 8));
    }
    EXPECT_TRUE(sameSamples(expected, output.samples));
  }
  EXPECT_GE(confirmed, 1) << "no peer reads the source as it was written";
  if (!unchecked.empty()) GTEST_SKIP() << "not checked by every peer: " << unchecked;
}

std::string caseName(const ::testing::TestParamInfo<SampleSource>& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Sources, PeerMatrix, ::testing::ValuesIn(sampleSources()), caseName);

}  // namespace
}  // namespace korvalt::interop
