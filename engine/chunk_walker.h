#pragma once
// The one walk over the chunks of a RIFF or IFF container. Both carry a
// four-character id and a 32-bit size before each chunk's data and pad odd
// sizes to even; only the byte order of the size differs.

#include <cstdint>
#include <functional>
#include <string>

#include "byte_order.h"
#include "byte_view.h"

namespace korvalt {

// Bytes of a chunk's id and size field.
inline constexpr std::uint64_t kChunkHeaderBytes = 8;

// One chunk as the walk meets it.
struct Chunk {
  std::string id;                  // "????" when a byte of the id is 0x80 or above
  std::uint64_t dataOffset = 0;    // file offset of the chunk's data
  std::uint64_t declaredSize = 0;  // the size field
  ByteView data;                   // the declared data, cut at the end of the file
};

// Calls visit for each chunk from firstChunkOffset on, up to the end of the
// bytes: the container's own size is not trusted. A chunk whose header does
// not fit ends the walk. The declared size decides where the next chunk
// starts, plus the pad byte after an odd size; in 64 bits this cannot wrap,
// so a size near 2^32 simply ends the walk. What visit throws ends it too.
void walkChunks(ByteView file, std::uint64_t firstChunkOffset, ByteOrder order,
                const std::function<void(const Chunk&)>& visit);

}  // namespace korvalt
