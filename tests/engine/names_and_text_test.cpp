// Names and text kept on request, both ways: each mapping and each
// character-set case as a whole conversion, read back with our readers and
// with libsndfile, and round trips through both formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "engine/aiff_format.h"
#include "engine/aiff_to_wav.h"
#include "tests/support/chunk_builder.h"
#ifndef KORVALT_NO_SNDFILE
#include "tests/support/sndfile_reader.h"
#endif
#include "tests/support/temp_dir.h"
#include "text/text_encoding.h"
#include "engine/wav_format.h"
#include "engine/wav_to_aiff.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ChunkFile;
using test::cueTextData;
using test::listData;
using test::ltxtData;
using test::textData;
using test::zeroText;
using Strings = std::vector<std::string>;

// The length of the silent test sound in frames. The cases lean on it: a cue or marker at 5000
// lies past the end, and a region that starts at 700 with a length of 5000 must have its end
// pulled back to frame 1000.
constexpr std::uint32_t kFrames = 1000;

// A position and the name standing there: a marker, or a cue point and its label.
struct Named {
  // Counted in sample frames from the start of the sound, in both formats, so the same list can be
  // expected before and after a conversion.
  std::uint32_t position;
  std::string name;
  // Lets whole vectors be compared with one EXPECT_EQ. Such a comparison is ordered, so the tests
  // pin the order of the markers as well as their content, except where they sort first.
  bool operator==(const Named&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Named;
// otherwise a failed comparison would print raw bytes instead of positions and names.
void PrintTo(const Named& n, std::ostream* os) { *os << n.position << " '" << n.name << "'"; }

// The four texts both formats can hold. An empty string stands for a text that is absent, so a
// missing chunk and an empty one compare as equal.
struct Texts {
  std::string title, artist, copyright, comment;
  bool operator==(const Texts&) const = default;
};
void PrintTo(const Texts& t, std::ostream* os) {
  *os << "{'" << t.title << "', '" << t.artist << "', '" << t.copyright << "', '" << t.comment << "'}";
}

// Returns the builder rather than finished bytes, so that a case can chain its own chunks after
// "data" and call build() itself. One 16-bit mono sample takes two bytes, hence 2 * kFrames zero
// bytes for 1000 frames.
ChunkFile monoWav() {
  return ChunkFile::wav().chunk("fmt ", test::fmtPcm(1, 44100, 16)).chunk("data", Bytes(2 * kFrames, 0));
}

// The AIFF counterpart of monoWav(): the same silence at the same rate, also open for more chunks.
// The frame count in COMM has to agree with the size of the SSND data, so both are derived from
// kFrames.
ChunkFile monoAiff() {
  return ChunkFile::aiff()
      .chunk("COMM", test::commData(1, kFrames, 16, test::extended80(44100)))
      .chunk("SSND", test::ssndData(Bytes(2 * kFrames, 0)));
}

#ifndef KORVALT_NO_SNDFILE
std::string utf8OfMacRoman(const std::string& bytes) {
  return macRomanToUtf8(bytes);
}

// The markers of an AIFF file as libsndfile's parse log lists them; it
// gives an AIFF file's markers as cue points only when there is no INST.
std::vector<Named> sndfileLogMarkers(const fs::path& path) {
  // Zeroed because libsndfile expects the format field to be 0 when a file is opened for reading,
  // unless it is raw audio.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // A file that libsndfile cannot open yields an empty list, which then differs from the expected
  // markers of a case that has some.
  if (file == nullptr) return {};
  // The log is copied into a buffer of fixed size; a log longer than this would arrive cut and its
  // last markers would be missing from the result.
  std::string log(65536, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  sf_close(file);
  // Cuts the buffer at the terminating zero. Without it the unused rest would be read as part of
  // the last line.
  log.resize(std::strlen(log.c_str()));
  std::vector<Named> names;
  std::istringstream lines(log);
  std::string line;
  // Works on whatever `line` holds at the time of the call. It cuts at the first ": ", which
  // belongs to the log's own prefix, so a name that contains ": " itself stays whole.
  const auto value = [&] { return line.substr(line.find(": ") + 2); };
  while (std::getline(lines, line)) {
    // A position opens a new entry and the name line that follows fills it in, so the parsing
    // depends on the log giving the position first. A name line before the first position is
    // skipped.
    if (line.starts_with("   Position : ")) names.push_back({static_cast<std::uint32_t>(std::stoul(value())), ""});
    if (line.starts_with("   Name     : ") && !names.empty()) names.back().name = utf8OfMacRoman(value());
  }
  return names;
}

// libsndfile's cue points: a WAV file's with their labels, an AIFF file's
// markers with their names (Mac OS Roman bytes, shown as UTF-8).
std::vector<Named> sndfileNames(const fs::path& path, bool aiff) {
  const test::SndfileContents contents = test::readWithSndfile(path);
  // The instrument comes from an INST chunk, which the converter writes for a source with loops;
  // in that case the cue list cannot be used and the log has to serve.
  if (aiff && contents.instrument) return sndfileLogMarkers(path);
  std::vector<Named> names;
  for (const SF_CUE_POINT& cue : contents.cues) {
    // The two formats store their names in different character sets: the AIFF bytes need
    // converting before they can be compared with the UTF-8 literals of the cases, while the WAV
    // labels are taken as they are.
    names.push_back({cue.sample_offset, aiff ? utf8OfMacRoman(cue.name) : std::string(cue.name)});
  }
  return names;
}

Texts sndfileTexts(const fs::path& path) {
  const test::SndfileContents contents = test::readWithSndfile(path);
  return {contents.title, contents.artist, contents.copyright, contents.comment};
}

// The AIFF texts as Mac OS Roman bytes; libsndfile shows some of them with
// each byte outside printable ASCII as ".", so such a byte matches a dot.
bool sameAsSndfileShowsAiff(const Texts& shown, const Texts& texts) {
  // Compares in Mac OS Roman, not in UTF-8, because there one character is one byte and each dot
  // can be matched to the byte it replaces.
  const auto same = [](const std::string& seen, const std::string& text) {
    const std::string bytes = utf8ToMacRoman(text).bytes;
    // Has to come before the loop, which indexes both strings by the length of one of them.
    if (seen.size() != bytes.size()) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Holds whether char is signed or not: a byte such as 0xA9 is either negative and fails the
      // first test, or above 0x7E and fails the second.
      const bool printable = bytes[i] >= 0x20 && bytes[i] < 0x7F;
      // For "© 2026" the first byte is 0xA9, so libsndfile may show either that byte or "."; a "."
      // in place of the "2" would be a mismatch, since "2" is printable.
      if (seen[i] != bytes[i] && (printable || seen[i] != '.')) return false;
    }
    return true;
  };
  return same(shown.title, texts.title) && same(shown.artist, texts.artist) &&
         same(shown.copyright, texts.copyright) && same(shown.comment, texts.comment);
}
#endif

// Keeps the order of the file, which for converted files is the loop markers first and then the
// cue markers.
std::vector<Named> markersOf(const AiffInfo& info) {
  std::vector<Named> names;
  for (const AiffMarker& marker : info.markers) names.push_back({marker.position, marker.name});
  return names;
}

Texts textsOf(const AiffInfo& info) {
  Texts texts;
  for (const AiffText& text : info.texts) {
    // An id other than the three named ones counts as a comment, so ANNO and COMT texts share one
    // field.
    std::string& field = text.id == "NAME" ? texts.title : text.id == "AUTH" ? texts.artist
                       : text.id == "(c) " ? texts.copyright : texts.comment;
    // The first text that is not empty wins and later ones of the same kind are left out. The
    // overload for WAV files does the opposite and lets the last entry win.
    if (field.empty()) field = text.text;
  }
  return texts;
}

// Cue points with their labels; a region's end as a second entry "<label> End".
std::vector<Named> labelledCues(const WavInfo& info) {
  std::vector<Named> names;
  for (const CuePoint& cue : info.cuePoints) {
    std::string label;
    for (const CueText& text : info.labels) {
      // There is no break, so with several labels for one cue id the last one is taken. A cue
      // point without a label keeps the empty string.
      if (text.cueID == cue.id) label = text.text;
    }
    names.push_back({cue.position, label});
    for (const CueRegion& region : info.regions) {
      // The end directly follows its own start and is not sorted in by position. A cue at 400 with
      // a region of 150 frames gives {400, "Verse"} and then {550, "Verse End"}.
      if (region.cueID == cue.id) names.push_back({cue.position + region.sampleLength, label + " End"});
    }
  }
  return names;
}

// The labels of the loops' cue ids, in loop order.
Strings loopLabels(const WavInfo& info) {
  Strings labels;
  // A file without a sampler chunk gives an empty list, while a loop without a label gives one
  // empty string. The cases rely on the difference between {} and {""}.
  if (!info.sampler) return labels;
  for (const SampleLoop& loop : info.sampler->loops) {
    std::string label;
    for (const CueText& text : info.labels) {
      if (text.cueID == loop.cueID) label = text.text;
    }
    labels.push_back(label);
  }
  return labels;
}

// Picks out the four INFO entries that have a counterpart in AIFF; entries with other ids are
// passed over, and of two with the same id the later one stays.
Texts textsOf(const WavInfo& info) {
  Texts texts;
  for (const InfoText& entry : info.infoTexts) {
    if (entry.id == "INAM") texts.title = entry.text;
    if (entry.id == "IART") texts.artist = entry.text;
    if (entry.id == "ICOP") texts.copyright = entry.text;
    if (entry.id == "ICMT") texts.comment = entry.text;
  }
  return texts;
}

// Info has to be named at the call because it cannot be deduced from the arguments; Reader is
// deduced, so readWav and readAiff are simply passed in.
template <class Info, class Reader>
Info readBack(const fs::path& path, Reader reader) {
  // The view handed to the reader points into this local buffer, which must stay alive until the
  // reader has returned.
  const Bytes bytes = test::readFile(path);
  return reader(ByteView(bytes.data(), bytes.size()));
}

// One WAV file and all that its conversion with names and text kept must yield. The warnings are
// matched as a complete list, so an empty one means that none may appear.
struct WavToAiffCase {
  const char* name;
  Bytes wav;
  // A loop gives two markers. Its end in "smpl" is the last frame played, while the AIFF marker
  // stands behind that frame, so a loop from 100 to 199 is expected as markers at 100 and 200.
  std::vector<Named> markers;  // loop markers first, then cue markers
  Texts texts;
  // Lost texts are listed by kind, not in file order: "Chorus text" stands before "Verse again" in
  // its LIST chunk but after it in the warning. A second label or comment equal to the first loses
  // nothing and is not listed.
  Strings warnings;
};

// Each case is converted twice over: with names kept, checked against the table, and without, to
// see that the default output is unaffected. Where a region has no label, or an empty one, the
// text of its ltxt entry names the marker; a region of length 0 gets no end marker, as "Bridge"
// shows.
TEST(KeepNamesAndText, WavToAiff) {
  // Longer than the 255 bytes that the one-byte length of an AIFF marker name allows. The second
  // label is one byte longer still, yet both are cut to the same 255 bytes.
  const std::string longLabel(300, 'x');
  // An unlabelled cue is named by its id, so id 7 gives "Cue 7"; an unlabelled loop is named by
  // its place, so the second gives "Loop 2" although its cue id is 4. Collisions go by frame:
  // "Verse" at 400 with 200 frames would end at 600, where "Hit" already stands, so "Verse End" is
  // dropped and reported, while the region from 100 over 400 frames still gets its end at 500.
  const WavToAiffCase cases[] = {
      {"labels name the markers; an unlabelled cue keeps its plain name",
       monoWav()
           .chunk("cue ", test::cueData({{1, 10}, {2, 50}, {7, 90}}))
           .chunk("LIST", listData("adtl", {{"labl", cueTextData(1, "Kick")}, {"labl", cueTextData(2, "Snare hit")}}))
           .build(),
       {{10, "Kick"}, {50, "Snare hit"}, {90, "Cue 7"}}, {}, {}},
      {"a region keeps its end as a marker of its own",
       monoWav()
           .chunk("cue ", test::cueData({{1, 100}, {2, 700}}))
           .chunk("LIST", listData("adtl", {{"labl", cueTextData(1, "Verse")},
                                            {"ltxt", ltxtData(1, 200)},
                                            {"ltxt", ltxtData(2, 5000, "Tail")}}))
           .build(),
       {{100, "Verse"}, {300, "Verse End"}, {700, "Tail"}, {kFrames, "Tail End"}}, {}, {}},
      {"a region's text beside its label, a second label or title and a label of no cue point are named",
       monoWav()
           .chunk("cue ", test::cueData({{1, 100}, {2, 500}}))
           .chunk("LIST", listData("adtl", {{"labl", cueTextData(1, "Verse")},
                                            {"ltxt", ltxtData(1, 200, "Chorus text")},
                                            {"labl", cueTextData(1, "Verse again")},
                                            {"labl", cueTextData(1, "Verse")},
                                            {"labl", cueTextData(2, "")},
                                            {"ltxt", ltxtData(2, 0, "Bridge")},
                                            {"labl", cueTextData(9, "Nowhere")}}))
           .chunk("LIST", listData("INFO", {{"INAM", zeroText("Take")}, {"INAM", zeroText("Take 2")},
                                            {"ICMT", zeroText("dry")}, {"ICMT", zeroText("dry")}}))
           .build(),
       {{100, "Verse"}, {300, "Verse End"}, {500, "Bridge"}}, {"Take", "", "", "dry"},
       {"Texts not carried: “Verse again”, “Nowhere”, “Chorus text”, “Take 2”."}},
      {"a region keeps its end where its start frame is taken; an end at a taken frame is named",
       monoWav()
           .chunk("smpl", test::smplData(60, 0, {{0, 0, 100, 199, 0, 0}}))
           .chunk("cue ", test::cueData({{2, 600}, {3, 100}, {1, 400}}))
           .chunk("LIST", listData("adtl", {{"labl", cueTextData(3, "Sustain")}, {"ltxt", ltxtData(3, 400)},
                                            {"labl", cueTextData(2, "Hit")},
                                            {"labl", cueTextData(1, "Verse")}, {"ltxt", ltxtData(1, 200)}}))
           .build(),
       {{100, "Sustain Start"}, {200, "Sustain End"}, {600, "Hit"}, {500, "Sustain End"}, {400, "Verse"}}, {},
       {"Names not carried (their frame is already marked or lies past the end): “Verse End”."}},
      {"a labelled loop names its markers, an unlabelled one keeps the plain names",
       monoWav()
           .chunk("smpl", test::smplData(60, 0, {{3, 0, 100, 199, 0, 0}, {4, 0, 300, 399, 0, 0}}))
           .chunk("cue ", test::cueData({{3, 100}}))
           .chunk("LIST", listData("adtl", {{"labl", cueTextData(3, "Sustain")}}))
           .build(),
       {{100, "Sustain Start"}, {200, "Sustain End"}, {300, "Loop 2 Start"}, {400, "Loop 2 End"}}, {}, {}},
      {"an unlabelled loop takes the label of a cue point at its start",
       monoWav()
           .chunk("smpl", test::smplData(60, 0, {{0, 0, 100, 199, 0, 0}}))
           .chunk("cue ", test::cueData({{1, 100}, {2, 500}}))
           .chunk("LIST", listData("adtl", {{"labl", cueTextData(1, "Sustain")}, {"labl", cueTextData(2, "Hit")}}))
           .build(),
       {{100, "Sustain Start"}, {200, "Sustain End"}, {500, "Hit"}}, {}, {}},
      {"labels of dropped cue points are named; one a loop's start carries is not",
       monoWav()
           .chunk("smpl", test::smplData(60, 0, {{0, 0, 100, 199, 0, 0}}))
           .chunk("cue ", test::cueData({{1, 100}, {2, 500}, {3, 500}, {4, 5000}, {5, 600}, {6, 600}}))
           .chunk("LIST", listData("adtl", {{"labl", cueTextData(1, "Sustain")}, {"labl", cueTextData(2, "Hit")},
                                            {"labl", cueTextData(3, "Hit again")}, {"labl", cueTextData(4, "Far")},
                                            {"labl", cueTextData(6, "Late")}}))
           .build(),
       {{100, "Sustain Start"}, {200, "Sustain End"}, {500, "Hit"}, {600, "Cue 5"}}, {},
       {"Names not carried (their frame is already marked or lies past the end): “Hit again”, “Far”, “Late”."}},
      {"INFO becomes the four text chunks",
       monoWav()
           .chunk("LIST", listData("INFO", {{"INAM", zeroText("Pad C3")},
                                            {"IART", zeroText("Someone")},
                                            {"ICOP", zeroText("© 2026 Someone")},
                                            {"ICMT", zeroText("Recorded dry")}}))
           .build(),
       {}, {"Pad C3", "Someone", "© 2026 Someone", "Recorded dry"}, {}},
      {"Windows-1252 and UTF-8 texts side by side",
       monoWav()
           .chunk("cue ", test::cueData({{1, 10}, {2, 20}}))
           .chunk("LIST", listData("adtl", {{"labl", Bytes{1, 0, 0, 0, 'G', 'r', 0xFC, 0xDF, 'e', 0}},
                                            {"labl", cueTextData(2, "Café €")}}))
           .chunk("LIST", listData("INFO", {{"INAM", Bytes{0x93, 'Q', 0x94, 0}}}))
           .build(),
       {{10, "Grüße"}, {20, "Café €"}}, {"“Q”", "", "", ""}, {}},
      {"what Mac OS Roman cannot hold becomes \"?\", told once",
       monoWav()
           .chunk("cue ", test::cueData({{1, 10}, {2, 20}}))
           .chunk("LIST", listData("adtl", {{"labl", cueTextData(1, "Бас")}, {"labl", cueTextData(2, "Kick ☃")}}))
           .chunk("LIST", listData("INFO", {{"IART", zeroText("Łukasz")}}))
           .build(),
       {{10, "???"}, {20, "Kick ?"}}, {"", "?ukasz", "", ""},
       {"Some names or texts hold characters that AIFF (Mac OS Roman) cannot store – written as \"?\"."}},
      {"a name longer than 255 bytes is cut, told once",
       monoWav()
           .chunk("cue ", test::cueData({{1, 10}, {2, 20}}))
           .chunk("LIST", listData("adtl", {{"labl", cueTextData(1, longLabel)}, {"labl", cueTextData(2, longLabel + "y")}}))
           .build(),
       {{10, std::string(255, 'x')}, {20, std::string(255, 'x')}}, {},
       {"Some marker names are longer than 255 bytes – cut to 255 bytes."}},
      {"what the AIFF file cannot carry is named, fillers are not",
       monoWav()
           .chunk("bext", Bytes(20, 0))
           .chunk("JUNK", Bytes(8, 0))
           .chunk("iXML", Bytes(5, 0))
           .chunk("fact", Bytes(4, 0))
           .chunk("acid", Bytes(24, 0))
           .chunk("PEAK", Bytes(8, 0))
           .chunk("LIST", listData("INFO", {{"ISFT", zeroText("Editor")}, {"INAM", zeroText("T")}}))
           .chunk("LIST", listData("adtl", {{"note", cueTextData(1, "n")}}))
           .build(),
       {}, {"T", "", "", ""}, {"Not carried: bext, iXML, acid, adtl note, INFO ISFT."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::writeFile(dir / "in.wav", c.wav);
    const ConversionResult result = convertWavToAiff(dir / "in.wav", dir / "out.aif", nullptr, {.namesAndText = NamesAndText::kept});
    // Compares the whole list, so a warning too many or in another place fails just like a missing
    // one.
    EXPECT_EQ(result.warnings, c.warnings);

    const AiffInfo ours = readBack<AiffInfo>(dir / "out.aif", readAiff);
    EXPECT_EQ(markersOf(ours), c.markers);
    EXPECT_EQ(textsOf(ours), c.texts);
#ifndef KORVALT_NO_SNDFILE
    // A second opinion from an independent reader: a mistake made alike in our writer and our
    // reader would pass the checks above but not this one.
    EXPECT_EQ(sndfileNames(dir / "out.aif", true), c.markers);
    EXPECT_TRUE(sameAsSndfileShowsAiff(sndfileTexts(dir / "out.aif"), c.texts))
        << ::testing::PrintToString(sndfileTexts(dir / "out.aif"));
#endif

    // Without the setting the same source gives what it always gave.
    const ConversionResult plain = convertWavToAiff(dir / "in.wav", dir / "plain.aif", nullptr);
    // The outer parentheses hold a comma expression: the conversion to off.aif has to run first,
    // and only its bytes are compared. They also keep the macro from taking the comma as one
    // between its arguments. A default call and an explicit "dropped" must give identical files.
    EXPECT_EQ(test::readFile(dir / "plain.aif"),
              (convertWavToAiff(dir / "in.wav", dir / "off.aif", nullptr, {.namesAndText = NamesAndText::dropped}), test::readFile(dir / "off.aif")));
    const AiffInfo plainInfo = readBack<AiffInfo>(dir / "plain.aif", readAiff);
    EXPECT_TRUE(plainInfo.texts.empty());
    // Markers themselves are still written without the setting; only their names have to be
    // generated ones, with nothing taken from a label.
    for (const AiffMarker& marker : plainInfo.markers) {
      EXPECT_TRUE(marker.name.starts_with("Cue ") || marker.name.starts_with("Loop ")) << marker.name;
    }
    // Other warnings may well appear in this mode. Only the report of chunks left behind belongs
    // to the setting and must be absent.
    for (const std::string& warning : plain.warnings) EXPECT_EQ(warning.find("Not carried"), std::string::npos);
  }
}

// Slices at one frame: every label after the first is dropped; a warning
// shows ten and counts the rest. (The singular of one more comes from the
// catalogs, which these tests do not bind.)
TEST(KeepNamesAndText, ACutListOfNamesEndsWithHowManyMore) {
  // `slices` counts the dropped labels, so each case builds one cue point more. With 12 there are
  // cues 1 to 13 at frame 100: the first keeps its marker, 2 to 11 are shown, and 12 and 13 become
  // "2 more". With exactly 10 the list is full and has no ending.
  const struct {
    int slices;
    const char* more;
  } cases[] = {{10, ""}, {12, " … and 2 more names"}, {40, " … and 30 more names"}};
  for (const auto& c : cases) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cues;
    std::vector<std::pair<std::string, Bytes>> labels;
    std::string shown;
    for (int i = 1; i <= c.slices + 1; ++i) {
      cues.push_back({static_cast<std::uint32_t>(i), 100});
      labels.emplace_back("labl", cueTextData(static_cast<std::uint32_t>(i), "Slice " + std::to_string(i)));
      // Builds the expected text alongside the input: ids 2 to 11 are the ten names a warning
      // shows, as id 1 takes the frame and is not dropped.
      if (i >= 2 && i <= 11) shown += std::string(shown.empty() ? "" : ", ") + "“Slice " + std::to_string(i) + "”";
    }
    test::TempDir dir;
    test::writeFile(dir / "in.wav", monoWav().chunk("cue ", test::cueData(cues)).chunk("LIST", listData("adtl", labels)).build());
    const ConversionResult result = convertWavToAiff(dir / "in.wav", dir / "out.aif", nullptr, {.namesAndText = NamesAndText::kept});
    EXPECT_EQ(result.warnings, (Strings{"Names not carried (their frame is already marked or lies past the end): " +
                                        shown + c.more + "."}))
        << c.slices;
  }
}

// Damaged chunks and entries are named: labels and comments when names and
// text are kept, markers always.
TEST(KeepNamesAndText, DamagedChunksAreNamed) {
  // Written by hand because the chunk builders produce entries whose sizes fit; here the stated
  // size has to be wrong.
  ByteWriter list(ByteOrder::littleEndian);
  const Bytes ltxt = ltxtData(1, 200, "Verse");
  const Bytes labl = listData("adtl", {{"labl", cueTextData(1, "Kick")}});
  // The stated size covers the ltxt data and the complete labl entry behind it. The 4 subtracted
  // are the list type "adtl" at the head of `labl`, which is not part of the entry.
  list.code("adtl").code("ltxt").u32(static_cast<std::uint32_t>(ltxt.size() + labl.size() - 4)).raw(ltxt);
  // Appends the labl entry without its list type, so that it lies exactly within the range the
  // ltxt entry claims for itself.
  list.raw(Bytes(labl.begin() + 4, labl.end()));
  ByteWriter comt(ByteOrder::bigEndian);
  // One comment with time stamp 0 and no marker, which announces 50 bytes of text but is followed
  // by just two.
  comt.u16(1).u32(0).u16(0).u16(50).code("xy");
  ByteWriter mark(ByteOrder::bigEndian);
  // States 200 bytes but holds a single short marker. It is added raw as the last thing in the
  // file, so the size points beyond the end.
  mark.code("MARK").u32(200).raw(test::markData({{1, 10, "a"}}));
  const std::string overLabel = "An adtl ltxt entry's size runs over the entries after it: they were not read.";
  const std::string overComment =
      "A comment's length runs past the end of its COMT chunk: it and the comments after it were not read.";
  const std::string overFile =
      "The MARK chunk's size runs past the end of the file: the rest of the file was read as markers.";
  const struct {
    const char* name;
    Bytes file;
    // The warnings expected with names and text kept, and below them those without. They differ
    // for labels and comments, which are not reported in the second mode, and agree for markers,
    // whose positions are needed in both.
    Strings kept;
    Strings plain;
  } cases[] = {
      {"an ltxt over a labl", monoWav().chunk("cue ", test::cueData({{1, 10}})).chunk("LIST", list.take()).build(),
       {overLabel}, {}},
      {"a comment past its chunk", monoAiff().chunk("COMT", comt.take()).build(), {overComment}, {}},
      {"a MARK past the file", monoAiff().raw(mark.take()).build(), {overFile}, {overFile}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // The first byte tells the formats apart: a WAV file begins with "RIFF", an AIFF file with
    // "FORM".
    const bool wav = c.file[0] == 'R';
    const fs::path in = dir / (wav ? "in.wav" : "in.aif");
    test::writeFile(in, c.file);
    // Both calls write to the same output path, so the second replaces the first; this test looks
    // at the warnings alone.
    const auto convert = [&](NamesAndText names) {
      return wav ? convertWavToAiff(in, dir / "out.aif", nullptr, {.namesAndText = names})
                 : convertAiffToWav(in, dir / "out.wav", nullptr, {.namesAndText = names});
    };
    EXPECT_EQ(convert(NamesAndText::kept).warnings, c.kept);
    EXPECT_EQ(convert(NamesAndText::dropped).warnings, c.plain);
  }
}

// The reverse direction. Markers used by a loop are expected in `loopLabels` and not among the
// cues, since a loop carries its name through its cue id.
struct AiffToWavCase {
  const char* name;
  Bytes aiff;
  std::vector<Named> cues;  // labelled cue points, a region's end as "<label> End"
  // One entry for each loop, sustain before release, with an empty string for a loop without a
  // name.
  Strings loopLabels;
  Texts texts;
  Strings warnings;
};

TEST(KeepNamesAndText, AiffToWav) {
  const AiffToWavCase cases[] = {
      {"marker names become labels",
       monoAiff().chunk("MARK", test::markData({{1, 10, "Kick"}, {2, 50, "Caf\x8E"}, {3, 90, ""}})).build(),
       {{10, "Kick"}, {50, "Café"}, {90, ""}}, {}, {}, {}},
      {"a loop's names stay on its cue id",
       monoAiff()
           .chunk("MARK", test::markData({{1, 100, "Body Start"}, {2, 200, "Body End"}, {3, 300, "Odd"}, {4, 400, "Ball"},
                                         {5, 600, "Hit"}}))
           .chunk("INST", test::instChunkData(60, 0, 0, 127, 1, 127, 0, 1, 1, 2, 2, 3, 4))
           .build(),
       {{600, "Hit"}}, {"Body", "Odd"}, {},
       {"Release loop: a WAV loop keeps one name – its markers become \"Odd Start\" and \"Odd End\" again."}},
      {"a marker \"X End\" after \"X\" ends a region",
       monoAiff()
           .chunk("MARK", test::markData({{1, 100, "Verse"}, {2, 300, "Verse End"}, {3, 400, "Lone End"}, {4, 500, "Verse"}}))
           .build(),
       {{100, "Verse"}, {300, "Verse End"}, {400, "Lone End"}, {500, "Verse"}}, {}, {}, {}},
      {"the text chunks and comments become INFO",
       monoAiff()
           .chunk("NAME", textData("Pad C3"))
           .chunk("AUTH", textData("Someone"))
           .chunk("(c) ", textData("\xA9 2026"))
           .chunk("ANNO", textData("dry"))
           .chunk("COMT", test::comtData({{0, "take 3"}}))
           .build(),
       {}, {}, {"Pad C3", "Someone", "© 2026", "dry\ntake 3"}, {}},
      {"a second title, author or copyright is named; an unnamed marker ends no region",
       monoAiff()
           .chunk("MARK", test::markData({{1, 100, ""}, {2, 300, " End"}}))
           .chunk("NAME", textData("One"))
           .chunk("NAME", textData("Two"))
           .chunk("AUTH", textData("Someone"))
           .chunk("AUTH", textData("Someone"))
           .build(),
       {{100, ""}, {300, " End"}}, {}, {"One", "Someone", "", ""}, {"Texts not carried: “Two”."}},
      {"UTF-8 texts and names stay as they are",
       monoAiff()
           .chunk("MARK", test::markData({{1, 10, "Caf\xC3\xA9"}}))
           .chunk("NAME", textData("Gr\xC3\xBC\xC3\x9F" "e"))
           .chunk("(c) ", textData("\xE2\x84\x97 1992 Ace Records"))
           .build(),
       {{10, "Café"}}, {}, {"Grüße", "", "℗ 1992 Ace Records", ""}, {}},
      {"junk is left out of each text, named once per chunk",
       monoAiff()
           .chunk("(c) ", Bytes{0x01, 0x8F, 'C', 0, 0})
           .chunk("(c) ", Bytes{0x02, 0x8F, 'C', 0x7F})
           .chunk("ANNO", textData("dry\x1B"))
           .chunk("COMT", test::comtData({{0, "take\x07 3"}}))
           .build(),
       {}, {}, {"", "", "èC", "dry\ntake 3"},
       {"Unreadable characters were dropped from the “(c) ” text.", "Unreadable characters were dropped from the “ANNO” text.",
        "Unreadable characters were dropped from the “COMT” text."}},
      {"a named marker past the end is named",
       monoAiff().chunk("MARK", test::markData({{1, 10, "In"}, {2, 5000, "Out"}, {3, 6000, ""}})).build(),
       {{10, "In"}}, {}, {}, {"Names not carried (their frame is already marked or lies past the end): “Out”."}},
      {"nothing to keep: the same file as without the setting",
       monoAiff()
           .chunk("MARK", test::markData({{1, 100, ""}, {2, 200, ""}, {3, 300, ""}}))
           .chunk("INST", test::instChunkData(60, 0, 0, 127, 1, 127, 0, 1, 1, 2))
           .build(),
       {{300, ""}}, {""}, {}, {}},
      {"what the WAV file cannot carry is named",
       monoAiff().chunk("FVER", Bytes(4, 0)).chunk("APPL", Bytes(8, 0)).chunk("ID3 ", Bytes(10, 0)).build(),
       {}, {}, {}, {"Not carried: APPL, ID3."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::writeFile(dir / "in.aif", c.aiff);
    // Kept names are requested explicitly; the calls further down without options show that they
    // are off by default.
    const ConversionResult result = convertAiffToWav(dir / "in.aif", dir / "out.wav", nullptr, {.namesAndText = NamesAndText::kept});
    EXPECT_EQ(result.warnings, c.warnings);

    const WavInfo ours = readBack<WavInfo>(dir / "out.wav", readWav);
    EXPECT_EQ(labelledCues(ours), c.cues);
    EXPECT_EQ(loopLabels(ours), c.loopLabels);
    EXPECT_EQ(textsOf(ours), c.texts);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(ours.otherChunks.empty()) << ours.otherChunks.front();

#ifndef KORVALT_NO_SNDFILE
    // libsndfile sees the cue points with their labels, a region only by its start.
    std::vector<Named> starts;
    // Takes the region ends out of the expected list, since a region's end exists only as a length
    // in the ltxt entry and is no cue point of its own.
    for (const Named& cue : c.cues) {
      const bool regionEnd = std::any_of(ours.regions.begin(), ours.regions.end(), [&](const CueRegion& r) {
        // Counts on the converter numbering its cue points from 1 in file order, so that id n is
        // element n - 1; at() throws if that stops being true. For "Verse" at 100 with 200 frames,
        // "Verse End" at 300 matches and is left out, while "Lone End" at 400 matches no region
        // and stays.
        return cue.name.ends_with(" End") && ours.cuePoints.at(r.cueID - 1).position + r.sampleLength == cue.position;
      });
      if (!regionEnd) starts.push_back(cue);
    }
    EXPECT_EQ(sndfileNames(dir / "out.wav", false), starts);
    EXPECT_EQ(sndfileTexts(dir / "out.wav"), c.texts);
#endif

    convertAiffToWav(dir / "in.aif", dir / "plain.wav", nullptr);
    convertAiffToWav(dir / "in.aif", dir / "off.wav", nullptr, {.namesAndText = NamesAndText::dropped});
    EXPECT_EQ(test::readFile(dir / "plain.wav"), test::readFile(dir / "off.wav"));
    // True when the case expects no text, no cue name and no loop label. all_of holds for an empty
    // list, so a case without cues or loops counts as having nothing to keep as well.
    const bool nothingToKeep =
        c.texts == Texts{} && std::all_of(c.cues.begin(), c.cues.end(), [](const Named& n) { return n.name.empty(); }) &&
        std::all_of(c.loopLabels.begin(), c.loopLabels.end(), [](const std::string& l) { return l.empty(); });
    // Checks both directions at once: with nothing to keep the setting must not change a single
    // byte, and with something to keep the files must differ.
    EXPECT_EQ(test::readFile(dir / "plain.wav") == test::readFile(dir / "out.wav"), nothingToKeep)
        << "kept names change the file exactly when there are some";
    const WavInfo plain = readBack<WavInfo>(dir / "plain.wav", readWav);
    EXPECT_TRUE(plain.labels.empty());
    EXPECT_TRUE(plain.infoTexts.empty());
  }
}

// WAV → AIFF → WAV: the same labels on the same positions, the same four
// texts. AIFF → WAV → AIFF: the same marker names.
TEST(KeepNamesAndText, RoundTrips) {
  test::TempDir dir;
  // The source mixes what is easily lost on the way: a loop of type 1 with its own labelled cue
  // point, a region, accented letters that Mac OS Roman can hold, and a comment with a line break.
  const Bytes wav =
      monoWav()
          .chunk("smpl", test::smplData(60, 0, {{5, 1, 100, 199, 0, 0}}))
          .chunk("cue ", test::cueData({{5, 100}, {1, 10}, {2, 400}, {3, 800}}))
          .chunk("LIST", listData("adtl", {{"labl", cueTextData(5, "Body")},
                                           {"labl", cueTextData(1, "Grüße")},
                                           {"labl", cueTextData(2, "Verse")},
                                           {"ltxt", ltxtData(2, 150)},
                                           {"labl", cueTextData(3, "Tail")}}))
          .chunk("LIST", listData("INFO", {{"INAM", zeroText("Título")}, {"IART", zeroText("Someone")},
                                           {"ICOP", zeroText("© 2026")}, {"ICMT", zeroText("one\ntwo")}}))
          .build();
  test::writeFile(dir / "a.wav", wav);
  convertWavToAiff(dir / "a.wav", dir / "b.aif", nullptr, {.namesAndText = NamesAndText::kept});
  convertAiffToWav(dir / "b.aif", dir / "c.wav", nullptr, {.namesAndText = NamesAndText::kept});
  const WavInfo first = readBack<WavInfo>(dir / "a.wav", readWav);
  const WavInfo back = readBack<WavInfo>(dir / "c.wav", readWav);
  // The cue at the loop's start is the loop itself; its label stays on the loop.
  EXPECT_EQ(labelledCues(back), (std::vector<Named>{{10, "Grüße"}, {400, "Verse"}, {550, "Verse End"}, {800, "Tail"}}));
  EXPECT_EQ(loopLabels(back), Strings{"Body"});
  // Compared with what our reader finds in the source file, not with literals, so both sides pass
  // through the same reading code.
  EXPECT_EQ(textsOf(back), textsOf(first));
  // In the AIFF file between them the loop is a pair of markers at 100 and 200, so the way back
  // has to take one off the end again to reach 199.
  EXPECT_EQ(back.sampler->loops.front().start, 100u);
  EXPECT_EQ(back.sampler->loops.front().end, 199u);
  EXPECT_EQ(back.sampler->loops.front().type, 1u);

  // Starts from the other format, with a loop whose markers share a stem, a region written as
  // "Verse" and "Verse End", and an accented name in Mac OS Roman bytes. 0x8E is "é" there.
  const Bytes aiff = monoAiff()
                         .chunk("MARK", test::markData({{1, 100, "Body Start"}, {2, 200, "Body End"}, {3, 10, "Hit"},
                                                        {4, 400, "Verse"}, {5, 550, "Verse End"}, {6, 900, "Caf\x8E"}}))
                         .chunk("INST", test::instChunkData(60, 0, 0, 127, 1, 127, 0, 1, 1, 2))
                         .chunk("NAME", textData("Name"))
                         .chunk("ANNO", textData("Note"))
                         .build();
  test::writeFile(dir / "d.aif", aiff);
  convertAiffToWav(dir / "d.aif", dir / "e.wav", nullptr, {.namesAndText = NamesAndText::kept});
  convertWavToAiff(dir / "e.wav", dir / "f.aif", nullptr, {.namesAndText = NamesAndText::kept});
  const AiffInfo source = readBack<AiffInfo>(dir / "d.aif", readAiff);
  const AiffInfo again = readBack<AiffInfo>(dir / "f.aif", readAiff);
  // Puts both lists in one order, so that only positions and names count and not the sequence in
  // which the converter writes the markers. The name decides between markers on the same frame.
  auto sorted = [](std::vector<Named> names) {
    std::sort(names.begin(), names.end(), [](const Named& a, const Named& b) {
      return std::tie(a.position, a.name) < std::tie(b.position, b.name);
    });
    return names;
  };
  EXPECT_EQ(sorted(markersOf(again)), sorted(markersOf(source)));
  EXPECT_EQ(textsOf(again), textsOf(source));

  // An unnamed marker is "Cue n" again; a marker " End" after it keeps its name.
  test::writeFile(dir / "g.aif", monoAiff().chunk("MARK", test::markData({{1, 100, ""}, {2, 300, " End"}})).build());
  // The empty name plus " End" would match the second marker, so this pair also shows that an
  // unnamed marker does not start a region: both must come back as separate markers.
  convertAiffToWav(dir / "g.aif", dir / "h.wav", nullptr, {.namesAndText = NamesAndText::kept});
  convertWavToAiff(dir / "h.wav", dir / "i.aif", nullptr, {.namesAndText = NamesAndText::kept});
  EXPECT_EQ(markersOf(readBack<AiffInfo>(dir / "i.aif", readAiff)), (std::vector<Named>{{100, "Cue 1"}, {300, " End"}}));
}

// A region that ends where the loop starting with it ends (most sampler
// files hold their loop so): no name is dropped, and it comes back.
TEST(KeepNamesAndText, ARegionEndingAtItsLoopsEndComesBack) {
  // The second case gives the cue point the label "Loop 1", so its markers read "Loop 1 Start" and
  // "Loop 1 End", just like the generated names of a first loop without a label. The label has to
  // return all the same.
  const struct {
    const char* what;
    std::uint32_t loopCue;  // the cue id of the loop
    const char* label;      // the label of cue point 1, at the loop's start
  } cases[] = {
      {"the loop's own cue point", 1, "Sustain"},
      {"an unlabelled loop named after the cue point at its start", 7, "Loop 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string label = c.label;
    test::writeFile(dir / "a.wav", monoWav()
                                       .chunk("smpl", test::smplData(60, 0, {{c.loopCue, 0, 100, 199, 0, 0}}))
                                       .chunk("cue ", test::cueData({{1, 100}, {2, 600}}))
                                       .chunk("LIST", listData("adtl", {{"labl", cueTextData(1, label)},
                                                                        {"ltxt", ltxtData(1, 100)},
                                                                        {"labl", cueTextData(2, "Hit")}}))
                                       .build());
    const ConversionResult there =
        convertWavToAiff(dir / "a.wav", dir / "b.aif", nullptr, {.namesAndText = NamesAndText::kept});
    // The region's end at 100 + 100 = 200 falls on the frame of the loop's end marker, yet nothing
    // is lost and nothing may be reported.
    EXPECT_EQ(there.warnings, Strings{});
    // The third marker repeats frame 100 with the bare label. A cue point at a loop's start
    // otherwise gets no marker of its own; this one is needed so that "X" and "X End" form a
    // region again on the way back, with the loop's end marker at 200 serving both.
    const std::vector<Named> markers{
        {100, label + " Start"}, {200, label + " End"}, {100, label}, {600, "Hit"}};
    EXPECT_EQ(markersOf(readBack<AiffInfo>(dir / "b.aif", readAiff)), markers);
#ifndef KORVALT_NO_SNDFILE
    // Asks for the log directly because this file has a loop and therefore an INST chunk.
    EXPECT_EQ(sndfileLogMarkers(dir / "b.aif"), markers);
#endif

    const ConversionResult back =
        convertAiffToWav(dir / "b.aif", dir / "c.wav", nullptr, {.namesAndText = NamesAndText::kept});
    EXPECT_EQ(back.warnings, Strings{});
    const WavInfo wav = readBack<WavInfo>(dir / "c.wav", readWav);
    // The same end marker is read twice here: as the loop's end and as the end of the region that
    // starts at the extra marker on frame 100.
    EXPECT_EQ(labelledCues(wav), (std::vector<Named>{{100, label}, {200, label + " End"}, {600, "Hit"}}));
    // ASSERT and not EXPECT, because the next line indexes the first region and must not run on an
    // empty list.
    ASSERT_EQ(wav.regions.size(), 1u);
    EXPECT_EQ(wav.regions[0].sampleLength, 100u);
    EXPECT_EQ(loopLabels(wav), Strings{label});
    // Stops the test before the sampler is dereferenced below.
    ASSERT_TRUE(wav.sampler);
    EXPECT_EQ(wav.sampler->loops.front().start, 100u);
    EXPECT_EQ(wav.sampler->loops.front().end, 199u);
#ifndef KORVALT_NO_SNDFILE
    EXPECT_EQ(sndfileNames(dir / "c.wav", false), (std::vector<Named>{{100, label}, {600, "Hit"}}));
#endif

    // And the same AIFF file once more.
    convertWavToAiff(dir / "c.wav", dir / "d.aif", nullptr, {.namesAndText = NamesAndText::kept});
    // Same markers in the same order as in b.aif, so a further trip through WAV changes nothing
    // more and names do not pile up from one conversion to the next.
    EXPECT_EQ(markersOf(readBack<AiffInfo>(dir / "d.aif", readAiff)), markers);
  }
}

}  // namespace
}  // namespace korvalt
