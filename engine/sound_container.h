#pragma once
// A Sound laid out as the WAV or AIFF file Korvalt writes for it, apart from
// its samples: for writing that file around samples from any source, and for
// keeping its chunks in a FLAC file's foreign blocks.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/byte_order.h"
#include "engine/byte_writer.h"
#include "engine/conversion_options.h"
#include "engine/sound.h"
#include "engine/sound_format.h"

namespace korvalt {

struct ContainerPlan {
  SoundFormat format = SoundFormat::wav;  // wav or aiff
  std::int64_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint64_t frames = 0;
  std::int64_t bits = 0;            // significant bits of each sample
  std::int64_t containerBytes = 0;  // bytes each sample takes
  ByteOrder byteOrder = ByteOrder::littleEndian;
  bool unsignedBytes = false;  // 8-bit WAV samples
  std::uint64_t dataSize = 0;  // bytes of sample data, without a pad byte
  Bytes header;                // the file up to its sample data
  Bytes trailing;              // the chunks after the sample data and its pad byte
  std::string summary;
  std::vector<std::string> warnings;  // what the format cannot hold, as the fit gives it
};

// The file of format (wav or aiff) that holds the sound's frames, its
// metadata fitted by fitToWav or fitToAiff. Fails with tooLarge where the
// format's sizes cannot hold it.
ContainerPlan planContainer(const Sound& sound, SoundFormat format, const ConversionOptions& options);

// The plan's chunks as foreign blocks: the 12-byte file header, then each
// chunk whole, the sample data's chunk by its header alone (SSND with its
// offset and block size), in file order.
std::vector<Bytes> foreignBlocks(const ContainerPlan& plan);

}  // namespace korvalt
