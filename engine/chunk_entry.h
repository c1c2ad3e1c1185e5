#pragma once
// The chunks of a file as a reader walked them, for describing the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalt {

// At most this many chunks are listed per file; a file of endless tiny chunks
// must not grow the list without bound.
inline constexpr std::size_t kMaxListedChunks = 256;

struct ChunkEntry {
  std::string id;          // four characters, "????" when not printable ASCII
  std::uint64_t size = 0;  // as declared, which may reach past the file's end
  bool operator==(const ChunkEntry&) const = default;
};

inline void listChunk(std::vector<ChunkEntry>& chunks, const std::string& id, std::uint64_t size) {
  if (chunks.size() < kMaxListedChunks) chunks.push_back({id, size});
}

}  // namespace korvalt
