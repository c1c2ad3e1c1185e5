/*
 * Checks the two renderings of a FileDescription: infoText, a readable block for one file, and
 * infoJson, an array for a list of files. The descriptions are filled in by hand, so no audio file
 * is read and a field can hold bytes or counts that would be awkward to produce from a real one.
 * described() builds a fresh pair on each call, one readable file and one failed, so a test may
 * change its copy freely. Exact comparisons pin a whole layout; substring searches pin single
 * lines or keys.
 */
#include "cli/info_report.h"

#include <gtest/gtest.h>

#include "tests/support/hostile_names.h"
#include "text/printable_text.h"

namespace korvalt::cli {
namespace {

// A file with a rate that is not whole, a loop of an unknown type, names and
// text with bytes that are not UTF-8, and one that could not be read.
std::vector<FileDescription> described() {
  FileDescription odd;
  odd.path = "odd \xFF.aif";
  odd.format = "AIFF";
  odd.channels = 1;
  odd.bitsPerSample = 12;
  odd.sampleRate = 22254.5;
  odd.frames = 10;
  // Start 1, end 5, type 3, no type name, play count 0. The end is exclusive: the text shows
  // frames 1 to 4, while the JSON keeps 5. Without a type name both show the number, and a play
  // count of 0 reads as endless in the text.
  odd.loops = {{1, 5, 3, std::nullopt, 0}};
  // \xC3 opens a two-byte UTF-8 sequence that never finishes, so the JSON puts a single U+FFFD
  // there. The second marker has no name, which must leave the key out rather than give an empty
  // string.
  odd.markers = {{1, 1, "A\xC3"}, {2, 5, std::nullopt}};
  odd.instrument = InstrumentDescription{60, -5, 0, 0, 127, 1, 127};
  odd.text.artist = "Me";
  odd.chunks = {{"COMM", 18}, {"SSND", 28}};
  odd.warnings = {"plain"};
  // An alternative to warnings, not an addition: infoJson writes this list in its place when
  // namesAndText is kept.
  odd.warningsKeepingText = {"kept", "more"};
  FileDescription bad;
  bad.path = "bad.wav";
  bad.error = "The fmt chunk is missing.";
  bad.errorCode = "missingFormat";
  return {odd, bad};
}

// Past the chunks listed, the rest are counted.
TEST(InfoText, ChunksPastTheListAreCounted) {
  FileDescription file;
  file.path = "zeros.wav";
  file.format = "WAV";
  file.channels = 1;
  file.bitsPerSample = 16;
  file.sampleRate = 44100;
  // The last id is built with a length because a plain literal would end at its first zero byte.
  // Each of the four zero bytes shows as a question mark.
  file.chunks = {{"fmt ", 16}, {"data", 2}, {std::string(4, '\0'), 0}};
  file.chunksNotListed = 402653184;
  // The two spaces in "fmt  (16)" are the id's own trailing space and the separator before the
  // size.
  EXPECT_NE(infoText(file).find("  Chunks: fmt  (16), data (2), ???? (0) … and 402653184 more chunks\n"), std::string::npos)
      << infoText(file);
  EXPECT_NE(infoJson({file}, {}).find("\"chunksNotListed\": 402653184"), std::string::npos) << infoJson({file}, {});
  file.chunksNotListed = 0;
  EXPECT_EQ(infoJson({file}, {}).find("chunksNotListed"), std::string::npos);
}

// A file only extra formats convert keeps its facts beside the failure,
// naming its form and floating point; a refused encoding is named.
TEST(InfoText, ExtraFormatsAndRefusedEncodings) {
  FileDescription rf64;
  rf64.path = "long.wav";
  rf64.format = "WAV";
  rf64.form = "RF64";
  rf64.floatingPoint = true;
  rf64.channels = 2;
  rf64.bitsPerSample = 32;
  rf64.sampleRate = 48000;
  rf64.frames = 3;
  rf64.chunks = {{"ds64", 28}, {"fmt ", 18}, {"data", 24}};
  const std::string converted = infoText(rf64);
  EXPECT_NE(converted.find("\n  Format: WAV (RF64), 32-bit float, stereo, 48000 Hz\n  Frames: 3\n"), std::string::npos)
      << converted;
  // Setting the error changes the same description's block: the first line gains the cross mark
  // and the message, and the Frames line goes although frames is still 3. Format and Chunks stay.
  rf64.error = "Unsupported format: neither WAV nor AIFF";
  EXPECT_EQ(infoText(rf64),
            "\xE2\x9C\x97 long.wav: Unsupported format: neither WAV nor AIFF\n"
            "  Format: WAV (RF64), 32-bit float, stereo, 48000 Hz\n"
            "  Chunks: ds64 (28), fmt  (18), data (24)\n");
  const std::string json = infoJson({rf64}, {});
  EXPECT_NE(json.find("\"bitsPerSample\": 32,\n    \"floatingPoint\": true,\n    \"form\": \"RF64\",\n    \"sampleRate\""),
            std::string::npos)
      << json;

  // No format is set here, so the block has an Encoding line and no Format line with zero channels
  // or bits.
  FileDescription adpcm;
  adpcm.path = "voice.wav";
  adpcm.error = "Unsupported format: format tag 17";
  adpcm.encoding = "IMA ADPCM (format tag 17)";
  EXPECT_EQ(infoText(adpcm),
            "\xE2\x9C\x97 voice.wav: Unsupported format: format tag 17\n  Encoding: IMA ADPCM (format tag 17)\n");
  EXPECT_NE(infoJson({adpcm}, {}).find("\"encoding\": \"IMA ADPCM (format tag 17)\",\n    \"error\""),
            std::string::npos);
}

TEST(InfoJson, KeysInOrderOnlyWhereThereIsSomething) {
  // Comparing the whole string pins key order, indentation, commas and the final line feed. The
  // failed file shows that unset fields are left out: it has no zero channel count and no empty
  // arrays.
  EXPECT_EQ(infoJson(described(), {}),
            "[\n"
            "  {\n"
            "    \"path\": \"odd \xEF\xBF\xBD.aif\",\n"
            "    \"format\": \"AIFF\",\n"
            "    \"channels\": 1,\n"
            "    \"bitsPerSample\": 12,\n"
            "    \"sampleRate\": 22254.5,\n"
            "    \"frames\": 10,\n"
            "    \"loops\": [\n"
            "      {\n"
            "        \"start\": 1,\n"
            "        \"end\": 5,\n"
            "        \"type\": 3,\n"
            "        \"playCount\": 0\n"
            "      }\n"
            "    ],\n"
            "    \"markers\": [\n"
            "      {\n"
            "        \"id\": 1,\n"
            "        \"position\": 1,\n"
            "        \"name\": \"A\xEF\xBF\xBD\"\n"
            "      },\n"
            "      {\n"
            "        \"id\": 2,\n"
            "        \"position\": 5\n"
            "      }\n"
            "    ],\n"
            "    \"instrument\": {\n"
            "      \"rootKey\": 60,\n"
            "      \"fineTune\": -5,\n"
            "      \"gain\": 0,\n"
            "      \"lowNote\": 0,\n"
            "      \"highNote\": 127,\n"
            "      \"lowVelocity\": 1,\n"
            "      \"highVelocity\": 127\n"
            "    },\n"
            "    \"text\": {\n"
            "      \"artist\": \"Me\"\n"
            "    },\n"
            "    \"chunks\": [\n"
            "      {\n"
            "        \"id\": \"COMM\",\n"
            "        \"size\": 18\n"
            "      },\n"
            "      {\n"
            "        \"id\": \"SSND\",\n"
            "        \"size\": 28\n"
            "      }\n"
            "    ],\n"
            "    \"warnings\": [\n"
            "      \"plain\"\n"
            "    ],\n"
            "    \"warningCodes\": [\n"
            "      \"other\"\n"
            "    ]\n"
            "  },\n"
            "  {\n"
            "    \"path\": \"bad.wav\",\n"
            "    \"error\": \"The fmt chunk is missing.\",\n"
            "    \"errorCode\": \"missingFormat\"\n"
            "  }\n"
            "]\n");
  // The match runs from the opening to the closing bracket, so it also proves that "plain" is not
  // in the array.
  const std::string kept = infoJson(described(), {.namesAndText = NamesAndText::kept});
  EXPECT_NE(kept.find("\"warnings\": [\n      \"kept\",\n      \"more\"\n    ]"), std::string::npos) << kept;
  EXPECT_EQ(infoJson({}, {}), "[]\n");
}

TEST(InfoText, UnknownLoopTypeEmptyLoopAndFailure) {
  auto files = described();
  // Start equals end, so the loop holds no frames and must be called empty instead of being shown
  // as frames 7 to 6. Its type name is shown in place of the number 1.
  files[0].loops.push_back({7, 7, 1, "alternating", 2});
  const std::string block = infoText(files[0]);
  EXPECT_NE(block.find("  Format: AIFF, 12-bit, mono, 22254.5 Hz\n"), std::string::npos) << block;
  EXPECT_NE(block.find("  Loop 1: frames 1 to 4, type 3, endless\n"), std::string::npos) << block;
  EXPECT_NE(block.find("  Loop 2: empty at frame 7, alternating, plays 2 times\n"), std::string::npos) << block;
  // The line feed right after the position proves that a marker without a name gets no empty
  // quotes.
  EXPECT_NE(block.find("  Marker 2: frame 5\n"), std::string::npos) << block;
  EXPECT_NE(block.find("  Instrument: root key 60, fine tune -5 ct, gain 0 dB"), std::string::npos) << block;
  EXPECT_NE(block.find("  Artist: Me\n"), std::string::npos) << block;
  EXPECT_EQ(infoText(files[1]), "\xE2\x9C\x97 bad.wav: The fmt chunk is missing.\n");
}

// The block shows names and texts as the report lines do; the JSON keeps
// them as they are.
TEST(InfoText, InvalidUtf8AndDirectionControlsShowAsQuestionMarks) {
  for (const auto& c : test::hostileNames()) {
    SCOPED_TRACE(c.what);
    FileDescription file = described()[0];
    file.path = c.name;
    file.markers = {{1, 1, c.name}};
    file.text.title = c.name;
    file.chunks = {{c.name, 4}};
    file.warnings = {c.name};
    const std::string block = infoText(file);
    EXPECT_EQ(block.substr(0, block.find('\n')), c.shown);
    EXPECT_NE(block.find("  Marker 1: frame 1, \"" + c.shown + "\"\n"), std::string::npos) << block;
    EXPECT_NE(block.find("  Title: " + c.shown + "\n"), std::string::npos) << block;
    EXPECT_NE(block.find("  Chunks: " + c.shown + " (4)\n"), std::string::npos) << block;
    // The three bytes are U+FE0E, the variation selector that asks for text instead of emoji
    // display. It ends the mark before a warning, so this finds the warning's line and not another
    // use of the same name.
    EXPECT_NE(block.find("\xEF\xB8\x8E " + c.shown + "\n"), std::string::npos) << block;
    file.error = "no " + c.name;
    // The failure line stands alone although format and chunks are still filled in. The RF64
    // description above, which has a form and floating point set, keeps those lines beside its
    // error.
    EXPECT_EQ(infoText(file), "\xE2\x9C\x97 " + c.shown + ": no " + c.shown + "\n");
  }
}

// A text many pieces long is shown as one line of the whole would be, with
// a character, a bad step, a run of stray continuation bytes or a line feed
// at each place of a piece's end.
TEST(InfoText, LongTextsAreShownAsTheWholeTextIs) {
  const std::string pieces[] = {"\xC3\xA4", "\xF0\x9F\x8E\xB9", "\xE2\x82", "\x80\x80\x80\x80\x80", "\n\n", "\xE2\x80\xAE\r"};
  for (const std::string& piece : pieces) {
    // The range straddles 65536, so a cut at that offset falls before, inside and after each
    // piece. With 65535 letters first, the two bytes of \xC3\xA4 land on either side of it.
    for (std::size_t before = 65530; before <= 65540; ++before) {
      SCOPED_TRACE(testing::PrintToString(piece) + " after " + std::to_string(before));
      std::string text = std::string(before, 'a') + piece + "b\n";
      // Repeating the text carries the check to later multiples. With 65534 letters and a two-byte
      // piece, the second copy's piece starts at 2 * 65534 + 2 + 2 = 131072, twice 65536.
      text = text + text + text;
      std::string oneLine;
      // The expected text is made in one pass over the whole: each line feed becomes " / ",
      // including both of a pair and the last one, and only then does printableText run.
      for (const char c : text) oneLine += c == '\n' ? std::string(" / ") : std::string(1, c);
      FileDescription file = described()[0];
      file.text.comment = text;
      file.markers = {{1, 1, text}};
      const std::string block = infoText(file);
      EXPECT_NE(block.find("  Comment: " + printableText(oneLine) + "\n"), std::string::npos);
      EXPECT_NE(block.find("  Marker 1: frame 1, \"" + printableText(oneLine) + "\"\n"), std::string::npos);
    }
  }
}

// A long text is in the JSON whole, as it is, its bad bytes replaced.
TEST(InfoJson, ALongTextIsThereWholeWithBadBytesReplaced) {
  std::vector<FileDescription> files = described();
  // In the JSON the line feed becomes the escape \n, not " / " as in the block. Only \xFF is
  // replaced; the valid \xC3\xA4 after it must come through unchanged.
  files[0].text.title = std::string(100000, 'a') + "\n\xFF\xC3\xA4";
  const std::string json = infoJson(files, {});
  EXPECT_NE(json.find("      \"title\": \"" + std::string(100000, 'a') + "\\n\xEF\xBF\xBD\xC3\xA4\",\n      \"artist\": \"Me\"\n"),
            std::string::npos);
}

}  // namespace
}  // namespace korvalt::cli
