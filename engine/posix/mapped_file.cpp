#include "engine/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "engine/conversion_error.h"
#include "engine/mapped_read_guard.h"

namespace korvalt {

namespace {

[[noreturn]] void throwSystemError(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

std::uint64_t pageSize() {
  static const auto size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

// A FIFO, a socket or a device, found before opening or after it.
void refuseUnlessRegular(const std::filesystem::path& path, mode_t mode) {
  if (S_ISDIR(mode)) throwSystemError("cannot map file", path, EISDIR);
  if (!S_ISREG(mode)) throw ConversionError(ConversionError::Code::notRegularFile);
}

}  // namespace

SourceFile openSourceFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throwSystemError("cannot open file", path, errno);
  refuseUnlessRegular(path, st.st_mode);
  SourceFile file;
  do {
    file.fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  } while (!file.fd && errno == EINTR);
  if (!file.fd) throwSystemError("cannot open file", path, errno);
  if (::fstat(file.fd.get(), &st) != 0) throwSystemError("cannot read file status", path, errno);
  refuseUnlessRegular(path, st.st_mode);
  file.size = static_cast<std::uint64_t>(st.st_size);
  return file;
}

std::size_t readFileStart(const SourceFile& file, const std::filesystem::path& path, std::uint8_t* buffer,
                          std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(file.fd.get(), buffer + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::filesystem::filesystem_error("read", path, std::error_code(errno, std::generic_category()));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

MappedFile::MappedFile(const std::filesystem::path& path) : path_(path) {
  // The mapping keeps the file; the descriptor stays to find its holes.
  SourceFile file = openSourceFile(path);
  if (file.size > 0) {
    void* data = ::mmap(nullptr, static_cast<std::size_t>(file.size), PROT_READ, MAP_PRIVATE, file.fd.get(), 0);
    if (data == MAP_FAILED) throwSystemError("cannot map file", path, errno);
    // Only a hint: read-ahead grows, pages behind are dropped sooner.
    ::madvise(data, static_cast<std::size_t>(file.size), MADV_SEQUENTIAL);
    data_ = static_cast<const std::uint8_t*>(data);
    size_ = file.size;
    file_ = FileDescriptor(file.fd.release());
  }
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_));
}

void MappedFile::releaseBefore(std::uint64_t offset) {
  if (data_ == nullptr) return;
  if (offset > size_) offset = size_;
  const std::uint64_t end = offset - offset % pageSize();
  if (end <= released_) return;
  // The mapping is read-only and never written, so dropping its pages loses
  // nothing; failure is harmless and only costs memory.
  ::madvise(const_cast<std::uint8_t*>(data_) + released_, static_cast<std::size_t>(end - released_), MADV_DONTNEED);
  released_ = end;
}

void MappedFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  std::size_t got = 0;
  while (got < into.size()) {
    const ssize_t n = ::pread(file_.get(), into.data() + got, into.size() - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::filesystem::filesystem_error("cannot read file", path_,
                                              std::error_code(errno, std::generic_category()));
    }
    // Shortened since it was mapped: as a lost page of the mapping reads.
    if (n == 0) detail::throwMappedReadError(path_);
    got += static_cast<std::size_t>(n);
  }
}

const std::uint8_t* MappedFile::holeEnd(const std::uint8_t* at, const std::uint8_t* end) const {
  const auto offset = static_cast<off_t>(at - data_);
  const off_t data = ::lseek(file_.get(), offset, SEEK_DATA);
  if (data >= 0) return data_ + std::min<std::uint64_t>(static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(end - data_));
  // No data after offset: a hole up to the end, unless the file was cut
  // shorter than the mapping, which the read guard reports when read.
  if (errno != ENXIO) return at;
  const off_t fileEnd = ::lseek(file_.get(), 0, SEEK_END);
  return fileEnd >= 0 && static_cast<std::uint64_t>(fileEnd) >= size_ ? end : at;
}

void MappedFile::release(const std::uint8_t* begin, const std::uint8_t* end) const {
  const std::uint64_t page = pageSize();
  const std::uint64_t from = (static_cast<std::uint64_t>(begin - data_) + page - 1) / page * page;
  const std::uint64_t to = static_cast<std::uint64_t>(end - data_) / page * page;
  if (to <= from) return;
  ::madvise(const_cast<std::uint8_t*>(data_) + from, static_cast<std::size_t>(to - from), MADV_DONTNEED);
}

}  // namespace korvalt
