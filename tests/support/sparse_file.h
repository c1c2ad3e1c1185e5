#pragma once
// Large test files that cost no disk space: the bytes that matter are written
// at their offsets, everything else is a hole that reads as zeros.

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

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

#ifdef _WIN32
// Marked sparse first: without that, NTFS writes the zeros up to each piece.
// Where the mark is refused, the holes are written as zeros.
inline void writeSparseFile(const std::filesystem::path& path, std::uint64_t size, const std::vector<Piece>& pieces) {
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path.string());
  DWORD returned = 0;
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  bool ok = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) != 0 && ::SetEndOfFile(file) != 0;
  for (const auto& piece : pieces) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(piece.offset);
    at.OffsetHigh = static_cast<DWORD>(piece.offset >> 32);
    DWORD written = 0;
    ok = ok && ::WriteFile(file, piece.bytes.data(), static_cast<DWORD>(piece.bytes.size()), &written, &at) != 0 &&
         written == piece.bytes.size();
  }
  ::CloseHandle(file);
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}
#else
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
#endif

}  // namespace korvalt::test
