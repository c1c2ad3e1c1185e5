#include "platform/windows/locale_numbers.h"

#include <windows.h>

#include <climits>
#include <clocale>
#include <string_view>

#include "platform/windows/wide_text.h"

namespace korvalt::platform {

DigitGrouping digitGroupingOf(const wchar_t* locale) {
  wchar_t separator[16] = {};
  wchar_t groups[32] = {};
  if (::GetLocaleInfoEx(locale, LOCALE_STHOUSAND, separator, 16) == 0 ||
      ::GetLocaleInfoEx(locale, LOCALE_SGROUPING, groups, 32) == 0) {
    return {};
  }
  // "3;0" is groups of three all along, "3;2;0" three and then twos, "3" a
  // single group of three; the C library's form repeats the last size unless
  // CHAR_MAX ends it.
  DigitGrouping grouping{utf8Text(separator), {}};
  int size = 0;
  for (const wchar_t c : std::wstring_view(groups)) {
    if (c >= L'0' && c <= L'9') {
      size = size * 10 + (c - L'0');
      continue;
    }
    if (c != L';') break;
    grouping.grouping.push_back(static_cast<char>(size));
    size = 0;
  }
  // A closing 0 leaves the size before it repeating; any other last size is
  // a last group.
  if (size != 0 || grouping.grouping.empty()) {
    grouping.grouping.push_back(static_cast<char>(size));
    grouping.grouping.push_back(CHAR_MAX);
  }
  return grouping;
}

// Where the C library's locale groups no digits (the C locale, before
// setlocale), none either; else the user's locale's groups, as Unicode.
DigitGrouping digitGrouping() {
  const lconv* conv = std::localeconv();
  if (conv->thousands_sep == nullptr || *conv->thousands_sep == '\0') return {};
  return digitGroupingOf(LOCALE_NAME_USER_DEFAULT);
}

}  // namespace korvalt::platform
