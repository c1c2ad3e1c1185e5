#pragma once
// Reads a gettext catalog (.po) into its entries, for the catalog tests.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace korvalt {

struct Entry {
  std::string msgid;
  std::string msgidPlural;
  std::vector<std::string> msgstr;  // one per plural form
  bool fuzzy = false;
  int line = 0;
};

inline std::string unquote(const std::string& quoted) {
  std::string out;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 2 >= quoted.size()) {
      out += quoted[i];
      continue;
    }
    const char c = quoted[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

// The entries of a .po file, header and obsolete entries left out.
inline std::vector<Entry> readCatalog(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::vector<Entry> entries;
  Entry current;
  std::string* field = nullptr;
  bool fuzzyFlag = false;
  auto finish = [&] {
    if (!current.msgid.empty()) entries.push_back(current);
    current = Entry{};
    field = nullptr;
  };
  std::string line;
  int number = 0;
  static const std::regex keyword(R"(^(msgid|msgid_plural|msgstr|msgstr\[\d+\])\s+(".*")\s*$)");
  while (std::getline(in, line)) {
    ++number;
    std::smatch m;
    if (line.rfind("#,", 0) == 0) {
      finish();
      fuzzyFlag = line.find("fuzzy") != std::string::npos;
    } else if (line.rfind('"', 0) == 0 && field != nullptr) {
      *field += unquote(line);
    } else if (std::regex_match(line, m, keyword)) {
      const std::string name = m[1];
      if (name == "msgid") {
        finish();
        current.fuzzy = fuzzyFlag;
        current.line = number;
        fuzzyFlag = false;
        field = &current.msgid;
      } else if (name == "msgid_plural") {
        field = &current.msgidPlural;
      } else {
        current.msgstr.emplace_back();
        field = &current.msgstr.back();
      }
      *field = unquote(m[2]);
    } else if (line.empty()) {
      field = nullptr;
    }
  }
  finish();
  return entries;
}

// Placeholders in order, then the marks a translation must carry as often as
// the English text: en dash, ellipsis, three dots, menu mnemonic.
inline std::vector<std::string> placeholders(const std::string& text) {
  static const std::regex token(R"(%(\d+\$)?@|%ld|%%)");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), token); it != std::sregex_iterator(); ++it) {
    out.push_back(it->str());
  }
  return out;
}

}  // namespace korvalt
