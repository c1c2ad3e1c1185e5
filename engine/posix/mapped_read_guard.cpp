#include "engine/mapped_read_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

namespace korvalt {

namespace {

struct sigaction previousAction {};
std::uintptr_t pageSize = 4096;

// Puts a page of zeros where the file's page is gone, so the faulting read
// can go on; true when the address lies in a guarded mapping of this thread.
// Every guard from the innermost to the one whose mapping it is has read a
// zero that should have been data.
bool replaceMissingPage(std::uintptr_t address) {
  for (auto* guard = detail::currentMappedReadGuard(); guard != nullptr; guard = guard->previous) {
    if (address < guard->begin || address >= guard->end) continue;
    void* page = reinterpret_cast<void*>(address - address % pageSize);
    if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) return false;
    for (auto* reader = detail::currentMappedReadGuard(); reader != guard->previous; reader = reader->previous) {
      reader->failed = 1;
    }
    return true;
  }
  return false;
}

void onBusError(int number, siginfo_t* info, void* context) {
  if (replaceMissingPage(reinterpret_cast<std::uintptr_t>(info->si_addr))) return;
  // Not ours: hand the signal to whoever had it before, or let it end the
  // process as it would have without us.
  if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
    previousAction.sa_sigaction(number, info, context);
    return;
  }
  if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN &&
      previousAction.sa_handler != nullptr) {
    previousAction.sa_handler(number);
    return;
  }
  ::signal(number, SIG_DFL);
}

}  // namespace

namespace detail {

void installBusErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    ::sigaction(SIGBUS, &action, &previousAction);
  });
}

}  // namespace detail

}  // namespace korvalt
