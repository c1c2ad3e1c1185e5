#pragma once
// Large test files that cost no disk space: the bytes that matter are written
// at their offsets, everything else is a hole that reads as zeros.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvalt::test {

struct Piece {
  std::uint64_t offset;
  std::vector<std::uint8_t> bytes;
};

inline void writeSparseFile(const std::filesystem::path& path, std::uint64_t size, const std::vector<Piece>& pieces) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (const auto& piece : pieces) {
    ok = ok && ::pwrite(fd, piece.bytes.data(), piece.bytes.size(), static_cast<off_t>(piece.offset)) ==
                   static_cast<ssize_t>(piece.bytes.size());
  }
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace korvalt::test
