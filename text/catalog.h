#pragma once
// Every user-visible text goes through gettext with its English text as the
// key and the fallback. Domain "korvalt" holds the program's texts, domain
// "novelo" those of the update window.

#include <cstdint>
#include <string>

namespace korvalt {

inline constexpr const char* kMainDomain = "korvalt";
// The update window's table "novelo", under the catalog name of the build.
inline constexpr const char* kNoveloDomain = KORVALT_UPDATE_TEXT_DOMAIN;

// Mark a text for extraction where it is looked up later (tables of keys):
// N_ for the main table, NN_ for the update window's.
constexpr const char* N_(const char* msgid) { return msgid; }
constexpr const char* NN_(const char* msgid) { return msgid; }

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

// The language of the main table's catalog the lookups use ("de"), or empty
// when none is (the built-in English texts).
std::string catalogLanguage();

// A "%ld" text: chosen by count from the catalog's plural forms (the English
// key serves for every count), with the count in the user's locale.
std::string countText(const char* msgid, std::int64_t count, const char* domain = kMainDomain);
// The same, reading singular for one in English as well: where no catalog
// translates msgid, singular stands in for a count of one.
std::string singularCountText(const char* msgid, const char* singular, std::int64_t count,
                              const char* domain = kMainDomain);

}  // namespace korvalt
