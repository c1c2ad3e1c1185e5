// The German catalogs: each translation keeps the English text's placeholders,
// marks and spacing, and the engine speaks German through the compiled
// catalogs under a German locale.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/aiff_to_wav_mapping.h"
#include "tests/resources/catalog_file.h"
#include "engine/conversion_error.h"
#include "engine/other_chunks.h"
#include "engine/summary.h"
#include "update/core/text_codec.h"
#include "text/texts.h"
#include "update/core/utf16_text.h"
#include "update/core/version_file.h"
#include "engine/wav_to_aiff_mapping.h"

namespace korvalt {
namespace {

// Matches are counted without overlap because each search resumes after the last match, so "...."
// holds "..." once. The mark must not be empty: an empty one matches at the same place again and
// the loop would not end.
std::size_t occurrences(const std::string& text, const std::string& mark) {
  std::size_t count = 0;
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size())) ++count;
  return count;
}

// Only blanks and newlines count as space. A text made of nothing else has no first other
// character, so substr gets npos as its length and returns the whole text; trailingSpace agrees on
// that case.
std::string leadingSpace(const std::string& text) { return text.substr(0, text.find_first_not_of(" \n")); }
std::string trailingSpace(const std::string& text) {
  // For "Name: \n" the last other character is the colon, so the result is " \n".
  const auto last = text.find_last_not_of(" \n");
  return last == std::string::npos ? text : text.substr(last + 1);
}

// Runs over both text domains. The checks are EXPECTs, so one run lists every bad entry instead of
// stopping at the first, and the trace names the catalog, its line and the English text.
TEST(GermanCatalogs, EveryTranslationKeepsPlaceholdersMarksAndSpacing) {
  for (const char* domain : {"korvalt", "novelo"}) {
    const std::string path = std::string(KORVALT_PO_DIR) + "/" + domain + "/de.po";
    const auto entries = readCatalog(path);
    // Guards against a passing test that checked nothing: a catalog that cannot be read, or whose
    // lines no longer match the reader's pattern, yields few or no entries.
    EXPECT_GT(entries.size(), 10u) << path;
    for (const Entry& entry : entries) {
      SCOPED_TRACE(path + ":" + std::to_string(entry.line) + ": " + entry.msgid);
      EXPECT_FALSE(entry.fuzzy);
      // A count text is looked up with its English text as both keys.
      if (!entry.msgidPlural.empty()) {
        EXPECT_EQ(entry.msgidPlural, entry.msgid);
        // One form for a count of one and one for the rest, zero included.
        EXPECT_EQ(entry.msgstr.size(), 2u);
      } else {
        EXPECT_EQ(entry.msgstr.size(), 1u);
      }
      for (const std::string& german : entry.msgstr) {
        EXPECT_FALSE(german.empty());
        // A German text equal to the English one counts as untranslated, so a word spelled alike
        // in both languages fails here too.
        EXPECT_NE(german, entry.msgid);
        // The lists are compared in order, so a translation that swaps "%1$@" and "%2$@" fails
        // even though both are present.
        EXPECT_EQ(placeholders(german), placeholders(entry.msgid)) << german;
        // The ellipsis character and three dots are separate marks, so replacing one with the
        // other changes both counts and fails. The ampersand count keeps a menu mnemonic from
        // being lost or doubled.
        for (const char* mark : {"\u2013", "\u2026", "...", "&"}) {
          EXPECT_EQ(occurrences(german, mark), occurrences(entry.msgid, mark)) << mark << " in " << german;
        }
        EXPECT_EQ(leadingSpace(german), leadingSpace(entry.msgid)) << german;
        EXPECT_EQ(trailingSpace(german), trailingSpace(entry.msgid)) << german;
      }
    }
  }
}

// The process in German with the catalogs the programs find, and back.
class GermanLocale : public ::testing::Test {
 protected:
  // LANGUAGE is set before the locale changes, because gettext may keep earlier lookups until
  // setlocale is called. It needs a locale other than "C", since gettext ignores LANGUAGE under
  // "C".
  void SetUp() override {
    bindTextDomains(defaultLocaleDir());
    setenv("LANGUAGE", "de", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
  }
  // Going back to "C" keeps German out of later tests and makes the next SetUp a real change of
  // locale.
  void TearDown() override {
    unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C");
  }
};

// The first summary has a count of one everywhere, the second has three different counts, so a
// mixed-up argument would show in the text.
TEST_F(GermanLocale, SummariesCountInSingularAndPlural) {
  EXPECT_EQ(summaryText(24, 2, 48000, 60, 12, 1, 1, 1),
            "24 Bit, Stereo, 48000 Hz, Grundton 60 (+12 ct), 1 Schleife, 1 Marker, 1 Cue-Punkt");
  EXPECT_EQ(summaryText(16, 1, 44100, std::nullopt, 0, 2, 3, 4),
            "16 Bit, Mono, 44100 Hz, 2 Schleifen, 3 Marker, 4 Cue-Punkte");
  EXPECT_EQ(channelCountText(6), "6 Kanäle");
  EXPECT_EQ(countText("Done – %ld files processed.", 1), "Fertig – 1 Datei verarbeitet.");
  // Zero takes the plural form in German, as it does in English.
  EXPECT_EQ(countText("Done – %ld files processed.", 0), "Fertig – 0 Dateien verarbeitet.");
  // A key without a translation comes back unchanged, so a missing entry shows English text rather
  // than an empty one.
  EXPECT_EQ(tr("a text no catalog holds"), "a text no catalog holds");
}

TEST_F(GermanLocale, WarningsAndErrorsOfTheEngine) {
  WavInfo wav;
  wav.channels = 1;
  wav.sampleRate = 44100;
  // Both loops are judged against the 1000 frames passed below. The first is in range but has type
  // 2, the backward type, so it is converted; the second ends before it starts, so it is skipped.
  // The warnings number loops by their place in the list from 1, not by cueID, which is 0 and 1
  // here.
  wav.sampler = SamplerChunk{.midiUnityNote = 60, .midiPitchFraction = 0,
                             .loops = {{.cueID = 0, .type = 2, .start = 100, .end = 199, .playCount = 0},
                                       {.cueID = 1, .type = 0, .start = 900, .end = 800, .playCount = 0}}};
  std::vector<std::string> warnings;
  mapWavMetadata(wav, 1000, warnings);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Schleife 1: AIFF kennt keine Rückwärtsschleifen – in eine Vorwärtsschleife umgewandelt.",
                          "Schleife 2 ist ungültig (Start 900, Ende 800) – übersprungen."}));

  AiffInfo aiff;
  aiff.channels = 1;
  aiff.sampleFrames = 1000;
  aiff.sampleSize = 16;
  aiff.sampleRate = 44100.0;
  aiff.markers = {{1, 10, "a"}, {2, 20, "b"}};
  aiff.instrument = AiffInstrument{};
  // The sustain loop names markers 1 and 2, which exist, so only its play mode 7 is at issue. The
  // release loop has a usable mode but names markers 3 and 4, which are not in the list.
  aiff.instrument->sustainLoop = {7, 1, 2};
  aiff.instrument->releaseLoop = {1, 3, 4};
  // The vector is shared by both directions and emptied in between, so the comparison below sees
  // the AIFF warnings alone.
  warnings.clear();
  mapAiffMetadata(aiff, 1000, 44100, warnings);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Sustain-Schleife: Unbekannter Wiedergabemodus 7 – in eine Vorwärtsschleife umgewandelt.",
                          "Release-Schleife: Die zugehörigen Marker fehlen – übersprungen."}));

  EXPECT_EQ(errorMessage(std::make_exception_ptr(ConversionError(ConversionError::Code::missingFormat))),
            "Der fmt-Chunk fehlt.");
  // The detail goes through tr before it is put into the message, so both halves must have a
  // translation for the whole to be German.
  EXPECT_EQ(ConversionError::unsupported(tr("floating-point WAV")).errorDescription(),
            "Nicht unterstütztes Format: Gleitkomma-WAV");
  // This text belongs to the second domain, which trNovelo reads, so it shows that both catalogs
  // are bound.
  EXPECT_EQ(trNovelo("Ask Me Later"), "Später erinnern");
}

TEST_F(GermanLocale, WarningsOfKeptNamesAndText) {
  WavInfo wav;
  wav.channels = 1;
  wav.sampleRate = 44100;
  wav.cuePoints = {{1, 10}, {2, 20}};
  // Each label provokes one warning: Cyrillic letters have no place in Mac OS Roman, and 300
  // characters exceed the 255 bytes a name can hold.
  wav.labels = {{1, "Бас"}, {2, std::string(300, 'x')}};
  wav.otherChunks = {"bext", "iXML"};
  std::vector<std::string> warnings;
  mapWavMetadata(wav, 1000, warnings, {.namesAndText = NamesAndText::kept});
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Einige Namen oder Texte enthalten Zeichen, die AIFF (Mac OS Roman) nicht speichern kann – "
                          "als „?“ geschrieben.",
                          "Einige Markernamen sind länger als 255 Byte – auf 255 Byte gekürzt.",
                          "Nicht übernommen: bext, iXML."}));

  AiffInfo aiff;
  // The two loop markers carry different names, but the WAV loop keeps a single one. The expected
  // text derives both marker names from "Attack", so "Loop end" is lost.
  aiff.markers = {{1, 10, "Attack"}, {2, 20, "Loop end"}};
  aiff.instrument = AiffInstrument{};
  aiff.instrument->sustainLoop = {1, 1, 2};
  warnings.clear();
  mapAiffMetadata(aiff, 1000, 44100, warnings, {.namesAndText = NamesAndText::kept});
  EXPECT_EQ(warnings, (std::vector<std::string>{"Sustain-Schleife: Eine WAV-Schleife behält einen Namen – ihre Marker "
                                                "heißen wieder „Attack Start“ und „Attack End“."}));
}

TEST_F(GermanLocale, CutListsCountWhatTheyLeaveOut) {
  CutList names;
  // Eleven names are one more than the list shows: S1 to S10 appear in full and S11 is only
  // counted, which gives the singular ending.
  for (int i = 1; i <= 11; ++i) noteDroppedName(names, "S" + std::to_string(i));
  const std::string shown = "“S1”, “S2”, “S3”, “S4”, “S5”, “S6”, “S7”, “S8”, “S9”, “S10”";
  EXPECT_EQ(droppedNamesText(names),
            "Nicht übernommene Namen (ihr Frame ist schon markiert oder liegt hinter dem Ende): " + shown +
                " … und 1 weiterer Name.");
  noteDroppedName(names, "S12");
  // A twelfth name leaves the ten shown as they are and raises the remainder to two, so only the
  // plural ending is looked for.
  EXPECT_NE(droppedNamesText(names).find(" … und 2 weitere Namen."), std::string::npos) << droppedNamesText(names);
  EXPECT_EQ(repeatedChunkText("smpl"), "Mehr als ein smpl-Chunk: Nur der letzte wurde verwendet.");
}

TEST_F(GermanLocale, ReleaseNotesOfAVersionWithoutNotes) {
  // The version text is encoded before parsing and has no field for release notes. Its 1.1 is
  // newer than the 1.0 passed below, so a result is reported and the notes fall back to a
  // translated standard sentence.
  const std::u16string published = simpleEncryptText(u"$APP$:Korvalt $VERMAC$:1.1$ $URLMAC$:https://a/1.1$\n", true);
  const NoveloErgebnis result = parseVersionFile(published, u"Korvalt", u"1.0", 0, u"");
  EXPECT_TRUE(result.neueVersionVorhanden);
  EXPECT_NE(toUtf8(result.newReleaseNotes).find("\nVerschiedene kleinere Korrekturen und Verbesserungen\n"),
            std::string::npos)
      << toUtf8(result.newReleaseNotes);
}

}  // namespace
}  // namespace korvalt
