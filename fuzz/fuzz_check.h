#pragma once
// What every reader result must satisfy, whatever the input: a broken rule is
// a finding, reported by aborting so that the fuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

namespace korvalt::fuzz {

inline void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "broken rule: %s\n", rule);
  std::abort();
}

}  // namespace korvalt::fuzz
