// The catalogs read by our own reader: <dir>/<language>/LC_MESSAGES/<domain>.mo
// for the first of the user's languages that has one, chosen as gettext
// chooses (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG), then the system's
// interface language.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "text/catalog_lookup.h"
#include "text/mo_catalog.h"
#include "platform/path_text.h"
#include "platform/system.h"

namespace korvalt::detail {

namespace {

// The mutex guards both maps. A domain without a usable catalog is kept in loaded as an empty one,
// so its files are not searched for again at each lookup.
struct Catalogs {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> folders;  // domain -> locale folder
  std::map<std::string, MoCatalog, std::less<>> loaded;
};

Catalogs& catalogs() {
  static Catalogs all;
  return all;
}

// Unset and empty variables both give "", so callers need only test empty().
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// "de_DE.UTF-8@euro" gives "de_DE@euro", "de_DE", "de@euro", "de".
std::vector<std::string> variantsOf(const std::string& locale) {
  std::string name = locale;
  std::string modifier;
  if (const auto at = name.find('@'); at != std::string::npos) {
    modifier = name.substr(at);
    name.resize(at);
  }
  if (const auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  std::vector<std::string> variants;
  const std::string language = name.substr(0, name.find('_'));
  // Without a country both bases are the same: "de" gives "de" twice, which costs only a second
  // try at a missing file.
  for (const auto& base : {name, language}) {
    if (!modifier.empty()) variants.push_back(base + modifier);
    variants.push_back(base);
  }
  return variants;
}

std::vector<std::string> userLanguages() {
  std::string locale = environment("LC_ALL");
  if (locale.empty()) locale = environment("LC_MESSAGES");
  if (locale.empty()) locale = environment("LANG");
  if (locale.empty()) locale = platform::userInterfaceLanguage();
  std::vector<std::string> languages;
  // An empty list makes load() return an empty catalog, so the program shows its English keys.
  if (locale == "C" || locale == "POSIX") return languages;
  // LANGUAGE is a list of preferences, heeded unless the locale is C.
  std::stringstream list(environment("LANGUAGE"));
  for (std::string item; std::getline(list, item, ':');) {
    // "de::fr" has an empty item in the middle, which is dropped.
    if (!item.empty()) languages.push_back(item);
  }
  if (!locale.empty()) languages.push_back(locale);
  return languages;
}

// Tries all variants of one language before the next language. A file that can't be opened or
// parsed is passed over, and an empty catalog is the last resort.
MoCatalog load(const std::string& folder, const char* domain) {
  for (const auto& language : userLanguages()) {
    for (const auto& variant : variantsOf(language)) {
      std::ifstream file(textPath(folder) / variant / "LC_MESSAGES" / (std::string(domain) + ".mo"),
                         std::ios::binary);
      if (!file) continue;
      const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      if (auto catalog = MoCatalog::parse(bytes)) return std::move(*catalog);
    }
  }
  return {};
}

// The lock is held while loading, so two threads don't read the same catalog twice. The reference
// outlives the lock because map nodes stay in place when others are added; only bindCatalogs for
// this domain removes it.
const MoCatalog& catalogOf(const char* domain) {
  Catalogs& all = catalogs();
  std::lock_guard lock(all.mutex);
  if (const auto it = all.loaded.find(domain); it != all.loaded.end()) return it->second;
  const auto folder = all.folders.find(domain);
  return all.loaded.emplace(domain, folder != all.folders.end() ? load(folder->second, domain) : MoCatalog{})
      .first->second;
}

}  // namespace

void bindCatalogs(const char* domain, const std::string& localeDir) {
  Catalogs& all = catalogs();
  std::lock_guard lock(all.mutex);
  all.folders[domain] = localeDir;
  // Drops what was loaded from the former folder, including an empty catalog from a lookup before
  // the binding, so that the next lookup reads anew.
  all.loaded.erase(domain);
}

// The result points into the loaded catalog or is msgid itself; a new binding of the domain ends
// the former.
const char* lookupText(const char* domain, const char* msgid) {
  const std::string* text = catalogOf(domain).find(msgid);
  return text != nullptr ? text->c_str() : msgid;
}

const char* lookupPlural(const char* domain, const char* msgid, unsigned long n) {
  const std::string* text = catalogOf(domain).findPlural(msgid, n);
  return text != nullptr ? text->c_str() : msgid;
}

}  // namespace korvalt::detail
