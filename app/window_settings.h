#pragma once
// The window's settings, one row each: the key it is stored under, its
// default, its check box's text and the choice it sets for a batch.

#include <array>
#include <cstddef>

#include "engine/conversion_options.h"
#include "engine/output_location.h"
#include "text/catalog.h"

namespace korvalt {

// What the window's settings choose for the next batch.
struct WindowChoices {
  OutputChoices output;
  ConversionOptions conversion;
};

// The window's check boxes, in the order they are shown.
enum class WindowSetting : std::size_t { subfolder, overwrite, keepText, extraFormats };

struct CheckboxSetting {
  WindowSetting setting;
  const char* key;   // the QSettings key; settings stored by earlier versions load by it
  bool byDefault;    // when nothing is stored
  const char* text;  // the check box's text, a catalog key
  void (*choose)(WindowChoices& choices, bool checked);
};

inline constexpr std::array<CheckboxSetting, 4> kCheckboxSettings{{
    {WindowSetting::subfolder, "UseAIFFSubfolder", false, N_("&Save converted files in a subfolder (AIFF or WAV)"),
     [](WindowChoices& choices, bool checked) { choices.output.useSubfolder = checked; }},
    {WindowSetting::overwrite, "OverwriteExisting", false, N_("&Overwrite existing files"),
     [](WindowChoices& choices, bool checked) { choices.output.overwrite = checked; }},
    {WindowSetting::keepText, "KeepNamesAndText", false, N_("&Keep marker names and text"),
     [](WindowChoices& choices, bool checked) {
       choices.conversion.namesAndText = checked ? NamesAndText::kept : NamesAndText::dropped;
     }},
    {WindowSetting::extraFormats, "ConvertFloatAndRF64", false, N_("&Also convert floating-point and RF64 files"),
     [](WindowChoices& choices, bool checked) {
       choices.conversion.extraFormats = checked ? ExtraFormats::read : ExtraFormats::refused;
     }},
}};

// Each row sits at its setting's place, so a setting finds its row and its
// check box by number.
constexpr bool rowsInSettingOrder() {
  for (std::size_t i = 0; i < kCheckboxSettings.size(); ++i) {
    if (static_cast<std::size_t>(kCheckboxSettings[i].setting) != i) return false;
  }
  return true;
}
static_assert(rowsInSettingOrder());

}  // namespace korvalt
