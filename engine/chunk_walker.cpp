#include "engine/chunk_walker.h"

#include <algorithm>

namespace korvalt {

void walkChunks(ByteView file, std::uint64_t firstChunkOffset, ByteOrder order,
                const std::function<void(const Chunk&)>& visit) {
  walkChunks(file, firstChunkOffset, order, visit, {});
}

void walkChunks(ByteView file, std::uint64_t firstChunkOffset, ByteOrder order,
                const std::function<void(const Chunk&)>& visit, const ChunkSize& sizeOf) {
  const std::uint64_t fileSize = file.size();
  std::uint64_t headerOffset = firstChunkOffset;
  while (headerOffset + kChunkHeaderBytes <= fileSize) {
    if (file.u32(headerOffset, order) == 0 && file.u32(headerOffset + 4, order) == 0) {
      // Every whole header inside the zeros is an empty chunk; the next
      // header holds the first byte that is not zero, or does not fit.
      const std::uint64_t count = file.zeroRun(headerOffset) / kChunkHeaderBytes;
      visit(Chunk{std::string(4, '\0'), headerOffset + kChunkHeaderBytes, 0, file.sub(headerOffset + kChunkHeaderBytes, 0), count});
      headerOffset += count * kChunkHeaderBytes;
      continue;
    }
    Chunk chunk;
    chunk.id = file.fourCC(headerOffset);
    chunk.declaredSize = file.u32(headerOffset + 4, order);
    if (sizeOf) chunk.declaredSize = sizeOf(chunk.id, chunk.declaredSize);
    chunk.dataOffset = headerOffset + kChunkHeaderBytes;
    chunk.data = file.sub(chunk.dataOffset, std::min(chunk.declaredSize, fileSize - chunk.dataOffset));
    visit(chunk);
    // A 64-bit size past the file ends the walk before it could wrap.
    if (chunk.declaredSize >= fileSize) break;
    headerOffset = chunk.dataOffset + chunk.declaredSize + (chunk.declaredSize & 1);
  }
}

}  // namespace korvalt
