#pragma once
// A file opened for looking at: mapped, and read into a Sound by the
// converter's own readers, so that a view shows what a conversion reads.

#include <filesystem>
#include <memory>

#include "engine/mapped_file.h"
#include "engine/sound.h"

namespace korvalt {

struct ViewedSound {
  std::unique_ptr<MappedFile> mapped;
  Sound sound;
};

// Fails as a conversion of the file would: a ConversionError, or the
// system's error as std::filesystem::filesystem_error.
ViewedSound openViewedSound(const std::filesystem::path& path);

}  // namespace korvalt
