// The loop view's waveform overview of one file, as the window fills it:
// opened and read by the converter's readers, then every column filled on
// the window's threads.
//
//   bench_overview PATH

#include <chrono>
#include <cstdio>
#include <exception>

#include "batch/sound_overview.h"
#include "batch/viewed_sound.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: bench_overview PATH\n", stderr);
    return 2;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    korvalt::ViewedSound viewed = korvalt::openViewedSound(argv[1]);
    korvalt::SoundOverview overview(viewed.sound, korvalt::kViewOverviewColumns);
    korvalt::fillOverview(*viewed.mapped, viewed.sound, overview, {}, korvalt::overviewThreads());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%lld columns of %llu frames in %.3f s\n", static_cast<long long>(overview.readyColumns()),
                static_cast<unsigned long long>(overview.frames()), took.count());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_overview: %s\n", error.what());
    return 1;
  }
  return 0;
}
