#include "engine/mapped_read_guard.h"

// The guards of this thread, the same on every system; posix/ and windows/
// hold what turns a failed page into a failed guard.

namespace korvalt::detail {

MappedReadGuard*& currentMappedReadGuard() {
  thread_local MappedReadGuard* current = nullptr;
  return current;
}

}  // namespace korvalt::detail
