#include "text/catalog.h"

#include <cstdlib>
#include <filesystem>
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

std::string countText(const char* msgid, std::int64_t count, const char* domain) {
  // ngettext takes an unsigned long; the plural rule only needs the magnitude.
  const std::uint64_t magnitude =
      count < 0 ? static_cast<std::uint64_t>(-(count + 1)) + 1 : static_cast<std::uint64_t>(count);
  const std::string format = detail::lookupPlural(domain, msgid, static_cast<unsigned long>(magnitude));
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

}  // namespace korvalt
