/*
 * Tracks the end of the output while it is written and passes a finished one on to be placed.
 * size_ is also where the next append goes, so reserved room pushes later appends behind it.
 */
#include "engine/output_file.h"

#include <stdexcept>

// What the output file does the same way on every system; the rest is in
// posix/ and windows/.

namespace korvalt {

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      hidden_(std::move(other.hidden_)),
      fd_(std::move(other.fd_)),
      size_(other.size_),
      writebackStarted_(other.writebackStarted_),
      committed_(other.committed_),
      flushed_(other.flushed_) {
  other.hidden_.clear();
  // Keeps the old object's destructor from removing the file that now belongs here.
  other.committed_ = true;
}

void OutputFile::append(std::span<const std::uint8_t> bytes) {
  writeAll(bytes);
  startWriteback(size_);
}

std::uint64_t OutputFile::reserve(std::uint64_t length) {
  const std::uint64_t offset = size_;
  size_ += length;
  return offset;
}

void OutputFile::writeAll(std::span<const std::uint8_t> bytes) {
  writeAt(size_, bytes);
  // Moved only after writeAt returns, so a write that throws leaves the end where it was.
  size_ += bytes.size();
  flushed_ = false;
}

void PendingOutput::flush() {
  if (!file) throw std::logic_error("no output to flush");
  file->flush();
}

std::filesystem::path PendingOutput::publish() {
  if (!file) throw std::logic_error("no output to publish");
  // Emptied before placing, so a second publish() throws even if place() failed.
  const std::unique_ptr<OutputFile> output = std::move(file);
  return output->place();
}

}  // namespace korvalt
