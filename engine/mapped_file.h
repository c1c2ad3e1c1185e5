#pragma once
// A source file mapped read-only into memory, released when the object goes.

#include <cstdint>
#include <filesystem>
#include <span>

#include "engine/byte_view.h"
#include "engine/file_descriptor.h"

namespace korvalt {

// A source opened for reading. Only a regular file (after following links)
// is opened: anything else is refused before it is opened, as opening a
// FIFO or a device can block for ever or act on the device; a folder gives
// the system's EISDIR. The open does not block either way, and a type that
// changed in between is refused after it. Throws
// std::filesystem::filesystem_error with the system's error, or
// ConversionError::Code::notRegularFile.
struct SourceFile {
  FileDescriptor fd;
  std::uint64_t size = 0;
};
SourceFile openSourceFile(const std::filesystem::path& path);

// Reads up to size bytes from the start of file into buffer and returns how
// many there were. Throws std::filesystem::filesystem_error with the
// system's error.
std::size_t readFileStart(const SourceFile& file, const std::filesystem::path& path, std::uint8_t* buffer,
                          std::size_t size);

// Final, so that one held through a pointer is deleted as what it is.
class MappedFile final : private MappedPages {
 public:
  // Maps the whole file; an empty file gives an empty view. Throws
  // std::filesystem::filesystem_error with the system's error.
  explicit MappedFile(const std::filesystem::path& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  ByteView view() const { return ByteView(data_, size_, this); }
  const std::filesystem::path& path() const { return path_; }

  // Gives back the resident pages that lie wholly before offset, so that a
  // file read once from front to back keeps only a window in memory. The
  // bytes stay readable: a later read brings them in again from the file.
  void releaseBefore(std::uint64_t offset);

  // Reads into.size() bytes from offset through the file, not the mapping,
  // so that no page of the mapping is touched; safe from several threads at
  // once. A file that now ends before them fails as a read of lost mapped
  // pages does, with EIO. Throws std::filesystem::filesystem_error.
  void readAt(std::uint64_t offset, std::span<std::uint8_t> into) const;

 private:
  const std::uint8_t* holeEnd(const std::uint8_t* at, const std::uint8_t* end) const override;
  void release(const std::uint8_t* begin, const std::uint8_t* end) const override;

  std::filesystem::path path_;
  FileDescriptor file_;  // kept where the system can tell the holes
  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t released_ = 0;  // pages below this offset were given back
};

}  // namespace korvalt
