#include <mach-o/dyld.h>

#include <cstdint>

#include "platform/system.h"

namespace korvalt::platform {

std::filesystem::path executablePath() {
  std::uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string buffer(size, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  // The path may go through links (an app bundle in /Applications linked from
  // elsewhere); the catalogs lie beside the real file.
  std::error_code ec;
  auto path = std::filesystem::canonical(buffer, ec);
  return ec ? std::filesystem::path(buffer) : path;
}

}  // namespace korvalt::platform
