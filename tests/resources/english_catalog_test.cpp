// The English catalog adds only the singular of each count, and counted texts
// read naturally for one and for many in English and in German.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "batch/status_texts.h"
#include "engine/summary.h"
#include "tests/resources/catalog_file.h"
#include "text/texts.h"

namespace korvalt {
namespace {

TEST(EnglishCatalog, GivesEveryCountItsSingularAndLeavesOtherTextsToTheKey) {
  const auto english = readCatalog(std::string(KORVALT_PO_DIR) + "/korvalt/en.po");
  std::set<std::string> counted;
  for (const Entry& entry : english) {
    SCOPED_TRACE(entry.msgid);
    EXPECT_FALSE(entry.fuzzy);
    if (entry.msgidPlural.empty()) {
      // The English text is the key: nothing to translate.
      ASSERT_EQ(entry.msgstr.size(), 1u);
      EXPECT_TRUE(entry.msgstr[0].empty() || entry.msgstr[0] == entry.msgid) << entry.msgstr[0];
      continue;
    }
    counted.insert(entry.msgid);
    ASSERT_EQ(entry.msgstr.size(), 2u);
    EXPECT_NE(entry.msgstr[0], entry.msgid);
    EXPECT_FALSE(entry.msgstr[0].empty());
    EXPECT_EQ(placeholders(entry.msgstr[0]), placeholders(entry.msgid));
    EXPECT_EQ(entry.msgstr[1], entry.msgid);
  }
  // Every count of the sources has its English singular.
  for (const Entry& entry : readCatalog(std::string(KORVALT_PO_DIR) + "/korvalt.pot")) {
    if (!entry.msgidPlural.empty()) {
      EXPECT_EQ(counted.count(entry.msgid), 1u) << entry.msgid;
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
      {"en", loops, 1, "16-bit, mono, 44100 Hz, 1 loop, 1 marker, 1 cue point"},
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

}  // namespace
}  // namespace korvalt
