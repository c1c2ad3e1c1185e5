#pragma once
// The window's choice of output format, in the File menu: the other one of
// WAV and AIFF (the default), or FLAC. Stored at once under one key.

#include <array>

#include "text/catalog.h"

namespace korvalt {

enum class OutputFormatChoice { wavAiff, flac };

struct OutputFormatRow {
  OutputFormatChoice choice;
  const char* value;  // as stored under kOutputFormatKey
  const char* text;   // the menu item's text, a catalog key
};

inline constexpr const char* kOutputFormatKey = "OutputFormat";

inline constexpr std::array<OutputFormatRow, 2> kOutputFormatRows{{
    {OutputFormatChoice::wavAiff, "WAV/AIFF", N_("Between &WAV and AIFF")},
    {OutputFormatChoice::flac, "FLAC", N_("To &FLAC")},
}};

// The File menu's submenu that holds the rows.
inline constexpr const char* kOutputFormatMenuText = N_("Output &Format");

}  // namespace korvalt
