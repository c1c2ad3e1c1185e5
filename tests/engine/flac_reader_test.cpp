/*
 * Builds FLAC files in memory that hold metadata blocks only, and checks what readFlacSound()
 * takes from them or why it refuses them. The helpers nest: a payload goes into an APPLICATION or
 * comment block, and flacFile() puts the marker and STREAMINFO in front and flags the last block.
 * RIFF chunks kept in APPLICATION blocks supply loops and pitch, while comment tags supply texts
 * and, where there is no such loop, a loop of their own. Damaged variants are made by editing the
 * block list of a good file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/byte_writer.h"
#include "engine/conversion_error.h"
#include "engine/flac_format.h"
#include "engine/flac_sound.h"
#include "tests/support/chunk_builder.h"

namespace korvalt {
namespace {

using test::Bytes;

// A metadata block: last flag and type, 24-bit length, data.
void appendBlock(ByteWriter& file, std::uint8_t type, const Bytes& data, bool last) {
  // The length has 24 bits, so data must stay below 16 MB or it would spill into the type byte. A
  // last block of type 4 with 20 bytes gives 0x84000014.
  const auto length = static_cast<std::uint32_t>(data.size());
  file.u32((static_cast<std::uint32_t>(type | (last ? 0x80 : 0)) << 24) | length).raw(data);
}

// Gives the 34 bytes a STREAMINFO block must have: 10 for block and frame sizes, 8 packed, 16 for
// the checksum.
Bytes streamInfo(std::uint32_t rate, std::uint32_t channels, std::uint32_t bits, std::uint64_t frames) {
  ByteWriter w(ByteOrder::bigEndian);
  w.u16(4096).u16(4096).u8(0).u16(0).u8(0).u16(0);  // block and frame sizes
  // From the top: 20 bits of rate, 3 of channels less one, 5 of bits less one, 36 of frames.
  // Stereo at 16 bits is thus stored as 1 and 15; zero channels or bits would wrap round and
  // overwrite the neighbouring fields.
  const std::uint64_t packed =
      (std::uint64_t{rate} << 44) | (std::uint64_t{channels - 1} << 41) | (std::uint64_t{bits - 1} << 36) | frames;
  w.u64(packed).zeros(16);
  return w.take();
}

// The id counts towards the block's length: "abcd" with two bytes of data makes a block of 6.
Bytes application(const std::string& id, const Bytes& data) {
  ByteWriter w(ByteOrder::bigEndian);
  w.code(id).raw(data);
  return w.take();
}

// Lengths in this block are little-endian, unlike the rest of a FLAC file. The vendor text "test"
// comes first with its length 4, then the number of comments, then each comment after its own
// length.
Bytes vorbisComment(const std::vector<std::string>& comments) {
  ByteWriter w(ByteOrder::littleEndian);
  w.u32(4).code("test").u32(static_cast<std::uint32_t>(comments.size()));
  for (const auto& comment : comments) w.u32(static_cast<std::uint32_t>(comment.size())).code(comment);
  return w.take();
}

Bytes chunkBytes(ByteOrder order, const std::string& id, const Bytes& data) {
  ByteWriter w(order);
  w.chunk(id, data);
  return w.take();
}

// A FLAC file of 1000 stereo 16-bit frames (no audio frames) with these blocks after STREAMINFO.
Bytes flacFile(const std::vector<std::pair<std::uint8_t, Bytes>>& blocks) {
  ByteWriter file(ByteOrder::bigEndian);
  file.code("fLaC");
  // With no further blocks STREAMINFO itself must carry the last flag, since the loop below then
  // adds nothing.
  appendBlock(file, 0, streamInfo(44100, 2, 16, 1000), blocks.empty());
  for (std::size_t i = 0; i < blocks.size(); ++i)
    appendBlock(file, blocks[i].first, blocks[i].second, i + 1 == blocks.size());
  return file.take();
}

// One block for each piece of the WAV file: the 12-byte RIFF header, fmt, the data header, smpl.
// The damage test erases and replaces entries by these positions, so the order must stay.
std::vector<std::pair<std::uint8_t, Bytes>> riffBlocks(const Bytes& dataHeader) {
  const ByteOrder le = ByteOrder::littleEndian;
  ByteWriter header(le);
  header.code("RIFF").u32(4000).code("WAVE");
  return {{2, application("riff", header.take())},
          {2, application("riff", chunkBytes(le, "fmt ", test::fmtPcm(2, 44100, 16)))},
          {2, application("riff", dataHeader)},
          {2, application("riff", chunkBytes(le, "smpl", test::smplData(62, 0, {{7, 0, 10, 499, 0, 0}})))}};
}

// Only the 8-byte chunk header, as the samples themselves belong in the FLAC audio. 1000 frames of
// 2 channels and 2 bytes give the 4000 that the callers declare.
Bytes dataHeader(std::uint32_t size) {
  ByteWriter w(ByteOrder::littleEndian);
  w.code("data").u32(size);
  return w.take();
}

TEST(FlacReader, ForeignWavChunksGiveTheLoopsAndTheTagsFillTheRest) {
  auto blocks = riffBlocks(dataHeader(4000));
  // The tags stand before the RIFF blocks, so the smpl loop has to win by its kind and not by
  // coming first.
  blocks.insert(blocks.begin(), {4, vorbisComment({"title=Pad", "LOOPSTART=1", "LOOPLENGTH=2"})});
  const Bytes file = flacFile(blocks);
  const Sound sound = readFlacSound(ByteView(file));
  EXPECT_EQ(sound.format, SoundFormat::flac);
  EXPECT_EQ(sound.channels, 2);
  EXPECT_EQ(sound.frames, 1000u);
  EXPECT_EQ(sound.encoding.bits, 16);
  ASSERT_EQ(sound.loops.size(), 1u);  // the smpl loop, not the tags'
  EXPECT_EQ(sound.loops[0].start, 10u);
  // smpl names the last frame played, 499, while a Sound's loop ends one past it.
  EXPECT_EQ(sound.loops[0].end, 500u);
  ASSERT_TRUE(sound.recordedPitch);
  EXPECT_EQ(sound.recordedPitch->note, 62u);
  EXPECT_EQ(sound.text.title, "Pad");
  EXPECT_EQ(restoredFormat(readFlac(ByteView(file))), SoundFormat::wav);
}

TEST(FlacReader, TagsAloneGiveTheTextsAndTheFirstLoop) {
  // Tag names match in any case, and only the first equals sign splits name from value, so the
  // comment keeps its "x=y".
  const Bytes file = flacFile({{4, vorbisComment({"ARTIST=Ann", "Comment=x=y", "LoopStart=100", "LOOPLENGTH=50"})}});
  const Sound sound = readFlacSound(ByteView(file));
  EXPECT_EQ(sound.text.artist, "Ann");
  EXPECT_EQ(sound.text.comment, "x=y");
  ASSERT_EQ(sound.loops.size(), 1u);
  EXPECT_EQ(sound.loops[0].start, 100u);
  // The second tag is a length, not an end: 100 + 50.
  EXPECT_EQ(sound.loops[0].end, 150u);
}

TEST(FlacReader, LoopTagsThatAreNotFrameNumbersAreLeftOut) {
  // Zero, a sign, trailing letters and an empty value each cost the loop, but the file is still
  // read.
  for (const char* length : {"LOOPLENGTH=0", "LOOPLENGTH=-5", "LOOPLENGTH=12x", "LOOPLENGTH="}) {
    const Bytes file = flacFile({{4, vorbisComment({"LOOPSTART=10", length})}});
    EXPECT_TRUE(readFlacSound(ByteView(file)).loops.empty()) << length;
  }
}

TEST(FlacReader, DamagedMetadataIsRefusedWithItsReason) {
  const ByteOrder le = ByteOrder::littleEndian;
  Bytes truncated = flacFile(riffBlocks(dataHeader(4000)));
  // The last block now declares three bytes more than the file holds.
  truncated.resize(truncated.size() - 3);
  auto twoKinds = riffBlocks(dataHeader(4000));
  twoKinds.push_back({2, application("aiff", chunkBytes(ByteOrder::bigEndian, "NAME", {'a', 'b'}))});
  auto notAChunk = riffBlocks(dataHeader(4000));
  // LIST declares 10 bytes of data, but 12 bytes in all leave only 4 after its header.
  Bytes shortened = chunkBytes(le, "LIST", Bytes(10, 0));
  shortened.resize(12);
  notAChunk.push_back({2, application("riff", shortened)});
  auto noData = riffBlocks(dataHeader(4000));
  noData.erase(noData.begin() + 2);
  auto dataWithSamples = riffBlocks(chunkBytes(le, "data", Bytes(4, 0)));
  auto noHeader = riffBlocks(dataHeader(4000));
  noHeader.erase(noHeader.begin());
  auto otherChannels = riffBlocks(dataHeader(4000));
  // The fmt chunk says mono where STREAMINFO says stereo.
  otherChannels[1] = {2, application("riff", chunkBytes(le, "fmt ", test::fmtPcm(1, 44100, 16)))};
  ByteWriter vorbisPastItsBlock(le);
  // The comment claims 1000 bytes and only 7 follow, so its length has to be checked against the
  // block.
  vorbisPastItsBlock.u32(4).code("test").u32(1).u32(1000).code("TITLE=x");

  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"not FLAC", Bytes{'f', 'L', 'a', 'X', 0, 0, 0, 0}},
      {"block past the end", truncated},
      {"no STREAMINFO first",
       [] {
         ByteWriter w(ByteOrder::bigEndian);
         w.code("fLaC");
         appendBlock(w, 1, Bytes(4, 0), true);
         return w.take();
       }()},
      {"both WAV and AIFF blocks", flacFile(twoKinds)},
      {"a block that is not its chunk", flacFile(notAChunk)},
      {"no data chunk", flacFile(noData)},
      {"data chunk with samples", flacFile(dataWithSamples)},
      {"no RIFF header", flacFile(noHeader)},
      {"other channel count", flacFile(otherChannels)},
      {"comment past its block", flacFile({{4, vorbisPastItsBlock.take()}})},
  };
  for (const auto& c : cases) {
    try {
      readFlacSound(ByteView(c.file));
      // Reading without an exception is the failure here; it is recorded without ending the loop,
      // so the other cases still run.
      ADD_FAILURE() << c.name << ": read";
    } catch (const ConversionError& error) {
      EXPECT_EQ(error.code(), ConversionError::Code::damagedFlac) << c.name;
      EXPECT_FALSE(error.text().empty()) << c.name;
    }
  }
}

TEST(FlacReader, BlocksAreListedAndOthersNamedAsNotCarried) {
  const Bytes file = flacFile({{6, Bytes(32, 0)}, {2, application("abcd", {1, 2})}, {1, Bytes(8, 0)}});
  const Sound sound = readFlacSound(ByteView(file));
  // Sizes leave out the 4-byte block header. PADDING is listed here but not among the blocks not
  // carried, as nothing is lost with it.
  const std::vector<ChunkEntry> expected{{"STREAMINFO", 34}, {"PICTURE", 32}, {"APPLICATION abcd", 6}, {"PADDING", 8}};
  EXPECT_EQ(sound.chunks, expected);
  EXPECT_EQ(sound.notCarried, (std::vector<std::string>{"PICTURE", "APPLICATION abcd"}));
}

}  // namespace
}  // namespace korvalt
