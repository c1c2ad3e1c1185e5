#pragma once
// Every user-visible text goes through gettext with its English text as the
// key and the fallback. Domain "korvalt" holds the program's texts, domain
// "novelo" those of the update window.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvalt {

inline constexpr const char* kMainDomain = "korvalt";
inline constexpr const char* kNoveloDomain = "novelo";

// Marks a text for extraction where it is looked up later (tables of keys).
constexpr const char* N_(const char* msgid) { return msgid; }

// Binds both domains to the catalogs below localeDir (…/share/locale) as UTF-8.
void bindTextDomains(const std::string& localeDir);

// The folder of the compiled catalogs: KORVALT_LOCALEDIR when set, else the
// build tree's catalogs when they exist, else <prefix>/share/locale next to
// the running executable.
std::string defaultLocaleDir();

// Looks up msgid in the main table.
std::string tr(const char* msgid);
// Looks up msgid in the update window's table.
std::string trNovelo(const char* msgid);

// Fills each "%@" of format, in order, with the next argument as plain text.
// Arguments are never scanned for placeholders themselves.
std::string formatText(std::string_view format, const std::vector<std::string>& args);

// A "%ld" text: chosen by count from the catalog's plural forms (the English
// key serves for every count), with the count in the user's locale.
std::string countText(const char* msgid, std::int64_t count, const char* domain = kMainDomain);

// The count as the locale-aware "%ld" formatting prints it.
std::string localeNumber(std::int64_t count);

// Shortest decimal form that reads back as the same double; whole values end
// in ".0", infinity is "inf", not-a-number "nan".
std::string doubleText(double value);

}  // namespace korvalt
