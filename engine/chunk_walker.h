#pragma once
// The one walk over the chunks of a RIFF or IFF container. Both carry a
// four-character id and a 32-bit size before each chunk's data and pad odd
// sizes to even; only the byte order of the size differs.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/byte_order.h"
#include "engine/byte_view.h"

namespace korvalt {

// Bytes of a chunk's id and size field.
inline constexpr std::uint64_t kChunkHeaderBytes = 8;

// One chunk as the walk meets it, or a run of empty ones: eight zero bytes
// are a chunk of id 0000 and size 0, so zeros are walked 8 bytes at a time.
struct Chunk {
  std::string id;                  // "????" when a byte of the id is 0x80 or above
  std::uint64_t dataOffset = 0;    // file offset of the chunk's data
  std::uint64_t declaredSize = 0;  // the size field
  ByteView data;                   // the declared data, cut at the end of the file
  // Above 1 only for empty chunks: this many of them in a row, the first
  // one's data at dataOffset, each 8 bytes after the one before.
  std::uint64_t count = 1;
};

// Calls visit for each chunk from firstChunkOffset on, up to the end of the
// bytes: the container's own size is not trusted. A chunk whose header does
// not fit ends the walk. The declared size decides where the next chunk
// starts, plus the pad byte after an odd size; in 64 bits this cannot wrap,
// so a size near 2^32 simply ends the walk. What visit throws ends it too.
// Empty chunks in a row come as one run, found without a call for each.
void walkChunks(ByteView file, std::uint64_t firstChunkOffset, ByteOrder order,
                const std::function<void(const Chunk&)>& visit);

// The size a chunk takes, given its id and size field: RF64 files keep sizes
// past 4 GiB in their ds64 chunk and set the field to 0xFFFFFFFF.
using ChunkSize = std::function<std::uint64_t(const std::string& id, std::uint64_t sizeField)>;

// The same, each chunk's size as sizeOf gives it.
void walkChunks(ByteView file, std::uint64_t firstChunkOffset, ByteOrder order,
                const std::function<void(const Chunk&)>& visit, const ChunkSize& sizeOf);

}  // namespace korvalt
