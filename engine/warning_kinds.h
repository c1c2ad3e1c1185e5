#pragma once
// Every warning a conversion gives: one message each, and for scripts a
// stable English identifier of its kind that no translation changes.

#include <string>
#include <string_view>
#include <vector>

namespace korvalt {

enum class Warning {
  dataSizeUnset,
  soundSizeUnset,
  partialFrame,
  dataShorter,
  soundShorter,
  rateRounded,
  samplesInLowBytes,
  bitsBelowDepth,
  charactersReplaced,
  markerNamesCut,
  backwardLoop,
  unknownLoopType,
  unknownPlayMode,
  aiffLoopInvalid,
  wavLoopInvalid,
  playCountDropped,
  loopsDropped,
  loopMarkersMissing,
  loopNamesReset,
  namesDropped,
  textsDropped,
  charactersDropped,
  chunksDropped,
  gainClamped,
  chunkRepeated,
  markChunkDamaged,
  commentsDamaged,
  adtlEntryDamaged,
  chunkDamaged,
};

// The warning's text in the current localization, args filling its
// placeholders in order.
std::string warningText(Warning warning, const std::vector<std::string>& args = {});

// The identifier of a warning's kind, such as "loopsDropped"; messages that
// say the same of different chunks or formats share one.
std::string_view warningCode(Warning warning);

// The identifier of the warning whose message, in the current localization,
// reads as text (its placeholders standing for any text); "other" for a text
// that is no warning of a conversion.
std::string_view warningCode(std::string_view text);

}  // namespace korvalt
