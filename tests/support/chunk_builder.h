/*
 * Assembles container files and the data of their chunks so that a test can state every size and
 * count itself, true or false. The free functions each return the bytes of one chunk's data,
 * without id or size; ChunkFile::chunk wraps them in a header and appends them to a body, and
 * build puts the container header in front. Calls chain, and chunks stand in the file in the order
 * they were added. RIFF data is written little-endian and FORM data big-endian, so a data function
 * must be paired with the matching kind of file.
 */
#pragma once
// Builds RIFF and FORM files byte by byte for tests and fuzz seeds: chunks
// with any declared size, odd sizes with or without pad, raw bytes anywhere.
// The bytes themselves go through the engine's ByteWriter.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/byte_writer.h"

namespace korvalt::test {

using korvalt::ByteOrder;
using korvalt::ByteWriter;
using korvalt::Bytes;

// A container file: "RIFF"/"FORM", size, form type, then chunks.
class ChunkFile {
 public:
  // The byte order belongs to the container id and governs every size field that ChunkFile writes;
  // data passed in is copied as it is.
  static ChunkFile wav() { return ChunkFile(ByteOrder::littleEndian, "RIFF", "WAVE"); }
  static ChunkFile aiff() { return ChunkFile(ByteOrder::bigEndian, "FORM", "AIFF"); }
  static ChunkFile aifc() { return ChunkFile(ByteOrder::bigEndian, "FORM", "AIFC"); }
  ChunkFile(ByteOrder order, std::string id, std::string formType)
      : order_(order), id_(std::move(id)), form_(std::move(formType)) {}

  // A chunk whose size field is its data length, with the pad byte when odd.
  ChunkFile& chunk(const std::string& id, const Bytes& data) {
    // Three bytes of data give a declared size of 3 and four bytes in the file, as the pad byte is
    // not part of the size.
    return chunk(id, data, static_cast<std::uint32_t>(data.size()), data.size() % 2 == 1);
  }
  // A chunk with any declared size, padded or not.
  ChunkFile& chunk(const std::string& id, const Bytes& data, std::uint32_t declaredSize, bool pad) {
    ByteWriter w(order_);
    // The declared size is written without a look at the data, so a chunk can claim more or less
    // than it holds.
    w.code(id).u32(declaredSize).raw(data);
    if (pad) w.u8(0);
    body_.insert(body_.end(), w.bytes().begin(), w.bytes().end());
    return *this;
  }
  // Adds bytes without a header, such as a cut-off chunk or trailing bytes. They still count
  // towards the container size that build works out.
  ChunkFile& raw(const Bytes& b) { body_.insert(body_.end(), b.begin(), b.end()); return *this; }
  // Overrides the container size field (normally length − 8).
  ChunkFile& containerSize(std::uint32_t size) { size_ = size; sizeSet_ = true; return *this; }

  // An empty writer in this file's byte order, for chunk data put together by hand.
  ByteWriter writer() const { return ByteWriter(order_); }

  Bytes build() const {
    ByteWriter w(order_);
    // The 4 stands for the form type, which the size includes, while the id and the size field are
    // left out. A body of 12 bytes gives a size of 16 and a file of 24 bytes.
    w.code(id_).u32(sizeSet_ ? size_ : static_cast<std::uint32_t>(4 + body_.size())).code(form_).raw(body_);
    return w.take();
  }

 private:
  ByteOrder order_;
  std::string id_;
  std::string form_;
  Bytes body_;
  std::uint32_t size_ = 0;
  // A separate flag rather than a special value of size_, so that a container size of 0 can be
  // forced as well.
  bool sizeSet_ = false;
};

// Chunk data of common shapes.
inline Bytes fmtPcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint16_t blockAlign = 0,
                    std::uint16_t tag = 1) {
  // Zero asks for the usual value, with the bits rounded up to whole bytes: 12-bit stereo gives 2
  // * ((12 + 7) / 8) = 4. Any other value is written as given, even if it contradicts the format,
  // and also feeds the byte rate.
  if (blockAlign == 0) blockAlign = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
  ByteWriter w(ByteOrder::littleEndian);
  w.u16(tag).u16(channels).u32(rate).u32(rate * blockAlign).u16(blockAlign).u16(bits);
  return w.take();
}

inline Bytes fmtExtensible(std::uint16_t channels, std::uint32_t rate, std::uint16_t containerBits,
                           std::uint16_t validBits, std::uint32_t mask = 0, std::uint16_t subFormat = 1) {
  // Unlike fmtPcm this does not round up, so containerBits should be a multiple of 8; the bits
  // really used go in validBits.
  const auto blockAlign = static_cast<std::uint16_t>(channels * (containerBits / 8));
  ByteWriter w(ByteOrder::littleEndian);
  w.u16(0xFFFE).u16(channels).u32(rate).u32(rate * blockAlign).u16(blockAlign).u16(containerBits);
  // 22 is the number of bytes that follow this field: 2 for the valid bits, 4 for the mask, 2 for
  // the format and the 14 fixed bytes below. The whole data is 40 bytes long.
  w.u16(22).u16(validBits).u32(mask).u16(subFormat);
  w.raw(Bytes{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  return w.take();
}

// The fields stand in the order in which smplData writes them. All default to zero, so a test
// names only those it cares about.
struct TestLoop {
  std::uint32_t cueID = 0, type = 0, start = 0, end = 0, fraction = 0, playCount = 0;
};

// UINT32_MAX for declaredLoops means the real number of loops; any other value is written as it
// is, so the count can disagree with the records.
inline Bytes smplData(std::uint32_t unityNote, std::uint32_t pitchFraction, const std::vector<TestLoop>& loops,
                      std::uint32_t declaredLoops = UINT32_MAX) {
  ByteWriter w(ByteOrder::littleEndian);
  // Nine 32-bit fields come before the loops, 36 bytes, and each loop adds 24, so one loop makes
  // 60 bytes.
  w.u32(0).u32(0).u32(22676).u32(unityNote).u32(pitchFraction).u32(0).u32(0);
  w.u32(declaredLoops == UINT32_MAX ? static_cast<std::uint32_t>(loops.size()) : declaredLoops).u32(0);
  for (const auto& l : loops) w.u32(l.cueID).u32(l.type).u32(l.start).u32(l.end).u32(l.fraction).u32(l.playCount);
  return w.take();
}

inline Bytes cueData(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& idAndFrame,
                     std::uint32_t declared = UINT32_MAX) {
  ByteWriter w(ByteOrder::littleEndian);
  w.u32(declared == UINT32_MAX ? static_cast<std::uint32_t>(idAndFrame.size()) : declared);
  // Each cue point takes 24 bytes. The frame goes into the last field and the other positions stay
  // zero, so a reader that takes the wrong field gets 0.
  for (const auto& [id, frame] : idAndFrame) w.u32(id).u32(0).code("data").u32(0).u32(0).u32(frame);
  return w.take();
}

inline Bytes instData(std::uint8_t note, std::int8_t fine, std::int8_t gain, std::uint8_t lowNote,
                      std::uint8_t highNote, std::uint8_t lowVel, std::uint8_t highVel) {
  // Signed values keep their bit pattern: a fine tuning of -5 becomes the byte 251. The seven
  // bytes are an odd length, so the plain chunk call adds a pad byte.
  return {note, static_cast<std::uint8_t>(fine), static_cast<std::uint8_t>(gain), lowNote, highNote, lowVel, highVel};
}

// LIST chunk data: the list type, then each entry as a chunk with its pad byte.
inline Bytes listData(const std::string& type, const std::vector<std::pair<std::string, Bytes>>& entries) {
  ByteWriter w(ByteOrder::littleEndian);
  w.code(type);
  for (const auto& [id, data] : entries) {
    // The size leaves out the pad byte: a 5-byte entry declares 5 but takes 6 bytes after its
    // header.
    w.code(id).u32(static_cast<std::uint32_t>(data.size())).raw(data);
    if (data.size() % 2 == 1) w.u8(0);
  }
  return w.take();
}

// A text ending in a zero byte, as INFO entries and labels hold it.
inline Bytes zeroText(const std::string& text) {
  ByteWriter w(ByteOrder::littleEndian);
  w.code(text).u8(0);
  return w.take();
}

// `labl` or `note` data.
inline Bytes cueTextData(std::uint32_t cueID, const std::string& text) {
  ByteWriter w(ByteOrder::littleEndian);
  // "Kick" gives 4 bytes of id, 4 of text and the closing zero, 9 in all.
  w.u32(cueID).raw(zeroText(text));
  return w.take();
}

inline Bytes ltxtData(std::uint32_t cueID, std::uint32_t length, const std::string& text = "",
                      const std::string& purpose = "rgn ") {
  ByteWriter w(ByteOrder::littleEndian);
  w.u32(cueID).u32(length).code(purpose).u16(0).u16(0).u16(0).u16(0);
  // Without text not even the zero byte is written, so the data ends after its 20 fixed bytes.
  if (!text.empty()) w.raw(zeroText(text));
  return w.take();
}

// COMT data: time stamp 0, marker id and text of each comment.
inline Bytes comtData(const std::vector<std::pair<std::int16_t, std::string>>& comments) {
  ByteWriter w(ByteOrder::bigEndian);
  w.u16(static_cast<std::uint16_t>(comments.size()));
  for (const auto& [marker, text] : comments) {
    w.u32(0).u16(static_cast<std::uint16_t>(marker)).u16(static_cast<std::uint16_t>(text.size())).code(text);
    // The pad keeps the next comment on an even offset and is not in the text's length: "abc"
    // declares 3 and takes 4 bytes.
    if (text.size() % 2 == 1) w.u8(0);
  }
  return w.take();
}

// Has no closing zero, unlike zeroText; the chunk size alone marks the end.
inline Bytes textData(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The 80-bit extended bytes of a whole rate, written independently of the engine.
inline Bytes extended80(std::uint32_t rate) {
  // Zero has no highest set bit, so the loop below would never end.
  if (rate == 0) return Bytes(10, 0);
  std::uint64_t m = rate;
  int shifts = 0;
  // Moves the highest set bit to the top, as the format stores that bit explicitly. For 44100 this
  // takes 48 shifts, and the exponent becomes 16446 - 48 = 16398, the bias of 16383 plus 15 for
  // the bit's place.
  while ((m & (1ULL << 63)) == 0) { m <<= 1; ++shifts; }
  ByteWriter w(ByteOrder::bigEndian);
  w.u16(static_cast<std::uint16_t>(16446 - shifts)).u64(m);
  return w.take();
}

inline Bytes commData(std::int16_t channels, std::uint32_t frames, std::int16_t bits, const Bytes& rate80,
                      const std::string& compression = "", const std::string& compressionName = "") {
  ByteWriter w(ByteOrder::bigEndian);
  w.u16(static_cast<std::uint16_t>(channels)).u32(frames).u16(static_cast<std::uint16_t>(bits)).raw(rate80);
  // An empty compression leaves the 18 bytes of a plain AIFF, and compressionName is then ignored;
  // otherwise both fields of the AIFC form follow.
  if (!compression.empty()) w.code(compression).countedString(compressionName);
  return w.take();
}

inline Bytes ssndData(const Bytes& samples, std::uint32_t offset = 0) {
  ByteWriter w(ByteOrder::bigEndian);
  // The offset is both declared and filled with that many zero bytes, so the samples really start
  // where the field says.
  w.u32(offset).u32(0).zeros(offset).raw(samples);
  return w.take();
}

struct TestMarker {
  std::int16_t id;
  std::uint32_t position;
  std::string name;
};

inline Bytes markData(const std::vector<TestMarker>& markers, std::uint32_t declared = UINT32_MAX) {
  ByteWriter w(ByteOrder::bigEndian);
  // The special value is compared before narrowing to 16 bits, so a declared count of 65535 can
  // still be written.
  w.u16(static_cast<std::uint16_t>(declared == UINT32_MAX ? markers.size() : declared));
  for (const auto& m : markers) w.u16(static_cast<std::uint16_t>(m.id)).u32(m.position).countedString(m.name);
  return w.take();
}

inline Bytes instChunkData(std::int8_t baseNote, std::int8_t detune, std::int8_t lowNote, std::int8_t highNote,
                           std::int8_t lowVel, std::int8_t highVel, std::int16_t gain,
                           std::int16_t susMode = 0, std::int16_t susBegin = 0, std::int16_t susEnd = 0,
                           std::int16_t relMode = 0, std::int16_t relBegin = 0, std::int16_t relEnd = 0) {
  ByteWriter w(ByteOrder::bigEndian);
  for (std::int8_t v : {baseNote, detune, lowNote, highNote, lowVel, highVel}) w.u8(static_cast<std::uint8_t>(v));
  w.u16(static_cast<std::uint16_t>(gain));
  // Each loop is a play mode followed by the ids of its begin and end markers, not frame
  // positions. With the defaults both loops are all zero, and the data is 20 bytes long either
  // way.
  for (std::int16_t v : {susMode, susBegin, susEnd, relMode, relBegin, relEnd}) w.u16(static_cast<std::uint16_t>(v));
  return w.take();
}

}  // namespace korvalt::test
