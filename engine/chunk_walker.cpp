#include "chunk_walker.h"

#include <algorithm>

namespace korvalt {

void walkChunks(ByteView file, std::uint64_t firstChunkOffset, ByteOrder order,
                const std::function<void(const Chunk&)>& visit) {
  const std::uint64_t fileSize = file.size();
  std::uint64_t headerOffset = firstChunkOffset;
  while (headerOffset + kChunkHeaderBytes <= fileSize) {
    Chunk chunk;
    chunk.id = file.fourCC(headerOffset);
    chunk.declaredSize = file.u32(headerOffset + 4, order);
    chunk.dataOffset = headerOffset + kChunkHeaderBytes;
    chunk.data = file.sub(chunk.dataOffset, std::min(chunk.declaredSize, fileSize - chunk.dataOffset));
    visit(chunk);
    headerOffset = chunk.dataOffset + chunk.declaredSize + (chunk.declaredSize & 1);
  }
}

}  // namespace korvalt
