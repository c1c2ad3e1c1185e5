#pragma once
// The digit grouping of a Windows locale, taken as Unicode from the locale
// itself instead of from the C library, which gives it in the code page.

#include "platform/system.h"

namespace korvalt::platform {

// The grouping of the locale named ("fr-FR"; LOCALE_NAME_USER_DEFAULT for
// the user's own); none when the locale is unknown.
DigitGrouping digitGroupingOf(const wchar_t* locale);

}  // namespace korvalt::platform
