#pragma once
// The one-line description of a written file, and its pieces.

#include <cstdint>
#include <optional>
#include <string>

namespace korvalt {

// What the summary line tells of a written file's metadata.
struct MetadataSummary {
  std::optional<std::int64_t> rootKey;
  std::int64_t cents = 0;
  std::int64_t loops = 0;
  std::int64_t markers = 0;
  std::int64_t cuePoints = 0;
};

// "24-bit, stereo, 44100 Hz, root key 60 (+12 ct), 2 loops, 3 cue points":
// root key only when present, counts only when at least 1.
std::string summaryText(std::int64_t bits, std::int64_t channels, std::uint32_t sampleRate,
                        std::optional<std::int64_t> rootKey, std::int64_t cents, std::int64_t loops,
                        std::int64_t markers, std::int64_t cuePoints);

// floatingPoint: the samples are IEEE 754 numbers, "32-bit float".
std::string summaryText(std::int64_t bits, std::int64_t channels, std::uint32_t sampleRate,
                        const MetadataSummary& metadata, bool floatingPoint = false);

std::string bitDepthText(std::int64_t bits);         // "16-bit"
std::string floatDepthText(std::int64_t bits);       // "32-bit float"
std::string channelCountText(std::int64_t channels);  // "mono", "stereo", "6 channels"

}  // namespace korvalt
