#pragma once
// A reader of compiled message catalogs (.mo files) for systems whose C
// library has no gettext: the same catalogs, looked up the same way,
// plural forms chosen by the catalog's own Plural-Forms rule.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalt {

class MoCatalog {
 public:
  // An empty catalog finds nothing.
  MoCatalog() = default;

  // Reads the catalog's bytes; empty when they are no catalog.
  static std::optional<MoCatalog> parse(std::string_view bytes);

  // The translation of msgid, or nullptr.
  const std::string* find(std::string_view msgid) const;

  // The form of msgid's translation for n, or nullptr.
  const std::string* findPlural(std::string_view msgid, std::uint64_t n) const;

  // Which form n takes under the catalog's rule (the Germanic one when the
  // catalog names none).
  std::size_t pluralIndex(std::uint64_t n) const;

 private:
  std::map<std::string, std::vector<std::string>, std::less<>> entries_;
  std::string pluralRule_ = "n != 1";
  std::size_t pluralCount_ = 2;
};

// Evaluates a Plural-Forms expression (C syntax over n); empty when it does
// not parse.
std::optional<std::uint64_t> evaluatePluralRule(std::string_view rule, std::uint64_t n);

}  // namespace korvalt
