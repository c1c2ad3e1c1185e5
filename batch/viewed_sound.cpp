/*
 * Detects the format from the path, then maps the file and reads it under a guard; the mapping
 * comes first because the reader works on its view.
 */
#include "batch/viewed_sound.h"

#include "engine/format_detection.h"
#include "engine/mapped_read_guard.h"
#include "engine/sound_reader.h"

namespace korvalt {

ViewedSound openViewedSound(const std::filesystem::path& path) {
  const SoundFormat format = detectFormat(path);
  ViewedSound viewed;
  viewed.mapped = std::make_unique<MappedFile>(path);
  viewed.sound =
      guardedMappedRead(*viewed.mapped, [&] { return readSound(viewed.mapped->view(), format, ExtraFormats::read); });
  return viewed;
}

}  // namespace korvalt
