#include "other_chunks.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "texts.h"

namespace korvalt {

namespace {

constexpr std::array<std::string_view, 8> kHoldNothing = {"JUNK", "junk", "PAD ", "FLLR", "fact", "PEAK", "FVER", "filr"};

}  // namespace

void noteOtherChunk(std::vector<std::string>& names, const std::string& id) {
  if (names.size() >= kMaxOtherChunks) return;
  if (std::find(kHoldNothing.begin(), kHoldNothing.end(), id) != kHoldNothing.end()) return;
  // Stray bytes after the last chunk read as ids that no program wrote.
  if (id.empty() || id.front() == ' ' || !std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return;
  if (std::find(names.begin(), names.end(), id) != names.end()) return;
  names.push_back(id);
}

namespace {

// The first ten names, each in quotes, and an ellipsis for more.
std::string quotedList(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kMaxDroppedShown; ++i) {
    if (!list.empty()) list += ", ";
    list += "\u201C" + names[i] + "\u201D";
  }
  if (names.size() > kMaxDroppedShown) list += ", \u2026";
  return list;
}

}  // namespace

std::string droppedNamesText(const std::vector<std::string>& names) {
  return formatText(tr("Names not carried (their frame is already marked or lies past the end): %@."), {quotedList(names)});
}

void noteDroppedName(std::vector<std::string>& names, const std::string& name) {
  if (names.size() <= kMaxDroppedShown) names.push_back(name);
}

std::string droppedTextsText(const std::vector<std::string>& texts) {
  return formatText(tr("Texts not carried: %@."), {quotedList(texts)});
}

void noteDroppedText(std::vector<std::string>& texts, const std::string& text) {
  if (texts.size() > kMaxDroppedShown || std::find(texts.begin(), texts.end(), text) != texts.end()) return;
  texts.push_back(text);
}

std::string notCarriedText(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ", ";
    // A code padded with spaces reads better without them: "ID3", not "ID3 ".
    list += name.substr(0, name.find_last_not_of(' ') + 1);
  }
  return formatText(tr("Not carried: %@."), {list});
}

}  // namespace korvalt
