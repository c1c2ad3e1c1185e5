// Floating-point, RF64 and RIFX files that SoX, FFmpeg and libsndfile write
// themselves, converted with --extra-formats: each peer must read the output
// as the very values it reads from the source.

#include <sndfile.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/interop/interop_test.h"

namespace korvalt::interop {
namespace {

namespace fs = std::filesystem;

// Has outside tools write short tones, runs the converter on them, and compares what a reader
// decodes from the source with what the same reader decodes from the output, so differences
// between decoders do not matter. A table row supplies the shell command, the expected summary and
// the float width, which decides between comparing raw bytes and comparing decoded audio. The two
// parameterised tests build the row's file in a fresh temporary folder; one converts it in place,
// the other to FLAC, where float rows must be refused. A further test uses one row to check which
// names a folder conversion picks up.
const char* const kPeerNames[] = {"sndfile", "sox", "ffmpeg"};

// The samples as the peer decodes them, as bytes of little-endian floats of
// bytes each; empty with the reason in why when it cannot.
std::string decodeFloats(const std::string& peer, const fs::path& file, int bytes, std::string& why) {
  const std::string bits = std::to_string(8 * bytes);
  if (peer == "sox") {
    const RunResult r =
        runProgram({"sox", "-V2", file.string(), "-t", "raw", "-e", "floating-point", "-b", bits, "-L", "-"});
    if (!r.exitedWith(0)) why = r.describe();
    return r.out;
  }
  if (peer == "ffmpeg") {
    const RunResult r =
        runProgram({"ffmpeg", "-v", "error", "-i", file.string(), "-f", bytes == 4 ? "f32le" : "f64le", "-"});
    if (!r.exitedWith(0)) why = r.describe();
    return r.out;
  }
  SF_INFO info{};
  SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
  if (sf == nullptr) {
    // No handle exists after a failed open, so the reason has to be asked for with a null one.
    why = sf_strerror(nullptr);
    return {};
  }
  // libsndfile counts frames, one sample per channel: 0.05 s at 48000 Hz is 2400 frames, so stereo
  // gives 4800 values and, at 4 bytes each, a 19200-byte string.
  const auto count = static_cast<std::size_t>(info.frames * info.channels);
  std::string out(count * static_cast<std::size_t>(bytes), '\0');
  if (bytes == 4) {
    std::vector<float> values(count);
    sf_read_float(sf, values.data(), static_cast<sf_count_t>(count));
    // The floats are copied in the host's byte order. Source and output both pass through here, so
    // the comparison holds whatever that order is.
    std::memcpy(out.data(), values.data(), out.size());
  } else {
    std::vector<double> values(count);
    sf_read_double(sf, values.data(), static_cast<sf_count_t>(count));
    std::memcpy(out.data(), values.data(), out.size());
  }
  sf_close(sf);
  return out;
}

// The extension in name matters: one test relies on a row ending in .rf64. floatBytes selects the
// way of comparing, and summary must match the converter's report word for word.
struct PeerFile {
  const char* name;
  const char* tool;     // the program that writes it
  std::string command;  // writes to $OUT
  int floatBytes;       // 4 or 8; 0 for whole numbers
  const char* summary;  // of the conversion
};

// Must stay defined above kPeerFiles, whose rows append to it while they are initialised; within
// one source file that happens in order of definition. The trailing space separates it from the
// options that follow.
const std::string kTone = "ffmpeg -v error -y -f lavfi -i sine=f=440:r=48000:d=0.05 ";

// The .rf64 row has to stay last, because the folder test takes the last element. Names must also
// remain distinct once caseName has replaced their punctuation.
const PeerFile kPeerFiles[] = {
    {"sox-f32-stereo.wav", "sox", "sox -n -r 48000 -e floating-point -b 32 -c 2 \"$OUT\" synth 0.05 sine 440", 4,
     "32-bit float, stereo, 48000 Hz"},
    {"sox-f64-mono.wav", "sox", "sox -n -r 44100 -e floating-point -b 64 -c 1 \"$OUT\" synth 0.05 sine 440", 8,
     "64-bit float, mono, 44100 Hz"},
    {"sox-f32-6ch.wav", "sox", "sox -n -r 48000 -e floating-point -b 32 -c 6 \"$OUT\" synth 0.05 sine 440", 4,
     "32-bit float, 6 channels, 48000 Hz"},
    {"sox-rifx-24.wav", "sox", "sox -n -r 48000 -b 24 -c 2 -B \"$OUT\" synth 0.05 sine 440", 0,
     "24-bit, stereo, 48000 Hz"},
    {"ffmpeg-f32.wav", "ffmpeg", kTone + "-ac 2 -c:a pcm_f32le \"$OUT\"", 4, "32-bit float, stereo, 48000 Hz"},
    {"ffmpeg-f64.wav", "ffmpeg", kTone + "-c:a pcm_f64le \"$OUT\"", 8, "64-bit float, mono, 48000 Hz"},
    {"ffmpeg-f32.aiff", "ffmpeg", kTone + "-ac 2 -c:a pcm_f32be \"$OUT\"", 4, "32-bit float, stereo, 48000 Hz"},
    {"ffmpeg-f64.aiff", "ffmpeg", kTone + "-c:a pcm_f64be \"$OUT\"", 8, "64-bit float, mono, 48000 Hz"},
    {"ffmpeg-rf64-16.wav", "ffmpeg", kTone + "-ac 2 -c:a pcm_s16le -rf64 always \"$OUT\"", 0,
     "16-bit, stereo, 48000 Hz"},
    {"ffmpeg-rf64-f32.wav", "ffmpeg", kTone + "-c:a pcm_f32le -rf64 always \"$OUT\"", 4,
     "32-bit float, mono, 48000 Hz"},
    {"sndfile-f32.aiff", "sndfile-convert",
     "sox -n -r 44100 -b 16 -c 2 \"$OUT.wav\" synth 0.05 sine 440 && sndfile-convert -float32 \"$OUT.wav\" \"$OUT\"", 4,
     "32-bit float, stereo, 44100 Hz"},
    {"sndfile-f64.aiff", "sndfile-convert",
     "sox -n -r 44100 -b 16 -c 1 \"$OUT.wav\" synth 0.05 sine 440 && sndfile-convert -float64 \"$OUT.wav\" \"$OUT\"", 8,
     "64-bit float, mono, 44100 Hz"},
    {"sndfile-f32.wav", "sndfile-convert",
     "sox -n -r 44100 -b 16 -c 2 \"$OUT.aiff\" synth 0.05 sine 440 && sndfile-convert -float32 \"$OUT.aiff\" \"$OUT\"",
     4, "32-bit float, stereo, 44100 Hz"},
    {"sndfile-24.rf64", "sndfile-convert",
     "sox -n -r 44100 -b 24 -c 2 \"$OUT.wav\" synth 0.05 sine 440 && sndfile-convert \"$OUT.wav\" \"$OUT\"", 0,
     "24-bit, stereo, 44100 Hz"},
};

// Writes the peer's file at source, without the intermediate files some
// commands leave beside it.
void makePeerFile(const PeerFile& p, const fs::path& source) {
  // The path is set in single quotes and the commands expand it in double quotes, so it may
  // contain spaces but no single quote.
  const RunResult made = runProgram({"sh", "-c", "OUT='" + source.string() + "'; " + p.command});
  // A failed assertion returns only from this helper; callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_TRUE(made.exitedWith(0)) << made.describe();
  // Removing a file that is not there is no error, so both names can be tried for each row. A
  // leftover such as sndfile-f32.aiff.wav would upset the tests that count the files in the
  // folder.
  fs::remove(source.string() + ".wav");
  fs::remove(source.string() + ".aiff");
}

class ExtraFormats : public ::testing::TestWithParam<PeerFile> {};

TEST_P(ExtraFormats, PeersReadTheOutputAsTheSource) {
  const PeerFile& p = GetParam();
  // SoX is required besides the row's own tool because the sndfile-convert commands start from a
  // file that SoX makes.
  if (!findProgram(p.tool) || !findProgram("sox")) GTEST_SKIP() << p.tool << " is not installed";
  test::TempDir dir;
  const fs::path source = dir / p.name;
  ASSERT_NO_FATAL_FAILURE(makePeerFile(p, source));

  // Without the choice the file is refused, and nothing is written.
  const RunResult refused = runConverter({source.string()});
  EXPECT_FALSE(refused.exitedWith(0)) << refused.describe();
  // The one file is the source itself; a second would be output from the refused run.
  EXPECT_EQ(snapshot(dir.path()).size(), 1U);

  Converted c;
  ASSERT_NO_FATAL_FAILURE(convertInPlace(source, c, {"--extra-formats"}));
  EXPECT_EQ(c.entry.summary, p.summary);
  // The message is evaluated only when the check fails, so front() is reached only with at least
  // one warning present.
  EXPECT_TRUE(c.entry.warnings.empty()) << c.entry.warnings.front();

  for (const char* peer : kPeerNames) {
    SCOPED_TRACE(peer);
    // An absent peer is passed over with continue, since a skip here would end the test before the
    // remaining peers had their turn.
    if (const auto missing = peerMissing(peer); !missing.empty()) continue;
    if (p.floatBytes == 0) {
      // The names are turned into std::string because comparing two char pointers would compare
      // addresses, not text.
      const auto decode = std::string(peer) == "sox"      ? decodeWithSox
                          : std::string(peer) == "ffmpeg" ? decodeWithFfmpeg
                                                          : readWithSndfile;
      const PeerAudio in = decode(source);
      const PeerAudio out = decode(c.output);
      if (!in.opened) continue;  // a peer that cannot read the source has nothing to compare
      ASSERT_TRUE(out.opened) << out.complaint;
      EXPECT_EQ(out.channels, in.channels);
      EXPECT_EQ(out.sampleRate, in.sampleRate);
      EXPECT_TRUE(sameSamples(in.samples, out.samples));
      continue;
    }
    std::string whyIn, whyOut;
    const std::string in = decodeFloats(peer, source, p.floatBytes, whyIn);
    // An empty result means this peer cannot decode the source. Once it can, an empty result from
    // the output is a failure.
    if (in.empty()) continue;
    const std::string out = decodeFloats(peer, c.output, p.floatBytes, whyOut);
    ASSERT_FALSE(out.empty()) << whyOut;
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would differ. EXPECT_TRUE
    // also keeps thousands of raw bytes out of the failure message.
    EXPECT_TRUE(in == out) << "the peer reads other values from the output";
  }
}

// To FLAC, whole-number samples of these files go as they are read with the
// choice; floating point is refused for what FLAC cannot hold.
TEST_P(ExtraFormats, ToFlacTakesTheFileAsTheChoiceReadsIt) {
  const PeerFile& p = GetParam();
  if (!findProgram(p.tool) || !findProgram("sox")) GTEST_SKIP() << p.tool << " is not installed";
  test::TempDir dir;
  const fs::path source = dir / p.name;
  ASSERT_NO_FATAL_FAILURE(makePeerFile(p, source));

  const RunResult run = runConverter({"--extra-formats", "--to=flac", source.string()});
  const auto report = parseReport(run.out);
  // Must be fatal, since report[0] is read below whether the conversion succeeds or is refused.
  ASSERT_EQ(report.size(), 1U) << run.describe();
  if (p.floatBytes != 0) {
    EXPECT_FALSE(run.exitedWith(0));
    EXPECT_NE(report[0].message.find("floating-point samples in FLAC"), std::string::npos) << report[0].message;
    return;
  }
  ASSERT_TRUE(run.exitedWith(0)) << run.describe();
  ASSERT_TRUE(report[0].converted) << report[0].message;
  // libsndfile does not read 24-bit RIFX; SoX reads both sides then.
  auto decode = readWithSndfile;
  // The reader is chosen by the source alone and then used for both files, so an unreadable FLAC
  // output still fails instead of switching readers.
  if (!decode(source).opened) decode = decodeWithSox;
  const PeerAudio in = decode(source);
  const PeerAudio out = decode(dir / report[0].output);
  ASSERT_TRUE(in.opened) << in.complaint;
  ASSERT_TRUE(out.opened) << out.complaint;
  EXPECT_EQ(out.channels, in.channels);
  EXPECT_EQ(out.sampleRate, in.sampleRate);
  EXPECT_TRUE(sameSamples(in.samples, out.samples));
}

// In a folder, files named .rf64 are sources only with the choice.
TEST(ExtraFormatsFolder, RF64NamesAreTakenWithTheChoice) {
  const PeerFile& p = kPeerFiles[std::size(kPeerFiles) - 1];
  // Stops the test if a row with another extension has been added at the end of the table.
  ASSERT_EQ(fs::path(p.name).extension(), ".rf64");
  if (!findProgram(p.tool) || !findProgram("sox")) GTEST_SKIP() << p.tool << " is not installed";
  test::TempDir dir;
  fs::create_directories(dir / "in");
  const fs::path source = dir / "in" / "take.rf64";
  ASSERT_NO_FATAL_FAILURE(makePeerFile(p, source));

  const RunResult without = runConverter({(dir / "in").string()});
  // Status 2 differs from the 1 that the fault tests expect when a file fails: here the folder
  // offers no source at all.
  EXPECT_TRUE(without.exitedWith(2)) << without.describe();
  EXPECT_EQ(snapshot(dir / "in").size(), 1U);

  const RunResult with = runConverter({"--extra-formats", (dir / "in").string()});
  ASSERT_TRUE(with.exitedWith(0)) << with.describe();
  const auto report = parseReport(with.out);
  ASSERT_EQ(report.size(), 1U) << with.describe();
  EXPECT_EQ(report[0].output, "take.aif");
  const PeerAudio in = readWithSndfile(source);
  const PeerAudio out = readWithSndfile(dir / "in" / "take.aif");
  ASSERT_TRUE(in.opened) << in.complaint;
  ASSERT_TRUE(out.opened) << out.complaint;
  EXPECT_EQ(out.channels, in.channels);
  EXPECT_TRUE(sameSamples(in.samples, out.samples));
}

// GoogleTest accepts only letters, digits and underscores in these names, so "sox-f32-6ch.wav"
// becomes "sox_f32_6ch_wav".
std::string caseName(const ::testing::TestParamInfo<PeerFile>& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    // The cast matters because isalnum is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(PeerFiles, ExtraFormats, ::testing::ValuesIn(kPeerFiles), caseName);

}  // namespace
}  // namespace korvalt::interop
