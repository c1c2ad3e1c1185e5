// AIFF texts as FFmpeg and SoX write them (UTF-8), as older programs wrote
// them (Mac OS Roman), and with junk in them: what the WAV file's INFO
// holds after converting with the texts kept, read back by FFmpeg and
// libsndfile, and what --info shows of the AIFF file.

#include <map>
#include <sstream>

#include "tests/interop/interop_test.h"

namespace korvalt::interop {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;

// The file's texts as ffprobe reads them ("title", "copyright", …).
std::map<std::string, std::string> ffprobeTags(const fs::path& file) {
  // nw=1 leaves out the section wrappers, so a tag comes as one line such as TAG:title=Pad.
  const RunResult probe =
      runProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", file.string()});
  EXPECT_TRUE(probe.exitedWith(0)) << probe.describe();
  std::map<std::string, std::string> tags;
  std::istringstream lines(probe.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("TAG:")) continue;
    // Splits at the first equals sign, so a value may contain more of them. In TAG:title=Pad it is
    // at 9: the key is the 5 characters from 4 on, the value starts at 10.
    const std::size_t equals = line.find('=');
    tags[line.substr(4, equals - 4)] = line.substr(equals + 1);
  }
  return tags;
}

// Converts file with the texts kept; the report's only entry.
ReportEntry convertKeepingText(const fs::path& file) {
  // No output path is given; the tests find the WAV file beside the source, under the same name
  // with the extension .wav.
  const RunResult run = runConverter({"-q", "--keep-text", file.string()});
  EXPECT_TRUE(run.exitedWith(0)) << run.describe();
  const auto entries = parseReport(run.out);
  EXPECT_EQ(entries.size(), 1U) << run.out;
  // The expectation above does not stop the function, since ASSERT macros need a void return type;
  // calling front() on an empty list would be undefined.
  return entries.empty() ? ReportEntry{} : entries.front();
}

// Callers search the returned text for whole lines, with the indent and the line break, so a text
// with something added at its end does not match.
std::string infoOf(const fs::path& file) {
  const RunResult run = runConverter({"--info", file.string()});
  EXPECT_TRUE(run.exitedWith(0)) << run.describe();
  return run.out;
}

// Builds 100 silent 16-bit mono frames, so marker positions should stay within 100. Text bytes go
// in as given, without any change of encoding, and the ids need all four characters, as in "(c) "
// with its space. The MARK chunk is left out when there are no markers.
Bytes aiffWithTexts(const std::vector<std::pair<std::string, Bytes>>& texts, const std::vector<test::TestMarker>& markers = {}) {
  ChunkFile file = ChunkFile::aiff();
  file.chunk("COMM", test::commData(1, 100, 16, test::extended80(44100)));
  if (!markers.empty()) file.chunk("MARK", test::markData(markers));
  for (const auto& [id, bytes] : texts) file.chunk(id, bytes);
  file.chunk("SSND", test::ssndData(Bytes(200, 0)));
  return file.build();
}

// The literal is split before the e because a hex escape takes every hex digit that follows, and e
// is one.
const std::string kTitle = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE3\x83\x89\xE3\x83\xA9\xE3\x83\xA0";  // Grüße – ドラム
// Mac OS Roman has no ℗, so a reader that took these UTF-8 bytes for Mac OS Roman would give three
// other characters and fail the comparison.
const std::string kCopyright = "\xE2\x84\x97 1992 Ace Records";                                        // ℗ 1992 …
// The UTF-8 length is 3 + 2 + 1 + 3 + 1 + 3 + 1 = 14 bytes, so the chunk needs no pad byte.
const std::string kComment = "Caf\xC3\xA9 \xE2\x99\xAA \xE2\x84\x97!";                                 // Café ♪ ℗!, even

TEST(AiffText, FfmpegWritesUtf8AndTheWavHoldsTheSameText) {
  // peerMissing gives the reason for skipping, and an empty string when the program can be used.
  if (auto missing = peerMissing("ffmpeg"); !missing.empty()) GTEST_SKIP() << missing;
  test::TempDir dir;
  const fs::path source = dir / "ace.aif";
  // The lavfi sine source makes a tenth of a second of sound, so no input file is needed; -nostdin
  // keeps ffmpeg from reading the input of the test run.
  const RunResult made = runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=44100:duration=0.1", "-c:a", "pcm_s16be",
                                     "-metadata", "title=" + kTitle, "-metadata", "copyright=" + kCopyright,
                                     "-metadata", "comment=" + kComment, "-f", "aiff", source.string()});
  ASSERT_TRUE(made.exitedWith(0)) << made.describe();
  // The bytes in the AIFF file are UTF-8, as FFmpeg was given them.
  const auto copyright = chunkData(test::readFile(source), "(c) ");
  ASSERT_TRUE(copyright.has_value());
  EXPECT_EQ(std::string(copyright->begin(), copyright->end()), kCopyright);

  const ReportEntry entry = convertKeepingText(source);
  EXPECT_TRUE(entry.converted) << entry.message;
  EXPECT_EQ(entry.warnings, std::vector<std::string>{});
  const fs::path wav = dir / "ace.wav";
  const auto tags = ffprobeTags(wav);
  // Looking up with count first turns a missing tag into a failed comparison with an empty string,
  // where at() alone would throw.
  EXPECT_EQ(tags.count("title") ? tags.at("title") : "", kTitle);
  EXPECT_EQ(tags.count("copyright") ? tags.at("copyright") : "", kCopyright);
  EXPECT_EQ(tags.count("comment") ? tags.at("comment") : "", kComment);
  // A second reader with its own INFO parsing: a text that suits just one of the two would still
  // fail here.
  const SndfileMetadata meta = readMetadataWithSndfile(wav);
  ASSERT_TRUE(meta.opened) << meta.error;
  EXPECT_EQ(meta.title, kTitle);
  EXPECT_EQ(meta.copyright, kCopyright);
  EXPECT_EQ(meta.comment, kComment);

  const std::string info = infoOf(source);
  EXPECT_NE(info.find("  Title: " + kTitle + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("  Copyright: " + kCopyright + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("  Comment: " + kComment + "\n"), std::string::npos) << info;
}

TEST(AiffText, SoxWritesItsCommentAsUtf8) {
  if (auto missing = peerMissing("sox"); !missing.empty()) GTEST_SKIP() << missing;
  test::TempDir dir;
  const fs::path source = dir / "sox.aif";
  // -n stands in for an input file and synth generates the sound; the comment is given before the
  // output path because it belongs to that file.
  const RunResult made = runProgram({"sox", "-V1", "-n", "-r", "44100", "-b", "16", "-c", "1", "--comment", kComment,
                                     source.string(), "synth", "0.1", "sine", "440"});
  ASSERT_TRUE(made.exitedWith(0)) << made.describe();
  const ReportEntry entry = convertKeepingText(source);
  EXPECT_TRUE(entry.converted) << entry.message;
  EXPECT_EQ(entry.warnings, std::vector<std::string>{});
  const SndfileMetadata meta = readMetadataWithSndfile(dir / "sox.wav");
  ASSERT_TRUE(meta.opened) << meta.error;
  EXPECT_EQ(meta.comment, kComment);
  EXPECT_NE(infoOf(source).find("  Comment: " + kComment + "\n"), std::string::npos);
}

// Mac OS Roman stays the reading of text that is not UTF-8, and of marker
// names; a UTF-8 marker name is read as UTF-8.
TEST(AiffText, MacOsRomanTextAndNamesReadAsBefore) {
  test::TempDir dir;
  const fs::path source = dir / "roman.aif";
  // 0x9F, 0xA7, 0xA9 and 0x8E are ü, ß, © and é in Mac OS Roman. As UTF-8 they are continuation
  // bytes with no lead byte, so these texts are not valid UTF-8 and the older reading applies. The
  // second marker name spells its é as the valid pair C3 A9.
  test::writeFile(source, aiffWithTexts({{"NAME", test::textData("Gr\x9F\xA7" "e")}, {"(c) ", test::textData("\xA9 1992")}},
                                        {{1, 10, "Caf\x8E"}, {2, 50, "Caf\xC3\xA9"}}));
  const ReportEntry entry = convertKeepingText(source);
  EXPECT_TRUE(entry.converted) << entry.message;
  EXPECT_EQ(entry.warnings, std::vector<std::string>{});
  const SndfileMetadata meta = readMetadataWithSndfile(dir / "roman.wav");
  ASSERT_TRUE(meta.opened) << meta.error;
  EXPECT_EQ(meta.title, "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(meta.copyright, "\xC2\xA9 1992");
  ASSERT_EQ(meta.cues.size(), 2U) << meta.log;
  // Two different spellings in the AIFF file end as the same UTF-8 name.
  EXPECT_EQ(meta.cues[0].name, "Caf\xC3\xA9");
  EXPECT_EQ(meta.cues[1].name, "Caf\xC3\xA9");
  const std::string info = infoOf(source);
  EXPECT_NE(info.find("  Title: Gr\xC3\xBC\xC3\x9F" "e\n"), std::string::npos) << info;
  EXPECT_NE(info.find("  Marker 1: frame 10, \"Caf\xC3\xA9\"\n"), std::string::npos) << info;
  EXPECT_NE(info.find("  Marker 2: frame 50, \"Caf\xC3\xA9\"\n"), std::string::npos) << info;
}

// Binary junk in "(c) ": the controls are left out of ICOP with a warning
// (only when the texts are kept); a zero pad at the end goes silently.
TEST(AiffText, JunkInATextIsDroppedWithAWarning) {
  test::TempDir dir;
  const fs::path source = dir / "junk.aif";
  // The bytes 01, 02, 1B and 7F and the zero in the middle go, which leaves "(C) 1992". The
  // explicit length 4 keeps the zero at the end of Pad, which a plain literal would lose, so this
  // text has a pad but no junk.
  test::writeFile(source, aiffWithTexts({{"(c) ", Bytes{0x01, 0x02, '(', 'C', ')', 0x00, ' ', '1', '9', '9', '2', 0x1B, 0x7F, 0, 0}},
                                         {"NAME", test::textData(std::string("Pad\0", 4))}}));
  const std::string warning = "Unreadable characters were dropped from the \xE2\x80\x9C(c) \xE2\x80\x9D text.";
  const ReportEntry entry = convertKeepingText(source);
  EXPECT_TRUE(entry.converted) << entry.message;
  // Exactly one warning: the text with several dropped characters is named once, and the zero
  // after Pad gives none.
  EXPECT_EQ(entry.warnings, std::vector<std::string>{warning});
  const SndfileMetadata meta = readMetadataWithSndfile(dir / "junk.wav");
  ASSERT_TRUE(meta.opened) << meta.error;
  EXPECT_EQ(meta.copyright, "(C) 1992");
  EXPECT_EQ(meta.title, "Pad");

  const std::string info = infoOf(source);
  EXPECT_NE(info.find("  Copyright: (C) 1992\n"), std::string::npos) << info;
  // The plan shown for a plain conversion stays free of the warning, because the text is not
  // carried over there; the next check finds it under --keep-text.
  EXPECT_NE(info.find("  A conversion gives no warning.\n"), std::string::npos) << info;
  EXPECT_NE(info.find("  With --keep-text it warns:\n     \xE2\x9A\xA0\xEF\xB8\x8E " + warning + "\n"), std::string::npos) << info;

  // The first conversion has already left junk.wav in the folder, so this run needs --overwrite to
  // replace it.
  const RunResult plain = runConverter({"-q", "--overwrite", source.string()});
  EXPECT_TRUE(plain.exitedWith(0)) << plain.describe();
  EXPECT_EQ(plain.out.find("Unreadable"), std::string::npos) << plain.out;
}

}  // namespace
}  // namespace korvalt::interop
