#include "engine/mapped_file.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "engine/conversion_error.h"
#include "engine/mapped_read_guard.h"
#include "platform/system.h"
#include "platform/windows/windows_error.h"

namespace korvalt {

namespace {

HANDLE handleOf(const FileDescriptor& fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd.get())); }

}  // namespace

// Others may go on reading, writing, renaming or deleting the file while it
// is open, as on POSIX systems.
SourceFile openSourceFile(const std::filesystem::path& path) {
  // Opened by its plain name, "CON.wav" would be the console.
  if (platform::reservedName(path.filename())) throw ConversionError(ConversionError::Code::reservedName);
  HANDLE handle = ::CreateFileW(platform::systemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) platform::throwLastWindowsError("cannot open file", path);
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    platform::throwFileError("cannot open file", path, std::error_code(EMFILE, std::generic_category()));
  }
  SourceFile file;
  file.fd = FileDescriptor(fd);
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) platform::throwLastWindowsError("cannot read file status", path);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    platform::throwFileError("cannot map file", path, std::error_code(EISDIR, std::generic_category()));
  }
  // A console, a pipe, a printer port: no file to map.
  if (::GetFileType(handle) != FILE_TYPE_DISK) throw ConversionError(ConversionError::Code::notRegularFile);
  file.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return file;
}

std::size_t readFileStart(const SourceFile& file, const std::filesystem::path& path, std::uint8_t* buffer,
                          std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    DWORD read = 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(got);
    if (::ReadFile(handleOf(file.fd), buffer + got, static_cast<DWORD>(size - got), &read, &at) == 0) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      platform::throwLastWindowsError("read", path);
    }
    if (read == 0) break;
    got += read;
  }
  return got;
}

MappedFile::MappedFile(const std::filesystem::path& path) : path_(path) {
  // The view keeps the file; the mapping's handle goes at the end of this
  // scope, the file's stays for readAt.
  SourceFile file = openSourceFile(path);
  if (file.size == 0) return;
  HANDLE mapping = ::CreateFileMappingW(handleOf(file.fd), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) platform::throwLastWindowsError("cannot map file", path);
  const void* data = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(file.size));
  const std::error_code error = data == nullptr ? platform::lastWindowsError() : std::error_code();
  ::CloseHandle(mapping);
  if (data == nullptr) platform::throwFileError("cannot map file", path, error);
  data_ = static_cast<const std::uint8_t*>(data);
  size_ = file.size;
  file_ = std::move(file.fd);
}

MappedFile::~MappedFile() {
  if (data_ == nullptr) return;
  // The read guard puts zeroed memory in place of a view whose pages failed.
  if (::UnmapViewOfFile(data_) == 0) ::VirtualFree(const_cast<std::uint8_t*>(data_), 0, MEM_RELEASE);
}

void MappedFile::releaseBefore(std::uint64_t offset) {
  if (data_ == nullptr) return;
  static const std::uint64_t pageSize = [] {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return static_cast<std::uint64_t>(info.dwPageSize);
  }();
  if (offset > size_) offset = size_;
  const std::uint64_t end = offset - offset % pageSize;
  if (end <= released_) return;
  // Unlocking pages that are not locked takes them out of the working set;
  // the view is read-only, so nothing is lost. Failure only costs memory.
  ::VirtualUnlock(const_cast<std::uint8_t*>(data_) + released_, static_cast<SIZE_T>(end - released_));
  released_ = end;
}

void MappedFile::readAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  std::size_t got = 0;
  while (got < into.size()) {
    const std::uint64_t position = offset + got;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const auto want = static_cast<DWORD>(std::min<std::size_t>(into.size() - got, std::size_t{1} << 30));
    DWORD read = 0;
    if (::ReadFile(handleOf(file_), into.data() + got, want, &read, &at) == 0) {
      if (::GetLastError() != ERROR_HANDLE_EOF) platform::throwLastWindowsError("cannot read file", path_);
      read = 0;
    }
    // Shortened since it was mapped: as a lost page of the mapping reads.
    if (read == 0) detail::throwMappedReadError(path_);
    got += read;
  }
}

// Holes are not looked for here: a run of zeros is read.
const std::uint8_t* MappedFile::holeEnd(const std::uint8_t* at, const std::uint8_t*) const { return at; }

void MappedFile::release(const std::uint8_t* begin, const std::uint8_t* end) const {
  static const std::uint64_t page = [] {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return static_cast<std::uint64_t>(info.dwPageSize);
  }();
  const std::uint64_t from = (static_cast<std::uint64_t>(begin - data_) + page - 1) / page * page;
  const std::uint64_t to = static_cast<std::uint64_t>(end - data_) / page * page;
  if (to <= from) return;
  ::VirtualUnlock(const_cast<std::uint8_t*>(data_) + from, static_cast<SIZE_T>(to - from));
}

}  // namespace korvalt
