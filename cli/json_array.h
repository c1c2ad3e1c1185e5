#pragma once
// The JSON arrays korvalt-convert writes with --json: one object per file,
// laid out as nlohmann's dump(2) would, written an entry at a time.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvalt::cli {

using Json = nlohmann::ordered_json;

// The entry of the given index (0 opens the array); text that is not UTF-8
// has its bad bytes replaced by U+FFFD.
void writeJsonArrayEntry(std::ostream& out, std::size_t index, const Json& entry);
// The end of the array after count entries.
void writeJsonArrayEnd(std::ostream& out, std::size_t count);

// The identifier of each warning's kind, in the order of the warnings.
Json warningCodes(const std::vector<std::string>& warnings);

}  // namespace korvalt::cli
