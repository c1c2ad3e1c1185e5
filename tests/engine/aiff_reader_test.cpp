/*
 * Builds AIFF and AIFF-C files in memory, chunk by chunk, and checks what readAiff makes of them.
 * Small helpers supply a valid file, and each table row changes one aspect of it, such as a size
 * field, a cut or a repeated chunk. Rejected files are compared by their ConversionError, accepted
 * ones by the fields of the returned AiffInfo. Expected offsets count from the start of the file,
 * so they depend on the chunk sizes the helpers produce, and changing a helper's layout shifts
 * them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/aiff_format.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/rejection_table.h"
#include "engine/conversion_error.h"

namespace korvalt {
namespace {

using test::Bytes;
using test::ChunkFile;
using test::commData;
using test::extended80;
using test::instChunkData;
using test::markData;
using test::ssndData;
using Code = ConversionError::Code;

// Hands readAiff a view of the caller's buffer without copying it, so the bytes must outlive the
// call.
AiffInfo read(const Bytes& bytes) { return readAiff(ByteView(bytes.data(), bytes.size())); }

// The same 8 bytes are used with other sample sizes and channel counts too, so most rows expect a
// length of 8 whatever the COMM chunk declares.
const Bytes kFrames(8, 0x22);  // 16-bit stereo, two frames
// The sample rate in a COMM chunk is a 10-byte extended float, big-endian.
const Bytes k44100 = extended80(44100);

// Plain 16-bit stereo: COMM at 12, SSND at 38, sample frames from 54.
ChunkFile stereo16() {
  // The COMM data takes 18 bytes behind an 8-byte chunk header, which gives 12 + 26 = 38 for the
  // SSND. Its own header and the two 4-byte fields for offset and block size lead to 54. The file
  // ends at 62, where chunks appended by the tests begin.
  return ChunkFile::aiff().chunk("COMM", commData(2, 2, 16, k44100)).chunk("SSND", ssndData(kFrames));
}

ChunkFile aifc(const std::string& compression, std::int16_t bits = 16) {
  // The compression code and the short name add 6 bytes to the COMM data, so the samples start at
  // 60 instead of 54. The bits argument changes only the declared size, not the sample bytes.
  return ChunkFile::aifc().chunk("COMM", commData(2, 2, bits, k44100, compression, "x"))
      .chunk("SSND", ssndData(kFrames));
}

Bytes withComm(const Bytes& comm, bool isAifc = false) {
  // The SSND is valid, so a failure comes from the COMM data alone. The form type matters because
  // the same data is judged differently: 18 bytes are complete in plain AIFF but too short in
  // AIFF-C, which needs the compression code as well.
  return (isAifc ? ChunkFile::aifc() : ChunkFile::aiff()).chunk("COMM", comm).chunk("SSND", ssndData(kFrames)).build();
}

Bytes truncated(Bytes b, std::size_t n) {
  // Works on a copy and leaves the size fields inside the data as they were, which is how a file
  // cut short looks. n must not exceed the size, or resize would append zeros instead.
  b.resize(n);
  return b;
}

// For rates that extended80 is not used for, such as fractions, infinity and negative values. The
// length is not checked, so the caller must list all ten bytes.
Bytes ten(std::initializer_list<std::uint8_t> b) { return Bytes(b); }

// 16-bit stereo as a writer on a pipe leaves it: FORM size, COMM frame count
// and SSND size 0; two frames and a partial one after the SSND header.
ChunkFile streamed(std::uint32_t ssndSize = 0, std::uint32_t frames = 0, std::uint32_t offset = 0) {
  Bytes samples = kFrames;
  // Two whole frames of 4 bytes and 3 stray ones make 11 bytes. The reader is expected to report
  // 8, as it rounds down to whole frames.
  samples.insert(samples.end(), {1, 2, 3});
  // The false leaves out the pad byte, so the file is exactly 54 + 11 = 65 bytes long when offset
  // is 0; some rows calculate with that length.
  return ChunkFile::aiff().containerSize(0).chunk("COMM", commData(2, frames, 16, k44100))
      .chunk("SSND", ssndData(samples, offset), ssndSize, false);
}

// The format checks have a fixed order: compression, channels, sample size, then rate. Rows with
// several faults pin it, since only the first one is reported. A cut such as 38 + 8 + 7 leaves 7
// bytes of SSND data, one short of its two fields. An SSND size of 0 is taken at its word when the
// FORM size covers the samples: 65 - 8 = 57 spans the whole file, so the sound is missing.
TEST(ReadAiff, Failures) {
  const Bytes minimal = ChunkFile::aiff().build();
  Bytes highBitForm = stereo16().build();
  // This is 'F' with its top bit set; identifiers must match in all eight bits.
  highBitForm[0] = 0xC6;
  Bytes highBitType = commData(2, 2, 16, k44100, "NONE", "");
  // The compression code starts at byte 18, so this spoils its second character. The message then
  // shows four question marks for the whole code, not just for the bad byte.
  highBitType[19] = 0x80;
  const struct {
    const char* name;
    Bytes bytes;
    // For unsupported formats this includes the text with the offending value. Rates are accepted
    // from 1 up to but not including 4000000000; the value just below 1 has 53 mantissa bits set,
    // so it is still exact in a double and must not be rounded up to 1.
    ConversionError expected;
  } cases[] = {
      {"empty", {}, ConversionError(Code::notAIFF)},
      {"11 bytes", truncated(minimal, 11), ConversionError(Code::notAIFF)},
      {"RIFF", ChunkFile(ByteOrder::bigEndian, "RIFF", "AIFF").build(), ConversionError(Code::notAIFF)},
      {"high-bit identifier", highBitForm, ConversionError(Code::notAIFF)},
      {"form type 8SVX", ChunkFile(ByteOrder::bigEndian, "FORM", "8SVX").chunk("COMM", commData(1, 1, 8, k44100)).build(),
       ConversionError(Code::notAIFF)},
      {"form type in lower case", ChunkFile(ByteOrder::bigEndian, "FORM", "aiff").build(), ConversionError(Code::notAIFF)},
      {"only the header", minimal, ConversionError(Code::missingComm)},
      {"no COMM", ChunkFile::aiff().chunk("SSND", ssndData(kFrames)).build(), ConversionError(Code::missingComm)},
      {"no SSND", ChunkFile::aiff().chunk("COMM", commData(2, 2, 16, k44100)).build(),
       ConversionError(Code::missingSound)},
      {"only an SSND of 4 bytes", ChunkFile::aiff().chunk("COMM", commData(2, 2, 16, k44100)).chunk("SSND", {0, 0, 0, 0})
           .build(),
       ConversionError(Code::missingSound)},
      {"SSND of 7 bytes cut by the end", truncated(stereo16().build(), 38 + 8 + 7), ConversionError(Code::missingSound)},
      {"SSND size 0 in a FORM that holds the samples", streamed().containerSize(65 - 8).build(),
       ConversionError(Code::missingSound)},
      {"SSND size 0 with nothing after its header", truncated(streamed().build(), 54), ConversionError(Code::missingSound)},
      {"SSND size 0 with its offset beyond the end",
       ChunkFile::aiff().containerSize(0).chunk("COMM", commData(2, 0, 16, k44100))
           .chunk("SSND", {0, 0, 0, 32, 0, 0, 0, 0, 1, 2, 3, 4}, 0, false).build(),
       ConversionError(Code::missingSound)},
      {"COMM of 17 bytes", withComm(truncated(commData(2, 2, 16, k44100), 17)), ConversionError(Code::missingComm)},
      {"COMM cut by the end", truncated(stereo16().build(), 12 + 8 + 12), ConversionError(Code::missingComm)},
      {"AIFF-C COMM of 18 bytes", withComm(commData(2, 2, 16, k44100), true), ConversionError(Code::missingComm)},
      {"AIFF-C COMM of 21 bytes", withComm(truncated(commData(2, 2, 16, k44100, "NONE", ""), 21), true),
       ConversionError(Code::missingComm)},
      {"fl32", aifc("fl32", 32).build(), ConversionError::unsupported("AIFF-C with compression 'fl32'")},
      {"ulaw", aifc("ulaw").build(), ConversionError::unsupported("AIFF-C with compression 'ulaw'")},
      {"codes are case-sensitive", aifc("SOWT").build(), ConversionError::unsupported("AIFF-C with compression 'SOWT'")},
      {"high-bit code", withComm(highBitType, true), ConversionError::unsupported("AIFF-C with compression '?\?\?\?'")},
      {"0 channels", withComm(commData(0, 2, 16, k44100)), ConversionError::unsupported("0 channels")},
      {"-1 channels", withComm(commData(-1, 2, 16, k44100)), ConversionError::unsupported("-1 channels")},
      {"0-bit", withComm(commData(2, 2, 0, k44100)), ConversionError::unsupported("0-bit")},
      {"33-bit", withComm(commData(2, 2, 33, k44100)), ConversionError::unsupported("33-bit")},
      {"40-bit", withComm(commData(2, 2, 40, k44100)), ConversionError::unsupported("40-bit")},
      {"-1-bit", withComm(commData(2, 2, -1, k44100)), ConversionError::unsupported("-1-bit")},
      {"rate 0", withComm(commData(2, 2, 16, Bytes(10, 0))), ConversionError::unsupported("sample rate 0.0")},
      {"rate 0.5", withComm(commData(2, 2, 16, ten({0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}))),
       ConversionError::unsupported("sample rate 0.5")},
      {"rate just below 1", withComm(commData(2, 2, 16, ten({0x3F, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8, 0}))),
       ConversionError::unsupported("sample rate 0.9999999999999999")},
      {"rate 4000000000", withComm(commData(2, 2, 16, extended80(4000000000U))),
       ConversionError::unsupported("sample rate 4000000000.0")},
      {"infinite rate", withComm(commData(2, 2, 16, ten({0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}))),
       ConversionError::unsupported("sample rate inf")},
      {"tiny rate", withComm(commData(2, 2, 16, ten({0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0}))),
       ConversionError::unsupported("sample rate 0.0")},
      {"compression is judged before channels", withComm(commData(0, 2, 0, Bytes(10, 0), "ima4", ""), true),
       ConversionError::unsupported("AIFF-C with compression 'ima4'")},
      {"channels before sample size", withComm(commData(0, 2, 0, Bytes(10, 0))), ConversionError::unsupported("0 channels")},
      {"sample size before rate", withComm(commData(1, 2, 0, Bytes(10, 0))), ConversionError::unsupported("0-bit")},
      {"an invalid second COMM", stereo16().chunk("COMM", commData(2, 2, 64, k44100)).build(),
       ConversionError::unsupported("64-bit")},
      {"the first failure ends the reading",
       ChunkFile::aiff().chunk("COMM", commData(2, 2, 64, k44100)).chunk("COMM", commData(2, 2, 16, k44100))
           .chunk("SSND", ssndData(kFrames)).build(),
       ConversionError::unsupported("64-bit")},
      {"a high-bit COMM is not a COMM", ChunkFile::aiff().chunk("COM\xCD", commData(2, 2, 16, k44100))
           .chunk("SSND", ssndData(kFrames)).build(),
       ConversionError(Code::missingComm)},
      {"size near 2^32 ends the walk before the COMM",
       ChunkFile::aiff().chunk("SSND", ssndData(kFrames)).chunk("APPL", {1, 2}, 0xFFFFFFFF, false)
           .chunk("COMM", commData(2, 2, 16, k44100)).build(),
       ConversionError(Code::missingComm)},
  };
  test::expectEachRejected(cases, read);
}

// A repeated COMM or SSND replaces the earlier one, but an SSND too short for its two fields is
// ignored and the earlier one stays. Unknown chunks are skipped together with their pad byte: a
// NAME of 3 bytes takes 8 + 3 + 1 = 12.
TEST(ReadAiff, FormatAndSound) {
  const struct {
    const char* name;
    Bytes bytes;
    // These are the declared values. AIFF-C in32 with a declared size of 20 reports 20, and the
    // frame count is not reduced to what the sound data can hold.
    std::int64_t channels, frames, sampleSize;
    // The sign bit is ignored: C0 0E BB 80 reads as 48000. In 40 0D AC 45 the exponent is 14, so
    // 0xAC45 = 44101 is halved to 22050.5.
    double rate;
    // Set by the code sowt, and only in AIFF-C; a plain AIFF with the same bytes in its COMM stays
    // big-endian.
    bool littleEndian;
    // The offset includes the SSND's own offset field and is limited to the end of the file; the
    // length is limited to the bytes present. A field of 6 with 2 bytes behind the header gives 54
    // + 6 = 60 and length 0, while 0xFFFFFFFF in a file of 56 bytes gives 56 and 0. A size of 1000
    // is cut to the 8 bytes that follow.
    std::int64_t offset, length;
  } cases[] = {
      {"16-bit stereo", stereo16().build(), 2, 2, 16, 44100.0, false, 54, 8},
      {"AIFF-C NONE 24-bit", aifc("NONE", 24).build(), 2, 2, 24, 44100.0, false, 60, 8},
      {"AIFF-C twos", aifc("twos").build(), 2, 2, 16, 44100.0, false, 60, 8},
      {"AIFF-C in24", aifc("in24", 24).build(), 2, 2, 24, 44100.0, false, 60, 8},
      {"AIFF-C in32 keeps the declared size", aifc("in32", 20).build(), 2, 2, 20, 44100.0, false, 60, 8},
      {"AIFF-C sowt", aifc("sowt").build(), 2, 2, 16, 44100.0, true, 60, 8},
      {"the last COMM decides the byte order",
       ChunkFile::aifc().chunk("COMM", commData(2, 2, 16, k44100, "sowt", "")).chunk("SSND", ssndData(kFrames))
           .chunk("COMM", commData(1, 4, 16, extended80(48000), "NONE", "")).build(),
       1, 4, 16, 48000.0, false, 60, 8},
      {"a plain COMM of 24 bytes", withComm([] { Bytes b = commData(2, 2, 16, k44100); b.resize(24, 0xEE); return b; }()),
       2, 2, 16, 44100.0, false, 60, 8},
      {"plain AIFF ignores a compression type", withComm(commData(2, 2, 16, k44100, "sowt", "")), 2, 2, 16, 44100.0,
       false, 60, 8},
      {"sign bit of the rate", withComm(commData(1, 0, 8, ten({0xC0, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}))), 1, 0, 8,
       48000.0, false, 54, 8},
      {"rate 1, 1 bit", withComm(commData(1, 0, 1, extended80(1))), 1, 0, 1, 1.0, false, 54, 8},
      {"rate 22050.5, 32 bits", withComm(commData(1, 0, 32, ten({0x40, 0x0D, 0xAC, 0x45, 0, 0, 0, 0, 0, 0}))), 1, 0,
       32, 22050.5, false, 54, 8},
      {"highest rate, most frames and channels", withComm(commData(32767, 0xFFFFFFFF, 8, extended80(3999999999U))),
       32767, 4294967295, 8, 3999999999.0, false, 54, 8},
      {"SSND offset", stereo16().chunk("SSND", ssndData(kFrames, 4)).build(), 2, 2, 16, 44100.0, false, 62 + 8 + 8 + 4, 8},
      {"SSND offset beyond its data",
       ChunkFile::aiff().chunk("COMM", commData(2, 2, 16, k44100)).chunk("SSND", truncated(ssndData({}, 6), 10))
           .chunk("APPL", Bytes(20)).build(),
       2, 2, 16, 44100.0, false, 60, 0},
      {"SSND offset beyond the end of the file",
       ChunkFile::aiff().chunk("COMM", commData(2, 2, 16, k44100)).chunk("SSND", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1})
           .build(),
       2, 2, 16, 44100.0, false, 56, 0},
      {"SSND past the end of the file",
       ChunkFile::aiff().chunk("COMM", commData(2, 2, 16, k44100)).chunk("SSND", ssndData(kFrames, 2), 1000, false)
           .build(),
       2, 2, 16, 44100.0, false, 56, 8},
      {"SSND with size near 2^32",
       ChunkFile::aiff().chunk("COMM", commData(2, 2, 16, k44100)).chunk("SSND", ssndData(kFrames), 0xFFFFFFFF, false)
           .build(),
       2, 2, 16, 44100.0, false, 54, 8},
      {"a later short SSND is ignored", stereo16().chunk("SSND", {0, 0, 0, 0}).build(), 2, 2, 16, 44100.0, false, 54,
       8},
      {"the last SSND wins", stereo16().chunk("SSND", ssndData({1, 2, 3, 4})).build(), 2, 2, 16, 44100.0, false, 78, 4},
      {"SSND before COMM", ChunkFile::aiff().chunk("SSND", ssndData(kFrames)).chunk("COMM", commData(2, 2, 16, k44100))
           .build(),
       2, 2, 16, 44100.0, false, 28, 8},
      {"form size 0", stereo16().containerSize(0).build(), 2, 2, 16, 44100.0, false, 54, 8},
      {"form size beyond the file", stereo16().containerSize(0xFFFFFFF0).build(), 2, 2, 16, 44100.0, false, 54, 8},
      {"odd chunks with pad and high-bit chunks are skipped",
       ChunkFile::aiff().chunk("NAME", {'a', 'b', 'c'}).chunk("\x80\x81\x82\x83", commData(0, 0, 0, Bytes(10, 0)))
           .chunk("COMM", commData(2, 2, 16, k44100)).chunk("SSND", ssndData(kFrames)).build(),
       2, 2, 16, 44100.0, false, 12 + 12 + 26 + 26 + 16, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AiffInfo info = read(c.bytes);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.sampleFrames, c.frames);
    EXPECT_EQ(info.sampleSize, c.sampleSize);
    // Exact comparison is fine because every rate in the table has an exact value in a double.
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.littleEndian, c.littleEndian);
    EXPECT_EQ(info.soundDataOffset, c.offset);
    EXPECT_EQ(info.soundDataLength, c.length);
    // No row holds a MARK or INST chunk, so anything found here would come from misread data.
    EXPECT_TRUE(info.markers.empty());
    EXPECT_FALSE(info.instrument);
  }
}

// The sound size counts as never set when it is below the 8 bytes of the SSND fields and the FORM
// size does not reach past them either, as with 54 - 8 = 46. The samples then run to the end of
// the file in whole frames, so a MARK written behind them is swallowed: 11 + 8 + 10 = 29 bytes,
// rounded down to 28.
TEST(ReadAiff, SoundSizeNeverSet) {
  const struct {
    const char* name;
    Bytes bytes;
    // The frame count is passed on as the COMM declares it, 0 or 1 here, and is not worked out
    // from the length.
    std::int64_t frames, offset, length;
    // False when the SSND has a usable size, even in a FORM of size 0, and when a later SSND with
    // nothing behind its header leaves an earlier one in force.
    bool unset;
  } cases[] = {
      {"FORM, frame count and SSND size 0", streamed().build(), 0, 54, 8, true},
      {"SSND size below its header", streamed(7).build(), 0, 54, 8, true},
      {"FORM size up to the SSND header", streamed().containerSize(54 - 8).build(), 0, 54, 8, true},
      {"SSND offset", streamed(0, 0, 4).build(), 0, 58, 8, true},
      {"the COMM frame count stays", streamed(0, 1).build(), 1, 54, 8, true},
      {"chunks after the samples are samples", streamed().chunk("MARK", markData({{1, 0, "a"}})).build(), 0, 54,
       8 + 3 + 8 + 10 - 1, true},
      {"AIFF-C sowt with FVER",
       ChunkFile::aifc().containerSize(0).chunk("FVER", {0xA2, 0x80, 0x51, 0x40})
           .chunk("COMM", commData(2, 0, 16, k44100, "sowt", "")).chunk("SSND", ssndData(kFrames), 0, false).build(),
       0, 12 + 12 + 32 + 16, 8, true},
      {"a set SSND size in a FORM of size 0", stereo16().containerSize(0).build(), 2, 54, 8, false},
      {"an earlier SSND, then one with only its header",
       stereo16().containerSize(0).chunk("SSND", {0, 0, 0, 0, 0, 0, 0, 0}, 0, false).build(), 2, 54, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AiffInfo info = read(c.bytes);
    EXPECT_EQ(info.sampleFrames, c.frames);
    EXPECT_EQ(info.soundDataOffset, c.offset);
    EXPECT_EQ(info.soundDataLength, c.length);
    EXPECT_EQ(info.soundSizeUnset, c.unset);
    EXPECT_TRUE(info.markers.empty());
  }
}

// A MARK chunk byte by byte, for entries the builder does not make.
Bytes rawMark(std::uint16_t count, std::initializer_list<std::uint8_t> entries) {
  // Returns only the chunk's data, without identifier and size. The count is written as given and
  // need not match the entries, and any pad byte behind a name must be part of them.
  auto w = ChunkFile::aiff().writer();
  w.u16(count).raw(entries);
  return w.take();
}

// An entry is a 2-byte id, a 4-byte position, a length byte and the name, padded to an even total:
// 10 bytes for "abc", 12 for "sust". Cutting at 2 + 10 + 12 therefore keeps two entries, and 6
// bytes more are too few for the 7 fixed ones of a third. A name cut short is kept as far as it
// goes, but never read on into the next chunk.
TEST(ReadAiff, Markers) {
  // The id is signed and the position is unsigned over its full 32 bits; the empty name still
  // takes a length byte and a pad byte.
  const std::vector<test::TestMarker> three = {{1, 0, "abc"}, {2, 1000, "sust"}, {-3, 0xFFFFFFFF, ""}};
  const std::vector<AiffMarker> threeRead = {{1, 0, "abc"}, {2, 1000, "sust"}, {-3, 0xFFFFFFFF, ""}};
  // The longest name a single length byte can announce.
  const std::string longName(255, 'n');
  const struct {
    const char* name;
    Bytes bytes;
    // Entries are expected in file order, duplicates included. A later MARK replaces the whole
    // list even if it is too short to hold a count, unlike a short SSND, which is ignored.
    std::vector<AiffMarker> markers;
  } cases[] = {
      {"names of 3, 4 and 0 characters", stereo16().chunk("MARK", markData(three)).build(), threeRead},
      {"MARK before COMM", ChunkFile::aiff().chunk("MARK", markData(three)).chunk("COMM", commData(2, 2, 16, k44100))
           .chunk("SSND", ssndData(kFrames)).build(),
       threeRead},
      {"a name of 255 characters", stereo16().chunk("MARK", markData({{7, 9, longName}, {8, 10, "b"}})).build(),
       {{7, 9, longName}, {8, 10, "b"}}},
      {"Mac OS Roman names", stereo16().chunk("MARK", rawMark(1, {0, 5, 0, 0, 0, 1, 3, 0x8A, 0xA5, 'x'})).build(),
       {{5, 1, "ä•x"}}},
      {"5 declared, room for 2", stereo16().chunk("MARK", truncated(markData(three, 5), 2 + 10 + 12)).build(),
       {{1, 0, "abc"}, {2, 1000, "sust"}}},
      {"fewer declared than present", stereo16().chunk("MARK", markData(three, 1)).build(), {{1, 0, "abc"}}},
      {"0 declared", stereo16().chunk("MARK", markData(three, 0)).build(), {}},
      {"an entry cut inside its first 7 bytes", stereo16().chunk("MARK", truncated(markData(three), 2 + 10 + 12 + 6))
           .build(),
       {{1, 0, "abc"}, {2, 1000, "sust"}}},
      {"a name cut at the end of the chunk",
       stereo16().chunk("MARK", rawMark(2, {0, 1, 0, 0, 0, 2, 2, 'a', 'b', 0, 0, 2, 0, 0, 0, 3, 10, 'c', 'd', 'e'}))
           .chunk("APPL", {'Z', 'Z'}).build(),
       {{1, 2, "ab"}, {2, 3, "cde"}}},
      {"a name cut at the end of the file",
       truncated(stereo16().chunk("MARK", markData({{4, 4, "lengthy"}})).build(), 62 + 8 + 2 + 7 + 3), {{4, 4, "len"}}},
      {"duplicate ids are kept", stereo16().chunk("MARK", markData({{1, 5, "a"}, {1, 6, "a"}})).build(),
       {{1, 5, "a"}, {1, 6, "a"}}},
      {"the last MARK wins",
       stereo16().chunk("MARK", markData(three)).chunk("MARK", markData({{9, 99, "last"}})).build(), {{9, 99, "last"}}},
      {"a later MARK of 1 byte empties the list", stereo16().chunk("MARK", markData(three)).chunk("MARK", {0}).build(),
       {}},
      {"a later MARK of 0 bytes empties the list", stereo16().chunk("MARK", markData(three)).chunk("MARK", {}).build(),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AiffInfo info = read(c.bytes);
    EXPECT_EQ(info.markers, c.markers);
    // Marker chunks in front of or behind the sound, damaged or not, must leave the sound data as
    // it was.
    EXPECT_EQ(info.soundDataLength, 8);
  }
}

// The chunk has 20 bytes: six single-byte values, a 2-byte gain and two loops of three 2-byte
// values. Fewer bytes give no instrument at all, and extra ones are ignored. The last INST decides
// even when it is too short, so 20 bytes followed by 10 end with none.
TEST(ReadAiff, Instrument) {
  const Bytes inst = instChunkData(60, -12, 0, 127, 1, 127, -6, 1, 1, 2, 2, 3, -4);
  const AiffInstrument instRead{60, -12, 0, 127, 1, 127, -6, {1, 1, 2}, {2, 3, -4}};
  // The second loop is left out and is expected as zeros. The values are passed on unchecked,
  // signed in one byte or two: -128 as a note and -300 as a marker id come back as they are.
  const Bytes other = instChunkData(-1, 50, -128, -2, 64, 100, 32767, -1, 300, -300);
  const AiffInstrument otherRead{-1, 50, -128, -2, 64, 100, 32767, {-1, 300, -300}, {0, 0, 0}};
  const struct {
    const char* name;
    Bytes bytes;
    std::optional<AiffInstrument> instrument;
  } cases[] = {
      {"INST", stereo16().chunk("INST", inst).build(), instRead},
      {"INST with signed extremes", stereo16().chunk("INST", other).build(), otherRead},
      {"INST of 22 bytes", stereo16().chunk("INST", [&] { Bytes b = inst; b.resize(22, 9); return b; }()).build(),
       instRead},
      {"INST of 19 bytes", stereo16().chunk("INST", truncated(inst, 19)).build(), std::nullopt},
      {"INST cut by the end of the file", truncated(stereo16().chunk("INST", inst).build(), 62 + 8 + 19), std::nullopt},
      {"INST of 20, then INST of 10", stereo16().chunk("INST", inst).chunk("INST", truncated(inst, 10)).build(),
       std::nullopt},
      {"INST of 10, then INST of 20", stereo16().chunk("INST", truncated(inst, 10)).chunk("INST", other).build(),
       otherRead},
      {"the last INST wins", stereo16().chunk("INST", other).chunk("INST", inst).build(), instRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AiffInfo info = read(c.bytes);
    EXPECT_EQ(info.instrument, c.instrument);
    // In every row the instrument follows the sound, which must stay at its place even when the
    // INST is cut or repeated.
    EXPECT_EQ(info.soundDataOffset, 54);
  }
}

}  // namespace
}  // namespace korvalt
