#include "output_folder.h"

#include <cerrno>
#include <system_error>

#include "conversion_error.h"
#include "system.h"

namespace korvalt {

void createOutputFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec) return;
  std::filesystem::path part;
  for (const auto& piece : folder) {
    part /= piece;
    std::error_code statusError;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(part, statusError)) &&
        !std::filesystem::exists(std::filesystem::status(part, statusError))) {
      throw WriteError("cannot create folder", part, std::error_code(ENOENT, std::generic_category()));
    }
  }
  throw WriteError("cannot create folder", folder, platform::portableError(ec));
}

}  // namespace korvalt
