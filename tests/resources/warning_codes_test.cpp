// Every warning is known by its code in every language, and the closing line
// of the command line counts failures in both languages.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "batch/status_texts.h"
#include "engine/warning_kinds.h"
#include "text/texts.h"

namespace korvalt {
namespace {

// Chooses the catalog as a desktop's locale would (LANGUAGE under C.UTF-8),
// English again when destroyed.
class Language {
 public:
  explicit Language(const char* language) { choose(language); }
  ~Language() { choose(nullptr); }
  Language(const Language&) = delete;
  Language& operator=(const Language&) = delete;

 private:
  static void choose(const char* language) {
    bindTextDomains(defaultLocaleDir());
    // A change of locale drops the lookups gettext keeps from before.
    std::setlocale(LC_ALL, "C");
    if (language != nullptr) {
      setenv("LANGUAGE", language, 1);
      std::setlocale(LC_ALL, "C.UTF-8");
    } else {
      unsetenv("LANGUAGE");
    }
  }
};

TEST(WarningCodes, EveryWarningReadsAsItsOwnKindInEveryLanguage) {
  // Texts from files fill the placeholders; some look like other warnings.
  const std::vector<std::vector<std::string>> fillings = {
      {"1", "2", "3"},
      {"Not carried: x.", "Loop 1", "%@"},
      {"", "", ""},
  };
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    const Language chosen(language);
    for (int i = 0; i <= static_cast<int>(Warning::chunkDamaged); ++i) {
      const auto warning = static_cast<Warning>(i);
      for (const auto& args : fillings) {
        const std::string text = warningText(warning, args);
        EXPECT_EQ(warningCode(text), warningCode(warning)) << text;
      }
    }
    EXPECT_EQ(warningCode("Something else entirely."), "other");
    EXPECT_EQ(warningCode(""), "other");
  }
}

TEST(WarningCodes, AreEnglishIdentifiers) {
  for (int i = 0; i <= static_cast<int>(Warning::chunkDamaged); ++i) {
    const std::string_view code = warningCode(static_cast<Warning>(i));
    ASSERT_FALSE(code.empty());
    EXPECT_TRUE(code.front() >= 'a' && code.front() <= 'z') << code;
    for (const char c : code) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << code;
  }
  EXPECT_EQ(warningCode(Warning::loopsDropped), "loopsDropped");
}

TEST(ClosingLine, CountsFailuresInBothLanguages) {
  const struct {
    const char* language;
    std::int64_t finished;
    std::int64_t failed;
    const char* expected;
  } cases[] = {
      {"en", 471, 83, "Done – 471 files processed, 83 failed."},
      {"en", 1, 1, "Done – 1 file processed, 1 failed."},
      {"de", 471, 83, "Fertig – 471 Dateien verarbeitet, 83 fehlgeschlagen."},
      {"de", 1, 1, "Fertig – 1 Datei verarbeitet, 1 fehlgeschlagen."},
      {"de", 3, 0, "Fertig – 3 Dateien verarbeitet."},
  };
  for (const auto& c : cases) {
    const Language chosen(c.language);
    EXPECT_EQ(doneStatusCountingFailures(c.finished, c.failed), c.expected) << c.language;
  }
}

}  // namespace
}  // namespace korvalt
