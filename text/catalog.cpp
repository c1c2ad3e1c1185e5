#include "text/catalog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/path_text.h"
#include "platform/system.h"
#include "text/catalog_lookup.h"
#include "text/number_text.h"

namespace korvalt {

void bindTextDomains(const std::string& localeDir) {
  for (const char* domain : {kMainDomain, kNoveloDomain}) {
    detail::bindCatalogs(domain, localeDir);
  }
}

std::string defaultLocaleDir() {
  if (const char* dir = std::getenv("KORVALT_LOCALEDIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  // An installed program finds its catalogs beside its prefix; a program run
  // from the build tree has no such folder and uses the tree's catalogs.
  std::error_code ec;
  const auto exe = platform::executablePath();
  if (!exe.empty()) {
    const auto installed = exe.parent_path().parent_path() / "share" / "locale";
    if (std::filesystem::is_directory(installed, ec)) return pathText(installed);
  }
#ifdef KORVALT_BUILD_LOCALEDIR
  if (std::filesystem::is_directory(KORVALT_BUILD_LOCALEDIR, ec)) return KORVALT_BUILD_LOCALEDIR;
#endif
  return "/usr/share/locale";
}

std::string tr(const char* msgid) { return detail::lookupText(kMainDomain, msgid); }

std::string trNovelo(const char* msgid) { return detail::lookupText(kNoveloDomain, msgid); }

std::string catalogLanguage() {
  // The empty key gives the header of the catalog in use.
  const std::string header = detail::lookupText(kMainDomain, "");
  const std::string_view field = "Language:";
  for (std::size_t line = 0; line < header.size();) {
    const std::size_t end = std::min(header.find('\n', line), header.size());
    const std::string_view text(header.data() + line, end - line);
    if (text.substr(0, field.size()) == field) {
      const std::string_view value = text.substr(field.size());
      const std::size_t begin = value.find_first_not_of(' ');
      return begin == std::string_view::npos ? std::string()
                                             : std::string(value.substr(begin, value.find(' ', begin) - begin));
    }
    line = end + 1;
  }
  return {};
}

namespace {

// ngettext takes an unsigned long; the plural rule only needs the magnitude.
unsigned long pluralCount(std::int64_t count) {
  return static_cast<unsigned long>(count < 0 ? static_cast<std::uint64_t>(-(count + 1)) + 1
                                              : static_cast<std::uint64_t>(count));
}

std::string filledCount(const std::string& format, std::int64_t count) {
  std::string out;
  const std::string number = localeNumber(count);
  std::size_t i = 0;
  while (i < format.size()) {
    if (format.compare(i, 3, "%ld") == 0) {
      out += number;
      i += 3;
    } else {
      out += format[i];
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string countText(const char* msgid, std::int64_t count, const char* domain) {
  return filledCount(detail::lookupPlural(domain, msgid, pluralCount(count)), count);
}

std::string singularCountText(const char* msgid, const char* singular, std::int64_t count, const char* domain) {
  const unsigned long n = pluralCount(count);
  const char* format = detail::lookupPlural(domain, msgid, n);
  // Both lookups hand back msgid itself when no catalog has it.
  if (format == msgid && n == 1) format = singular;
  return filledCount(format, count);
}

}  // namespace korvalt
