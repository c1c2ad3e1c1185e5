#pragma once
// The catalog lookup behind tr() and countText(): the C library's gettext
// where it has one, the own catalog reader elsewhere.

#include <string>

namespace korvalt::detail {

void bindCatalogs(const char* domain, const std::string& localeDir);
// The translation of msgid in domain, or msgid itself.
const char* lookupText(const char* domain, const char* msgid);
// The plural form for n of msgid's translation, or msgid itself.
const char* lookupPlural(const char* domain, const char* msgid, unsigned long n);

}  // namespace korvalt::detail
