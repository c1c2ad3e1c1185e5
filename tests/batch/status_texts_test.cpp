/*
 * Checks the status line's wording, first as the English keys and then through the German catalog,
 * with singular and plural counts.
 */
#include "batch/status_texts.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "tests/support/environment.h"
#include "text/texts.h"

namespace korvalt {
namespace {

TEST(StatusTexts, EnglishKeys) {
  EXPECT_EQ(noFilesNotice(), "No WAV or AIFF files found.");
  // A file name is plain text: its %@ must come through unchanged, and control characters such as
  // newline and escape become question marks.
  EXPECT_EQ(convertingStatus("kick %@.wav"), "Converting kick %@.wav \xE2\x80\xA6");
  EXPECT_EQ(convertingStatus("a\nb\x1b[2J.wav"), "Converting a?b?[2J.wav \xE2\x80\xA6");
  EXPECT_EQ(doneStatus(1), "Done \xE2\x80\x93 1 file processed.");
  EXPECT_EQ(doneStatus(12), "Done \xE2\x80\x93 12 files processed.");
}

TEST(StatusTexts, CatalogGivesTranslationsAndSingular) {
  bindTextDomains(TEST_LOCALEDIR);
  test::setEnvironment("LANGUAGE", "de");
  // gettext ignores LANGUAGE while the locale is plain C.
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(noFilesNotice(), "Keine WAV- oder AIFF-Dateien gefunden.");
  EXPECT_EQ(convertingStatus("a.wav"), "Konvertiere a.wav \xE2\x80\xA6");
  EXPECT_EQ(doneStatus(1), "Fertig \xE2\x80\x93 1 Datei verarbeitet.");
  EXPECT_EQ(doneStatus(3), "Fertig \xE2\x80\x93 3 Dateien verarbeitet.");
  // Language and locale belong to the whole process, so they are put back for later tests.
  test::unsetEnvironment("LANGUAGE");
  std::setlocale(LC_ALL, "C");
#if defined(_WIN32) || defined(__APPLE__)
  // The own catalog reader there picks the language once per binding.
  bindTextDomains(TEST_LOCALEDIR);
#endif
}

}  // namespace
}  // namespace korvalt
