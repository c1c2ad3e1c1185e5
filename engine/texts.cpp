/*
 * Looks up translated texts, fills in their values and writes numbers as text. bindTextDomains has
 * to run before tr, trNovelo and countText for them to find the catalogs of a chosen folder, and
 * defaultLocaleDir picks such a folder. formatText and countText scan for "%@" and "%ld"
 * themselves instead of calling printf, so any other percent sign in a translation is copied as it
 * stands. localeNumber follows the process's numeric locale; doubleText does not.
 */
#include "texts.h"

#include <libintl.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace korvalt {

void bindTextDomains(const std::string& localeDir) {
  for (const char* domain : {kMainDomain, kNoveloDomain}) {
    bindtextdomain(domain, localeDir.c_str());
    // Lookups then give UTF-8 whatever character set the locale names.
    bind_textdomain_codeset(domain, "UTF-8");
  }
}

std::string defaultLocaleDir() {
  if (const char* dir = std::getenv("KORVALT_LOCALEDIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  // An installed program finds its catalogs beside its prefix; a program run
  // from the build tree has no such folder and uses the tree's catalogs.
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // The first parent_path drops the program's name, the second its folder:
    // /opt/korvalt/bin/korvalt leads to /opt/korvalt/share/locale.
    const auto installed = exe.parent_path().parent_path() / "share" / "locale";
    if (std::filesystem::is_directory(installed, ec)) return installed.string();
  }
#ifdef KORVALT_BUILD_LOCALEDIR
  if (std::filesystem::is_directory(KORVALT_BUILD_LOCALEDIR, ec)) return KORVALT_BUILD_LOCALEDIR;
#endif
  return "/usr/share/locale";
}

std::string tr(const char* msgid) { return dgettext(kMainDomain, msgid); }

std::string trNovelo(const char* msgid) { return dgettext(kNoveloDomain, msgid); }

std::string formatText(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
      // Placeholders beyond the last argument vanish from the text; surplus arguments are ignored.
      if (next < args.size()) out += args[next];
      ++next;
      i += 2;
    } else {
      out += format[i];
      ++i;
    }
  }
  return out;
}

std::string localeNumber(std::int64_t count) {
  std::string digits = std::to_string(count);
  const std::size_t first = count < 0 ? 1 : 0;
  // Digit groups as LC_NUMERIC says; the C locale has none.
  const lconv* conv = std::localeconv();
  const std::string separator = conv->thousands_sep != nullptr ? conv->thousands_sep : "";
  const char* grouping = conv->grouping != nullptr ? conv->grouping : "";
  if (separator.empty() || *grouping <= 0 || *grouping == CHAR_MAX) return digits;
  std::size_t end = digits.size();
  int group = *grouping;
  // Works from the last digit forward: with groups of 3 and a comma, 1234567 becomes 1234,567 and
  // then 1,234,567. Leaving first out of the count keeps a separator from following the minus
  // sign, so -123 stays as it is.
  while (end - first > static_cast<std::size_t>(group)) {
    end -= static_cast<std::size_t>(group);
    digits.insert(end, separator);
    // grouping lists the group sizes from the right, and the last one repeats when the string
    // ends: sizes 3 and 2 give 12,34,567.
    if (grouping[1] > 0 && grouping[1] != CHAR_MAX) group = *++grouping;
  }
  return digits;
}

std::string countText(const char* msgid, std::int64_t count, const char* domain) {
  // ngettext takes an unsigned long; the plural rule only needs the magnitude.
  const std::uint64_t magnitude =
      count < 0 ? static_cast<std::uint64_t>(-(count + 1)) + 1 : static_cast<std::uint64_t>(count);
  const std::string format = dngettext(domain, msgid, msgid, static_cast<unsigned long>(magnitude));
  std::string out;
  const std::string number = localeNumber(count);
  std::size_t i = 0;
  while (i < format.size()) {
    // compare stops at the end of format, so a "%l" that ends the text is copied and nothing past
    // it is read.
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

std::string doubleText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[400];
  // Plain digits while every whole number is exact; beyond that, and for tiny
  // magnitudes, the exponent form is the shorter one.
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
  const auto [end, ec] = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                               : std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  // to_chars writes 3.0 as "3", which becomes "3.0" here; 1e20 comes out as "1e+20" and stays so.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

}  // namespace korvalt
