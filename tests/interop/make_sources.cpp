// Writes the interop tests' source files with SoX, FFmpeg, libsndfile and
// the chunk builder: interop_make_sources FOLDER.

#include <cstdio>

#include "tests/interop/sources.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: interop_make_sources FOLDER\n");
    return 2;
  }
  return korvalt::interop::writeSources(argv[1]) ? 0 : 1;
}
