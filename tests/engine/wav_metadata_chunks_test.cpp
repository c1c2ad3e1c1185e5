// The LIST chunks the WAV writer puts after the samples, byte for byte as
// the test chunk builder lays them out: entries as chunks, texts ending in a
// zero byte, odd sizes padded.

#include "engine/wav_metadata_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/chunk_builder.h"

namespace korvalt {
namespace {

using test::Bytes;

Bytes listChunk(const Bytes& data) { return test::ChunkFile::wav().chunk("LIST", data).build(); }

Bytes written(const WavMetadata& metadata) {
  Bytes file = test::ChunkFile::wav().build();
  const Bytes chunks = wavMetadataChunks(metadata);
  file.insert(file.end(), chunks.begin(), chunks.end());
  // The RIFF size is the builder's business, not the writer's.
  for (int i = 4; i < 8; ++i) file[static_cast<std::size_t>(i)] = 0;
  return file;
}

Bytes expected(const Bytes& list) {
  Bytes file = listChunk(list);
  for (int i = 4; i < 8; ++i) file[static_cast<std::size_t>(i)] = 0;
  return file;
}

TEST(WavMetadataChunks, ListsAsTheEntriesOfChunks) {
  WavMetadata labelsAndRegions;
  labelsAndRegions.labels = {{1, "Kick"}, {2, "Snare"}, {3, ""}};
  labelsAndRegions.regions = {{1, 200, "rgn ", {}}, {2, 50, "rgn ", "Tail"}, {3, 7, "mark", "Odd"}};
  EXPECT_EQ(written(labelsAndRegions),
            expected(test::listData("adtl", {{"labl", test::cueTextData(1, "Kick")},
                                             {"labl", test::cueTextData(2, "Snare")},
                                             {"labl", test::cueTextData(3, "")},
                                             {"ltxt", test::ltxtData(1, 200)},
                                             {"ltxt", test::ltxtData(2, 50, "Tail")},
                                             {"ltxt", test::ltxtData(3, 7, "Odd", "mark")}})));

  WavMetadata texts;
  texts.infoTexts = {{"INAM", "Pad"}, {"IART", "Someone"}, {"ICMT", std::string(100001, 'x')}};
  EXPECT_EQ(written(texts), expected(test::listData("INFO", {{"INAM", test::zeroText("Pad")},
                                                            {"IART", test::zeroText("Someone")},
                                                            {"ICMT", test::zeroText(std::string(100001, 'x'))}})));
  EXPECT_TRUE(wavMetadataChunks(WavMetadata{}).empty());
}

}  // namespace
}  // namespace korvalt
