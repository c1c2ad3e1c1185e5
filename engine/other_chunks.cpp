/*
 * Collects what a conversion leaves behind or finds damaged, and words it as warnings. The note
 * functions fill lists that the caller owns, and the text functions turn such lists or single ids
 * into messages through warningText. addChunkWarnings does the latter for a whole record of
 * repeated and damaged chunks. No state is kept here between calls, so limits and duplicate checks
 * depend on the same list being passed each time.
 */
#include "engine/other_chunks.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "text/texts.h"
#include "engine/warning_kinds.h"

namespace korvalt {

namespace {

// Compared byte for byte, so the space in "PAD " counts and JUNK needs both spellings.
constexpr std::array<std::string_view, 8> kHoldNothing = {"JUNK", "junk", "PAD ", "FLLR", "fact", "PEAK", "FVER", "filr"};

}  // namespace

void noteOtherChunk(std::vector<std::string>& names, const std::string& id) {
  // Once the list is full, later ids are ignored and not counted, which also bounds the search for
  // duplicates below.
  if (names.size() >= kMaxOtherChunks) return;
  if (std::find(kHoldNothing.begin(), kHoldNothing.end(), id) != kHoldNothing.end()) return;
  // Stray bytes after the last chunk read as ids that no program wrote.
  if (id.empty() || id.front() == ' ' || !std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return;
  if (std::find(names.begin(), names.end(), id) != names.end()) return;
  names.push_back(id);
}

namespace {

// The names shown, each in quotes, then more: how many were left out.
std::string quotedList(const CutList& names, const std::string& more) {
  std::string list;
  for (const std::string& name : names.shown) {
    if (!list.empty()) list += ", ";
    list += "\u201C" + name + "\u201D";
  }
  // Joined by a space, not a comma, as the text itself begins with an ellipsis.
  if (names.more > 0) list += " " + more;
  return list;
}

}  // namespace

std::string droppedNamesText(const CutList& names) {
  return warningText(Warning::namesDropped,
                     {quotedList(names, singularCountText("… and %ld more names", "… and %ld more name",
                                                          static_cast<std::int64_t>(names.more)))});
}

// Unlike noteDroppedText this does not look for duplicates: a name dropped twice is shown or
// counted twice.
void noteDroppedName(CutList& names, const std::string& name) {
  if (names.shown.size() < kMaxDroppedShown) {
    names.shown.push_back(name);
  } else {
    ++names.more;
  }
}

std::string droppedTextsText(const CutList& texts) {
  return warningText(Warning::textsDropped,
                     {quotedList(texts, singularCountText("… and %ld more texts", "… and %ld more text",
                                                          static_cast<std::int64_t>(texts.more)))});
}

void noteDroppedText(CutList& texts, const std::string& text) {
  // Without this check a shown text that comes again would be counted among those left out once
  // the list is full.
  if (std::find(texts.shown.begin(), texts.shown.end(), text) != texts.shown.end()) return;
  if (texts.shown.size() < kMaxDroppedShown) {
    texts.shown.push_back(text);
  } else if (texts.moreSeen.insert(std::hash<std::string>{}(text)).second) {
    // Reached only when the hash is new, so a text left out counts once however often it comes.
    // Keeping hashes instead of texts saves memory; two texts with equal hashes count as one.
    ++texts.more;
  }
}

namespace {

// A code padded with spaces reads better without them: "ID3", not "ID3 ".
std::string unpadded(const std::string& code) { return code.substr(0, code.find_last_not_of(' ') + 1); }

}  // namespace

// For an id that comes three times, the first call puts it in seen, the second in repeated, and
// the third changes nothing.
void noteSingleChunk(std::vector<std::string>& seen, std::vector<std::string>& repeated, const std::string& id) {
  if (std::find(seen.begin(), seen.end(), id) == seen.end()) {
    seen.push_back(id);
  } else if (std::find(repeated.begin(), repeated.end(), id) == repeated.end()) {
    repeated.push_back(id);
  }
}

std::string repeatedChunkText(const std::string& id) {
  return warningText(Warning::chunkRepeated, {unpadded(id)});
}

void noteDamagedChunk(std::vector<std::string>& damaged, const std::string& id) {
  if (std::find(damaged.begin(), damaged.end(), id) == damaged.end()) damaged.push_back(id);
}

std::string damagedChunkText(const std::string& id) {
  if (id == "MARK") return warningText(Warning::markChunkDamaged);
  if (id == "COMT") return warningText(Warning::commentsDamaged);
  // These are entries inside a list, not chunks of their own, and have a warning that says so.
  if (id == "labl" || id == "note" || id == "ltxt") {
    return warningText(Warning::adtlEntryDamaged, {id});
  }
  return warningText(Warning::chunkDamaged, {unpadded(id)});
}

void addChunkWarnings(const std::vector<std::string>& repeated, const std::vector<std::string>& damaged,
                      NamesAndText namesAndText, std::vector<std::string>& warnings) {
  // Repeated chunks are reported whatever namesAndText says; only damage is filtered by it.
  for (const std::string& id : repeated) warnings.push_back(repeatedChunkText(id));
  for (const std::string& id : damaged) {
    // Loops, markers and instrument data are lost either way; labels and
    // comments only matter kept.
    const bool carriedEither = id == "MARK" || id == "INST" || id == "smpl" || id == "cue " || id == "inst";
    // A damaged smpl is reported in both cases, a damaged labl or COMT only when names and text
    // are kept.
    if (carriedEither || namesAndText == NamesAndText::kept) warnings.push_back(damagedChunkText(id));
  }
}

// Shows every name it is given, without a cut; a list built by noteOtherChunk holds at most
// kMaxOtherChunks.
std::string notCarriedText(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ", ";
    list += unpadded(name);
  }
  return warningText(Warning::chunksDropped, {list});
}

}  // namespace korvalt
