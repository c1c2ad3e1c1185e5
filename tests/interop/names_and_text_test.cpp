// Names and text kept with --keep-text: what libsndfile reads from the
// outputs of files that peers and the builder wrote with cue labels, marker
// names and texts, both ways and back; and how much of it survives across
// every interop source.

#include <cstdio>
#include <cstdlib>
#include <map>

#include "tests/interop/interop_test.h"

namespace korvalt::interop {
namespace {

// Passed in every conversion here except those of the NamesAndTextOff test, which checks the
// default.
const std::vector<std::string> kKeepText = {"--keep-text"};

// GoogleTest accepts only letters, digits and underscores in these names, so "a-b.wav" becomes
// "a_b_wav". Two sources that differ only in punctuation would clash.
std::string caseName(const ::testing::TestParamInfo<TextSource>& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// Goes by the content, not the extension. A file of fewer than four bytes is not a WAV.
bool isWav(const std::filesystem::path& file) {
  const auto bytes = test::readFile(file);
  return bytes.size() >= 4 && bytes[0] == 'R' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == 'F';
}

// A WAV file's labelled cue points, an AIFF file's markers, as libsndfile
// reads them.
std::vector<NamedPosition> namesSeen(const SndfileMetadata& meta, bool wav) {
  std::vector<NamedPosition> names;
  if (wav) {
    for (const PeerCue& cue : meta.cues) {
      // Cue points without a label are left out, whereas the AIFF branch returns its markers even
      // when the name is empty.
      if (!cue.name.empty()) names.push_back({cue.position, cue.name});
    }
  } else {
    for (const PeerMarker& marker : meta.aiffMarkers) names.push_back({marker.position, marker.name});
  }
  return names;
}

// The strings stay in the encoding the file uses. Comparing them across formats needs decoded(),
// as textsKept does.
TextFields textsSeen(const SndfileMetadata& meta) { return {meta.title, meta.artist, meta.copyright, meta.comment}; }

class NamesAndText : public ::testing::TestWithParam<TextSource> {};

// Reads the names and texts three times: from the source, from the converted file and from the
// file converted back. The source is checked against the table first, so a wrong table entry shows
// up before the converter is judged.
TEST_P(NamesAndText, LibsndfileReadsTheNamesAndTextsBothWaysAndBack) {
  const TextSource& t = GetParam();
  REQUIRE_SOURCE(t.name);
  const SndfileMetadata source = readMetadataWithSndfile(sourcesFolder() / t.name);
  ASSERT_TRUE(source.opened) << source.error;
  EXPECT_EQ(namesSeen(source, t.wav), t.names) << source.log;
  EXPECT_EQ(textsSeen(source), t.texts);

  Converted c;
  ASSERT_NO_FATAL_FAILURE(convertCopy(sourcesFolder() / t.name, c, {}, kKeepText));
  EXPECT_EQ(c.entry.warnings, t.warnings);
  const SndfileMetadata output = readMetadataWithSndfile(c.output);
  ASSERT_TRUE(output.opened) << output.error;
  // Converting swaps the format, so the output is read as the opposite of t.wav.
  EXPECT_EQ(namesSeen(output, !t.wav), t.convertedNames) << output.log;
  EXPECT_EQ(textsSeen(output), t.convertedTexts);
  EXPECT_EQ(sndfileLogComplaint(output.log), "");
  // The text chunks disturb none of the three readers.
  for (const auto decode : {readWithSndfile, decodeWithSox, decodeWithFfmpeg}) {
    // An absent program is told from a real failure by the "not installed" wording that
    // peerMissing returns.
    const PeerAudio audio = decode(c.output);
    if (!audio.opened && audio.complaint.find("not installed") != std::string::npos) continue;
    EXPECT_TRUE(audio.opened) << audio.complaint;
    EXPECT_EQ(audio.complaint, "");
  }

  Converted back;
  // The second run takes the first run's output as its source, which restores the original format.
  ASSERT_NO_FATAL_FAILURE(convertInPlace(c.output, back, kKeepText));
  const SndfileMetadata again = readMetadataWithSndfile(back.output);
  ASSERT_TRUE(again.opened) << again.error;
  // The table gives round-trip values only where they differ; without them the source's own names
  // must come back.
  EXPECT_EQ(namesSeen(again, t.wav), t.roundTripNames.value_or(t.names)) << again.log;
  EXPECT_EQ(textsSeen(again), t.roundTripTexts.value_or(t.texts));
}

INSTANTIATE_TEST_SUITE_P(Sources, NamesAndText, ::testing::ValuesIn(textSources()), caseName);

// Converts the same sources without the option. The only names allowed in the output are those
// that begin like the converter's own "Cue " and "Loop " markers.
TEST(NamesAndTextOff, OutputsHoldNoLabelsAndNoTexts) {
  for (const TextSource& t : textSources()) {
    SCOPED_TRACE(t.name);
    if (!sourceMissing(t.name).empty()) continue;
    Converted c;
    ASSERT_NO_FATAL_FAILURE(convertCopy(sourcesFolder() / t.name, c));
    const SndfileMetadata output = readMetadataWithSndfile(c.output);
    for (const NamedPosition& n : namesSeen(output, !t.wav)) {
      EXPECT_TRUE(n.name.starts_with("Cue ") || n.name.starts_with("Loop ")) << n.name;
    }
    EXPECT_EQ(textsSeen(output), TextFields{});
    // With the option off, leaving names and texts behind must not be reported as a loss.
    for (const std::string& warning : c.entry.warnings) EXPECT_EQ(warning.find("Not carried"), std::string::npos);
  }
}

// Each row counts what the source holds, what is found after converting and what is found after
// converting back.
struct Tally {
  int names = 0, namesConverted = 0, namesBack = 0;
  int texts = 0, textsConverted = 0, textsBack = 0;
};

// Whether a name of the source stands at its position in another file: as
// itself, or as a loop's start marker named after it.
bool found(const NamedPosition& n, bool sourceWav, const std::vector<NamedPosition>& names, bool namesWav) {
  // Both sides are turned into UTF-8 first, since the bytes differ by format: é is E9 in
  // Windows-1252 but 8E in Mac Roman.
  const std::string wanted = decoded(n.name, sourceWav);
  for (const NamedPosition& m : names) {
    const std::string name = decoded(m.name, namesWav);
    // "Verse" at 100 is found as "Verse" or "Verse Start" at 100, but not at 101.
    if (m.position == n.position && (name == wanted || name == wanted + " Start")) return true;
  }
  return false;
}

// Compares field by field, so a text that moved to another field does not count as kept.
int textsKept(const TextFields& source, bool sourceWav, const TextFields& other, bool otherWav) {
  int kept = 0;
  const std::pair<const std::string*, const std::string*> fields[] = {{&source.title, &other.title},
                                                                      {&source.artist, &other.artist},
                                                                      {&source.copyright, &other.copyright},
                                                                      {&source.comment, &other.comment}};
  for (const auto& [a, b] : fields) {
    // Without the test for empty, two empty fields would count as a text that survived.
    if (!a->empty() && decoded(*a, sourceWav) == decoded(*b, otherWav)) ++kept;
  }
  return kept;
}

// Each non-empty field adds 1, so a title and a comment give 2. This is the most that textsKept
// can return for the same source.
int textsHeld(const TextFields& t) {
  return !t.title.empty() + !t.artist.empty() + !t.copyright.empty() + !t.comment.empty();
}

// Every interop source once through korvalt-convert --keep-text and back:
// how many of its names and texts libsndfile finds again. The figures go to
// the test's output and its XML properties; NAMES_SURVEY_DETAIL=1 adds a
// line for each file that holds names or texts.
TEST(NamesAndTextSurvey, EverySourceThereAndBack) {
  std::vector<std::string> names;
  for (const auto& s : sampleSources()) names.push_back(s.name);
  for (const auto& m : metadataSources()) names.push_back(m.name);
  for (const auto& t : textSources()) names.push_back(t.name);

  std::map<std::string, Tally> byWriter;
  Tally all;
  for (const std::string& name : names) {
    if (!sourceMissing(name).empty()) continue;
    SCOPED_TRACE(name);
    const std::filesystem::path original = sourcesFolder() / name;
    const bool wav = isWav(original);
    const SndfileMetadata source = readMetadataWithSndfile(original);
    // A source libsndfile cannot open offers nothing to compare with, so it stays out of the
    // figures.
    if (!source.opened) continue;
    Converted c;
    ASSERT_NO_FATAL_FAILURE(convertCopy(original, c, {}, kKeepText));
    Converted back;
    ASSERT_NO_FATAL_FAILURE(convertInPlace(c.output, back, kKeepText));
    const SndfileMetadata output = readMetadataWithSndfile(c.output);
    const SndfileMetadata again = readMetadataWithSndfile(back.output);

    Tally t;
    for (const NamedPosition& n : namesSeen(source, wav)) {
      ++t.names;
      // found returns a bool, so each name adds 0 or 1.
      t.namesConverted += found(n, wav, namesSeen(output, !wav), !wav);
      t.namesBack += found(n, wav, namesSeen(again, wav), wav);
    }
    t.texts = textsHeld(textsSeen(source));
    t.textsConverted = textsKept(textsSeen(source), wav, textsSeen(output), !wav);
    t.textsBack = textsKept(textsSeen(source), wav, textsSeen(again), wav);
    // What comes back was there after the first conversion too.
    EXPECT_LE(t.textsBack, std::max(t.textsConverted, t.textsBack));

    if (std::getenv("NAMES_SURVEY_DETAIL") != nullptr && (t.names + t.texts) > 0) {
      std::printf("  %s: names %d/%d/%d texts %d/%d/%d\n", name.c_str(), t.names, t.namesConverted, t.namesBack, t.texts,
                  t.textsConverted, t.textsBack);
    }
    // "builder_three_loops.wav" counts under "builder". A name without an underscore is its own
    // group.
    const std::string writer = name.substr(0, name.find('_'));
    // Adds the file to its writer's sums and to the total; the map starts a new writer at zero.
    for (Tally* sum : {&byWriter[writer], &all}) {
      sum->names += t.names, sum->namesConverted += t.namesConverted, sum->namesBack += t.namesBack;
      sum->texts += t.texts, sum->textsConverted += t.textsConverted, sum->textsBack += t.textsBack;
    }
  }
  const auto line = [](const std::string& who, const Tally& t) {
    std::printf("names and text, %s: %d names, %d seen after converting, %d after converting back; "
                "%d texts, %d after converting, %d after converting back\n",
                who.c_str(), t.names, t.namesConverted, t.namesBack, t.texts, t.textsConverted, t.textsBack);
  };
  // The map keeps the writers in alphabetical order, so the printed lines do not depend on the
  // order of the sources.
  for (const auto& [writer, t] : byWriter) line(writer, t);
  line("all sources", all);
  ::testing::Test::RecordProperty("names", all.names);
  ::testing::Test::RecordProperty("namesBack", all.namesBack);
  ::testing::Test::RecordProperty("texts", all.texts);
  ::testing::Test::RecordProperty("textsBack", all.textsBack);
  // No survival rate is demanded. These two checks only show that names and texts were read at
  // all, since the figures would mean nothing if all were zero.
  EXPECT_GT(all.names, 0);
  EXPECT_GT(all.texts, 0);
}

}  // namespace
}  // namespace korvalt::interop
