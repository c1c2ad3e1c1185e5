/*
 * Builds the translated one-line summary of a file from pieces joined by commas. One summaryText
 * gathers the pieces from single values; the other unpacks a MetadataSummary into it and then
 * changes the depth for floating-point samples.
 */
#include "engine/summary.h"

#include <vector>

#include "text/texts.h"

namespace korvalt {

std::string bitDepthText(std::int64_t bits) { return formatText(tr("%@-bit"), {std::to_string(bits)}); }

std::string floatDepthText(std::int64_t bits) { return formatText(tr("%@-bit float"), {std::to_string(bits)}); }

std::string channelCountText(std::int64_t channels) {
  if (channels == 1) return tr("mono");
  if (channels == 2) return tr("stereo");
  return countText("%ld channels", channels);
}

std::string summaryText(std::int64_t bits, std::int64_t channels, std::uint32_t sampleRate,
                        std::optional<std::int64_t> rootKey, std::int64_t cents, std::int64_t loops,
                        std::int64_t markers, std::int64_t cuePoints) {
  std::vector<std::string> pieces{bitDepthText(bits), channelCountText(channels), std::to_string(sampleRate) + " Hz"};
  if (rootKey) {
    std::string key = formatText(tr("root key %@"), {std::to_string(*rootKey)});
    // to_string writes a minus but no plus: 12 gives " (+12 ct)", -5 gives " (-5 ct)". Cents
    // without a root key are not shown.
    if (cents != 0) key += " (" + std::string(cents > 0 ? "+" : "") + std::to_string(cents) + " ct)";
    pieces.push_back(std::move(key));
  }
  if (loops >= 1) pieces.push_back(countText("%ld loops", loops));
  if (markers >= 1) pieces.push_back(countText("%ld markers", markers));
  if (cuePoints >= 1) pieces.push_back(countText("%ld cue points", cuePoints));

  std::string line;
  for (const auto& piece : pieces) {
    if (!line.empty()) line += ", ";
    line += piece;
  }
  return line;
}

std::string summaryText(std::int64_t bits, std::int64_t channels, std::uint32_t sampleRate,
                        const MetadataSummary& metadata, bool floatingPoint) {
  // The first piece comes from bitDepthText, so calling it again below gives the exact length to
  // cut in the current language: "32-bit, stereo" becomes "32-bit float, stereo".
  std::string line = summaryText(bits, channels, sampleRate, metadata.rootKey, metadata.cents, metadata.loops,
                                 metadata.markers, metadata.cuePoints);
  // The depth is the first piece; the rest stays as for whole numbers.
  if (floatingPoint) line = floatDepthText(bits) + line.substr(bitDepthText(bits).size());
  return line;
}

}  // namespace korvalt
