#pragma once
// Reads a downloaded version file and compares it with the installed version.

#include <optional>
#include <string>
#include <string_view>

#include "update/core/novelo_ergebnis.h"

namespace korvalt {

// text: the downloaded text, or nothing when the download failed.
// notesLayout: 0 one block per version, 1 one bullet list, other values no
// notes. platform: empty for the Mac keys, "PC" for the PC keys.
// Safe to call on any thread; only the codec writes to standard output.
NoveloErgebnis parseVersionFile(const std::optional<std::u16string>& text, std::u16string_view appName,
                                std::u16string_view appVersion, int notesLayout, std::u16string_view platform);

}  // namespace korvalt
