/*
 * Builds small RIFF files in memory and checks what the WAV reader makes of them. One table holds
 * inputs that must be refused along with the exact error, a second the format fields and the place
 * of the samples, and a third the optional sampler, instrument and cue data. Each case goes
 * through one helper that wraps the bytes in a view and calls the reader, so a new case is
 * normally just a new table row. The last test calls the single-chunk readers directly on
 * deliberately short views. Expected offsets are counted by hand from the layout: 12 bytes of file
 * header, then 8 bytes of header before each chunk's data, with odd sizes padded.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/chunk_builder.h"
#include "tests/support/rejection_table.h"
#include "engine/conversion_error.h"
#include "engine/wav_format.h"

namespace korvalt {
namespace {

using test::Bytes;
using test::ChunkFile;
using test::cueData;
using test::fmtExtensible;
using test::fmtPcm;
using test::instData;
using test::smplData;
using Code = ConversionError::Code;

// Gives the reader a view of exactly the bytes in the vector, so a truncated vector really ends
// where the test cut it. The tables below also pass this function on as the reader under test.
WavInfo read(const Bytes& bytes) { return readWav(ByteView(bytes.data(), bytes.size())); }

// Its 8 bytes are the expected data length in most rows of the format table and in the whole
// metadata table, so changing the size here shifts those numbers and the offsets of chunks that
// follow.
const Bytes kFourFrames(8, 0x11);  // 16-bit stereo, two frames

// A plain 16-bit stereo file with two frames, followed by further chunks.
ChunkFile stereo16() { return ChunkFile::wav().chunk("fmt ", fmtPcm(2, 44100, 16)).chunk("data", kFourFrames); }

// Places the given fmt data first and valid samples after it, so a refusal can only come from the
// fmt data. With a 16-byte fmt the samples start at 12 + 8 + 16 + 8 = 44, with a 40-byte
// extensible one at 68.
Bytes withFmt(const Bytes& fmt) { return ChunkFile::wav().chunk("fmt ", fmt).chunk("data", kFourFrames).build(); }

// fmt data with every field given, for the shapes the builders do not make.
Bytes fmtRaw(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t blockAlign,
             std::uint16_t bits) {
  auto w = ChunkFile::wav().writer();
  // The six fields add up to the 16 bytes of a plain fmt chunk. The byte rate is derived from rate
  // and block align, so a row with block align 0 also has byte rate 0.
  w.u16(tag).u16(channels).u32(rate).u32(rate * blockAlign).u16(blockAlign).u16(bits);
  return w.take();
}

// Where it is applied decides what is tested. Cutting chunk data before it goes to the builder
// gives a short chunk with a matching size, while cutting a built file leaves the chunk header
// claiming more bytes than the file still holds.
Bytes truncated(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

// Besides the errors themselves, the rows fix which one wins. A file with neither fmt nor data
// reports the missing format, an invalid fmt is reported even when no data follows, and a bad fmt
// counts whether it comes before or after a good one.
TEST(ReadWav, Failures) {
  // A container without chunks is just the 12-byte header, so 11 bytes is the longest input that
  // is too short to be recognized, and the full 12 get as far as the missing format.
  const Bytes minimal = ChunkFile::wav().build();
  Bytes highBitRiff = stereo16().build();
  // Replaces the second letter of "RIFF" with a byte above 0x7F, so the identifier comparison also
  // meets bytes that are negative where char is signed.
  highBitRiff[1] = 0xC9;
  // The last argument is the sub-format, here 3, which must be refused with the same message as a
  // plain fmt with tag 3.
  Bytes extensibleFloat = fmtExtensible(1, 48000, 32, 32, 0, 3);
  // Block align divided by channels gives the bytes per sample: 6 over 4 channels is not whole and
  // 1 over 2 is below one byte, so both are malformed. With 1 channel and block align 6 the
  // division works, but six bytes a sample is unsupported, and the message names the declared 16
  // bits. In the oversized JUNK row the chunk data starts at 44, and 44 + 0xFFFFFFFF would wrap to
  // 43 in 32 bits; the walk has to end there instead of finding the data chunk behind it.
  const struct {
    const char* name;
    Bytes bytes;
    // Holds the whole error and not only its code, because the unsupported formats differ from
    // each other only in their detail text, such as "40-bit" and "64-bit".
    ConversionError expected;
  } cases[] = {
      {"empty", {}, ConversionError(Code::notRIFF)},
      {"11 bytes", truncated(minimal, 11), ConversionError(Code::notRIFF)},
      {"RIFX", ChunkFile(ByteOrder::littleEndian, "RIFX", "WAVE").chunk("fmt ", fmtPcm(1, 8000, 8)).build(),
       ConversionError(Code::notRIFF)},
      {"high-bit identifier", highBitRiff, ConversionError(Code::notRIFF)},
      {"lower-case riff", ChunkFile(ByteOrder::littleEndian, "riff", "WAVE").build(), ConversionError(Code::notRIFF)},
      {"AVI form", ChunkFile(ByteOrder::littleEndian, "RIFF", "AVI ").chunk("fmt ", fmtPcm(1, 8000, 8)).build(),
       ConversionError(Code::notWAVE)},
      {"only the header", minimal, ConversionError(Code::missingFormat)},
      {"no format", ChunkFile::wav().chunk("data", kFourFrames).build(), ConversionError(Code::missingFormat)},
      {"no data", ChunkFile::wav().chunk("fmt ", fmtPcm(2, 44100, 16)).build(), ConversionError(Code::missingData)},
      {"fmt of 15 bytes", withFmt(truncated(fmtPcm(2, 44100, 16), 15)), ConversionError(Code::badFormatChunk)},
      {"fmt cut by the end of the file", truncated(ChunkFile::wav().chunk("fmt ", fmtPcm(2, 44100, 16)).build(), 30),
       ConversionError(Code::badFormatChunk)},
      {"float tag", withFmt(fmtRaw(3, 1, 44100, 4, 32)), ConversionError::unsupported("floating-point WAV")},
      {"extensible float", withFmt(extensibleFloat), ConversionError::unsupported("floating-point WAV")},
      {"ADPCM tag", withFmt(fmtRaw(2, 1, 44100, 2, 4)), ConversionError::unsupported("format tag 2")},
      {"extensible sub-format 2", withFmt(fmtExtensible(2, 44100, 16, 16, 3, 2)),
       ConversionError::unsupported("format tag 2")},
      {"extensible tag in 24 bytes", withFmt(truncated(fmtExtensible(2, 44100, 16, 16), 24)),
       ConversionError::unsupported("format tag 65534")},
      {"extensible tag in 39 bytes", withFmt(truncated(fmtExtensible(2, 44100, 16, 16), 39)),
       ConversionError::unsupported("format tag 65534")},
      {"0 channels", withFmt(fmtRaw(1, 0, 44100, 2, 16)), ConversionError(Code::badFormatChunk)},
      {"rate 0", withFmt(fmtRaw(1, 1, 0, 2, 16)), ConversionError(Code::badFormatChunk)},
      {"0 bits", withFmt(fmtRaw(1, 1, 44100, 2, 0)), ConversionError(Code::badFormatChunk)},
      {"block align 6 with 4 channels", withFmt(fmtRaw(1, 4, 44100, 6, 16)), ConversionError(Code::badFormatChunk)},
      {"block align 1 with 2 channels", withFmt(fmtRaw(1, 2, 44100, 1, 8)), ConversionError(Code::badFormatChunk)},
      {"40-bit in 5 bytes", withFmt(fmtRaw(1, 2, 44100, 10, 40)), ConversionError::unsupported("40-bit")},
      {"64-bit", withFmt(fmtRaw(1, 1, 44100, 8, 64)), ConversionError::unsupported("64-bit")},
      {"40-bit, block align 0", withFmt(fmtRaw(1, 1, 44100, 0, 40)), ConversionError::unsupported("40-bit")},
      {"declared 16 bits, 6 bytes a sample", withFmt(fmtRaw(1, 1, 44100, 6, 16)),
       ConversionError::unsupported("16-bit")},
      {"invalid second fmt", stereo16().chunk("fmt ", fmtRaw(1, 0, 44100, 2, 16)).build(),
       ConversionError(Code::badFormatChunk)},
      {"first failure wins over a later good fmt",
       ChunkFile::wav().chunk("fmt ", fmtRaw(3, 1, 44100, 4, 32)).chunk("fmt ", fmtPcm(1, 44100, 16))
           .chunk("data", kFourFrames).build(),
       ConversionError::unsupported("floating-point WAV")},
      {"a high-bit fmt is not a fmt", ChunkFile::wav().chunk("fmt\xA0", fmtPcm(1, 8000, 8)).chunk("data", {1}).build(),
       ConversionError(Code::missingFormat)},
      {"size near 2^32 ends the walk before the data",
       ChunkFile::wav().chunk("fmt ", fmtPcm(1, 8000, 8)).chunk("JUNK", {0, 0}, 0xFFFFFFFF, false)
           .chunk("data", {1, 2}).build(),
       ConversionError(Code::missingData)},
      {"size near 2^32 on fmt ends the walk", ChunkFile::wav().chunk("fmt ", fmtPcm(1, 8000, 8), 0xFFFFFFFE, false)
           .chunk("data", {1, 2}).build(),
       ConversionError(Code::missingData)},
  };
  test::expectEachRejected(cases, read);
}

// These files are unusual but must be accepted. Sizes that reach past the file are cut to what is
// there, so a data chunk declaring 4000 bytes but holding 8 yields 8. The RIFF size is ignored,
// even when it ends before the data. When fmt or data occurs twice, the later one counts.
TEST(ReadWav, FormatAndData) {
  // Three data bytes at offset 20 end at 23, and the pad byte moves the next header to 24. A walk
  // that forgot the padding would miss the fmt chunk, which is why it comes second here.
  Bytes oddData = ChunkFile::wav().chunk("data", {1, 2, 3}).chunk("fmt ", fmtPcm(1, 8000, 8)).build();
  const struct {
    const char* name;
    Bytes bytes;
    std::int64_t channels;
    std::uint32_t rate;
    // The container size and the significant bits are separate results. With block align 0 the
    // bytes come from the bits, rounded up, so 12 bits need 2 bytes. Bits above the container are
    // lowered to it, so 32 declared bits in 2 bytes become 16, and extensible valid bits of 0 mean
    // the full container.
    std::int64_t bytesPerSample, bitsPerSample, dataOffset, dataLength;
  } cases[] = {
      {"16-bit stereo", stereo16().build(), 2, 44100, 2, 16, 44, 8},
      {"8-bit mono", ChunkFile::wav().chunk("fmt ", fmtPcm(1, 22050, 8)).chunk("data", {0x80, 0x81}).build(), 1,
       22050, 1, 8, 44, 2},
      {"24-bit in 32-bit containers, extensible",
       ChunkFile::wav().chunk("fmt ", fmtExtensible(2, 96000, 32, 24, 3)).chunk("data", Bytes(16)).build(), 2, 96000,
       4, 24, 68, 16},
      {"extensible, valid bits 0", ChunkFile::wav().chunk("fmt ", fmtExtensible(6, 48000, 24, 0)).chunk("data", {}).build(),
       6, 48000, 3, 24, 68, 0},
      {"extensible, valid bits above the container",
       ChunkFile::wav().chunk("fmt ", fmtExtensible(1, 48000, 16, 20)).chunk("data", {}).build(), 1, 48000, 2, 16, 68,
       0},
      {"block align 0, 12-bit mono", withFmt(fmtRaw(1, 1, 44100, 0, 12)), 1, 44100, 2, 12, 44, 8},
      {"declared 32 bits in 2 bytes", withFmt(fmtRaw(1, 1, 44100, 2, 32)), 1, 44100, 2, 16, 44, 8},
      {"20 bits in 3 bytes", withFmt(fmtRaw(1, 2, 44100, 6, 20)), 2, 44100, 3, 20, 44, 8},
      {"65535 channels", withFmt(fmtRaw(1, 65535, 1, 65535, 8)), 65535, 1, 1, 8, 44, 8},
      {"longer plain fmt", withFmt(fmtPcm(1, 44100, 16)), 1, 44100, 2, 16, 44, 8},
      {"data before fmt", ChunkFile::wav().chunk("data", kFourFrames).chunk("fmt ", fmtPcm(2, 44100, 16)).build(), 2,
       44100, 2, 16, 20, 8},
      {"data of size 0", ChunkFile::wav().chunk("fmt ", fmtPcm(2, 44100, 16)).chunk("data", {}).build(), 2, 44100, 2,
       16, 44, 0},
      {"data past the end of the file",
       ChunkFile::wav().chunk("fmt ", fmtPcm(2, 44100, 16)).chunk("data", kFourFrames, 4000, false).build(), 2, 44100,
       2, 16, 44, 8},
      {"data with size near 2^32",
       ChunkFile::wav().chunk("fmt ", fmtPcm(2, 44100, 16)).chunk("data", kFourFrames, 0xFFFFFFFF, false).build(), 2,
       44100, 2, 16, 44, 8},
      {"odd data is followed by its pad byte", oddData, 1, 8000, 1, 8, 20, 3},
      {"RIFF size 0", stereo16().containerSize(0).build(), 2, 44100, 2, 16, 44, 8},
      {"RIFF size beyond the file", stereo16().containerSize(0xFFFFFFFF).build(), 2, 44100, 2, 16, 44, 8},
      {"RIFF size ending before the data",
       ChunkFile::wav().containerSize(4).chunk("fmt ", fmtPcm(2, 44100, 16)).chunk("data", kFourFrames).build(), 2,
       44100, 2, 16, 44, 8},
      {"the last fmt wins", stereo16().chunk("fmt ", fmtPcm(1, 48000, 24)).build(), 1, 48000, 3, 24, 44, 8},
      {"the last data wins", stereo16().chunk("JUNK", {9, 9, 9}).chunk("data", {5, 6, 7, 8}).build(), 2, 44100, 2, 16,
       72, 4},
      {"unknown and high-bit chunks are skipped",
       ChunkFile::wav().chunk("LIST", Bytes(9, 'x')).chunk("\xFF\xFE\xFD\xFC", fmtRaw(3, 1, 1, 4, 32))
           .chunk("fmt ", fmtPcm(2, 44100, 16)).chunk("data", kFourFrames).build(),
       2, 44100, 2, 16, 86, 8},
      {"a chunk header cut by the end is not read", [] {
         Bytes b = stereo16().build();
         // Seven bytes are one short of a chunk header, and the builder only writes whole chunks,
         // so they are appended by hand. The identifier is "data" on purpose: since the last data
         // chunk wins, reading this stub would replace the expected offset 44.
         const Bytes cut = {'d', 'a', 't', 'a', 0, 0, 0};
         b.insert(b.end(), cut.begin(), cut.end());
         return b;
       }(), 2, 44100, 2, 16, 44, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WavInfo info = read(c.bytes);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.bytesPerSample, c.bytesPerSample);
    EXPECT_EQ(info.bitsPerSample, c.bitsPerSample);
    EXPECT_EQ(info.dataOffset, c.dataOffset);
    EXPECT_EQ(info.dataLength, c.dataLength);
    // None of the files in this table has a smpl, inst or cue chunk, so nothing may be made up for
    // them.
    EXPECT_FALSE(info.sampler);
    EXPECT_FALSE(info.instrument);
    EXPECT_TRUE(info.cuePoints.empty());
  }
}

// A cue chunk whose records carry a play-order position unlike their frame,
// so that reading the wrong field shows.
Bytes cueWithPositions(const std::vector<CuePoint>& points) {
  auto w = ChunkFile::wav().writer();
  w.u32(static_cast<std::uint32_t>(points.size()));
  // Each record is 24 bytes: id, play order, chunk identifier, chunk start, block start and sample
  // offset. For the point {1, 500} the second field is 1001 and the last 500, so only a reader
  // taking the last field returns 500.
  for (const auto& p : points) w.u32(p.id).u32(p.id + 1000).code("data").u32(0).u32(0).u32(p.position);
  return w.take();
}

// Later chunks replace earlier ones of the same kind completely. A smpl or inst that is too short
// therefore removes the earlier result instead of leaving it, and a short cue chunk empties the
// list. Too short means under 36 bytes for smpl, under 7 for inst and under 4 for cue.
TEST(ReadWav, Metadata) {
  // The fifth value is the loop's fraction, which the reader drops, so the expected loops below
  // have one field fewer. It is nonzero here so that mixing it up with the play count after it
  // would show.
  const test::TestLoop forward{7, 0, 100, 199, 0x80000000, 0};
  // The end of 0xFFFFFFFF and the start of 0x10000 need all 32 bits, so a narrower or signed read
  // would change them.
  const test::TestLoop backward{8, 2, 0x10000, 0xFFFFFFFF, 1, 3};
  const SampleLoop forwardRead{7, 0, 100, 199, 0};
  const SampleLoop backwardRead{8, 2, 0x10000, 0xFFFFFFFF, 3};
  const Bytes smplTwo = smplData(60, 0x40000000, {forward, backward});
  // The negative fine tune and gain check that these bytes are read as signed. The chunk data is 7
  // bytes long, so in a file it is followed by a pad byte that is not part of it.
  const Bytes inst = instData(61, -12, -3, 10, 120, 1, 127);
  const InstrumentChunk instRead{61, -12, -3, 10, 120, 1, 127};

  // Declared counts are only an upper bound, and whole records that fit decide. After the 36 fixed
  // bytes of smpl, 60 bytes leave room for one 24-byte loop although 3 are declared; after the
  // 4-byte cue count, 52 bytes hold two points although 10 are declared. Counts near 2^32 must not
  // overflow when multiplied by the record size.
  const struct {
    const char* name;
    Bytes bytes;
    std::optional<SamplerChunk> sampler;
    std::optional<InstrumentChunk> instrument;
    std::vector<CuePoint> cues;
  } cases[] = {
      {"smpl with two loops", stereo16().chunk("smpl", smplTwo).build(),
       SamplerChunk{60, 0x40000000, {forwardRead, backwardRead}}, std::nullopt, {}},
      {"smpl of 35 bytes", stereo16().chunk("smpl", truncated(smplData(60, 0, {}), 35)).build(), std::nullopt,
       std::nullopt, {}},
      {"smpl without loops", stereo16().chunk("smpl", smplData(72, 5, {})).build(), SamplerChunk{72, 5, {}},
       std::nullopt, {}},
      {"3 loops declared, 60 bytes held",
       stereo16().chunk("smpl", truncated(smplData(60, 0, {forward, backward}, 3), 60)).build(),
       SamplerChunk{60, 0, {forwardRead}}, std::nullopt, {}},
      {"loop count near 2^32", stereo16().chunk("smpl", smplData(60, 0, {forward, backward}, 0xFFFFFFFF - 1)).build(),
       SamplerChunk{60, 0, {forwardRead, backwardRead}}, std::nullopt, {}},
      {"smpl cut by the end of the file", truncated(stereo16().chunk("smpl", smplTwo).build(), 52 + 8 + 36 + 24 + 23),
       SamplerChunk{60, 0x40000000, {forwardRead}}, std::nullopt, {}},
      {"smpl before data and fmt", ChunkFile::wav().chunk("smpl", smplTwo).chunk("fmt ", fmtPcm(2, 44100, 16))
           .chunk("data", kFourFrames).build(),
       SamplerChunk{60, 0x40000000, {forwardRead, backwardRead}}, std::nullopt, {}},
      {"a later short smpl removes the sampler",
       stereo16().chunk("smpl", smplTwo).chunk("smpl", truncated(smplTwo, 20)).build(), std::nullopt, std::nullopt,
       {}},
      {"the last smpl wins", stereo16().chunk("smpl", smplTwo).chunk("smpl", smplData(48, 1, {backward})).build(),
       SamplerChunk{48, 1, {backwardRead}}, std::nullopt, {}},
      {"inst of 7 bytes", stereo16().chunk("inst", inst).build(), std::nullopt, instRead, {}},
      {"inst of 8 bytes", stereo16().chunk("inst", [&] { Bytes b = inst; b.push_back(0); return b; }()).build(),
       std::nullopt, instRead, {}},
      {"inst of 6 bytes", stereo16().chunk("inst", truncated(inst, 6)).build(), std::nullopt, std::nullopt, {}},
      {"inst of 7, then inst of 6", stereo16().chunk("inst", inst).chunk("inst", truncated(inst, 6)).build(),
       std::nullopt, std::nullopt, {}},
      {"inst of 6, then inst of 7", stereo16().chunk("inst", truncated(inst, 6)).chunk("inst", inst).build(),
       std::nullopt, instRead, {}},
      {"inst cut by the end of the file", truncated(stereo16().chunk("inst", inst).build(), 52 + 8 + 6), std::nullopt,
       std::nullopt, {}},
      {"cue frames come from the sample offset",
       stereo16().chunk("cue ", cueWithPositions({{1, 500}, {2, 0}, {1, 500}})).build(), std::nullopt, std::nullopt,
       {{1, 500}, {2, 0}, {1, 500}}},
      {"10 cue points declared, 52 bytes held",
       stereo16().chunk("cue ", truncated(cueData({{1, 10}, {2, 20}, {3, 30}}, 10), 52)).build(), std::nullopt,
       std::nullopt, {{1, 10}, {2, 20}}},
      {"cue count near 2^32", stereo16().chunk("cue ", cueData({{4, 40}}, 0xFFFFFFFF - 1)).build(), std::nullopt,
       std::nullopt, {{4, 40}}},
      {"cue of 3 bytes", stereo16().chunk("cue ", {1, 0, 0}).build(), std::nullopt, std::nullopt, {}},
      {"the last cue wins", stereo16().chunk("cue ", cueData({{1, 10}, {2, 20}})).chunk("cue ", cueData({{9, 90}}))
           .build(),
       std::nullopt, std::nullopt, {{9, 90}}},
      {"a later short cue empties the list",
       stereo16().chunk("cue ", cueData({{1, 10}})).chunk("cue ", {0, 0}).build(), std::nullopt, std::nullopt, {}},
      {"all three", stereo16().chunk("cue ", cueData({{7, 100}, {8, 65536}})).chunk("smpl", smplTwo)
           .chunk("inst", inst).build(),
       SamplerChunk{60, 0x40000000, {forwardRead, backwardRead}}, instRead, {{7, 100}, {8, 65536}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WavInfo info = read(c.bytes);
    // Comparing the optionals keeps a missing sampler apart from one without loops: 36 bytes with
    // no loops must give a sampler, 35 bytes none.
    EXPECT_EQ(info.sampler, c.sampler);
    EXPECT_EQ(info.instrument, c.instrument);
    EXPECT_EQ(info.cuePoints, c.cues);
    // Each row holds the same 8 data bytes, so this shows that the metadata chunks, whether before
    // or after the samples, leave the data range alone.
    EXPECT_EQ(info.dataLength, 8);
  }
}

TEST(ReadWav, ChunkReadersStayInsideTheirChunk) {
  // The usable size bounds each reader, even where the file holds more.
  const Bytes smpl = smplData(60, 0, {{1, 0, 2, 3, 0, 0}, {4, 0, 5, 6, 0, 0}});
  // The cue chunk follows smpl directly, so a smpl reader running past its view would find real
  // bytes and go unnoticed without the counts checked below.
  const Bytes file = stereo16().chunk("smpl", smpl).chunk("cue ", cueData({{1, 10}, {2, 20}})).build();
  const ByteView view(file.data(), file.size());
  // The plain stereo file is 52 bytes long, and the smpl data starts after its 8-byte header, at
  // 60.
  const std::uint64_t smplAt = 52 + 8;
  EXPECT_EQ(readSmplChunk(view.sub(smplAt, 36 + 24))->loops.size(), 1U);
  EXPECT_FALSE(readSmplChunk(view.sub(smplAt, 35)));
  // With two loops the smpl data is 36 + 48 = 84 bytes. That is even, so no pad byte is needed,
  // and the cue data starts at 60 + 84 + 8 = 152.
  const std::uint64_t cueAt = smplAt + smpl.size() + 8;
  // The view stops one byte before the end of the second record, which must then be left out
  // although the file holds that byte.
  EXPECT_EQ(readCueChunk(view.sub(cueAt, 4 + 24 + 23)).size(), 1U);
  // The fmt data starts at 20 and 16 bytes reach exactly to the next chunk header, the smallest
  // view from which a format can be read.
  EXPECT_EQ(readFmtChunk(view.sub(20, 16)).bitsPerSample, 16);
}

}  // namespace
}  // namespace korvalt
