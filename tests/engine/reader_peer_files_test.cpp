// Files written by other programs, judged by another program's reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/aiff_format.h"
#include "tests/support/temp_dir.h"
#include "engine/wav_format.h"

namespace korvalt {
namespace {

// The shell's own lookup decides: exit status 0 means the name can be run, and its output is
// thrown away.
bool haveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Reads by byte count, so raw samples with zero bytes arrive whole. If the pipe cannot be opened
// the result is empty, and soxInfo's std::stoll then throws instead of giving a number.
std::string output(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    ::pclose(pipe);
  }
  return text;
}

// What SoX's own reader says of a file.
std::int64_t soxInfo(const std::string& option, const std::filesystem::path& file) {
  return std::stoll(output("sox --i " + option + " '" + file.string() + "' 2>/dev/null"));
}

// The name does three jobs: it labels the failure, it is the file's name, whose extension tells
// the tool what to write and the test which reader to use, and "sowt" in it marks the
// little-endian AIFF case.
struct Peer {
  const char* tool;
  const char* name;
  std::string command;  // writes to $OUT
};

TEST(ReadersOnPeerFiles, AgreeWithSox) {
  // SoX is the judge of every case, so without it nothing can be compared. Another missing tool
  // only drops its own cases.
  if (!haveTool("sox")) GTEST_SKIP() << "SoX is not installed";
  // Ends right before the sample rate, which each case puts first in its own part.
  const std::string lavfi = "ffmpeg -loglevel error -y -f lavfi -i sine=f=440:r=";
  // In SoX's lengths the suffix s counts samples, not seconds: "100s" makes 100 frames.
  const Peer peers[] = {
      {"sox", "24-bit stereo, extensible.wav", "sox -n -r 48000 -b 24 -c 2 \"$OUT\" synth 100s sine 440"},
      {"sox", "16-bit 6 channels, extensible.wav", "sox -n -r 44100 -b 16 -c 6 \"$OUT\" synth 100s sine 440"},
      {"sox", "8-bit mono.wav", "sox -n -r 22050 -b 8 -c 1 \"$OUT\" synth 100s sine 440"},
      {"sox", "32-bit mono.wav", "sox -n -r 192000 -b 32 -e signed -c 1 \"$OUT\" synth 100s sine 440"},
      {"sox", "16-bit stereo, with COMT.aiff", "sox -n -r 44100 -b 16 -c 2 \"$OUT\" synth 100s sine 440"},
      {"sox", "24-bit mono, NONE.aifc", "sox -n -r 44100 -b 24 -c 1 \"$OUT\" synth 100s sine 440"},
      {"sox", "8-bit stereo.aiff", "sox -n -r 8000 -b 8 -c 2 \"$OUT\" synth 101s sine 440"},
      {"ffmpeg", "24-bit stereo, LIST.wav", lavfi + "96000 -af atrim=end_sample=100 -ac 2 -c:a pcm_s24le \"$OUT\""},
      {"ffmpeg", "16-bit mono, sowt.aiff", lavfi + "44100 -af atrim=end_sample=100 -c:a pcm_s16le \"$OUT\""},
      {"ffmpeg", "32-bit mono.aiff", lavfi + "48000 -af atrim=end_sample=77 -c:a pcm_s32be \"$OUT\""},
      {"sndfile-convert", "24-bit stereo, CHAN.aiff",
       "sox -n -r 48000 -b 16 -c 2 \"$OUT.wav\" synth 100s sine 440 && sndfile-convert -pcm24 \"$OUT.wav\" \"$OUT\""},
      {"sndfile-convert", "16-bit stereo.wav",
       "sox -n -r 44100 -b 24 -c 2 \"$OUT.aiff\" synth 90s sine 440 && sndfile-convert -pcm16 \"$OUT.aiff\" \"$OUT\""},
  };
  test::TempDir dir;
  for (const auto& peer : peers) {
    SCOPED_TRACE(peer.name);
    if (!haveTool(peer.tool)) continue;
    const auto path = dir / peer.name;
    // The path goes in single quotes because the names hold spaces and commas. The semicolon makes
    // OUT a variable of the same shell, which then expands it in the command.
    ASSERT_EQ(std::system(("OUT='" + path.string() + "'; " + peer.command).c_str()), 0);
    const auto bytes = test::readFile(path);
    const ByteView view(bytes.data(), bytes.size());

    const std::int64_t channels = soxInfo("-c", path);
    const std::int64_t rate = soxInfo("-r", path);
    const std::int64_t bits = soxInfo("-b", path);
    const std::int64_t frames = soxInfo("-s", path);
    // SoX's own decoding of the samples, as raw bytes in the file's order.
    auto samples = [&](bool little) {
      // No width, rate or channel count is given, so SoX keeps those of the file. Only the byte
      // order is set, to let the result be compared byte for byte with the file.
      return output("sox '" + path.string() + "' -t raw " + (little ? "-L" : "-B") + " - 2>/dev/null");
    };
    auto region = [&](std::int64_t offset, std::int64_t length) {
      return std::string(bytes.begin() + offset, bytes.begin() + offset + length);
    };
    if (path.extension() == ".wav") {
      const WavInfo info = readWav(view);
      EXPECT_EQ(info.channels, channels);
      EXPECT_EQ(info.sampleRate, rate);
      EXPECT_EQ(info.bitsPerSample, bits);
      EXPECT_EQ(info.dataLength, frames * channels * info.bytesPerSample);
      // EXPECT_TRUE on the comparison keeps a failure from printing hundreds of raw bytes.
      EXPECT_TRUE(region(info.dataOffset, info.dataLength) == samples(true));
    } else {
      const AiffInfo info = readAiff(view);
      EXPECT_EQ(info.channels, channels);
      EXPECT_EQ(info.sampleRate, static_cast<double>(rate));
      EXPECT_EQ(info.sampleSize, bits);
      EXPECT_EQ(info.sampleFrames, frames);
      EXPECT_EQ(info.littleEndian, std::string(peer.name).find("sowt") != std::string::npos);
      // Sample sizes round up to whole bytes: 24 bits give (24 + 7) / 8 = 3, so 100 mono frames
      // take 300 bytes.
      EXPECT_EQ(info.soundDataLength, frames * channels * ((info.sampleSize + 7) / 8));
      EXPECT_TRUE(region(info.soundDataOffset, info.soundDataLength) == samples(info.littleEndian));
    }
  }
}

}  // namespace
}  // namespace korvalt
