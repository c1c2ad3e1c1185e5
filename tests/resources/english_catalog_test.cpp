// The English catalog gives every text, so that no text comes from another
// language listed after English; counted texts read the same in every English
// locale, the C locale included, and naturally for one and for many in German.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <unistd.h>

#include "batch/status_texts.h"
#include "engine/summary.h"
#include "tests/resources/catalog_file.h"
#include "text/texts.h"

namespace korvalt {
namespace {

// The summary's counts, whose English has only the plural.
bool isSummaryCount(const std::string& msgid) {
  return msgid == "%ld channels" || msgid == "%ld loops" || msgid == "%ld markers" || msgid == "%ld cue points";
}

TEST(EnglishCatalog, GivesEveryTextAsItsKeyAndTheSingularOfCountsOutsideTheSummary) {
  for (const char* domain : {"korvalt", "novelo"}) {
    SCOPED_TRACE(domain);
    const auto english = readCatalog(std::string(KORVALT_PO_DIR) + "/" + domain + "/en.po");
    std::set<std::string> given;
    for (const Entry& entry : english) {
      SCOPED_TRACE(entry.msgid);
      EXPECT_FALSE(entry.fuzzy);
      given.insert(entry.msgid);
      if (entry.msgidPlural.empty()) {
        // Never empty: gettext would take an empty text from the next language listed.
        ASSERT_EQ(entry.msgstr.size(), 1u);
        EXPECT_EQ(entry.msgstr[0], entry.msgid);
        continue;
      }
      ASSERT_EQ(entry.msgstr.size(), 2u);
      EXPECT_EQ(entry.msgstr[1], entry.msgid);
      if (isSummaryCount(entry.msgid)) {
        EXPECT_EQ(entry.msgstr[0], entry.msgid);
      } else {
        EXPECT_NE(entry.msgstr[0], entry.msgid);
        EXPECT_FALSE(entry.msgstr[0].empty());
        EXPECT_EQ(placeholders(entry.msgstr[0]), placeholders(entry.msgid));
      }
    }
    // Every text of the sources is there.
    for (const Entry& entry : readCatalog(std::string(KORVALT_PO_DIR) + "/" + domain + ".pot")) {
      EXPECT_EQ(given.count(entry.msgid), 1u) << entry.msgid;
    }
  }
}

TEST(CountedTexts, ReadNaturallyForOneAndForManyInBothLanguages) {
  const std::function<std::string(std::int64_t)> done = doneStatus;
  const std::function<std::string(std::int64_t)> stopped = stoppedStatus;
  const std::function<std::string(std::int64_t)> loops = [](std::int64_t n) {
    return summaryText(16, 1, 44100, std::nullopt, 0, n, n, n);
  };
  const struct {
    const char* language;
    const std::function<std::string(std::int64_t)>& text;
    std::int64_t count;
    const char* expected;
  } kCases[] = {
      {"en", done, 1, "Done – 1 file processed."},
      {"en", done, 300, "Done – 300 files processed."},
      {"en", done, 0, "Done – 0 files processed."},
      {"en", stopped, 1, "Stopped – 1 file processed."},
      {"en", stopped, 2, "Stopped – 2 files processed."},
      {"en", loops, 1, "16-bit, mono, 44100 Hz, 1 loops, 1 markers, 1 cue points"},
      {"en", loops, 2, "16-bit, mono, 44100 Hz, 2 loops, 2 markers, 2 cue points"},
      {"de", done, 1, "Fertig – 1 Datei verarbeitet."},
      {"de", done, 300, "Fertig – 300 Dateien verarbeitet."},
      {"de", stopped, 1, "Angehalten – 1 Datei verarbeitet."},
      {"de", stopped, 0, "Angehalten – 0 Dateien verarbeitet."},
      {"de", loops, 1, "16 Bit, Mono, 44100 Hz, 1 Schleife, 1 Marker, 1 Cue-Punkt"},
      {"de", loops, 2, "16 Bit, Mono, 44100 Hz, 2 Schleifen, 2 Marker, 2 Cue-Punkte"},
  };
  bindTextDomains(defaultLocaleDir());
  for (const auto& c : kCases) {
    // C.UTF-8 lets LANGUAGE choose the catalog, as a desktop's locale would;
    // a change of locale drops the lookups gettext keeps from before.
    std::setlocale(LC_ALL, "C");
    setenv("LANGUAGE", c.language, 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(c.text(c.count), c.expected) << c.language << " " << c.count;
  }
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
}

// Locales compiled into a folder of their own (LOCPATH), as a machine need
// not have them installed; empty when localedef is missing.
std::string compiledLocales() {
  const auto dir =
      std::filesystem::temp_directory_path() / ("korvalt-locales-" + std::to_string(static_cast<long>(::getpid())));
  std::filesystem::create_directories(dir);
  for (const std::string name : {"en_US", "de_DE"}) {
    const std::string command =
        "localedef -i " + name + " -f UTF-8 '" + dir.string() + "/" + name + ".UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(dir / (name + ".UTF-8"))) {
      std::filesystem::remove_all(dir);
      return std::string();
    }
  }
  return dir.string();
}

TEST(EnglishTexts, ReadTheSameInEveryEnglishLocaleAndNeverMixWithTheNextLanguage) {
  const std::string locales = compiledLocales();
  if (locales.empty()) GTEST_SKIP() << "localedef cannot compile en_US.UTF-8 and de_DE.UTF-8";
  const std::string englishSummary = "16-bit, mono, 44100 Hz, root key 60, 1 loops, 1 markers, 1 cue points";
  const struct {
    const char* locale;
    const char* language;  // LANGUAGE, or nullptr for none
    std::string summary, done, stopped, close;
    const char* catalog;  // the language of the catalog in use, which Qt's own texts follow
  } kCases[] = {
      {"C", nullptr, englishSummary, "Done – 1 file processed.", "Stopped – 1 file processed.", "Close", ""},
      {"C.UTF-8", nullptr, englishSummary, "Done – 1 file processed.", "Stopped – 1 file processed.", "Close", ""},
      {"en_US.UTF-8", nullptr, englishSummary, "Done – 1 file processed.", "Stopped – 1 file processed.", "Close",
       "en"},
      {"de_DE.UTF-8", "en:de", englishSummary, "Done – 1 file processed.", "Stopped – 1 file processed.", "Close",
       "en"},
      // The German locale itself speaks German, so the case above is English by choice.
      {"de_DE.UTF-8", nullptr, "16 Bit, Mono, 44100 Hz, Grundton 60, 1 Schleife, 1 Marker, 1 Cue-Punkt",
       "Fertig – 1 Datei verarbeitet.", "Angehalten – 1 Datei verarbeitet.", "Schließen", "de"},
  };
  bindTextDomains(defaultLocaleDir());
  setenv("LOCPATH", (locales + ":/usr/lib/locale").c_str(), 1);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.locale) + " LANGUAGE=" + (c.language != nullptr ? c.language : ""));
    std::setlocale(LC_ALL, "C");
    if (c.language != nullptr) {
      setenv("LANGUAGE", c.language, 1);
    } else {
      unsetenv("LANGUAGE");
    }
    ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr);
    EXPECT_EQ(summaryText(16, 1, 44100, 60, 0, 1, 1, 1), c.summary);
    EXPECT_EQ(doneStatus(1), c.done);
    EXPECT_EQ(stoppedStatus(1), c.stopped);
    EXPECT_EQ(trNovelo("Close"), c.close);
    EXPECT_EQ(catalogLanguage(), c.catalog);
  }
  unsetenv("LANGUAGE");
  unsetenv("LOCPATH");
  std::setlocale(LC_ALL, "C");
  std::filesystem::remove_all(locales);
}

}  // namespace
}  // namespace korvalt
