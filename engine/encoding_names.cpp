/*
 * Finds the fmt or COMM chunk with walkChunks, starting behind the 12-byte container header, and
 * looks its format tag or compression type up in a fixed table. An encoding missing from the table
 * gives an empty string, as does a file without such a chunk.
 */
#include "engine/encoding_names.h"

#include <cstdint>
#include <string_view>

#include "engine/chunk_walker.h"

namespace korvalt {

namespace {

constexpr std::uint64_t kFileHeaderBytes = 12;
constexpr std::uint16_t kExtensibleTag = 0xFFFE;
constexpr std::uint64_t kExtensibleBytes = 40;
constexpr std::uint64_t kSubFormatAt = 24;
constexpr std::uint64_t kCompressionAt = 18;
constexpr std::uint64_t kCommAifcBytes = 22;

struct Named {
  std::uint16_t tag;
  const char* name;
};

constexpr Named kWavTags[] = {
    {0x0002, "MS ADPCM"}, {0x0006, "A-law"}, {0x0007, "μ-law"},        {0x0011, "IMA ADPCM"},
    {0x0031, "GSM 6.10"}, {0x0050, "MPEG"},  {0x0055, "MPEG Layer 3"},
};

struct NamedType {
  std::string_view type;
  const char* name;
};

// Types are compared byte for byte, so both spellings of a type need a row and short ones keep
// their trailing space.
constexpr NamedType kAifcTypes[] = {
    {"ulaw", "μ-law"},
    {"ULAW", "μ-law"},
    {"alaw", "A-law"},
    {"ALAW", "A-law"},
    {"ima4", "IMA ADPCM"},
    {"MAC3", "MACE 3:1"},
    {"MAC6", "MACE 6:1"},
    {"GSM ", "GSM 6.10"},
    {"Qclp", "QUALCOMM PureVoice"},
    {"QDM2", "QDesign 2"},
    {"raw ", "8-bit offset binary"},
};

std::string wavName(ByteView fmt) {
  std::uint16_t tag = fmt.u16le(0);
  // An extensible chunk holds the real tag in the first two bytes of its sub-format. A shorter
  // chunk keeps 0xFFFE, which the table does not list.
  if (tag == kExtensibleTag && fmt.size() >= kExtensibleBytes) tag = fmt.u16le(kSubFormatAt);
  for (const Named& named : kWavTags) {
    if (named.tag == tag) return std::string(named.name) + " (format tag " + std::to_string(tag) + ")";
  }
  return {};
}

std::string aifcName(ByteView comm) {
  // The four-character type fills bytes 18 to 21; a plain AIFF COMM chunk ends before it.
  if (comm.size() < kCommAifcBytes) return {};
  const std::string type = comm.fourCC(kCompressionAt);
  for (const NamedType& named : kAifcTypes) {
    if (named.type == type) return std::string(named.name) + " (" + type + ")";
  }
  return {};
}

}  // namespace

std::string refusedEncodingName(ByteView file, SoundFormat format) {
  const bool wav = format == SoundFormat::wav;
  const ByteOrder order = wav ? ByteOrder::littleEndian : ByteOrder::bigEndian;
  const char* id = wav ? "fmt " : "COMM";
  std::string name;
  bool found = false;
  // The first chunk of its kind, which the readers fail on.
  walkChunks(file, kFileHeaderBytes, order, [&](const Chunk& chunk) {
    // The walk cannot be stopped from here, so found makes it pass over later chunks, even when
    // the first gave no name. The two bytes are what wavName reads unconditionally.
    if (found || chunk.id != id || chunk.data.size() < 2) return;
    found = true;
    name = wav ? wavName(chunk.data) : aifcName(chunk.data);
  });
  return name;
}

}  // namespace korvalt
