#include "engine/wav_metadata_chunks.h"

#include <string>
#include <string_view>

#include "engine/chunk_walker.h"

namespace korvalt {

namespace {

constexpr std::uint64_t kListTypeBytes = 4;
constexpr std::uint64_t kCueIdBytes = 4;
// Cue id, sample length, purpose, country, language, dialect, code page.
constexpr std::uint64_t kLtxtHeaderBytes = 20;

// A text with its closing zero byte; an ltxt without text has neither.
std::uint64_t textBytes(const std::string& text) { return text.size() + 1; }
std::uint64_t regionTextBytes(const std::string& text) { return text.empty() ? 0 : textBytes(text); }

// An entry of a LIST chunk as a chunk: its header, the data the caller
// writes, and the pad byte that entryEnd adds to an odd size.
std::uint64_t entryBytes(std::uint64_t dataBytes) { return kChunkHeaderBytes + dataBytes + (dataBytes & 1); }
void entryHeader(ByteWriter& list, std::string_view id, std::uint64_t dataBytes) {
  list.code(id).u32(static_cast<std::uint32_t>(dataBytes));
}
void entryEnd(ByteWriter& list, std::uint64_t dataBytes) {
  if ((dataBytes & 1) != 0) list.u8(0);
}

constexpr std::uint16_t kExtensionSize = 22;
constexpr std::uint8_t kPcmSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

Bytes fmtChunkData(const WavLayout& layout) {
  const std::uint16_t format = layout.floatingPoint ? kFormatFloat : kFormatPcm;
  ByteWriter data(ByteOrder::littleEndian);
  data.u16(layout.extensible ? kFormatExtensible : format);
  data.u16(static_cast<std::uint16_t>(layout.channels));
  data.u32(layout.sampleRate);
  // Modulo 2^32, as the field holds it; no reader relies on it.
  data.u32(static_cast<std::uint32_t>(layout.sampleRate * layout.frameSize));
  data.u16(static_cast<std::uint16_t>(layout.frameSize));
  data.u16(static_cast<std::uint16_t>(layout.bytesPerSample * 8));
  if (layout.extensible) {
    data.u16(kExtensionSize);
    data.u16(static_cast<std::uint16_t>(layout.validBits));
    const std::uint32_t mask = layout.channels == 1 ? 0x4 : layout.channels == 2 ? 0x3 : 0x0;
    data.u32(mask);
    data.u16(format);
    data.raw(kPcmSubFormatTail);
  } else if (layout.floatingPoint) {
    data.u16(0);  // a format other than PCM states the size of its (empty) extension
  }
  return data.take();
}

Bytes cueChunkData(const std::vector<CuePoint>& cuePoints) {
  ByteWriter data(ByteOrder::littleEndian);
  data.u32(static_cast<std::uint32_t>(cuePoints.size()));
  for (const CuePoint& point : cuePoints) {
    data.u32(point.id).u32(point.position).code("data");
    data.u32(0);  // chunk start: one data chunk
    data.u32(0);  // block start: uncompressed
    data.u32(point.position);
  }
  return data.take();
}

Bytes smplChunkData(const SamplerChunk& sampler, std::uint32_t samplePeriod) {
  ByteWriter data(ByteOrder::littleEndian);
  data.u32(0);  // manufacturer
  data.u32(0);  // product
  data.u32(samplePeriod).u32(sampler.midiUnityNote).u32(sampler.midiPitchFraction);
  data.u32(0);  // SMPTE format
  data.u32(0);  // SMPTE offset
  data.u32(static_cast<std::uint32_t>(sampler.loops.size()));
  data.u32(0);  // sampler data size
  for (const SampleLoop& loop : sampler.loops) {
    data.u32(loop.cueID).u32(loop.type).u32(loop.start).u32(loop.end);
    data.u32(0);  // fraction
    data.u32(loop.playCount);
  }
  return data.take();
}

Bytes instChunkData(const InstrumentChunk& instrument) {
  ByteWriter data(ByteOrder::littleEndian);
  data.u8(instrument.unshiftedNote)
      .u8(static_cast<std::uint8_t>(instrument.fineTune))
      .u8(static_cast<std::uint8_t>(instrument.gain))
      .u8(instrument.lowNote)
      .u8(instrument.highNote)
      .u8(instrument.lowVelocity)
      .u8(instrument.highVelocity);
  return data.take();
}

// Texts can be megabytes long: the lists are written in place, into room
// set aside once, not built apart and copied.
void appendAdtlList(ByteWriter& chunks, const std::vector<CueText>& labels, const std::vector<CueRegion>& regions) {
  if (labels.empty() && regions.empty()) return;
  std::uint64_t size = kListTypeBytes;
  for (const CueText& label : labels) size += entryBytes(kCueIdBytes + textBytes(label.text));
  for (const CueRegion& region : regions) size += entryBytes(kLtxtHeaderBytes + regionTextBytes(region.text));
  chunks.reserve(chunks.size() + kChunkHeaderBytes + size);
  chunks.code("LIST").u32(static_cast<std::uint32_t>(size)).code("adtl");
  for (const CueText& label : labels) {
    const std::uint64_t data = kCueIdBytes + textBytes(label.text);
    entryHeader(chunks, "labl", data);
    chunks.u32(label.cueID).code(label.text).u8(0);
    entryEnd(chunks, data);
  }
  for (const CueRegion& region : regions) {
    const std::uint64_t data = kLtxtHeaderBytes + regionTextBytes(region.text);
    entryHeader(chunks, "ltxt", data);
    chunks.u32(region.cueID).u32(region.sampleLength).code(region.purpose);
    chunks.u32(0);  // country, language
    chunks.u32(0);  // dialect, code page
    if (!region.text.empty()) chunks.code(region.text).u8(0);
    entryEnd(chunks, data);
  }
}

void appendInfoList(ByteWriter& chunks, const std::vector<InfoText>& texts) {
  if (texts.empty()) return;
  std::uint64_t size = kListTypeBytes;
  for (const InfoText& text : texts) size += entryBytes(textBytes(text.text));
  chunks.reserve(chunks.size() + kChunkHeaderBytes + size);
  chunks.code("LIST").u32(static_cast<std::uint32_t>(size)).code("INFO");
  for (const InfoText& text : texts) {
    const std::uint64_t data = textBytes(text.text);
    entryHeader(chunks, text.id, data);
    chunks.code(text.text).u8(0);
    entryEnd(chunks, data);
  }
}

Bytes wavMetadataChunks(const WavMetadata& metadata) {
  ByteWriter chunks(ByteOrder::littleEndian);
  if (!metadata.cuePoints.empty()) chunks.chunk("cue ", cueChunkData(metadata.cuePoints));
  if (metadata.sampler) chunks.chunk("smpl", smplChunkData(*metadata.sampler, metadata.samplePeriod));
  if (metadata.instrument) chunks.chunk("inst", instChunkData(*metadata.instrument));
  appendAdtlList(chunks, metadata.labels, metadata.regions);
  appendInfoList(chunks, metadata.infoTexts);
  return chunks.take();
}

}  // namespace korvalt
