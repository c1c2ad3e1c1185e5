/*
 * Runs one conversion with the checks shared by the interop tests, and rebuilds the sample values
 * a source was written with so that they can be compared with what a reader returns. convertCopy
 * only prepares a fresh folder and leaves the run and its checks to convertInPlace. Expected
 * samples are raw little-endian bytes moved to the top of 32 bits, then masked by
 * significantBytes.
 */
#include "tests/interop/interop_test.h"

namespace korvalt::interop {

namespace fs = std::filesystem;

void convertCopy(const fs::path& original, Converted& result, const fs::path& copyName,
                 const std::vector<std::string>& options) {
  // The result owns the folder, so the files stay available to the caller after this returns.
  result.dir = std::make_unique<test::TempDir>();
  const fs::path copy = result.dir->path() / (copyName.empty() ? original.filename() : copyName);
  fs::copy_file(original, copy);
  convertInPlace(copy, result, options);
}

void convertInPlace(const fs::path& path, Converted& result, const std::vector<std::string>& options) {
  result.source = path;
  // Must be read before the run, as the comparison below needs the original bytes.
  const auto before = test::readFile(result.source);

  std::vector<std::string> arguments = options;
  arguments.push_back(result.source.string());
  const RunResult run = runConverter(arguments);
  // A failed ASSERT returns from here at once and leaves the later fields of result unset, so
  // callers must stop on a fatal failure.
  ASSERT_TRUE(run.exitedWith(0)) << run.describe();
  const auto entries = parseReport(run.out);
  ASSERT_EQ(entries.size(), 1u) << run.out;
  result.entry = entries.front();
  ASSERT_TRUE(result.entry.converted) << run.out;
  EXPECT_EQ(result.entry.source, result.source.filename().string());
  // The report gives a bare name, which is looked up beside the source.
  result.output = path.parent_path() / result.entry.output;
  ASSERT_TRUE(fs::is_regular_file(result.output)) << result.output;
  EXPECT_EQ(structureProblem(test::readFile(result.output)), "");
  EXPECT_EQ(test::readFile(result.source), before) << "the source was changed";
  EXPECT_TRUE(hiddenEntries(path.parent_path()).empty()) << "a temporary file was left behind";
}

namespace {

std::vector<std::int32_t> written(const std::string& name, bool wav, int bits, int containerBytes, int channels,
                                  std::uint32_t frames) {
  const auto raw = rawSamples(name, 8 * containerBytes, channels, frames, wav && bits == 8);
  const auto width = static_cast<std::size_t>(containerBytes);
  std::vector<std::int32_t> values(raw.size() / width);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t v = 0;
    // The lowest byte comes first and the last one lands in bits 24 to 31: with width 2 the shifts
    // are 16 and 24, so 34 12 becomes 0x12340000.
    for (std::size_t k = 0; k < width; ++k) v |= std::uint32_t{raw[i * width + k]} << (32 - 8 * width + 8 * k);
    if (wav && containerBytes == 1) v ^= 0x80000000u;  // WAV 8-bit samples are unsigned
    values[i] = static_cast<std::int32_t>(v);
  }
  return significantBytes(std::move(values), bits);
}

}  // namespace

std::vector<std::int32_t> writtenSamples(const SampleSource& s) {
  // A container size of 0 means the fewest whole bytes that hold the bits, so 12 bits take 2.
  return written(s.name, s.wav, s.bits, s.wavContainerBytes != 0 ? s.wavContainerBytes : (s.bits + 7) / 8,
                 s.channels, s.frames);
}

std::vector<std::int32_t> writtenSamples(const MetadataSource& m) {
  return written(m.name, m.wav, m.bits, (m.bits + 7) / 8, m.channels, m.frames);
}

std::vector<std::int32_t> significantBytes(std::vector<std::int32_t> samples, int bits) {
  const int keep = 8 * ((bits + 7) / 8);
  // 12 bits keep 16, giving the mask 0xFFFF0000; 20 bits keep 24, giving 0xFFFFFF00. bits must be
  // at least 1, because a shift by 32 is undefined.
  const std::uint32_t mask = keep >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - keep)) - 1);
  for (auto& v : samples) v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & mask);
  return samples;
}

::testing::AssertionResult sameSamples(const std::vector<std::int32_t>& expected,
                                       const std::vector<std::int32_t>& actual) {
  // Equal lengths are settled first, since the loop indexes both lists by the size of expected.
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure() << actual.size() << " samples instead of " << expected.size();
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      return ::testing::AssertionFailure() << "sample " << i << " is " << std::hex << actual[i] << " instead of "
                                           << expected[i];
    }
  }
  return ::testing::AssertionSuccess();
}

std::string plainSummary(int bits, int channels, std::uint32_t rate) {
  // 16 bits, 2 channels and 44100 give "16-bit, stereo, 44100 Hz"; 6 channels read "6 channels".
  const std::string layout = channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + " channels";
  return std::to_string(bits) + "-bit, " + layout + ", " + std::to_string(rate) + " Hz";
}

}  // namespace korvalt::interop
