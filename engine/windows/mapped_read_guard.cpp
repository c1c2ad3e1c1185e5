#include "mapped_read_guard.h"

#include <windows.h>

#include <mutex>

namespace korvalt {

namespace {

// A view whose pages cannot be read (the disk failed, the network share went)
// raises an in-page error. A view cannot have single pages replaced, so the
// whole view gives way to zeroed memory at the same address; the read goes
// on over zeros and every guard from the innermost to the view's own fails.
// Should another thread take the address in between, the error is not
// handled and ends the process, as it would have without the guard.
LONG CALLBACK onInPageError(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  if (record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR || record->NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const auto address = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
  for (auto* guard = detail::currentMappedReadGuard(); guard != nullptr; guard = guard->previous) {
    if (address < guard->begin || address >= guard->end) continue;
    MEMORY_BASIC_INFORMATION region{};
    if (::VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof region) == 0) break;
    void* base = region.AllocationBase;
    if (::UnmapViewOfFile(base) == 0) break;
    const SIZE_T size = guard->end - reinterpret_cast<std::uintptr_t>(base);
    if (::VirtualAlloc(base, size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) != base) break;
    for (auto* reader = detail::currentMappedReadGuard(); reader != guard->previous; reader = reader->previous) {
      reader->failed = 1;
    }
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

namespace detail {

MappedReadGuard*& currentMappedReadGuard() {
  thread_local MappedReadGuard* current = nullptr;
  return current;
}

void installBusErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] { ::AddVectoredExceptionHandler(1, onInPageError); });
}

}  // namespace detail

}  // namespace korvalt
