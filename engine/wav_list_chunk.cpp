#include <algorithm>
#include <string>

#include "engine/chunk_walker.h"
#include "engine/other_chunks.h"
#include "engine/view_chars.h"
#include "engine/wav_format.h"
#include "text/text_encoding.h"

namespace korvalt {

namespace {

constexpr std::uint64_t kListTypeBytes = 4;
constexpr std::uint64_t kCueIdBytes = 4;
// Cue id, sample length, purpose, country, language, dialect, code page.
constexpr std::uint64_t kLtxtHeaderBytes = 20;

bool isAdtlEntry(const std::string& id) { return id == "labl" || id == "note" || id == "ltxt"; }

// Whether the entry holds the header of another entry whose size fits in
// place of its text or after the text's closing zero byte: a size that ran
// over the entries after it leaves them inside this one. Entries start at
// even offsets, as the text does.
bool coversEntries(ByteView entry, std::uint64_t textAt, ByteOrder order) {
  const std::uint64_t size = entry.size();
  const auto entryAt = [&](std::uint64_t at) {
    return at + kChunkHeaderBytes <= size && isAdtlEntry(entry.fourCC(at)) &&
           entry.u32(at + 4, order) <= size - at - kChunkHeaderBytes;
  };
  if (entryAt(textAt)) return true;
  std::uint64_t at = textAt + beforeZero(charsOf(entry.sub(textAt, size))).size() + 1;
  for (at += at & 1; at + kChunkHeaderBytes <= size; at += 2) {
    if (entryAt(at)) return true;
  }
  return false;
}

void readAdtlEntry(const std::string& id, ByteView entry, WavInfo& info) {
  if (id == "labl" || id == "note") {
    if (entry.size() < kCueIdBytes) return;
    if (coversEntries(entry, kCueIdBytes, info.byteOrder)) noteDamagedChunk(info.damagedChunks, id);
    CueText text{entry.u32(0, info.byteOrder), wavText(charsOf(entry.sub(kCueIdBytes, entry.size())))};
    (id == "labl" ? info.labels : info.notes).push_back(std::move(text));
  } else if (id == "ltxt") {
    if (entry.size() < kLtxtHeaderBytes) return;
    if (coversEntries(entry, kLtxtHeaderBytes, info.byteOrder)) noteDamagedChunk(info.damagedChunks, id);
    info.regions.push_back(CueRegion{entry.u32(0, info.byteOrder), entry.u32(4, info.byteOrder), entry.fourCC(8),
                                     wavText(charsOf(entry.sub(kLtxtHeaderBytes, entry.size())))});
  } else {
    noteOtherChunk(info.otherChunks, "adtl " + id);
  }
}

}  // namespace

void readListChunk(ByteView list, WavInfo& info) {
  if (list.size() < kListTypeBytes) return;
  const std::string type = list.fourCC(0);
  const bool adtl = type == "adtl";
  if (!adtl && type != "INFO") {
    noteOtherChunk(info.otherChunks, "LIST " + type);
    return;
  }
  // The entries are chunks themselves, with pad bytes; a cut entry keeps
  // what lies inside the list.
  walkChunks(list, kListTypeBytes, info.byteOrder, [&](const Chunk& entry) {
    if (adtl) {
      readAdtlEntry(entry.id, entry.data, info);
    } else if (entry.id != std::string(4, '\0')) {
      // An id of zero bytes names no text, and a run of zeros makes millions.
      info.infoTexts.push_back(InfoText{entry.id, wavText(charsOf(entry.data))});
    }
  });
}

}  // namespace korvalt
