/*
 * Parses the metadata blocks in front of a FLAC file's audio, and rebuilds from its foreign blocks
 * a WAV or AIFF file without samples. readFlac walks the blocks by their headers and gathers the
 * results in one FlacInfo, handing known types to their own readers. The foreign blocks stay views
 * into the file's bytes, so those bytes must outlive the FlacInfo. foreignContainerBytes later
 * copies them into a buffer of its own, checking there that they form proper chunks.
 */
#include <optional>
#include <string>

#include "engine/byte_writer.h"
#include "engine/chunk_walker.h"
#include "engine/conversion_error.h"
#include "engine/flac_format.h"
#include "engine/other_chunks.h"
#include "text/texts.h"

namespace korvalt {

namespace {

// Callers mark the text with N_ so that it is collected for translation, and the lookup happens
// here when the error is made.
ConversionError damaged(const char* detail) { return ConversionError(ConversionError::Code::damagedFlac, tr(detail)); }

// Types without a name here, 7 to 127, get the placeholder at the end and are still listed. For an
// APPLICATION block, readApplication replaces the name with one that includes the id.
const char* blockName(std::uint8_t type) {
  switch (static_cast<FlacBlockType>(type)) {
    case FlacBlockType::streamInfo:
      return "STREAMINFO";
    case FlacBlockType::padding:
      return "PADDING";
    case FlacBlockType::application:
      return "APPLICATION";
    case FlacBlockType::seekTable:
      return "SEEKTABLE";
    case FlacBlockType::vorbisComment:
      return "VORBIS_COMMENT";
    case FlacBlockType::cueSheet:
      return "CUESHEET";
    case FlacBlockType::picture:
      return "PICTURE";
  }
  return "????";
}

FlacStreamInfo readStreamInfo(ByteView block) {
  if (block.size() < kStreamInfoBytes) throw damaged(N_("the STREAMINFO block is too short"));
  FlacStreamInfo stream;
  // 20 bits rate, 3 bits channels - 1, 5 bits bits - 1, 36 bits frames.
  const std::uint64_t packed = block.u64be(10);
  // Bytes 0A C4 42 F0 at offset 10 give 0x0AC44 = 44100 Hz, then bits 001 for 2 channels and 01111
  // for 16 bits. The last four bits already belong to the frame count.
  stream.sampleRate = static_cast<std::uint32_t>(packed >> 44);
  stream.channels = static_cast<std::int64_t>((packed >> 41) & 0x7) + 1;
  stream.bitsPerSample = static_cast<std::int64_t>((packed >> 36) & 0x1F) + 1;
  stream.totalFrames = packed & 0xFFFFFFFFFULL;
  for (std::uint64_t i = 0; i < stream.md5.size(); ++i) stream.md5[i] = block.u8(18 + i);
  if (stream.sampleRate == 0) throw damaged(N_("the STREAMINFO block gives no sample rate"));
  // The 5-bit field plus one spans 1 to 32, so only the lower bound needs a check.
  if (stream.bitsPerSample < 4) throw damaged(N_("the STREAMINFO block gives fewer than 4 bits per sample"));
  return stream;
}

// Vorbis comment lengths are little-endian, unlike the rest of FLAC.
void readVorbisComment(ByteView block, FlacInfo& info) {
  // Callers test the range with has() first, so that a bad length is reported as a damaged comment
  // block.
  const auto text = [&](std::uint64_t at, std::uint64_t length) {
    const auto bytes = block.bytes(at, length);
    return std::string(bytes.begin(), bytes.end());
  };
  if (!block.has(0, 4)) throw damaged(N_("the VORBIS_COMMENT block is damaged"));
  const std::uint64_t vendorLength = block.u32le(0);
  // The extra 4 bytes cover the comment count after the vendor text. Lengths are held in 64 bits,
  // so adding to a 32-bit length from the file cannot wrap.
  if (!block.has(4, vendorLength + 4)) throw damaged(N_("the VORBIS_COMMENT block is damaged"));
  info.vendor = text(4, vendorLength);
  std::uint64_t at = 4 + vendorLength;
  const std::uint64_t count = block.u32le(at);
  at += 4;
  // The count comes from the file and is not used to reserve memory. An exaggerated one fails at
  // the first entry that the block no longer holds.
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!block.has(at, 4)) throw damaged(N_("the VORBIS_COMMENT block is damaged"));
    const std::uint64_t length = block.u32le(at);
    if (!block.has(at + 4, length)) throw damaged(N_("the VORBIS_COMMENT block is damaged"));
    info.comments.push_back(text(at + 4, length));
    at += 4 + length;
  }
}

// The name is changed before any return, because readFlac lists the block under it. Unknown ids
// are noted as not carried instead of failing.
void readApplication(ByteView block, FlacInfo& info, std::string& name) {
  if (block.size() < kApplicationIdBytes) throw damaged(N_("an APPLICATION block is too short"));
  const std::string id = block.fourCC(0);
  name = "APPLICATION " + id;
  ForeignContainer kind = ForeignContainer::none;
  if (id == "riff") kind = ForeignContainer::wav;
  if (id == "aiff") kind = ForeignContainer::aiff;
  if (kind == ForeignContainer::none) {
    noteOtherChunk(info.otherBlocks, name);
    return;
  }
  // One file can restore to only one container, so blocks of both kinds are refused rather than
  // one being preferred.
  if (info.foreign != ForeignContainer::none && info.foreign != kind) {
    throw damaged(N_("it holds both WAV and AIFF metadata"));
  }
  info.foreign = kind;
  info.foreignBlocks.push_back(block.sub(kApplicationIdBytes, block.size() - kApplicationIdBytes));
}

}  // namespace

FlacInfo readFlac(ByteView file) {
  if (file.size() < kFlacMarkerBytes || file.fourCC(0) != "fLaC") throw damaged(N_("it does not start with fLaC"));
  FlacInfo info;
  bool streamInfoSeen = false;
  std::uint64_t at = kFlacMarkerBytes;
  // The flag is tested only after the body has run, so the block marked as last is still read.
  for (bool last = false; !last;) {
    if (!file.has(at, kFlacBlockHeaderBytes)) throw damaged(N_("its metadata ends early"));
    const std::uint8_t head = file.u8(at);
    last = (head & 0x80) != 0;
    const auto type = static_cast<std::uint8_t>(head & 0x7F);
    // The 32-bit read includes the flag and type byte, which the mask removes. A header of 84 00
    // 00 28 means the last block, type 4, 40 bytes long.
    const std::uint64_t length = file.u32be(at) & 0xFFFFFF;
    at += kFlacBlockHeaderBytes;
    if (!file.has(at, length)) throw damaged(N_("a metadata block runs past the end of the file"));
    const ByteView block = file.sub(at, length);
    std::string name = blockName(type);
    // Checked on the first block, which also guarantees that stream is filled by the time the loop
    // ends normally.
    if (!streamInfoSeen && type != 0) throw damaged(N_("it does not start with a STREAMINFO block"));
    switch (type) {
      case 0:
        if (streamInfoSeen) throw damaged(N_("it has two STREAMINFO blocks"));
        info.stream = readStreamInfo(block);
        streamInfoSeen = true;
        break;
      case 2:
        readApplication(block, info, name);
        break;
      case 4:
        readVorbisComment(block, info);
        break;
      case 5:
      case 6:
        noteOtherChunk(info.otherBlocks, name);
        break;
      // Padding, seek tables and unknown types are skipped but still listed below. They are not
      // added to otherBlocks.
      default:
        break;
    }
    // Follows the switch because readApplication may have changed the name.
    listChunk(info.blocks, info.blocksNotListed, name, length, 1);
    at += length;
  }
  info.audioOffset = at;
  return info;
}

std::vector<std::uint8_t> foreignContainerBytes(const FlacInfo& info) {
  const bool wav = info.foreign == ForeignContainer::wav;
  const ByteOrder order = wav ? ByteOrder::littleEndian : ByteOrder::bigEndian;
  const auto& blocks = info.foreignBlocks;
  // The header is a form code, a size and a type of 4 bytes each. Its size field is not read,
  // since it counted the samples too. A file without foreign blocks also fails here.
  if (blocks.empty() || blocks[0].size() != 12) throw damaged(N_("its foreign metadata has no file header"));
  const std::string form = blocks[0].fourCC(0);
  const std::string type = blocks[0].fourCC(8);
  const bool headerFits = wav ? form == "RIFF" && type == "WAVE" : form == "FORM" && (type == "AIFF" || type == "AIFC");
  if (!headerFits) throw damaged(N_("its foreign metadata has no file header"));

  const char* sampleId = wav ? "data" : "SSND";
  // SSND carries its 4-byte offset and 4-byte block size after the chunk header, and a WAV data
  // chunk has nothing there.
  const std::uint64_t sampleBlockBytes = wav ? kChunkHeaderBytes : kChunkHeaderBytes + 8;
  ByteWriter chunks(order);
  std::optional<ByteView> samples;
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    const ByteView block = blocks[i];
    if (block.size() < kChunkHeaderBytes) throw damaged(N_("a foreign metadata block is not a chunk"));
    const std::uint64_t size = block.u32(4, order);
    // The sample chunk's size field still counts samples that are not in the block, so the block
    // is held to its fixed length instead. A second sample chunk is refused.
    if (block.fourCC(0) == sampleId) {
      if (samples || block.size() != sampleBlockBytes) throw damaged(N_("a foreign metadata block is not a chunk"));
      samples = block;
      continue;
    }
    // An odd chunk includes its pad byte: size 5 needs a block of 8 + 5 + 1 = 14 bytes.
    if (block.size() != kChunkHeaderBytes + size + (size & 1)) {
      throw damaged(N_("a foreign metadata block is not a chunk"));
    }
    chunks.raw(block.bytes(0, block.size()));
  }
  if (!samples) throw damaged(N_("its foreign metadata has no sample data chunk"));
  chunks.raw(samples->bytes(0, samples->size()));

  ByteWriter file(order);
  // The form size counts the type code and the chunks but not the first 8 bytes. A 24-byte chunk
  // and an 8-byte data header give 4 + 32 = 36.
  file.code(form).u32(static_cast<std::uint32_t>(4 + chunks.size())).code(type).raw(chunks.bytes());
  return file.take();
}

}  // namespace korvalt
