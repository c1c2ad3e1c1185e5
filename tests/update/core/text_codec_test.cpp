/*
 * Checks simpleEncryptText in both directions: true scrambles a text, false reads it back. Random
 * round trips show that the two directions agree, and a fixed scrambled text ties them to the
 * parameters in use. The remaining tests cover the restored spelling of long forms, refused input
 * and empty text. A refusal is an empty result plus a message on standard output, so those tests
 * capture the output as well.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "update/core/codec_parameters.h"
#include "update/core/text_codec.h"
#include "update/core/utf16_text.h"

namespace korvalt {
namespace {

// Characters a maker writes into a version file, up to the highest that
// stays below the decoder's limit once shifted.
std::u16string randomText(std::mt19937& random) {
  static const std::u16string alphabet =
      u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \t\r\n$:#+-.,;/!?()[]{}<>\"'\\%&*=@|`~_"
      u"\u00e4\u00f6\u00fc\u00df\u00c4\u00e9\u00e8\u00ff\u0100\u0131\u03a9\u03c9\u0416\u0436\u05d0\u0627"
      u"\u2013\u2022\u20ac\u2122\u2190";
  // These stand apart from the literal because a string built from a literal would end at the NUL.
  // The last one, shifted by the largest offset, lands exactly on the limit.
  std::vector<char16_t> extra = {0x0000, 0x0001, 0x001F, 0x007F,
                                 static_cast<char16_t>(kCodecInputLimit - kCodecLargestOffset)};
  std::uniform_int_distribution<std::size_t> length(0, 300);
  // The upper bound is inclusive, so seven indices lie past both character sets. They select long
  // forms, and the modulo keeps them inside the table whatever its size.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() + extra.size() + 6);
  std::u16string text;
  const std::size_t n = length(random);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = pick(random);
    if (k < alphabet.size()) {
      text += alphabet[k];
    } else if (k < alphabet.size() + extra.size()) {
      text += extra[k - alphabet.size()];
    } else {
      // Long forms in the table's own spelling read back unchanged.
      text += abbreviationTable[(k - alphabet.size() - extra.size()) % abbreviationTable.size()].longForm;
    }
  }
  return text;
}

TEST(TextCodec, DecodingTheEncodingGivesTheTextBack) {
  // A fixed seed repeats the same texts on each run, so a failing round can be reproduced.
  std::mt19937 random(20240611);
  for (int round = 0; round < 2000; ++round) {
    const std::u16string text = randomText(random);
    const std::u16string scrambled = simpleEncryptText(text, true);
    // An empty result for a non-empty text would mean that the codec refused it.
    ASSERT_EQ(scrambled.empty(), text.empty()) << toUtf8(text);
    for (const char16_t c : scrambled) ASSERT_LE(c, kCodecInputLimit) << toUtf8(text);
    ASSERT_EQ(simpleEncryptText(scrambled, false), text) << toUtf8(text);
  }
}

TEST(TextCodec, ScramblesEveryCharacterAndShortensLongForms) {
  const std::u16string text = u"$URLMAC$:https://www.korvalt.example/downloads/Korvalt.dmg$";
  const std::u16string scrambled = simpleEncryptText(text, true);
  EXPECT_LT(scrambled.size(), text.size());
  EXPECT_EQ(scrambled.find(u"korvalt"), std::u16string::npos);
  EXPECT_EQ(scrambled.find(u"$URLMAC$"), std::u16string::npos);
  // The same letter at forty positions shows that none of the offsets used there is zero.
  const std::u16string plain(40, u'a');
  const std::u16string shifted = simpleEncryptText(plain, true);
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_NE(shifted[i], plain[i]) << i;
}

TEST(TextCodec, RestoresLongFormsInTheTableSpelling) {
  const std::u16string scrambled =
      simpleEncryptText(u"HTTPS://WWW.KORVALT.EXAMPLE/DOWNLOADS/a korvalt HtTpS://x", true);
  EXPECT_EQ(simpleEncryptText(scrambled, false), u"https://www.korvalt.example/downloads/a Korvalt https://x");
}

// Published files are scrambled with these parameters; a change to them
// would make every file already on the server unreadable.
TEST(TextCodec, ReadsAFilePublishedWithTheCurrentParameters) {
  // Written out rather than encoded here: a parameter change alters both directions together, so
  // the round trip would still pass and this text would not.
  const std::u16string published = u"%H]c=Jt\u008cH:5bWj]HP7SPD@7B9,6mbbZT\\8Ta\u0087@\u0080Iv\u0085w:";
  EXPECT_EQ(simpleEncryptText(published, false),
            u"$APP$:Korvalt $VERMAC$:1.2.3$ $URLMAC$:https://www.korvalt.example/downloads/k.dmg$");
}

TEST(TextCodec, RefusesWhatItCannotCarryAndSaysWhy) {
  struct Case {
    std::u16string text;
    bool encode;
    std::string message;
  };
  const std::string binary =
      "Sorry, this text encoder / decoder is only suitable for simple text files. It is not suitable for binary "
      "files!\n";
  // U+3000 is already above the limit, and so are both halves of the surrogate pair for U+1F3B5,
  // D83C and DFB5. When decoding, the offset is subtracted: NUL at position 0 gives 0 - 1 = -1,
  // which the second kind of message reports.
  const Case cases[] = {
      {u"fine\u3000", true, binary},
      {u"ok\U0001F3B5", true, binary},
      {u"damaged \ufffd download", false, binary},
      {std::u16string(1, static_cast<char16_t>(kCodecInputLimit + 1)), false, binary},
      // Position 0 is shifted by the constant alone, so a decoded NUL or
      // line feed there would lie below zero.
      {std::u16string(1, u'\0'), false, "simpleEncryptText: ungültiger Zeichenwert -1\n"},
      {u"a\1", false, "simpleEncryptText: ungültiger Zeichenwert " + std::to_string(1 - codecOffset(1)) + "\n"},
  };
  for (const Case& c : cases) {
    // GoogleTest allows one capture at a time, so each case ends its own before the next begins,
    // and each message is compared alone.
    testing::internal::CaptureStdout();
    const std::u16string result = simpleEncryptText(c.text, c.encode);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << toUtf8(c.text);
    EXPECT_TRUE(result.empty()) << toUtf8(c.text);
  }
}

TEST(TextCodec, EmptyTextStaysEmptyWithoutAMessage) {
  // Refused and empty input both return an empty text; the missing message is what tells them
  // apart here.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(simpleEncryptText(u"", true).empty());
  EXPECT_TRUE(simpleEncryptText(u"", false).empty());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace korvalt
