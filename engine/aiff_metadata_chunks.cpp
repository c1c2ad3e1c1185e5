/*
 * Builds the bodies of AIFF chunks as big-endian bytes and strings the metadata chunks together.
 * The functions named for chunk data return a body alone; aiffMetadataChunks gives the MARK, INST
 * and text bodies their identifiers. COMM is not among them, so a caller places commChunkData's
 * result itself.
 */
#include "engine/aiff_metadata_chunks.h"

#include <span>
#include <string>

#include "text/text_encoding.h"

namespace korvalt {

namespace {

void writeLoop(ByteWriter& data, const AiffLoop& loop) {
  data.u16(static_cast<std::uint16_t>(loop.playMode))
      .u16(static_cast<std::uint16_t>(loop.beginMarker))
      .u16(static_cast<std::uint16_t>(loop.endMarker));
}

}  // namespace

Bytes commChunkData(std::int64_t channels, std::uint32_t frames, std::int64_t bits, std::uint32_t sampleRate) {
  ByteWriter data(ByteOrder::bigEndian);
  data.u16(static_cast<std::uint16_t>(channels)).u32(frames).u16(static_cast<std::uint16_t>(bits));
  // The rate takes 10 bytes after 2 + 4 + 2, which makes the 18 of kCommBytes.
  data.raw(encodeExtended80(sampleRate));
  return data.take();
}

Bytes markChunkData(const std::vector<AiffMarker>& markers) {
  ByteWriter data(ByteOrder::bigEndian);
  // The count field has 16 bits, so the list may hold at most 65535 markers.
  data.u16(static_cast<std::uint16_t>(markers.size()));
  for (const auto& marker : markers) {
    data.u16(static_cast<std::uint16_t>(marker.id)).u32(marker.position);
    data.countedString(utf8ToMacRoman(marker.name).bytes);
  }
  return data.take();
}

Bytes instChunkData(const AiffInstrument& instrument) {
  ByteWriter data(ByteOrder::bigEndian);
  // The order is the file layout that readInstChunk expects: six single bytes, a 16-bit gain, then
  // two loops of 6 bytes, 20 in all.
  for (std::int8_t value : {instrument.baseNote, instrument.detune, instrument.lowNote, instrument.highNote,
                            instrument.lowVelocity, instrument.highVelocity}) {
    data.u8(static_cast<std::uint8_t>(value));
  }
  data.u16(static_cast<std::uint16_t>(instrument.gain));
  writeLoop(data, instrument.sustainLoop);
  writeLoop(data, instrument.releaseLoop);
  return data.take();
}

Bytes aiffMetadataChunks(const AiffMetadata& metadata) {
  ByteWriter chunks(ByteOrder::bigEndian);
  if (!metadata.markers.empty()) chunks.chunk("MARK", markChunkData(metadata.markers));
  if (metadata.instrument) chunks.chunk("INST", instChunkData(*metadata.instrument));
  for (const AiffText& text : metadata.texts) {
    // Written from the converted text itself: a text can be megabytes long.
    const std::string bytes = utf8ToMacRoman(text.text).bytes;
    // The span only borrows the characters, so bytes has to be a named local that outlives this
    // call.
    chunks.chunk(text.id, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  return chunks.take();
}

}  // namespace korvalt
