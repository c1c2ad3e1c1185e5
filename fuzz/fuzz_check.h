#pragma once
// What every reader result must satisfy, whatever the input: a broken rule is
// a finding, reported by aborting so that the fuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/chunk_walker.h"

namespace korvalt::fuzz {

inline void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "broken rule: %s\n", rule);
  std::abort();
}

// The walk, with its runs of empty chunks, meets exactly the chunks of a
// walk one header at a time.
inline void requireThePlainWalk(ByteView file, ByteOrder order) {
  std::uint64_t p = 12;
  walkChunks(file, 12, order, [&](const Chunk& chunk) {
    for (std::uint64_t i = 0; i < chunk.count; ++i) {
      require(p + 8 <= file.size(), "a chunk inside the file");
      const std::uint64_t size = file.u32(p + 4, order);
      require(chunk.id == file.fourCC(p) && chunk.declaredSize == size && chunk.dataOffset + 8 * i == p + 8,
              "the chunks of the plain walk");
      p += 8 + size + (size & 1);
    }
  });
  require(p + 8 > file.size(), "no chunk left out");
}

}  // namespace korvalt::fuzz
