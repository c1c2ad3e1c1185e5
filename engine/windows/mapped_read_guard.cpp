#include "engine/mapped_read_guard.h"

#include <windows.h>

#include <mutex>

namespace korvalt {

namespace {

// A view whose pages cannot be read (the disk failed, the network share went)
// raises an in-page error; a read fault in a view that is mapped readable
// has no other cause either (Wine reports a file shortened by a program of
// the host so). A view cannot have single pages replaced, so the
// whole view gives way to zeroed memory at the same address; the read goes
// on over zeros and every guard from the innermost to the view's own fails.
// Should another thread take the address in between, the error is not
// handled and ends the process, as it would have without the guard.
LONG CALLBACK onInPageError(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  const bool pageFailed = record->ExceptionCode == EXCEPTION_IN_PAGE_ERROR ||
                          (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2 &&
                           record->ExceptionInformation[0] == 0);
  if (!pageFailed || record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  const auto address = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
  for (auto* guard = detail::currentMappedReadGuard(); guard != nullptr; guard = guard->previous) {
    if (address < guard->begin || address >= guard->end) continue;
    // Threads that read the same view fail together: one replaces it, the
    // others find it replaced and read on.
    static SRWLOCK replacing = SRWLOCK_INIT;
    ::AcquireSRWLockExclusive(&replacing);
    MEMORY_BASIC_INFORMATION region{};
    bool replaced = ::VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof region) != 0;
    if (replaced && region.Type != MEM_PRIVATE) {
      void* base = region.AllocationBase;
      const SIZE_T size = guard->end - reinterpret_cast<std::uintptr_t>(base);
      replaced = ::UnmapViewOfFile(base) != 0 &&
                 ::VirtualAlloc(base, size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) == base;
    }
    ::ReleaseSRWLockExclusive(&replacing);
    if (!replaced) break;
    for (auto* reader = detail::currentMappedReadGuard(); reader != guard->previous; reader = reader->previous) {
      reader->failed = 1;
    }
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

namespace detail {

void installBusErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] { ::AddVectoredExceptionHandler(1, onInPageError); });
}

}  // namespace detail

}  // namespace korvalt
