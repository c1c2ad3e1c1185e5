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

// Lists count chunks of this id and size, as far as there is room, and
// counts the others in notListed.
inline void listChunk(std::vector<ChunkEntry>& chunks, std::uint64_t& notListed, const std::string& id,
                      std::uint64_t size, std::uint64_t count) {
  const std::uint64_t room = chunks.size() < kMaxListedChunks ? kMaxListedChunks - chunks.size() : 0;
  const std::uint64_t listed = count < room ? count : room;
  chunks.insert(chunks.end(), static_cast<std::size_t>(listed), ChunkEntry{id, size});
  notListed += count - listed;
}

}  // namespace korvalt
