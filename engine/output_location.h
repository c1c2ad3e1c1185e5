#pragma once
// Where a conversion writes its output.

#include <filesystem>
#include <string>

#include "engine/conversion_types.h"
#include "engine/file_identity.h"
#include "engine/output_file.h"
#include "engine/sound_format.h"

namespace korvalt {

// The user's choices about where the outputs of a batch go (what they carry
// is ConversionOptions). A plain aggregate:
// new choices are added as fields whose default keeps today's behaviour.
struct OutputChoices {
  bool useSubfolder = false;  // into the "AIFF"/"WAV" subfolder beside the source
  bool overwrite = false;     // replace an existing output instead of taking a numbered name
  bool skipExisting = false;  // leave a file whose output name is taken unconverted (not with overwrite)
  // The folder that takes the output (and its subfolder) instead of the
  // source's own folder; empty for the source's folder.
  std::filesystem::path outputFolder{};
};

// The output file: next to the source (or in the output folder) or in the
// subfolder of format ("AIFF", "WAV") there, named after the source with
// format's extension; with overwrite off the first free name of base.ext,
// base (1).ext, …. The source itself (by file identity, or by its spelling
// when that cannot be found out) and every file isProtected names are never
// the output: they count as taken, overwrite or not. Creates nothing and
// never fails.
std::filesystem::path outputLocation(const std::filesystem::path& source, SoundFormat format,
                                     const OutputChoices& choices, const ProtectedFileCheck& isProtected = {});

// outputLocation as a target to publish at: with overwrite off an entry that
// appears at the chosen name before the output is complete stays, and the
// output takes the next free name after it; with skipExisting the output is
// dropped instead (OutputExists).
OutputTarget outputTarget(const std::filesystem::path& source, SoundFormat format, const OutputChoices& choices,
                          const ProtectedFileCheck& isProtected = {});

// The base of the source's output names: its file name without its last dot
// and what follows; a leading dot alone is part of the name.
std::string outputBaseName(const std::filesystem::path& source);

// Lexically normalized absolute path, so two spellings of one place compare
// equal as text.
std::filesystem::path standardizedPath(const std::filesystem::path& path);

// True when any entry (file, folder, link, even a dangling one) is at path;
// false when that cannot be found out.
bool entryExists(const std::filesystem::path& path);

}  // namespace korvalt
