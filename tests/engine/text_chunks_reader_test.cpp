// What the readers take from the chunks that carry names and text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/aiff_format.h"
#include "tests/support/chunk_builder.h"
#include "engine/chunk_entry.h"
#include "engine/other_chunks.h"
#include "engine/wav_format.h"

namespace korvalt {
namespace {

using test::Bytes;
using test::ChunkFile;
using test::cueTextData;
using test::listData;
using test::ltxtData;
using test::zeroText;
using Strings = std::vector<std::string>;

// The smallest sound the cases build on: 8 data bytes, which are 4 mono frames of 16 bits. Its two
// chunks come first in the file, so chunks added by a case start at index 2.
ChunkFile wavWithData() {
  return ChunkFile::wav().chunk("fmt ", test::fmtPcm(1, 44100, 16)).chunk("data", Bytes(8, 0));
}

// The AIFF counterpart, also with two chunks in front; the 4 frames stated in COMM match the 8
// sample bytes in SSND.
ChunkFile aiffWithData() {
  return ChunkFile::aiff()
      .chunk("COMM", test::commData(1, 4, 16, test::extended80(44100)))
      .chunk("SSND", test::ssndData(Bytes(8, 0)));
}

// Several tests pass a temporary and look at the result after it is gone, so nothing in the result
// may refer back to these bytes.
WavInfo readWavBytes(const Bytes& bytes) { return readWav(ByteView(bytes.data(), bytes.size())); }
AiffInfo readAiffBytes(const Bytes& bytes) { return readAiff(ByteView(bytes.data(), bytes.size())); }

// An empty list in a row is a claim as well: nothing of that kind may be read from the file.
struct WavTextCase {
  const char* name;
  Bytes file;
  std::vector<CueText> labels;
  std::vector<CueText> notes;
  std::vector<CueRegion> regions;
  std::vector<InfoText> infoTexts;
  Strings otherChunks;
};

TEST(ReadWavText, ListChunks) {
  // 0x80 cannot begin a UTF-8 character, so the text has to be read in the older set, where it is
  // the euro sign.
  const Bytes euro = {0x80, 'x', 0};  // Windows-1252
  // The limits lie in the entry layouts: a labl needs 4 bytes for its cue number and an ltxt needs
  // 20 bytes before its text, so entries of 2 and 19 bytes are skipped while the one after them is
  // still read. An INAM that claims 400 bytes gives the 5 that its list holds. In the last case
  // the repeated bext is named once, and a LIST or adtl entry is named together with its kind.
  const WavTextCase cases[] = {
      {"labels and a note",
       wavWithData()
           .chunk("LIST", listData("adtl", {{"labl", cueTextData(1, "Kick")},
                                            {"note", cueTextData(1, "dry")},
                                            {"labl", cueTextData(2, "Snare hit")}}))
           .build(),
       {{1, "Kick"}, {2, "Snare hit"}}, {{1, "dry"}}, {}, {}, {}},
      {"a region with and without text",
       wavWithData()
           .chunk("LIST", listData("adtl", {{"ltxt", ltxtData(3, 1200, "Verse")}, {"ltxt", ltxtData(4, 5)}}))
           .build(),
       {}, {}, {{3, 1200, "rgn ", "Verse"}, {4, 5, "rgn ", ""}}, {}, {}},
      {"INFO in both character sets",
       wavWithData()
           .chunk("LIST", listData("INFO", {{"INAM", zeroText("Grüße")},
                                            {"IART", Bytes{'G', 'r', 0xFC, 0xDF, 'e', 0}},
                                            {"ICMT", euro},
                                            {"ISFT", zeroText("Editor 2")}}))
           .build(),
       {}, {}, {}, {{"INAM", "Grüße"}, {"IART", "Grüße"}, {"ICMT", "€x"}, {"ISFT", "Editor 2"}}, {}},
      {"short entries are left out, a cut list keeps what it holds",
       wavWithData()
           .chunk("LIST", listData("adtl", {{"labl", Bytes{1, 0}}, {"ltxt", Bytes(19, 0)}, {"labl", cueTextData(9, "Last")}}))
           .build(),
       {{9, "Last"}}, {}, {}, {}, {}},
      {"entry larger than its list",
       wavWithData().chunk("LIST", test::ByteWriter(test::ByteOrder::littleEndian).code("INFO").code("INAM").u32(400).code("Title").take()).build(),
       {}, {}, {}, {{"INAM", "Title"}}, {}},
      {"chunks read by nobody, fillers left out",
       wavWithData()
           .chunk("bext", Bytes(10, 0))
           .chunk("JUNK", Bytes(4, 0))
           .chunk("fact", Bytes(4, 0))
           .chunk("PAD ", Bytes(4, 0))
           .chunk("PEAK", Bytes(4, 0))
           .chunk("iXML", Bytes(3, 0))
           .chunk("bext", Bytes(2, 0))
           .chunk("LIST", listData("exif", {}))
           .chunk("LIST", listData("adtl", {{"file", Bytes(8, 0)}}))
           .build(),
       {}, {}, {}, {}, {"bext", "iXML", "LIST exif", "adtl file"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WavInfo info = readWavBytes(c.file);
    EXPECT_EQ(info.labels, c.labels);
    EXPECT_EQ(info.notes, c.notes);
    EXPECT_EQ(info.regions, c.regions);
    EXPECT_EQ(info.infoTexts, c.infoTexts);
    EXPECT_EQ(info.otherChunks, c.otherChunks);
  }
}

TEST(ReadWavText, OtherChunksAreBounded) {
  ChunkFile file = wavWithData();
  // The names x100 to x199 all differ, so repeats cannot shorten the list; it is the limit that
  // does.
  for (int i = 0; i < 100; ++i) file.chunk("x" + std::to_string(100 + i), Bytes(2, 0));
  file.raw({0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00});  // not printable
  const WavInfo info = readWavBytes(file.build());
  EXPECT_EQ(info.otherChunks.size(), kMaxOtherChunks);
  // The first name is still there, so the list stops growing when full and does not push out older
  // names.
  EXPECT_EQ(info.otherChunks.front(), "x100");
}

// Zeros after the samples are empty chunks, 8 bytes each; the list keeps the
// first ones and counts the rest.
TEST(ReadChunkList, EmptyChunksAreListedUpToTheLimitAndCounted) {
  // Built by length, because a literal of zero characters would end at once and give an empty
  // string.
  const std::string empty(4, '\0');
  // 300 complete chunk headers, then 5 bytes, too few for another header; these must be neither
  // listed nor counted.
  const Bytes tail(8 * 300 + 5, 0);
  // The stated size of 44 ends with the samples: 4 for the form type, 8 + 16 for fmt and 8 + 8 for
  // data. The zeros lie behind that end and are expected in the list all the same.
  const Bytes wav = wavWithData().raw(tail).containerSize(4 + 24 + 16).build();
  const Bytes aiff = aiffWithData().raw(tail).build();
  const WavInfo wavInfo = readWavBytes(wav);
  const AiffInfo aiffInfo = readAiffBytes(aiff);
  for (const auto& [chunks, notListed] :
       {std::pair(wavInfo.chunks, wavInfo.chunksNotListed), std::pair(aiffInfo.chunks, aiffInfo.chunksNotListed)}) {
    ASSERT_EQ(chunks.size(), kMaxListedChunks);
    EXPECT_EQ(chunks[2], (ChunkEntry{empty, 0}));
    EXPECT_EQ(chunks.back(), (ChunkEntry{empty, 0}));
    // The two real chunks take two places in the list. Were the limit 100, 98 empty chunks would
    // be listed and 202 counted.
    EXPECT_EQ(notListed, 300 - (kMaxListedChunks - 2));
  }
  EXPECT_TRUE(wavInfo.otherChunks.empty());
  EXPECT_TRUE(aiffInfo.otherChunks.empty());

  // Zeros inside an INFO list name no text.
  Bytes list = listData("INFO", {{"INAM", zeroText("Pad")}});
  // 800 zeros read as 100 empty entries. They are added before the chunk is built, so they belong
  // to the list's own contents.
  list.resize(list.size() + 800, 0);
  const Bytes info = wavWithData().chunk("LIST", list).build();
  EXPECT_EQ(readWavBytes(info).infoTexts, (std::vector<InfoText>{{"INAM", "Pad"}}));
}

// Sizes that cover what follows them: what is read stays as it was, and the
// chunk or entry is noted as damaged.
TEST(ReadDamagedChunks, SizesThatCoverWhatFollowsAreNoted) {
  const Bytes labl = listData("adtl", {{"labl", cueTextData(2, "Kick")}});
  // Without the leading "adtl", what remains is the bare labl entry, ready to be placed behind
  // another one.
  const Bytes laterEntries(labl.begin() + 4, labl.end());
  // Builds a list whose ltxt states a size that reaches over the labl behind it. The list itself
  // is sized by its real contents, so only the entry is wrong.
  const auto adtlWithOver = [&](const Bytes& ltxt) {
    ByteWriter list(ByteOrder::littleEndian);
    list.code("adtl").code("ltxt").u32(static_cast<std::uint32_t>(ltxt.size() + laterEntries.size())).raw(ltxt);
    list.raw(laterEntries);
    return wavWithData().chunk("LIST", list.take()).build();
  };
  const WavInfo over = readWavBytes(adtlWithOver(ltxtData(1, 200, "Verse")));
  EXPECT_EQ(over.regions, (std::vector<CueRegion>{{1, 200, "rgn ", "Verse"}}));
  // The labl lies inside the ltxt's stated size and is not dug out again; the note of damage is
  // the only trace of it.
  EXPECT_TRUE(over.labels.empty());
  EXPECT_EQ(over.damagedChunks, Strings{"ltxt"});
  // An ltxt without text has to be noted too, so the check cannot depend on text being there.
  EXPECT_EQ(readWavBytes(adtlWithOver(ltxtData(1, 200))).damagedChunks, Strings{"ltxt"});

  // The counterpart with correct sizes. A label whose text is itself "labl", and a note ending in
  // "note", must not be taken for swallowed entries.
  const Bytes sound = wavWithData().chunk("LIST", listData("adtl", {{"ltxt", ltxtData(1, 200, "Verse")},
                                                                    {"labl", cueTextData(2, "Kick")},
                                                                    {"labl", cueTextData(3, "labl")},
                                                                    {"note", cueTextData(3, "a note")}}))
                            .build();
  EXPECT_TRUE(readWavBytes(sound).damagedChunks.empty());

  ByteWriter comt(ByteOrder::bigEndian);
  // Two comments are announced. The first has 3 characters and a zero that pads it to an even
  // length; the second claims 50 characters but brings 2, so it is left out and the chunk is
  // noted.
  comt.u16(2).u32(0).u16(0).u16(3).code("abc").u8(0).u32(0).u16(0).u16(50).code("xy");
  const AiffInfo comments = readAiffBytes(aiffWithData().chunk("COMT", comt.take()).build());
  EXPECT_EQ(comments.comments, (std::vector<AiffComment>{{0, "abc"}}));
  EXPECT_EQ(comments.damagedChunks, Strings{"COMT"});

  ByteWriter mark(ByteOrder::bigEndian);
  // Written raw so that the size can be wrong: 200 bytes are claimed, far more than two short
  // markers take. Both markers are still read, since their own fields fit the bytes present.
  mark.code("MARK").u32(200).raw(test::markData({{1, 10, "a"}, {2, 20, "b"}}));
  const AiffInfo markers = readAiffBytes(aiffWithData().raw(mark.take()).build());
  EXPECT_EQ(markers.markers, (std::vector<AiffMarker>{{1, 10, "a"}, {2, 20, "b"}}));
  EXPECT_EQ(markers.damagedChunks, Strings{"MARK"});

  // Correct sizes again, so that a reader which notes each COMT or MARK as damaged would fail
  // here.
  const AiffInfo sound2 = readAiffBytes(aiffWithData()
                                            .chunk("COMT", test::comtData({{0, "abc"}, {1, "de"}}))
                                            .chunk("MARK", test::markData({{1, 10, "a"}}))
                                            .build());
  EXPECT_TRUE(sound2.damagedChunks.empty());
}

struct AiffTextCase {
  const char* name;
  Bytes file;
  std::vector<AiffMarker> markers;
  // The third value in some expected texts and comments is true where junk characters were taken
  // out; rows without it expect the default.
  std::vector<AiffText> texts;
  std::vector<AiffComment> comments;
  Strings otherChunks;
};

TEST(ReadAiffText, TextChunks) {
  // Text that is valid UTF-8 is read as such, anything else as Mac OS Roman: C3 A9 gives é in one
  // row, and a lone 8E gives it in another. A zero is treated differently by place: it ends a
  // marker name, but inside a text chunk it is removed and reading goes on, so 'C', 0, '1' becomes
  // "C1". The literal "a\x01" "b" is split because the b would otherwise be read as a further hex
  // digit.
  const AiffTextCase cases[] = {
      {"the four text chunks in Mac OS Roman",
       aiffWithData()
           .chunk("NAME", Bytes{'G', 'r', 0x9F, 0xA7, 'e'})
           .chunk("AUTH", test::textData("Someone"))
           .chunk("(c) ", test::textData("\xA9 2026"))
           .chunk("ANNO", test::textData("first"))
           .chunk("ANNO", test::textData("second\0\0"))
           .build(),
       {}, {{"NAME", "Grüße"}, {"AUTH", "Someone"}, {"(c) ", "© 2026"}, {"ANNO", "first"}, {"ANNO", "second"}}, {}, {}},
      {"marker names in Mac OS Roman",
       aiffWithData().chunk("MARK", test::markData({{1, 0, "Caf\x8E"}, {2, 3, ""}})).build(),
       {{1, 0, "Café"}, {2, 3, ""}}, {}, {}, {}},
      {"a zero byte counted into a marker name ends it",
       aiffWithData().chunk("MARK", test::markData({{1, 0, std::string("Kick\0", 5)}, {2, 3, "Snare"}})).build(),
       {{1, 0, "Kick"}, {2, 3, "Snare"}}, {}, {}, {}},
      {"UTF-8 texts and marker names, as current writers store them",
       aiffWithData()
           .chunk("MARK", test::markData({{1, 0, "Caf\xC3\xA9"}, {2, 3, "\xE3\x83\x89\xE3\x83\xA9\xE3\x83\xA0"}}))
           .chunk("(c) ", test::textData("\xE2\x84\x97 1992 Ace Records"))
           .chunk("COMT", test::comtData({{0, "Caf\xC3\xA9 \xE2\x99\xAA!"}}))
           .build(),
       {{1, 0, "Café"}, {2, 3, "ドラム"}}, {{"(c) ", "℗ 1992 Ace Records"}}, {{0, "Café ♪!"}}, {}},
      {"junk left out of texts and comments, not of marker names",
       aiffWithData()
           .chunk("MARK", test::markData({{1, 0, "a\x01" "b"}}))
           .chunk("(c) ", Bytes{0x01, 'C', 0, '1', 0x7F, 0, 0})
           .chunk("NAME", test::textData("clean"))
           .chunk("COMT", test::comtData({{0, "take\x1B 3"}, {0, "ok"}}))
           .build(),
       {{1, 0, "a\x01" "b"}}, {{"(c) ", "C1", true}, {"NAME", "clean"}}, {{0, "take 3", true}, {0, "ok"}}, {}},
      {"comments, one with a marker",
       aiffWithData().chunk("COMT", test::comtData({{0, "take 3"}, {2, "loud"}})).build(),
       {}, {}, {{0, "take 3"}, {2, "loud"}}, {}},
      {"a comment cut by the chunk's end is left out",
       aiffWithData().chunk("COMT", test::ByteWriter(test::ByteOrder::bigEndian).u16(2).u32(0).u16(0).u16(2).code("ok").u32(0).u16(0).u16(50).code("cut").take()).build(),
       {}, {}, {{0, "ok"}}, {}},
      {"chunks read by nobody",
       aiffWithData().chunk("FVER", Bytes(4, 0)).chunk("APPL", Bytes(6, 0)).chunk("ID3 ", Bytes(3, 0)).build(),
       {}, {}, {}, {"APPL", "ID3 "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AiffInfo info = readAiffBytes(c.file);
    EXPECT_EQ(info.markers, c.markers);
    EXPECT_EQ(info.texts, c.texts);
    EXPECT_EQ(info.comments, c.comments);
    EXPECT_EQ(info.otherChunks, c.otherChunks);
  }
}

}  // namespace
}  // namespace korvalt
