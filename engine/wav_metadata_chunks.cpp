#include "wav_metadata_chunks.h"

#include <string>
#include <string_view>

namespace korvalt {

namespace {

// An entry of a LIST chunk: head, text ending in a zero byte, as a chunk.
void appendTextEntry(ByteWriter& list, std::string_view id, std::uint32_t cueId, const std::string& text) {
  ByteWriter entry(ByteOrder::littleEndian);
  entry.u32(cueId).code(text).u8(0);
  list.chunk(id, entry.bytes());
}

}  // namespace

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

std::optional<Bytes> adtlListData(const std::vector<CueText>& labels, const std::vector<CueRegion>& regions) {
  if (labels.empty() && regions.empty()) return std::nullopt;
  ByteWriter list(ByteOrder::littleEndian);
  list.code("adtl");
  for (const CueText& label : labels) appendTextEntry(list, "labl", label.cueID, label.text);
  for (const CueRegion& region : regions) {
    ByteWriter entry(ByteOrder::littleEndian);
    entry.u32(region.cueID).u32(region.sampleLength).code(region.purpose);
    entry.u32(0);  // country, language
    entry.u32(0);  // dialect, code page
    if (!region.text.empty()) entry.code(region.text).u8(0);
    list.chunk("ltxt", entry.bytes());
  }
  return list.take();
}

std::optional<Bytes> infoListData(const std::vector<InfoText>& texts) {
  if (texts.empty()) return std::nullopt;
  ByteWriter list(ByteOrder::littleEndian);
  list.code("INFO");
  for (const InfoText& text : texts) {
    ByteWriter entry(ByteOrder::littleEndian);
    entry.code(text.text).u8(0);
    list.chunk(text.id, entry.bytes());
  }
  return list.take();
}

Bytes wavMetadataChunks(const WavMetadata& metadata) {
  ByteWriter chunks(ByteOrder::littleEndian);
  if (!metadata.cuePoints.empty()) chunks.chunk("cue ", cueChunkData(metadata.cuePoints));
  if (metadata.sampler) chunks.chunk("smpl", smplChunkData(*metadata.sampler, metadata.samplePeriod));
  if (metadata.instrument) chunks.chunk("inst", instChunkData(*metadata.instrument));
  if (const auto adtl = adtlListData(metadata.labels, metadata.regions)) chunks.chunk("LIST", *adtl);
  if (const auto info = infoListData(metadata.infoTexts)) chunks.chunk("LIST", *info);
  return chunks.take();
}

}  // namespace korvalt
