#pragma once
// Reading a mapped file ends with SIGBUS when the pages are gone: another
// program shortened the file, or the disk failed or was removed. While a
// guarded read runs, such a page of its mapping reads as zeros instead, and
// once the read is over the guard fails it with the system's I/O error for
// that file. The read itself returns or throws as usual, so it may hold any
// objects and run any code, a whole header parse included.

#include <csignal>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

#include "engine/mapped_file.h"

namespace korvalt {

namespace detail {

// One guarded read on this thread; guards nest, an inner one points to the
// one it interrupted and hands back to it when it ends.
struct MappedReadGuard {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  volatile std::sig_atomic_t failed = 0;
  MappedReadGuard* previous = nullptr;
};

MappedReadGuard*& currentMappedReadGuard();
void installBusErrorHandler();

class GuardScope {
 public:
  explicit GuardScope(const MappedFile& mapped) {
    installBusErrorHandler();
    const ByteView view = mapped.view();
    guard_.begin = reinterpret_cast<std::uintptr_t>(view.bytes(0, view.size()).data());
    guard_.end = guard_.begin + view.size();
    guard_.previous = currentMappedReadGuard();
    currentMappedReadGuard() = &guard_;
  }
  ~GuardScope() { currentMappedReadGuard() = guard_.previous; }
  GuardScope(const GuardScope&) = delete;
  GuardScope& operator=(const GuardScope&) = delete;

  bool failed() const { return guard_.failed != 0; }

 private:
  MappedReadGuard guard_;
};

[[noreturn]] inline void throwMappedReadError(const std::filesystem::path& path) {
  throw std::filesystem::filesystem_error("cannot read file", path, std::error_code(EIO, std::generic_category()));
}

}  // namespace detail

// Runs read(), which touches bytes of mapped, and returns what it returns.
template <typename Read>
auto guardedMappedRead(const MappedFile& mapped, Read&& read) -> std::invoke_result_t<Read&> {
  using Result = std::invoke_result_t<Read&>;
  std::exception_ptr error;
  if constexpr (std::is_void_v<Result>) {
    {
      detail::GuardScope scope(mapped);
      try {
        read();
      } catch (...) {
        error = std::current_exception();
      }
      if (scope.failed()) detail::throwMappedReadError(mapped.path());
    }
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<Result> result;
    {
      detail::GuardScope scope(mapped);
      try {
        result.emplace(read());
      } catch (...) {
        error = std::current_exception();
      }
      if (scope.failed()) detail::throwMappedReadError(mapped.path());
    }
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
}

}  // namespace korvalt
