#pragma once
// A new output file that appears at its place only when it is complete: it is
// written under a hidden name in the output's own folder and renamed over the
// output path at the end, so a failed or cancelled conversion leaves whatever
// stood there untouched and no partial file behind.

#include <cstdint>
#include <filesystem>
#include <span>

namespace korvalt {

class OutputFile {
 public:
  // A folder at output is refused (writeFailed), then the output's folder is
  // created with its missing parents (the system's error on failure), then
  // the hidden file with header as its contents (writeFailed on failure).
  OutputFile(const std::filesystem::path& output, std::span<const std::uint8_t> header);
  // Removes the hidden file unless commit() succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes all of bytes; the system's error (a full disk, a size limit) on failure.
  void append(std::span<const std::uint8_t> bytes);

  // Leaves room for length bytes after the file's end, to be filled with
  // writeAt before the commit; returns the offset of the room.
  std::uint64_t reserve(std::uint64_t length);

  // Writes all of bytes at offset within reserved room; the system's error on
  // failure. Several threads may write at once, each its own range.
  void writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const;

  // Tells that the bytes below end are written: the disk starts on every few
  // MiB as soon as they are, so that it works while the rest is converted.
  // Only a hint; the flush in commit() makes the data durable.
  void startWriteback(std::uint64_t end);

  // Bytes written or reserved so far, the header included.
  std::uint64_t size() const { return size_; }

  // Flushes the file to the disk, closes it and renames it over the output
  // path, replacing a file there. The system's error on failure.
  void commit();

 private:
  void writeAll(std::span<const std::uint8_t> bytes);
  void closeDescriptor();

  static constexpr std::uint64_t kWritebackBytes = 8 * 1024 * 1024;

  std::filesystem::path output_;
  std::filesystem::path hidden_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t writebackStarted_ = 0;  // the disk was asked for the bytes below
  bool committed_ = false;
};

}  // namespace korvalt
