/*
 * Feeds version files to parseVersionFile and compares the whole result record. Each table case is
 * written in plain text, scrambled with the codec as a published file would be, and parsed for the
 * program "Korvalt". Three kinds of result are told apart: a newer version, a valid file without
 * one, and the empty record for input that cannot be used. A second test spoils one input at a
 * time and expects the empty record.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "update/core/codec_parameters.h"
#include "tests/update/core/test_printing.h"
#include "update/core/text_codec.h"
#include "update/core/utf16_text.h"
#include "update/core/version_file.h"

namespace korvalt {
namespace {

// The line of 62 hyphens expected under each heading in the notes, in both layouts that write any.
const std::u16string kRule(62, u'-');
const std::u16string kDefaultNotes = u"Various minor fixes and improvements";

// Notes of one version in layout 0. Version 1.3 with notes "Three" gives "Korvalt 1.3", the rule,
// "Three" and a blank line; the blocks of several versions are simply joined.
std::u16string block(const std::u16string& name, const std::u16string& version, const std::u16string& notes) {
  return name + u" " + version + u"\n" + kRule + u"\n" + notes + u"\n\n";
}

// Both flags true: a newer version exists and the file was valid. An empty download or site means
// that the winning section had no such key.
NoveloErgebnis newer(std::u16string version, std::u16string notes, std::u16string download, std::u16string site) {
  return {true, true, std::move(version), std::move(notes), std::move(download), std::move(site)};
}

// Valid but nothing newer: version, notes and download stay empty, while the product page may
// still be given.
NoveloErgebnis upToDate(std::u16string site = u"") { return {false, true, u"", u"", u"", std::move(site)}; }

// Differs from upToDate in the second flag too: here the file or the request could not be used at
// all.
const NoveloErgebnis kEmpty{};

struct Case {
  const char* name;
  std::u16string plain;  // published through the codec
  // Must contain a number. With "beta" or mere white space the result is the empty record, even
  // though the file itself is good.
  std::u16string installed;
  // 0 writes one block per newer version, 1 writes a single list with the version after each
  // entry, and 2 stands for an unknown layout, which leaves the notes empty without failing the
  // check.
  int layout;
  // Empty means the Mac keys. " pc " selects the PC keys despite its blanks and lower case,
  // whereas "Linux" takes its version from the PC key and its links from the Mac keys.
  std::u16string platform;
  NoveloErgebnis expected;
};

TEST(ParseVersionFile, ReadsTheSectionsOfThisProgram) {
  // Versions compare as integers: with 1.2 installed (1002), both 1.3 (1003) and 1.4 (1004) are
  // newer, so both add notes, but the links come from 1.4 alone. "1.5" and "1,5" both make 1005,
  // and the earlier section keeps the win. In the list layout the heading names the first newer
  // version in the file, 2.0, although 2.1 wins, and 2.1 without notes gets the default entry.
  const Case cases[] = {
      {"newest wins, notes of every newer version in file order",
       u"$APP$:Korvalt $VERMAC$:1.3$ $URLMAC$:https://a/1.3$ $INFOMAC$:Three$ $URLINFO$:https://p/3$\n"
       u"$APP$:Korvalt $VERMAC$:1.4$ $URLMAC$:https://a/1.4$ $INFOMAC$:Four$ $URLINFO$:https://p/4$\n",
       u"1.2", 0, u"",
       newer(u"1.4", block(u"Korvalt", u"1.3", u"Three") + block(u"Korvalt", u"1.4", u"Four"), u"https://a/1.4",
             u"https://p/4")},
      {"an older newer version after the newest adds notes but no links",
       u"$APP$:Korvalt $VERMAC$:2.0$ $URLMAC$:https://a/2$ $INFOMAC$:Two$\n"
       u"$APP$:Korvalt $VERMAC$:1.5$ $URLMAC$:https://a/1.5$ $INFOMAC$:One five$ $URLINFO$:https://p/1.5$\n",
       u"1.0", 0, u"",
       newer(u"2.0", block(u"Korvalt", u"2.0", u"Two") + block(u"Korvalt", u"1.5", u"One five"), u"https://a/2", u"")},
      {"equal numbers: the first in file order wins",
       u"$APP$:Korvalt $VERMAC$:1.5$ $URLMAC$:https://a/A$ $INFOMAC$:A$\n"
       u"$APP$:Korvalt $VERMAC$:1,5$ $URLMAC$:https://a/B$ $INFOMAC$:B$\n",
       u"1.0", 0, u"", newer(u"1.5", block(u"Korvalt", u"1.5", u"A") + block(u"Korvalt", u"1,5", u"B"), u"https://a/A", u"")},
      {"same version installed: up to date with the product page",
       u"$APP$:Korvalt $VERMAC$:1.4$ $URLMAC$:https://a/1.4$ $URLINFO$:https://p/k$\n", u"1.4", 0, u"",
       upToDate(u"https://p/k")},
      {"older version in the file: up to date, the first product page found",
       u"$APP$:Korvalt $VERMAC$:1.0$ $URLINFO$:https://p/first$ $APP$:Korvalt $VERMAC$:0.9$ $URLINFO$:https://p/2$",
       u"1.4", 0, u"", upToDate(u"https://p/first")},
      {"missing notes get the default text",
       u"$APP$:Korvalt $VERMAC$:1.1$ $URLMAC$:https://a/1.1$\n", u"1.0", 0, u"",
       newer(u"1.1", block(u"Korvalt", u"1.1", kDefaultNotes), u"https://a/1.1", u"")},
      {"notes with line marks and lines spread over the file",
       u"$APP$:Korvalt $VERMAC$:1.1$ $INFOMAC$:Loops kept#+#Faster\n writing$\n", u"1.0", 0, u"",
       newer(u"1.1", block(u"Korvalt", u"1.1", u"Loops kept\nFaster writing"), u"", u"")},
      {"notes as one list tagged with each version",
       u"$APP$:Korvalt $VERMAC$:2.0$ $INFOMAC$:A#+#B$ $URLMAC$:https://a/2.0$\n"
       u"$APP$:Korvalt $VERMAC$:2.1$ $URLMAC$:https://a/2.1$\n",
       u"1.0", 1, u"",
       newer(u"2.1",
             u"Korvalt 2.0 Mac\n" + kRule + u"\n \u2022 A   [2.0]\n \u2022 B   [2.0]\n \u2022 " + kDefaultNotes +
                 u"   [2.1]\n",
             u"https://a/2.1", u"")},
      {"an unknown notes layout writes no notes",
       u"$APP$:Korvalt $VERMAC$:2.0$ $INFOMAC$:A$ $URLMAC$:https://a/2.0$", u"1.0", 2, u"",
       newer(u"2.0", u"", u"https://a/2.0", u"")},
      {"the PC keys for the PC edition",
       u"$APP$:Korvalt $VERMAC$:9.0$ $URLMAC$:https://mac$ $VERPC$:2.0$ $URLPC$:https://pc$ $INFOPC$:P$",
       u"1.0", 1, u" pc ", newer(u"2.0", u"Korvalt 2.0 PC\n" + kRule + u"\n \u2022 P   [2.0]\n", u"https://pc", u"")},
      {"an unknown platform reads the PC version but the Mac links",
       u"$APP$:Korvalt $VERMAC$:9.0$ $URLMAC$:https://mac$ $VERPC$:2.0$ $URLPC$:https://pc$", u"1.0", 0, u"Linux",
       newer(u"2.0", block(u"Korvalt", u"2.0", kDefaultNotes), u"https://mac", u"")},
      {"the name is matched ignoring case, as a prefix",
       u"$APP$:KORVALT Pro $VERMAC$:3.0$", u"1.0", 2, u"", newer(u"3.0", u"", u"", u"")},
      {"other programs' sections are ignored",
       u"$APP$:Feldmark $VERMAC$:5.0$ $URLINFO$:https://p/f$\n$APP$:Korvalt $VERMAC$:1.0$\n", u"1.0", 0, u"",
       upToDate()},
      {"a blank before the name: no section of this program",
       u"$APP$: Korvalt $VERMAC$:2.0$", u"1.0", 0, u"", kEmpty},
      {"no version key: version 0, never newer", u"$APP$:Korvalt $URLINFO$:https://p$", u"1.0", 0, u"",
       upToDate(u"https://p")},
      {"the last value needs its own closing mark", u"$APP$:Korvalt $VERMAC$:2.0", u"1.0", 0, u"", upToDate()},
      {"no section mark at all", u"Korvalt $VERMAC$:2.0$", u"1.0", 0, u"", kEmpty},
      {"the mark cuts only in its exact spelling", u"$app$:Korvalt $VERMAC$:2.0$", u"1.0", 0, u"", kEmpty},
      {"an installed version without a number", u"$APP$:Korvalt $VERMAC$:2.0$", u"beta", 0, u"", kEmpty},
      {"an empty installed version", u"$APP$:Korvalt $VERMAC$:2.0$", u" \n", 0, u"", kEmpty},
  };
  for (const Case& c : cases) {
    const std::u16string published = simpleEncryptText(c.plain, true);
    // The codec returns an empty text when it refuses one. Parsing that could satisfy a case
    // expecting the empty record for the wrong reason.
    ASSERT_FALSE(published.empty()) << c.name;
    EXPECT_EQ(parseVersionFile(published, u"Korvalt", c.installed, c.layout, c.platform), c.expected) << c.name;
  }
}

TEST(ParseVersionFile, EveryFailureGivesTheEmptyRecord) {
  // Each call below departs from a working one in a single argument, so the empty record can be
  // traced to that argument.
  const std::u16string good = simpleEncryptText(u"$APP$:Korvalt $VERMAC$:2.0$", true);
  EXPECT_EQ(parseVersionFile(std::nullopt, u"Korvalt", u"1.0", 0, u""), kEmpty);
  // A program name of blanks counts as no name.
  EXPECT_EQ(parseVersionFile(good, u"  ", u"1.0", 0, u""), kEmpty);
  // Unscrambled text is not what is published: decoding turns it to noise.
  EXPECT_EQ(parseVersionFile(u"$APP$:Korvalt $VERMAC$:2.0$", u"Korvalt", u"1.0", 0, u""), kEmpty);
  // A character above the codec's limit anywhere, here a damaged byte.
  testing::internal::CaptureStdout();
  // The damage comes after a complete section, yet the file is dropped as a whole. The codec's
  // message goes to standard output, hence the capture.
  EXPECT_EQ(parseVersionFile(good + u"\ufffd", u"Korvalt", u"1.0", 0, u""), kEmpty);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Sorry, this text encoder / decoder is only suitable for simple text files. It is not suitable for "
            "binary files!\n");
  // The same text with proper arguments yields version 2.0, which shows that the failures above
  // were not due to the text. It has no notes or links, so the default notes appear and both
  // addresses stay empty.
  EXPECT_EQ(parseVersionFile(good, u"Korvalt", u"1.0", 0, u""), newer(u"2.0", block(u"Korvalt", u"2.0", kDefaultNotes), u"", u""));
}

}  // namespace
}  // namespace korvalt
