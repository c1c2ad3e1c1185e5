/*
 * Finds the running program through the kernel's /proc/self/exe link; empty on failure.
 */
#include "platform/system.h"

namespace korvalt::platform {

std::filesystem::path executablePath() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

}  // namespace korvalt::platform
