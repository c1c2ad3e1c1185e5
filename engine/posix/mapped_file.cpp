#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "conversion_error.h"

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
  // The mapping keeps the file; the descriptor goes at the end of this scope.
  const SourceFile file = openSourceFile(path);
  if (file.size > 0) {
    void* data = ::mmap(nullptr, static_cast<std::size_t>(file.size), PROT_READ, MAP_PRIVATE, file.fd.get(), 0);
    if (data == MAP_FAILED) throwSystemError("cannot map file", path, errno);
    // Only a hint: read-ahead grows, pages behind are dropped sooner.
    ::madvise(data, static_cast<std::size_t>(file.size), MADV_SEQUENTIAL);
    data_ = static_cast<const std::uint8_t*>(data);
    size_ = file.size;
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

}  // namespace korvalt
