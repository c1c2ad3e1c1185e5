/*
 * Hands catalog binding and lookups to the C library's gettext, with UTF-8 as output encoding.
 */
#include <libintl.h>

#include "text/catalog_lookup.h"

namespace korvalt::detail {

void bindCatalogs(const char* domain, const std::string& localeDir) {
  bindtextdomain(domain, localeDir.c_str());
  bind_textdomain_codeset(domain, "UTF-8");
}

const char* lookupText(const char* domain, const char* msgid) { return dgettext(domain, msgid); }

const char* lookupPlural(const char* domain, const char* msgid, unsigned long n) {
  // msgid serves as both English forms, so every n falls back to it.
  return dngettext(domain, msgid, msgid, n);
}

}  // namespace korvalt::detail
