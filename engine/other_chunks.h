#pragma once
// The chunks a reader steps over without reading, kept by name so that a
// conversion can say what it leaves behind.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/conversion_types.h"

namespace korvalt {

// At most this many names are kept per file.
inline constexpr std::size_t kMaxOtherChunks = 32;
// A warning that lists dropped names or texts shows this many.
inline constexpr std::size_t kMaxDroppedShown = 10;

// Adds id once, unless the chunk holds nothing worth keeping (padding, a
// sample count, peak values, a version) or its id is not printable.
void noteOtherChunk(std::vector<std::string>& names, const std::string& id);

// Names or texts for a warning: the first ones it shows, and how many more
// were left out.
struct CutList {
  std::vector<std::string> shown;
  std::uint64_t more = 0;
  std::unordered_set<std::size_t> moreSeen;  // hashes of the texts left out, counted once each
  bool empty() const { return shown.empty(); }
};

// The warning for names whose cue point or marker is dropped, each in
// quotes, at most the first ten, then how many more.
std::string droppedNamesText(const CutList& names);
// Adds name; past the names a warning shows, it is only counted.
void noteDroppedName(CutList& names, const std::string& name);

// The warning for texts that lose out to another name or text of the same
// cue point or text field, or whose cue point is not written: "Texts not
// carried: “Take 2”."
std::string droppedTextsText(const CutList& texts);
// Adds text once; past the texts a warning shows, it is only counted.
void noteDroppedText(CutList& texts, const std::string& text);

// Notes a chunk of which a file holds one, and of which a later one
// replaces the earlier: the second time an id comes, it is added to
// repeated, once. seen holds the ids met so far.
void noteSingleChunk(std::vector<std::string>& seen, std::vector<std::string>& repeated, const std::string& id);
// The warning for such a chunk: "More than one smpl chunk: only the last
// one was used."
std::string repeatedChunkText(const std::string& id);

// Damaged metadata that covers more than it should, by the id of its chunk
// or entry: an adtl labl, note or ltxt whose size runs over the entries
// after it, a COMT comment whose length runs past its chunk, a MARK, INST,
// smpl, cue, inst or LIST chunk whose size runs past the end of the file.
// Noted once per id.
void noteDamagedChunk(std::vector<std::string>& damaged, const std::string& id);
// The warning for such a chunk or entry.
std::string damagedChunkText(const std::string& id);

// The warnings of a reader's record: chunks that came more than once, then
// damaged ones; damage to names and text only when they are kept.
void addChunkWarnings(const std::vector<std::string>& repeated, const std::vector<std::string>& damaged,
                      NamesAndText namesAndText, std::vector<std::string>& warnings);

// "Not carried: bext, iXML." for the names in order.
std::string notCarriedText(const std::vector<std::string>& names);

}  // namespace korvalt
