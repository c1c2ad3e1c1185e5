/*
 * Reads a compiled gettext catalog from memory and answers lookups from it. Parsing learns the
 * byte order from the magic number, then copies each entry into a map from msgid to its translated
 * forms, so the input bytes are not needed afterwards. The entry with the empty key is the header;
 * its plural rule is kept as text and evaluated anew for each count to pick a form. A damaged
 * table rejects the whole catalog, while an unusable plural rule is merely not taken over.
 */
#include "text/mo_catalog.h"

#include <cctype>

namespace korvalt {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
// The bytes 95 04 12 de, read lowest byte first, give this value: the file was written highest
// byte first.
constexpr std::uint32_t kSwappedMagic = 0xde120495;

std::optional<std::uint32_t> word(std::string_view bytes, std::uint64_t offset, bool swapped) {
  if (offset + 4 > bytes.size()) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
  return swapped ? (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3]
                 : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// The string of table entry i (length, offset), without its closing NUL.
std::optional<std::string_view> entry(std::string_view bytes, std::uint32_t table, std::uint32_t i, bool swapped) {
  // Computed in 64 bits, as the numbers come from the file: entry 0x20000000 times 8 is 2^32,
  // which would wrap to 0 in 32 bits and pass the bounds check.
  const std::uint64_t at = std::uint64_t{table} + std::uint64_t{i} * 8;
  const auto length = word(bytes, at, swapped);
  const auto offset = word(bytes, at + 4, swapped);
  if (!length || !offset || std::uint64_t{*offset} + *length > bytes.size()) return std::nullopt;
  return bytes.substr(*offset, *length);
}

// Gives at least one part, an empty one for empty text, so front() is valid on each stored entry.
std::vector<std::string> splitAtNul(std::string_view text) {
  std::vector<std::string> parts;
  for (;;) {
    const std::size_t end = text.find('\0');
    parts.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// A recursive descent over the C operators a Plural-Forms rule uses, from
// the ternary down to unary not and parentheses.
class RuleParser {
 public:
  RuleParser(std::string_view text, std::uint64_t n) : text_(text), n_(n) {}

  // The rule counts only if it was used up to its end: "n 1" stops after n and gives nothing.
  std::optional<std::uint64_t> run() {
    const std::uint64_t value = ternary();
    skipSpace();
    if (failed_ || pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void skipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool take(std::string_view op) {
    skipSpace();
    // pos_ never passes the end of the text, so substr does not throw; at the end it gives an
    // empty view that matches no operator.
    if (text_.substr(pos_, op.size()) != op) return false;
    // "<" is not "<=", "!" not "!=".
    if (op.size() == 1 && (op == "<" || op == ">" || op == "!" || op == "=") && pos_ + 1 < text_.size() &&
        text_[pos_ + 1] == '=') {
      return false;
    }
    pos_ += op.size();
    return true;
  }

  std::uint64_t ternary() {
    const std::uint64_t condition = logicalOr();
    if (!take("?")) return condition;
    // Both branches are parsed and evaluated whatever the condition, since parsing is what moves
    // pos_ past them.
    const std::uint64_t yes = ternary();
    if (!take(":")) failed_ = true;
    const std::uint64_t no = ternary();
    return condition != 0 ? yes : no;
  }
  std::uint64_t logicalOr() {
    // In the loop the new operand stands left of the C++ operator so that it is parsed in any
    // case; with value first, short-circuiting would skip the call and leave pos_ before the
    // operand. logicalAnd() does the same.
    std::uint64_t value = logicalAnd();
    while (take("||")) value = (logicalAnd() != 0) || value != 0 ? 1 : 0;
    return value;
  }
  std::uint64_t logicalAnd() {
    std::uint64_t value = equality();
    while (take("&&")) value = (equality() != 0) && value != 0 ? 1 : 0;
    return value;
  }
  std::uint64_t equality() {
    std::uint64_t value = relation();
    for (;;) {
      if (take("==")) value = value == relation() ? 1 : 0;
      else if (take("!=")) value = value != relation() ? 1 : 0;
      else return value;
    }
  }
  std::uint64_t relation() {
    std::uint64_t value = sum();
    for (;;) {
      if (take("<=")) value = value <= sum() ? 1 : 0;
      else if (take(">=")) value = value >= sum() ? 1 : 0;
      else if (take("<")) value = value < sum() ? 1 : 0;
      else if (take(">")) value = value > sum() ? 1 : 0;
      else return value;
    }
  }
  // Unsigned arithmetic wraps: n - 2 for n = 1 is 2^64 - 1, not -1.
  std::uint64_t sum() {
    std::uint64_t value = product();
    for (;;) {
      if (take("+")) value += product();
      else if (take("-")) value -= product();
      else return value;
    }
  }
  std::uint64_t product() {
    std::uint64_t value = unary();
    for (;;) {
      if (take("*")) {
        value *= unary();
      } else if (take("/") || take("%")) {
        // take() has just moved pos_ past the operator, so the character before it tells which one
        // it was.
        const bool divide = text_[pos_ - 1] == '/';
        const std::uint64_t by = unary();
        if (by == 0) {
          // The failure surfaces in run(), and pluralIndex() then falls back to form 0.
          failed_ = true;
          return 0;
        }
        value = divide ? value / by : value % by;
      } else {
        return value;
      }
    }
  }
  std::uint64_t unary() {
    if (take("!")) return unary() == 0 ? 1 : 0;
    if (take("(")) {
      const std::uint64_t value = ternary();
      if (!take(")")) failed_ = true;
      return value;
    }
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == 'n') {
      ++pos_;
      return n_;
    }
    if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      std::uint64_t value = 0;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
        value = value * 10 + static_cast<std::uint64_t>(text_[pos_++] - '0');
      }
      return value;
    }
    // No operand stands here. Parsing goes on with 0, and run() discards the result.
    failed_ = true;
    return 0;
  }

  std::string_view text_;
  std::uint64_t n_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// "nplurals=2; plural=(n != 1);" from the catalog's header entry.
void readPluralForms(std::string_view header, std::string& rule, std::size_t& count) {
  const std::size_t line = header.find("Plural-Forms:");
  if (line == std::string_view::npos) return;
  std::string_view forms = header.substr(line);
  forms = forms.substr(0, forms.find('\n'));
  const std::size_t nplurals = forms.find("nplurals=");
  // The search starts after the 9 characters of "nplurals=", so "plural=" has to follow it.
  const std::size_t plural = forms.find("plural=", nplurals == std::string_view::npos ? 0 : nplurals + 9);
  if (nplurals == std::string_view::npos || plural == std::string_view::npos) return;
  std::size_t parsed = 0;
  for (std::size_t i = nplurals + 9; i < forms.size() && std::isdigit(static_cast<unsigned char>(forms[i])); ++i) {
    parsed = parsed * 10 + static_cast<std::size_t>(forms[i] - '0');
  }
  std::string_view expression = forms.substr(plural + 7);
  expression = expression.substr(0, expression.find(';'));
  // A trial run with n = 1 keeps a rule with a syntax error from being stored.
  if (parsed == 0 || !evaluatePluralRule(expression, 1)) return;
  count = parsed;
  rule = std::string(expression);
}

}  // namespace

std::optional<std::uint64_t> evaluatePluralRule(std::string_view rule, std::uint64_t n) {
  return RuleParser(rule, n).run();
}

std::optional<MoCatalog> MoCatalog::parse(std::string_view bytes) {
  const auto magic = word(bytes, 0, false);
  if (!magic || (*magic != kMagic && *magic != kSwappedMagic)) return std::nullopt;
  const bool swapped = *magic == kSwappedMagic;
  const auto count = word(bytes, 8, swapped);
  const auto originals = word(bytes, 12, swapped);
  const auto translations = word(bytes, 16, swapped);
  if (!count || !originals || !translations) return std::nullopt;
  MoCatalog catalog;
  // A count too large for the file ends at the first entry that lies outside the bytes.
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto original = entry(bytes, *originals, i, swapped);
    const auto translation = entry(bytes, *translations, i, swapped);
    if (!original || !translation) return std::nullopt;
    // A plural entry is "singular\0plural"; it is found by its singular.
    const std::string_view key = original->substr(0, original->find('\0'));
    if (key.empty()) readPluralForms(*translation, catalog.pluralRule_, catalog.pluralCount_);
    // emplace keeps the first of two entries with the same key.
    catalog.entries_.emplace(std::string(key), splitAtNul(*translation));
  }
  return catalog;
}

const std::string* MoCatalog::find(std::string_view msgid) const {
  const auto it = entries_.find(msgid);
  // An empty translation counts as none, so the caller shows its msgid.
  if (it == entries_.end() || it->second.front().empty()) return nullptr;
  return &it->second.front();
}

// With the rule "n != 1" and two forms, n = 1 gives 0 and n = 5 gives 1. A rule that fails, or an
// index not below the number of forms, gives 0.
std::size_t MoCatalog::pluralIndex(std::uint64_t n) const {
  const auto index = evaluatePluralRule(pluralRule_, n);
  return index && *index < pluralCount_ ? static_cast<std::size_t>(*index) : 0;
}

const std::string* MoCatalog::findPlural(std::string_view msgid, std::uint64_t n) const {
  const auto it = entries_.find(msgid);
  if (it == entries_.end()) return nullptr;
  const std::size_t index = pluralIndex(n);
  // An entry may hold fewer forms than the header promises; the missing ones count as
  // untranslated.
  if (index >= it->second.size() || it->second[index].empty()) return nullptr;
  return &it->second[index];
}

}  // namespace korvalt
