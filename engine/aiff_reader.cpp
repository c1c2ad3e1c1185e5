#include <algorithm>
#include <string>

#include "engine/aiff_format.h"
#include "engine/aiff_sound.h"
#include "engine/chunk_walker.h"
#include "engine/conversion_error.h"
#include "engine/other_chunks.h"
#include "engine/summary.h"
#include "engine/view_chars.h"
#include "text/text_encoding.h"
#include "text/texts.h"

namespace korvalt {

namespace {

// Field offsets inside the chunks' data.
constexpr std::uint64_t kCommChannelsAt = 0;
constexpr std::uint64_t kCommFramesAt = 2;
constexpr std::uint64_t kCommSampleSizeAt = 6;
constexpr std::uint64_t kCommRateAt = 8;
constexpr std::uint64_t kCommCompressionAt = 18;

constexpr std::uint64_t kCommentHeaderBytes = 8;

constexpr double kLowestRate = 1.0;
constexpr double kRateLimit = 4000000000.0;

ConversionError error(ConversionError::Code code) { return ConversionError(code); }

// The bits of the IEEE 754 samples an AIFF-C compression type names; 0 for
// other types. Both spellings are in use.
std::int64_t floatBits(const std::string& compression) {
  if (compression == "fl32" || compression == "FL32") return 32;
  if (compression == "fl64" || compression == "FL64") return 64;
  return 0;
}

// Stores the values first, then judges them: the first failure ends the
// reading, so what was stored is never seen by a caller.
void readCommChunk(ByteView comm, bool aifc, ExtraFormats extra, AiffInfo& info) {
  using Code = ConversionError::Code;
  if (comm.size() < kCommBytes) throw error(Code::missingComm);

  const std::int16_t channels = comm.s16be(kCommChannelsAt);
  const std::int16_t sampleSize = comm.s16be(kCommSampleSizeAt);
  const double rate = decodeExtended80(comm, kCommRateAt);
  info.channels = channels;
  info.sampleFrames = comm.u32be(kCommFramesAt);
  info.sampleSize = sampleSize;
  info.sampleRate = rate;
  info.floatingPoint = false;

  if (aifc) {
    if (comm.size() < kCommAifcBytes) throw error(Code::missingComm);
    const std::string compression = comm.fourCC(kCommCompressionAt);
    info.compression = compression;
    if (compression == "NONE" || compression == "twos" || compression == "in24" || compression == "in32") {
      info.littleEndian = false;
    } else if (compression == "sowt") {
      info.littleEndian = true;
    } else if (const std::int64_t bits = floatBits(compression); bits != 0 && extra == ExtraFormats::read) {
      // The sample size of a compressed form says nothing; the type does.
      info.floatingPoint = true;
      info.sampleSize = bits;
    } else {
      throw ConversionError::unsupported(formatText(tr("AIFF-C with compression '%@'"), {compression}));
    }
  }

  if (channels < 1) throw ConversionError::unsupported(channelCountText(channels));
  if (!info.floatingPoint && (sampleSize < 1 || sampleSize > 32)) {
    throw ConversionError::unsupported(bitDepthText(sampleSize));
  }
  // Written so that not-a-number fails too.
  if (!(rate >= kLowestRate && rate < kRateLimit)) {
    throw ConversionError::unsupported(formatText(tr("sample rate %@"), {doubleText(rate)}));
  }
}

std::vector<AiffMarker> readMarkChunk(ByteView mark) {
  std::vector<AiffMarker> markers;
  const std::uint64_t markSize = mark.size();
  if (markSize < 2) return markers;
  const std::uint16_t count = mark.u16be(0);

  std::uint64_t entryOffset = 2;
  for (std::uint16_t i = 0; i < count; ++i) {
    // A cut chunk keeps the complete entries before the cut.
    if (entryOffset + kMarkerEntryBytes > markSize) break;
    AiffMarker marker;
    marker.id = mark.s16be(entryOffset);
    marker.position = mark.u32be(entryOffset + 2);
    const std::uint64_t length = mark.u8(entryOffset + 6);
    // Some writers count a closing zero byte into the name.
    marker.name = aiffTextToUtf8(beforeZero(charsOf(mark.sub(entryOffset + kMarkerEntryBytes, length))));
    markers.push_back(std::move(marker));
    // Count byte and text take an even number of bytes.
    entryOffset += kMarkerEntryBytes + length + (length % 2 == 0 ? 1 : 0);
  }
  return markers;
}

AiffLoop readLoop(ByteView inst, std::uint64_t at) {
  return AiffLoop{inst.s16be(at), inst.s16be(at + 2), inst.s16be(at + 4)};
}

AiffInstrument readInstChunk(ByteView inst) {
  AiffInstrument result;
  result.baseNote = inst.s8(0);
  result.detune = inst.s8(1);
  result.lowNote = inst.s8(2);
  result.highNote = inst.s8(3);
  result.lowVelocity = inst.s8(4);
  result.highVelocity = inst.s8(5);
  result.gain = inst.s16be(6);
  result.sustainLoop = readLoop(inst, 8);
  result.releaseLoop = readLoop(inst, 14);
  return result;
}

}  // namespace

std::vector<AiffComment> readCommentChunk(ByteView comt, std::vector<std::string>& damaged) {
  std::vector<AiffComment> comments;
  const std::uint64_t comtSize = comt.size();
  if (comtSize < 2) return comments;
  const std::uint16_t count = comt.u16be(0);
  std::uint64_t entryOffset = 2;
  for (std::uint16_t i = 0; i < count; ++i) {
    // Time stamp, marker id, text length, then the text padded to even.
    if (entryOffset + kCommentHeaderBytes > comtSize) break;
    const std::int16_t marker = comt.s16be(entryOffset + 4);
    const std::uint64_t length = comt.u16be(entryOffset + 6);
    if (entryOffset + kCommentHeaderBytes + length > comtSize) {
      noteDamagedChunk(damaged, "COMT");
      break;
    }
    ReadText text = readAiffText(charsOf(comt.sub(entryOffset + kCommentHeaderBytes, length)));
    comments.push_back(AiffComment{marker, std::move(text.text), text.junkDropped});
    entryOffset += kCommentHeaderBytes + length + (length & 1);
  }
  return comments;
}

namespace {

bool isTextChunk(const std::string& id) {
  return std::any_of(std::begin(kTextFields), std::end(kTextFields),
                     [&](TextField field) { return aiffTextId(field) == id; });
}

// One walk over the chunks of a FORM file, a step per chunk kind.
class AiffWalk {
 public:
  AiffWalk(ByteView file, bool aifc, ExtraFormats extra)
      : file_(file), aifc_(aifc), extra_(extra), formEnd_(kChunkHeaderBytes + std::uint64_t{file.u32be(4)}) {
    info_.aifc = aifc;
  }

  AiffInfo run() {
    using Code = ConversionError::Code;
    walkChunks(file_, kFormHeaderBytes, ByteOrder::bigEndian, [&](const Chunk& chunk) { step(chunk); });
    if (!commSeen_) throw error(Code::missingComm);
    if (info_.soundDataOffset < 0) throw error(Code::missingSound);
    return std::move(info_);
  }

 private:
  void step(const Chunk& chunk) {
    // After an SSND chunk whose size was never set everything is samples.
    if (info_.soundSizeUnset) return;
    const std::string& id = chunk.id;
    const std::uint64_t usableSize = chunk.data.size();
    listChunk(info_.chunks, info_.chunksNotListed, id, chunk.declaredSize, chunk.count);
    // An SSND chunk too short to hold its header is passed over, not used.
    if (id == "COMM" || id == "MARK" || id == "INST" || (id == "SSND" && usableSize >= kSsndHeaderBytes)) {
      noteSingleChunk(singleChunks_, info_.repeatedChunks, id);
    }

    if (id == "COMM") {
      readCommChunk(chunk.data, aifc_, extra_, info_);
      commSeen_ = true;
    } else if (id == "SSND") {
      readSsnd(chunk);
    } else if (id == "MARK") {
      info_.markers = readMarkChunk(chunk.data);
      if (usableSize < chunk.declaredSize) noteDamagedChunk(info_.damagedChunks, id);
    } else if (id == "INST") {
      if (usableSize < chunk.declaredSize) noteDamagedChunk(info_.damagedChunks, id);
      if (usableSize >= kInstChunkBytes) {
        info_.instrument = readInstChunk(chunk.data);
      } else {
        info_.instrument.reset();
      }
    } else if (isTextChunk(id)) {
      ReadText text = readAiffText(charsOf(chunk.data));
      info_.texts.push_back(AiffText{id, std::move(text.text), text.junkDropped});
    } else if (id == "COMT") {
      const auto comments = readCommentChunk(chunk.data, info_.damagedChunks);
      info_.comments.insert(info_.comments.end(), comments.begin(), comments.end());
    } else {
      noteOtherChunk(info_.otherChunks, id);
    }
  }

  void readSsnd(const Chunk& chunk) {
    const std::uint64_t fileSize = file_.size();
    const std::uint64_t usableSize = chunk.data.size();
    // A writer on a pipe cannot go back to set the sizes: with neither
    // the SSND nor the FORM size reaching past the SSND header, the
    // samples after it run to the end of the file. A COMM chunk comes
    // first in such a file; without one there is no frame to cut at.
    // Only such an SSND size looks at where the FORM size ends.
    const std::uint64_t headerEnd = chunk.dataOffset + kSsndHeaderBytes;
    if (chunk.declaredSize < kSsndHeaderBytes && formEnd_ <= headerEnd && commSeen_ && fileSize > headerEnd) {
      const std::uint64_t start = headerEnd + file_.u32be(chunk.dataOffset);
      if (fileSize > start) {
        const auto frameBytes = static_cast<std::uint64_t>(info_.channels * ((info_.sampleSize + 7) / 8));
        const std::uint64_t length = fileSize - start;
        info_.soundDataOffset = static_cast<std::int64_t>(start);
        info_.soundDataLength = static_cast<std::int64_t>(length - length % frameBytes);
        info_.soundSizeUnset = true;
      }
    } else if (usableSize >= kSsndHeaderBytes) {
      const std::uint64_t offset = chunk.data.u32be(0);
      const std::uint64_t start = chunk.dataOffset + kSsndHeaderBytes + offset;
      const std::uint64_t skipped = kSsndHeaderBytes + offset;
      info_.soundDataOffset = static_cast<std::int64_t>(std::min(fileSize, start));
      info_.soundDataLength = static_cast<std::int64_t>(usableSize > skipped ? usableSize - skipped : 0);
    }
  }

  ByteView file_;
  const bool aifc_;
  const ExtraFormats extra_;
  const std::uint64_t formEnd_;
  AiffInfo info_;
  bool commSeen_ = false;
  std::vector<std::string> singleChunks_;
};

}  // namespace

AiffInfo readAiff(ByteView file) { return readAiffWith(file, ExtraFormats::refused); }

AiffInfo readAiffWith(ByteView file, ExtraFormats extra) {
  using Code = ConversionError::Code;
  if (file.size() < kFormHeaderBytes || file.fourCC(0) != "FORM") throw error(Code::notAIFF);
  const std::string formType = file.fourCC(8);
  if (formType != "AIFF" && formType != "AIFC") throw error(Code::notAIFF);
  return AiffWalk(file, formType == "AIFC", extra).run();
}

}  // namespace korvalt
