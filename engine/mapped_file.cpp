#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace korvalt {

namespace {

[[noreturn]] void throwSystemError(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

std::uint64_t pageSize() {
  static const auto size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path) : path_(path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throwSystemError("cannot open file", path, errno);

  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    throwSystemError("cannot read file status", path, error);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throwSystemError("cannot map file", path, EISDIR);
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > 0) {
    void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
      const int error = errno;
      ::close(fd);
      throwSystemError("cannot map file", path, error);
    }
    // Only a hint: read-ahead grows, pages behind are dropped sooner.
    ::madvise(data, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
    data_ = static_cast<const std::uint8_t*>(data);
    size_ = size;
  }
  // The mapping keeps the file; the descriptor is no longer needed.
  ::close(fd);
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

}  // namespace korvalt
