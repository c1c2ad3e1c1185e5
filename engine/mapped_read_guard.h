#pragma once
// Reading a mapped file ends with SIGBUS when the pages are gone: another
// program shortened the file, or the disk failed or was removed. While a
// guarded read runs, that signal ends the read with the system's I/O error
// instead of ending the process.

#include <csetjmp>
#include <filesystem>
#include <system_error>

namespace korvalt {

namespace detail {
// The jump target of the guarded read running on this thread, if any.
sigjmp_buf*& mappedReadTarget();
void installBusErrorHandler();
}  // namespace detail

// Runs read(), which touches bytes of the mapping of path. read is left by
// siglongjmp when the mapping fails it, so it must hold no object with a
// destructor of its own: plain loops over spans only.
template <typename Read>
void guardedMappedRead(const std::filesystem::path& path, Read&& read) {
  detail::installBusErrorHandler();
  sigjmp_buf target;
  if (sigsetjmp(target, 1) != 0) {
    detail::mappedReadTarget() = nullptr;
    throw std::filesystem::filesystem_error("cannot read file", path, std::error_code(EIO, std::system_category()));
  }
  detail::mappedReadTarget() = &target;
  try {
    read();
  } catch (...) {
    detail::mappedReadTarget() = nullptr;
    throw;
  }
  detail::mappedReadTarget() = nullptr;
}

}  // namespace korvalt
