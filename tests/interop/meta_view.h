#pragma once
// The sampler metadata of a WAV or AIFF file as other programs read it:
// libsndfile for loops, cue points, root key and the AIFF instrument, its
// parse log for AIFF play modes, and the raw 7 bytes of a WAV inst chunk,
// which no peer reads.

#include <filesystem>
#include <string>

#include "tests/interop/sources.h"

namespace korvalt::interop {

// Fails (error set) when libsndfile cannot open the file.
struct MetaReading {
  MetaView view;
  std::string error;
};
MetaReading readMetaView(const std::filesystem::path& file);

}  // namespace korvalt::interop
