#pragma once
// The chunks a reader steps over without reading, kept by name so that a
// conversion can say what it leaves behind.

#include <cstddef>
#include <string>
#include <vector>

namespace korvalt {

// At most this many names are kept per file.
inline constexpr std::size_t kMaxOtherChunks = 32;
// A warning that lists dropped names or texts shows this many.
inline constexpr std::size_t kMaxDroppedShown = 10;

// Adds id once, unless the chunk holds nothing worth keeping (padding, a
// sample count, peak values, a version) or its id is not printable.
void noteOtherChunk(std::vector<std::string>& names, const std::string& id);

// The warning for names whose cue point or marker is dropped, each in
// quotes, at most the first ten.
std::string droppedNamesText(const std::vector<std::string>& names);
// Adds name; past the names a warning shows, only the ellipsis counts.
void noteDroppedName(std::vector<std::string>& names, const std::string& name);

// The warning for texts that lose out to another name or text of the same
// cue point or text field, or whose cue point is not written: "Texts not
// carried: “Take 2”."
std::string droppedTextsText(const std::vector<std::string>& texts);
// Adds text once; past the names a warning shows, only the ellipsis counts.
void noteDroppedText(std::vector<std::string>& texts, const std::string& text);

// "Not carried: bext, iXML." for the names in order.
std::string notCarriedText(const std::vector<std::string>& names);

}  // namespace korvalt
