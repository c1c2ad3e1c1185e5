// bench_sample_loops: throughput of the sample loops of both directions
// against memcpy of the same bytes, in pieces of the size the writers use
// (in cache) and in pieces far larger than the caches (from memory).
// Prints a Markdown table; the usual Google Benchmark flags apply.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/sample_conversion.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One conversion to time, with its sizes in bytes per sample. The two sizes differ just for
// 24-in-32, which reads 4 bytes and writes 3. littleEndian has an effect only when wavToAiff is
// false.
struct Loop {
  const char* name;
  int inBytes;
  int outBytes;
  bool wavToAiff;
  bool littleEndian;  // AIFF-C "sowt"
};

// Each name is also part of the key its rate is stored under, so two entries with the same name
// would share one table cell value.
constexpr Loop kLoops[] = {
    {"WAV→AIFF 8-bit", 1, 1, true, false},        {"WAV→AIFF 16-bit", 2, 2, true, false},
    {"WAV→AIFF 24-bit", 3, 3, true, false},       {"WAV→AIFF 24-in-32", 4, 3, true, false},
    {"WAV→AIFF 32-bit", 4, 4, true, false},       {"AIFF→WAV 8-bit", 1, 1, false, false},
    {"AIFF→WAV 16-bit", 2, 2, false, false},      {"AIFF→WAV 24-bit", 3, 3, false, false},
    {"AIFF→WAV 32-bit", 4, 4, false, false},      {"AIFF→WAV 16-bit sowt", 2, 2, false, true},
};

struct Size {
  const char* label;
  std::size_t bytes;
};

constexpr Size kSizes[] = {{"2 MiB", std::size_t{2} << 20}, {"64 MiB", std::size_t{64} << 20}};

constexpr const char* kMemcpy = "memcpy";

// A xorshift generator with a fixed seed, so each run converts the same bytes. The seed must not
// be zero, since xorshift would then yield nothing but zeros.
Bytes noise(std::size_t n) {
  Bytes b(n);
  std::uint32_t x = 2463534242u;
  for (auto& byte : b) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<std::uint8_t>(x);
  }
  return b;
}

void runLoop(benchmark::State& state, Loop loop, std::size_t pieceBytes) {
  // Rounds down to whole samples: 2 MiB of 24-bit input is 2097152 / 3 = 699050 samples, and the
  // last 2 bytes stay unconverted.
  const std::uint64_t samples = pieceBytes / static_cast<std::size_t>(loop.inBytes);
  const Bytes in = noise(pieceBytes);
  Bytes out(static_cast<std::size_t>(samples) * static_cast<std::size_t>(loop.outBytes));
  for (auto _ : state) {
    if (loop.wavToAiff) {
      korvalt::convertWavSamples(in, out, samples, loop.inBytes, loop.outBytes);
    } else {
      korvalt::convertAiffSamples(in, out, samples, loop.inBytes, loop.littleEndian);
    }
    // Together these two calls make the compiler treat the output as read, so it can't drop the
    // conversion as dead work.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Counts input bytes of whole samples, not output. 24-in-32 is therefore rated by the 4 bytes it
  // reads per sample, although it writes 3.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(samples * static_cast<std::uint64_t>(loop.inBytes)));
}

void runMemcpy(benchmark::State& state, std::size_t pieceBytes) {
  const Bytes in = noise(pieceBytes);
  Bytes out(pieceBytes);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), pieceBytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pieceBytes));
}

// Registration and the table lookup both build the name here; if they differed, the table would
// show dashes.
std::string benchName(const char* loop, const Size& size) { return std::string(loop) + "/" + size.label; }

// Collects the rates and prints one table at the end.
class MarkdownReporter : public benchmark::BenchmarkReporter {
 public:
  // Returning true lets the benchmarks run; nothing is printed about the machine.
  bool ReportContext(const Context&) override { return true; }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Skips aggregates such as mean and median, and failed runs. With repetitions, the last
      // one's rate stays in the map.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto found = run.counters.find("bytes_per_second");
      if (found == run.counters.end()) continue;
      rates_[run.benchmark_name()] = found->second.value;
      // Progress goes to standard error, which leaves standard output to the table alone.
      std::fprintf(stderr, "  %-32s %7.2f GB/s\n", run.benchmark_name().c_str(), found->second.value / 1e9);
    }
  }

  void Finalize() override {
    std::printf("| Sample loop |");
    for (const auto& size : kSizes) std::printf(" GB/s, %s pieces | × memcpy |", size.label);
    std::printf("\n|---|");
    for (std::size_t i = 0; i < std::size(kSizes); ++i) std::printf("---:|---:|");
    std::printf("\n");
    printRow(kMemcpy);
    for (const auto& loop : kLoops) printRow(loop.name);
  }

 private:
  void printRow(const char* loop) {
    std::printf("| %s |", loop);
    for (const auto& size : kSizes) {
      const double rate = rateOf(benchName(loop, size));
      const double floor = rateOf(benchName(kMemcpy, size));
      // A benchmark left out by a filter has no rate and gets dashes. Otherwise 8e9 against a
      // memcpy rate of 10e9 prints 8.00 and 0.80; without a memcpy rate the ratio prints as 0.00.
      if (rate <= 0) {
        std::printf(" – | – |");
      } else {
        std::printf(" %.2f | %.2f |", rate / 1e9, floor > 0 ? rate / floor : 0.0);
      }
    }
    std::printf("\n");
  }

  double rateOf(const std::string& name) const {
    const auto found = rates_.find(name);
    return found == rates_.end() ? 0.0 : found->second;
  }

  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  for (const auto& size : kSizes) {
    const std::size_t bytes = size.bytes;
    benchmark::RegisterBenchmark(benchName(kMemcpy, size).c_str(),
                                 [bytes](benchmark::State& state) { runMemcpy(state, bytes); });
    for (const auto& loop : kLoops) {
      // Captured by value, because the lambda runs after these loops have ended.
      benchmark::RegisterBenchmark(benchName(loop.name, size).c_str(),
                                   [loop, bytes](benchmark::State& state) { runLoop(state, loop, bytes); });
    }
  }
  // Initialize takes the flags it knows out of argv, so whatever is left counts as unrecognized.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  MarkdownReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
