/*
 * Checks evaluatePluralRule on its own, then MoCatalog on a compiled catalog whose path comes from
 * the TEST_CATALOG_MO macro. The catalog tests start from the raw bytes that compiledCatalog
 * reads, hand them to parse and look texts up in the result. With glibc, gettext looks up the same
 * keys below TEST_LOCALEDIR and both answers must agree.
 */
#include "text/mo_catalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#ifdef __GLIBC__
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#endif

namespace korvalt {
namespace {

std::string compiledCatalog() {
  std::ifstream file(TEST_CATALOG_MO, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Arithmetic is on integers with C's precedence: (n + 2) * 3 / 4 - 1 for n = 2 goes 4, 12, 3, 2.
// In the six-form rule, 111 leaves 11 after n%100 and takes form 4, while 100 leaves 0, fails both
// range tests and falls through to 5.
TEST(PluralRule, CExpressionsOverN) {
  const struct {
    const char* rule;
    std::uint64_t n;
    std::uint64_t form;
  } cases[] = {
      {"n != 1", 0, 1},
      {"n != 1", 1, 0},
      {"(n != 1)", 2, 1},
      {"0", 5, 0},
      {"n>1", 1, 0},
      {"n > 1", 2, 1},
      {"n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2", 21, 0},
      {"n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2", 11, 1},
      {"n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2", 0, 2},
      {"n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5", 103, 3},
      {"n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5", 111, 4},
      {"n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5", 100, 5},
      {"!(n == 1)", 1, 0},
      {"(n + 2) * 3 / 4 - 1", 2, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluatePluralRule(c.rule, c.n), c.form) << c.rule << " n=" << c.n;
}

TEST(PluralRule, MalformedRulesAreRefused) {
  // "n % 0" is well formed but has no value, so it must be refused before the division is done. "n
  // != 1)" shows that text left over after a complete expression is refused too.
  for (const char* rule : {"", "n ==", "(n != 1", "n ? 1", "n % 0", "x", "n != 1)"}) {
    EXPECT_FALSE(evaluatePluralRule(rule, 3)) << rule;
  }
}

TEST(MoCatalog, ReadsWhatMsgfmtCompiled) {
  const auto catalog = MoCatalog::parse(compiledCatalog());
  ASSERT_TRUE(catalog);
  ASSERT_NE(catalog->find("mono"), nullptr);
  EXPECT_EQ(*catalog->find("mono"), "mono (pl)");
  EXPECT_EQ(*catalog->find("Grüße"), "Pozdrowienia – Łódź");
  // Both keys must give a null pointer, not a pointer to an empty string.
  EXPECT_EQ(catalog->find("untranslated"), nullptr);
  EXPECT_EQ(catalog->find("missing"), nullptr);
  const struct {
    std::uint64_t n;
    const char* text;
  } forms[] = {{1, "%ld pętla"}, {2, "%ld pętle"}, {5, "%ld pętli"}, {12, "%ld pętli"}, {22, "%ld pętle"}, {0, "%ld pętli"}};
  // 12 takes the same form as 5 although it ends in 2, while 22 goes with 2. The returned text
  // still holds %ld: findPlural chooses the form and leaves the number to its caller.
  for (const auto& f : forms) {
    const std::string* text = catalog->findPlural("%ld loops", f.n);
    ASSERT_NE(text, nullptr) << f.n;
    EXPECT_EQ(*text, f.text) << f.n;
  }
}

TEST(MoCatalog, DamagedBytesAreNoCatalog) {
  const std::string bytes = compiledCatalog();
  EXPECT_FALSE(MoCatalog::parse(""));
  EXPECT_FALSE(MoCatalog::parse("not a catalog at all"));
  // Cut anywhere inside its tables and strings: refused or read, never past the end.
  for (std::size_t size = 0; size < bytes.size(); size += 7) (void)MoCatalog::parse(bytes.substr(0, size));
}

#ifdef __GLIBC__
// The C library's gettext as the judge: the same catalog gives the same
// form for every count.
TEST(MoCatalog, ChoosesTheFormsGettextChooses) {
  const auto catalog = MoCatalog::parse(compiledCatalog());
  ASSERT_TRUE(catalog);
  setenv("LANGUAGE", "de", 1);
  // gettext ignores LANGUAGE while the locale is plain "C", so another one must be set before the
  // lookups.
  std::setlocale(LC_ALL, "C.UTF-8");
  bindtextdomain("plural-test", TEST_LOCALEDIR);
  bind_textdomain_codeset("plural-test", "UTF-8");
  // Counts up to 299 take rules that look at n%10 and n%100 through three full rounds.
  for (unsigned long n = 0; n < 300; ++n) {
    const std::string* ours = catalog->findPlural("%ld loops", n);
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(*ours, dngettext("plural-test", "%ld loops", "%ld loops", n)) << n;
  }
  EXPECT_EQ(*catalog->find("Grüße"), dgettext("plural-test", "Grüße"));
  // The environment and the locale belong to the whole process, so neither setting may stay for
  // tests that run later.
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
}
#endif

}  // namespace
}  // namespace korvalt
