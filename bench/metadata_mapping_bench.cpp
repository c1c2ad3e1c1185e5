// Cost of the metadata mappings at their size limits: they must stay linear
// in the number of loops, cue points and markers.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/aiff_to_wav_mapping.h"
#include "engine/wav_to_aiff_mapping.h"

namespace {

using namespace korvalt;

// Cue points at distinct positions, every fourth followed by a repeat; past
// the id limit the rest are passed over.
void BM_WavCuePoints(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  WavInfo info;
  info.sampler = SamplerChunk{60, 0, {SampleLoop{0, 0, 100, 199, 0}}};
  for (std::uint32_t i = 0; i < count; ++i) {
    info.cuePoints.push_back({i, 7 * i});
    if (i % 4 == 0) info.cuePoints.push_back({i, 7 * (i / 2)});
  }
  for (auto _ : state) {
    std::vector<std::string> warnings;
    benchmark::DoNotOptimize(mapWavMetadata(info, 0xFFFFFFFF, warnings));
  }
}
BENCHMARK(BM_WavCuePoints)->Arg(1000)->Arg(10000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);

// Positions chosen to share one bucket of an identity-hashed set of the size
// the mapping uses.
void BM_WavCuePointsOneBucket(benchmark::State& state) {
  std::unordered_set<std::uint32_t> probe;
  probe.reserve(32769);
  const auto stride = static_cast<std::uint32_t>(probe.bucket_count());
  WavInfo info;
  for (std::uint32_t i = 0; i < 40000; ++i) info.cuePoints.push_back({i, i * stride});
  for (auto _ : state) {
    std::vector<std::string> warnings;
    benchmark::DoNotOptimize(mapWavMetadata(info, 0xFFFFFFFF, warnings));
  }
}
BENCHMARK(BM_WavCuePointsOneBucket)->Unit(benchmark::kMillisecond);

void BM_WavLoops(benchmark::State& state) {
  WavInfo info;
  info.sampler = SamplerChunk{60, 0, {}};
  for (std::uint32_t i = 0; i < 20000; ++i) info.sampler->loops.push_back({i, 0, 3 * i, 3 * i + 1, 0});
  for (auto _ : state) {
    std::vector<std::string> warnings;
    benchmark::DoNotOptimize(mapWavMetadata(info, 0xFFFFFFFF, warnings));
  }
}
BENCHMARK(BM_WavLoops)->Unit(benchmark::kMillisecond);

// A full marker chunk: 65535 markers, ids repeating.
void BM_AiffMarkers(benchmark::State& state) {
  AiffInfo info;
  for (std::uint32_t i = 0; i < 65535; ++i) info.markers.push_back({static_cast<std::int16_t>(i % 20000), i, "m"});
  AiffInstrument inst;
  inst.sustainLoop = {1, 1, 2};
  inst.releaseLoop = {2, 3, 4};
  info.instrument = inst;
  for (auto _ : state) {
    std::vector<std::string> warnings;
    benchmark::DoNotOptimize(mapAiffMetadata(info, 0xFFFFFFFF, 44100, warnings));
  }
}
BENCHMARK(BM_AiffMarkers)->Unit(benchmark::kMillisecond);

}  // namespace
